#!/usr/bin/python3
"""How often `garesult --compare` calls the truly best setting worse, by simulation.

Each scenario is a task of a few settings whose run lengths (in generations, capped at a
limit of 2000) have known distributions: lognormal (rounded up), and in some settings a
share of runs that never reach the goal and so miss at the whole budget. The first setting
of each scenario has the least true ert. Every replication writes one task (its own goal
G) of N runs per setting in the program's 81-byte record layout; `garesult --compare
--json --unit generations` judges all of them at once. Printed per scenario and N: how
often the first setting is called worse (the verdict's error; at most 0.05 is the aim),
how often any setting of the least true ert is (in ties), how many settings the set that
may be the best holds on average, how often a truly dearer setting is called worse (the
power), and how often the ratio intervals hold the true ratio to the setting that came
out best.

    bench/verdict_errors.py [--garesult build/garesult] [--reps 1000] [--seed 1]

Needs numpy and scipy (Debian packages python3-numpy and python3-scipy).
"""
import argparse
import json
import math
import os
import subprocess
import sys
import tempfile

try:
    import numpy as np
    from scipy import stats
except ImportError as e:
    sys.exit(f"verdict_errors: needs numpy and scipy (Debian packages python3-numpy, python3-scipy): {e}")

LIMIT = 2000
K = 256  # so that the limit E x 256 / K is E itself
RUNS = [10, 30, 100, 300, 1000]


class Setting:
    """Run lengths max(1, ceil(exp(N(mu, sigma)))), a share `stuck` of them never reaching the goal."""

    def __init__(self, mu, sigma, stuck=0.0):
        self.mu, self.sigma, self.stuck = mu, sigma, stuck
        g = np.arange(1, LIMIT, dtype=float)
        reached = stats.norm.cdf((math.log(LIMIT) - mu) / sigma)
        capped = 1.0 + stats.norm.sf((np.log(g) - mu) / sigma).sum()  # E[min(Y, L)]
        self.ert = (stuck * LIMIT + (1 - stuck) * capped) / ((1 - stuck) * reached)

    def draw(self, rng, n):
        x = np.maximum(1, np.ceil(np.exp(rng.normal(self.mu, self.sigma, n))))
        x[rng.random(n) < self.stuck] = math.inf
        return x


def dearer(base, ratio, sigma, stuck=0.0):
    """A setting of the given sigma and stuck share whose ert is `ratio` times base's."""
    low, high = base.mu - 5, base.mu + 5
    for _ in range(100):
        mid = (low + high) / 2
        (low, high) = (mid, high) if Setting(mid, sigma, stuck).ert < ratio * base.ert else (low, mid)
    return Setting((low + high) / 2, sigma, stuck)


def scenarios():
    base = Setting(6.0, 0.8)
    yield "two equal settings", [base, base]
    yield "eight equal settings", [base] * 8
    yield "near ties: 1, 1.02, 1.05, 1.1", [base] + [dearer(base, r, 0.8) for r in (1.02, 1.05, 1.1)]
    smooth = Setting(6.0, 0.6)
    best_with_misses = dearer(smooth, 1.0, 0.6, stuck=0.01)
    yield "best with 1 % costly misses, other 1.05 without", [best_with_misses, dearer(best_with_misses, 1.05, 0.6)]
    yield "best without, other 1.05 with 0.5 % costly misses", [smooth, dearer(smooth, 1.05, 0.6, stuck=0.005)]
    spread = [1.0, 1.08, 1.15, 1.19, 1.5, 2.0, 3.0, 3.7]
    yield ("eight: 1 to 3.7, the second with 0.4 % costly misses",
           [smooth] + [dearer(smooth, r, 0.6, 0.004 if i == 0 else 0.0) for i, r in enumerate(spread[1:])])


def record(text):
    return bytes([len(text)]) + text.encode("ascii") + b" " * (78 - len(text)) + b"\r\n"


def settings_text(rep, index):
    return f"K:{K} G:{1 + rep / 1e6:12.8f} E:{LIMIT} M:{(index + 1) / 1000:5.3f} CI:0.500 T:0.950"


def write_task_file(path, settings, runs, reps, rng):
    achieved = [b""] + [record(f"Achieved goal in generation {g:6d}") for g in range(1, LIMIT + 1)]
    miss = record(f"No better than ave. random search {LIMIT:16d}")
    with open(path, "wb") as out:
        for rep in range(reps):
            for i, s in enumerate(settings):
                head = record(settings_text(rep, i) + " FOM:   1.000")
                out.write(b"".join(head + (achieved[int(x)] if x <= LIMIT else miss) for x in s.draw(rng, runs)))


def judge(garesult, path, settings, reps):
    out = subprocess.run([garesult, "--compare", "--json", "--unit", "generations", path],
                         check=True, capture_output=True, text=True).stdout
    tasks = {}
    for line in out.splitlines()[1:]:  # after the line of provenance
        row = json.loads(line)
        rep = round((float(row["goal"]) - 1) * 1e6)
        index = round(float(row["mutation"]) * 1000) - 1
        tasks.setdefault(rep, {})[index] = row
    assert len(tasks) == reps, (len(tasks), reps)
    least = min(s.ert for s in settings)
    tied = [i for i, s in enumerate(settings) if s.ert <= least * (1 + 1e-12)]
    first_worse = any_tied_worse = dearer_worse = dearer_count = set_size = covered = intervals = 0
    for rows in tasks.values():
        first_worse += rows[0]["distinguishable"]
        any_tied_worse += any(rows[i]["distinguishable"] for i in tied)
        set_size += sum(r["may_be_best"] for r in rows.values())
        chosen = next(i for i, r in rows.items() if r["best"])
        for i, r in rows.items():
            assert r["distinguishable"] == (r["ratio_low"] is not None and r["ratio_low"] > 1), r
            if i not in tied:
                dearer_count += 1
                dearer_worse += r["distinguishable"]
            if not r["best"] and r["ratio_low"] is not None:
                true_ratio = settings[i].ert / settings[chosen].ert
                high = r["ratio_high"] if r["ratio_high"] is not None else math.inf
                intervals += 1
                covered += r["ratio_low"] <= true_ratio <= high
    return {"first": first_worse / reps, "tied": any_tied_worse / reps, "set": set_size / reps,
            "power": dearer_worse / dearer_count if dearer_count else math.nan,
            "coverage": covered / intervals if intervals else math.nan}


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--garesult", default="build/garesult")
    ap.add_argument("--reps", type=int, default=1000, help="tasks per scenario and number of runs")
    ap.add_argument("--seed", type=int, default=1)
    a = ap.parse_args()
    if not os.access(a.garesult, os.X_OK):
        sys.exit(f"verdict_errors: no executable {a.garesult}: build it first")
    rng = np.random.default_rng(a.seed)
    print(f"{a.reps} tasks per row, seed {a.seed}, family-wise alpha 0.05\n")
    print("| scenario (true ert ratios to the best) | runs | best called worse | any of the least ert called worse "
          "| settings that may be the best | dearer ones called worse | ratio intervals hold the truth |")
    print("|---|---:|---:|---:|---:|---:|---:|")
    worst = (-1.0, "")
    with tempfile.TemporaryDirectory(prefix="verdict-errors.") as scratch:
        for name, settings in scenarios():
            for runs in RUNS:
                path = os.path.join(scratch, "tasks.dat")
                write_task_file(path, settings, runs, a.reps, rng)
                r = judge(a.garesult, path, settings, a.reps)
                os.remove(path)
                worst = max(worst, (r["first"], f"{name}, {runs} runs"))
                power = "-" if math.isnan(r["power"]) else f"{r['power']:.3f}"
                print(f"| {name} | {runs} | {r['first']:.3f} | {r['tied']:.3f} | {r['set']:.2f} of {len(settings)} "
                      f"| {power} | {r['coverage']:.3f} |", flush=True)
    print(f"\nHighest chance of calling the truly best setting worse: {worst[0]:.3f} ({worst[1]})")


if __name__ == "__main__":
    main()
