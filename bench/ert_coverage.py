#!/usr/bin/python3
"""Coverage of the ert's 95 % interval per cell, by simulation.

A cell is a number of runs per setting, a true success rate and a distribution of run
lengths: geometric (a fixed chance per generation), lognormal with sigma 0.5 or 1.5
(rounded up), or run lengths of gademo itself, resampled from a sweep that gasweep runs
from a fixed seed (K=10 M=0.9 and K=100 M=0.9 at G=3.14159 E=1000, 3000 runs each). A
run stops at the setting's limit, which sets the rate: the limit is where the given share
of runs has reached the goal. Each cell draws REPS settings of known truth, writes their
runs as results files in the program's 81-byte record layout, runs
`garesult --summary --json --unit generations` on them, and counts how often the ert's
interval holds the true ert, and on which side it misses.

Prints a table per distribution (coverage per runs x rate), the lowest cell of at least
5 runs, and the median ln(high / low) of the finite intervals per cell. With --baseline
OTHER_GARESULT (another build) every cell is read by both, and the cells where the
other's coverage already held (0.93 or more) but this build's median width is wider are
listed.

    bench/ert_coverage.py [--garesult build/garesult] [--gasweep build/gasweep]
                          [--reps 4000] [--seed 1] [--baseline OTHER_GARESULT]

Needs numpy and scipy (Debian packages python3-numpy and python3-scipy).
"""
import argparse
import csv
import io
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
    sys.exit(f"ert_coverage: needs numpy and scipy (Debian packages python3-numpy, python3-scipy): {e}")

RUNS = [3, 5, 10, 20, 50, 100]
RATES = [0.05, 0.1, 0.2, 0.35, 0.5, 0.8, 0.95]
K = 256            # so that the limit E x 256 / K is E itself
GEOMETRIC_LIMIT = 2000
REAL_SETTINGS = ["K=10 M=0.900", "K=100 M=0.900"]
TARGET = 0.93


def outcome_records(limit):
    """The outcome record of a run of each length 1..limit, and of a miss at the limit."""
    def record(text):
        return bytes([len(text)]) + text.encode("ascii") + b" " * (78 - len(text)) + b"\r\n"
    achieved = [b""] + [record(f"Achieved goal in generation {g:6d}") for g in range(1, limit + 1)]
    return achieved, record(f"No better than ave. random search {limit:16d}")


def parameter_record(index, limit):
    m, c = index % 1000, index // 1000 % 1000
    text = f"K:{K} G:  3.14159000 E:{limit} M:{m / 1000:5.3f} CI:{c / 1000:5.3f} T:0.950 FOM:   1.000"
    return bytes([len(text)]) + text.encode("ascii") + b" " * (78 - len(text)) + b"\r\n", text[:-len(" FOM:   1.000")]


class Geometric:
    name = "geometric"

    def __init__(self, rate):
        self.limit = GEOMETRIC_LIMIT
        q = -math.expm1(math.log1p(-rate) / self.limit)
        self.q, self.rate = q, 1 - (1 - q) ** self.limit
        self.ert = 1 / q  # E[min(X, L)] = (1 - (1 - q)^L) / q

    def draw(self, rng, n):
        return rng.geometric(self.q, n)


class Lognormal:
    def __init__(self, sigma, rate):
        self.name = f"lognormal sigma {sigma}"
        mu = 6.0
        self.limit = max(1, math.ceil(math.exp(mu + sigma * stats.norm.ppf(rate))))
        self.mu, self.sigma = mu, sigma
        # X = max(1, ceil(exp(N(mu, sigma)))): P(X > g) = P(exp(N) > g) for g >= 1.
        g = np.arange(1, self.limit, dtype=float)
        self.rate = stats.norm.cdf((math.log(self.limit) - mu) / sigma)
        self.ert = (1.0 + stats.norm.sf((np.log(g) - mu) / sigma).sum()) / self.rate

    def draw(self, rng, n):
        return np.maximum(1, np.ceil(np.exp(rng.normal(self.mu, self.sigma, n)))).astype(np.int64)


class Resampled:
    """gademo's own run lengths: the limit is the generation by which `rate` of them had
    reached the goal; the truth is that of the pool itself."""

    def __init__(self, name, lengths, rate):
        self.name = f"gademo {name}"
        finite = np.sort(lengths[np.isfinite(lengths)])
        self.limit = int(finite[max(0, math.ceil(rate * len(lengths)) - 1)])
        self.pool = lengths
        reached = lengths <= self.limit
        self.rate = reached.mean()
        self.ert = np.minimum(lengths, self.limit).mean() / self.rate

    def draw(self, rng, n):
        return rng.choice(self.pool, n)


def gademo_run_lengths(gasweep, scratch):
    """Run lengths in generations (inf for a miss) of the real settings, from a seeded sweep."""
    sweep = os.path.join(scratch, "real")
    subprocess.run([gasweep, "-o", sweep, "--seed", "24", "--runs", "3000", "--yes", "K=10,100", "M=0.9", "E=1000"],
                   check=True, capture_output=True)
    garesult = os.path.join(os.path.dirname(gasweep), "garesult")
    out = subprocess.run([garesult, "--csv", sweep], check=True, capture_output=True, text=True).stdout
    lengths = {}
    for row in csv.DictReader(io.StringIO(out)):
        key = f"K={row['capacity']} M={row['mutation']}"
        g = float(row["generation_or_limit"]) if row["achieved"] == "true" else math.inf
        lengths.setdefault(key, []).append(g)
    return {k: np.array(v) for k, v in lengths.items()}


def distributions(real):
    yield "geometric", lambda rate: Geometric(rate)
    for sigma in (0.5, 1.5):
        yield f"lognormal sigma {sigma}", lambda rate, s=sigma: Lognormal(s, rate)
    for name in REAL_SETTINGS:
        yield f"gademo {name}", lambda rate, n=name: Resampled(n, real[n], rate)


def write_cell(path, truth_of, runs, reps, rng):
    """REPS settings of `runs` runs each; the truth is the same for all, drawn anew."""
    truth = truth_of
    achieved, miss = outcome_records(truth.limit)
    with open(path, "wb") as out:
        for i in range(reps):
            record, _ = parameter_record(i, truth.limit)
            lengths = truth.draw(rng, runs)
            out.write(b"".join(record + (achieved[int(x)] if x <= truth.limit else miss) for x in lengths))


def read_cell(garesult, path, truth):
    out = subprocess.run([garesult, "--summary", "--json", "--unit", "generations", path],
                         check=True, capture_output=True, text=True).stdout
    hits = low_misses = high_misses = 0
    widths = []
    for line in out.splitlines()[1:]:  # after the line of provenance
        row = json.loads(line)
        low = row["ert_low"]
        high = row["ert_high"] if row["ert_high"] is not None else math.inf
        hits += low <= truth.ert <= high
        low_misses += truth.ert < low
        high_misses += truth.ert > high
        if math.isfinite(high):
            widths.append(math.log(high / low))
    n = hits + low_misses + high_misses
    return {"coverage": hits / n, "below": low_misses / n, "above": high_misses / n,
            "width": float(np.median(widths)) if widths else math.nan}


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--garesult", default="build/garesult")
    ap.add_argument("--gasweep", default="build/gasweep")
    ap.add_argument("--reps", type=int, default=4000, help="settings per cell")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--baseline", help="another garesult whose coverage and widths to compare with")
    a = ap.parse_args()
    for program in [a.garesult, a.gasweep] + ([a.baseline] if a.baseline else []):
        if not os.access(program, os.X_OK):
            sys.exit(f"ert_coverage: no executable {program}: build it first")
    rng = np.random.default_rng(a.seed)
    results = {}
    with tempfile.TemporaryDirectory(prefix="ert-coverage.") as scratch:
        real = gademo_run_lengths(os.path.abspath(a.gasweep), scratch)
        for name, make in distributions(real):
            for rate in RATES:
                truth = make(rate)
                for runs in RUNS:
                    path = os.path.join(scratch, "cell.dat")
                    write_cell(path, truth, runs, a.reps, rng)
                    cell = {"new": read_cell(a.garesult, path, truth), "rate": truth.rate}
                    if a.baseline:
                        cell["old"] = read_cell(a.baseline, path, truth)
                    results[(name, rate, runs)] = cell
                    os.remove(path)
    names = list(dict.fromkeys(k[0] for k in results))
    print(f"{a.reps} settings per cell, seed {a.seed}; coverage of the ert's 95 % interval"
          + (" (in brackets: the baseline's)" if a.baseline else "") + "\n")
    for name in names:
        print(f"{name}\n")
        print("| runs | " + " | ".join(f"p = {r}" for r in RATES) + " |")
        print("|---:|" + "---:|" * len(RATES))
        for runs in RUNS:
            cells = []
            for rate in RATES:
                c = results[(name, rate, runs)]
                text = f"{c['new']['coverage']:.3f}"
                if a.baseline:
                    text += f" ({c['old']['coverage']:.3f})"
                cells.append(text)
            print(f"| {runs} | " + " | ".join(cells) + " |")
        print()
    judged = {k: v for k, v in results.items() if k[2] >= 5 and k[1] >= 0.05}
    lowest = min(judged, key=lambda k: judged[k]["new"]["coverage"])
    c = judged[lowest]["new"]
    print(f"Lowest cell of at least 5 runs: {c['coverage']:.3f} ({lowest[0]}, p = {lowest[1]}, {lowest[2]} runs; "
          f"the true ert below the interval in {c['below']:.3f}, above it in {c['above']:.3f})")
    below_target = [k for k, v in judged.items() if v["new"]["coverage"] < TARGET]
    print(f"Cells of at least 5 runs below {TARGET}: {len(below_target)} of {len(judged)}")
    if a.baseline:
        old_lowest = min(judged, key=lambda k: judged[k]["old"]["coverage"])
        print(f"Baseline's lowest cell: {judged[old_lowest]['old']['coverage']:.3f} ({old_lowest[0]}, "
              f"p = {old_lowest[1]}, {old_lowest[2]} runs); below {TARGET}: "
              f"{sum(v['old']['coverage'] < TARGET for v in judged.values())}")
        print("\nMedian ln(high / low) of the finite intervals, this build (baseline), in the cells where the "
              f"baseline covered {TARGET} or more and this build's median is wider:\n")
        wider = [(k, v) for k, v in sorted(judged.items()) if v["old"]["coverage"] >= TARGET
                 and v["new"]["width"] > v["old"]["width"] + 1e-9]
        for k, v in wider:
            print(f"- {k[0]}, p = {k[1]}, {k[2]} runs: {v['new']['width']:.3f} ({v['old']['width']:.3f}), "
                  f"coverage {v['new']['coverage']:.3f} ({v['old']['coverage']:.3f})")
        if not wider:
            print("- none")
        held = [v for v in judged.values() if v["old"]["coverage"] >= TARGET]
        print(f"\n{len(wider)} of the {len(held)} cells where the baseline held are wider; their median widths "
              f"differ by {np.median([v['new']['width'] / v['old']['width'] - 1 for v in held]) * 100:+.1f} % "
              "in the median cell")
    print("\nMedian ln(high / low) of the finite intervals per cell, this build\n")
    for name in names:
        print(f"{name}: " + "; ".join(
            f"{runs} runs " + " ".join(f"{results[(name, rate, runs)]['new']['width']:.2f}" for rate in RATES)
            for runs in RUNS))


if __name__ == "__main__":
    main()
