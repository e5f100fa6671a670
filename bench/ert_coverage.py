#!/usr/bin/python3
"""Coverage of the summary's 95 % intervals, by simulation.

Draws settings whose truth is known: a run's length in generations is geometric (a fixed
chance per generation) or lognormal (rounded up), capped at the setting's limit, with
success rates from 5 % to 100 %. Writes the runs of each setting as results files in the
program's 81-byte record layout, runs `garesult --summary --json --unit generations` on
them, and prints, by number of runs per setting, how often the success rate's and the
ert's intervals hold the true values. Settings come in pairs of one task (the same limit),
and `garesult --compare` gives the ratio of each setting's ert to the best of its task:
how often its interval holds the true ratio is printed too (the best being picked from
the data, this is the coverage a user meets).

    bench/ert_coverage.py [--garesult build/garesult] [--settings 3500] [--seed 1]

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
    sys.exit(f"ert_coverage: needs numpy and scipy (Debian packages python3-numpy, python3-scipy): {e}")

RUNS = [5, 10, 15, 20, 30, 50]
K = 256          # so that the limit E x 256 / K is E itself
MAX_LIMIT = 32767  # the largest E a record holds


def record(text):
    assert len(text) <= 78
    return bytes([len(text)]) + text.encode("ascii") + b" " * (78 - len(text)) + b"\r\n"


def draw_setting(rng):
    """A setting: (limit L, true success rate, true ert, function drawing n run lengths)."""
    while True:
        target = rng.uniform(0.05, 1.0)
        if rng.random() < 0.5:
            q = 10 ** rng.uniform(-3, -0.3)  # the chance of success per generation
            limit = max(1, math.ceil(math.log1p(-min(target, 0.999)) / math.log1p(-q)))
            if limit > MAX_LIMIT:
                continue
            rate = 1 - (1 - q) ** limit
            # E[min(X, L)] = (1 - (1 - q)^L) / q, so the ert is 1 / q whatever L is.
            return limit, rate, 1 / q, lambda n: rng.geometric(q, n)
        mu, sigma = rng.uniform(1, 6), rng.uniform(0.2, 1.5)
        limit = max(1, math.ceil(math.exp(mu + sigma * stats.norm.ppf(min(target, 0.999)))))
        if limit > MAX_LIMIT:
            continue
        return lognormal(rng, mu, sigma, limit)


def lognormal(rng, mu, sigma, limit):
    # X = max(1, ceil(exp(N(mu, sigma)))): P(X > g) = P(exp(N) > g) for g >= 1.
    g = np.arange(1, limit, dtype=float)
    expected_cost = 1.0 + stats.norm.sf((np.log(g) - mu) / sigma).sum()
    rate = stats.norm.cdf((math.log(limit) - mu) / sigma)
    return limit, rate, expected_cost / rate, \
        lambda n: np.maximum(1, np.ceil(np.exp(rng.normal(mu, sigma, n)))).astype(np.int64)


def draw_partner(rng, limit):
    """Another setting of the same task (the same limit), for the comparison."""
    target = min(rng.uniform(0.05, 1.0), 0.999)
    if rng.random() < 0.5:
        q = -math.expm1(math.log1p(-target) / limit)
        return limit, 1 - (1 - q) ** limit, 1 / q, lambda n: rng.geometric(q, n)
    sigma = rng.uniform(0.2, 1.5)
    return lognormal(rng, math.log(limit) - sigma * stats.norm.ppf(target), sigma, limit)


def settings_text(index, limit):
    m, c = index % 1000, index // 1000 % 1000
    return f"K:{K} G:  3.14159000 E:{limit} M:{m / 1000:5.3f} CI:{c / 1000:5.3f} T:0.950"


def write_runs(path, runs, settings, rng):
    truth = {}
    with open(path, "wb") as out:
        for i in range(settings):
            # Settings come in pairs of one task: the second shares the first's limit.
            limit, rate, ert, draw = draw_setting(rng) if i % 2 == 0 else draw_partner(rng, limit)
            text = settings_text(i, limit)
            truth[text] = (rate, ert)
            for x in draw(runs):
                out.write(record(text + " FOM:   1.000"))
                if x <= limit:
                    out.write(record(f"Achieved goal in generation {int(x):6d}"))
                else:
                    out.write(record(f"No better than ave. random search {limit:16d}"))
    return truth


def bound(row, name, infinite):
    v = row[name]
    if v is not None:
        return v
    return infinite if row.get(name + "_note") == "infinite" else math.nan


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--garesult", default="build/garesult")
    ap.add_argument("--settings", type=int, default=3500, help="settings per number of runs")
    ap.add_argument("--seed", type=int, default=1)
    a = ap.parse_args()
    if not os.access(a.garesult, os.X_OK):
        sys.exit(f"ert_coverage: no executable {a.garesult}: build it first")
    rng = np.random.default_rng(a.seed)
    rate_row, ert_row, width_row, ratio_row = [], [], [], []
    with tempfile.TemporaryDirectory(prefix="ert-coverage.") as scratch:
        for runs in RUNS:
            path = os.path.join(scratch, f"runs{runs}.dat")
            truth = write_runs(path, runs, a.settings, rng)
            out = subprocess.run([a.garesult, "--summary", "--json", "--unit", "generations", path],
                                 check=True, capture_output=True, text=True).stdout
            rate_hits = ert_hits = seen = 0
            widths = []
            for line in out.splitlines():
                row = json.loads(line)
                rate, ert = truth[row["settings"]]
                seen += 1
                rate_hits += row["success_rate_low"] <= rate <= row["success_rate_high"]
                low, high = bound(row, "ert_low", math.inf), bound(row, "ert_high", math.inf)
                ert_hits += low <= ert <= high
                if math.isfinite(high) and low > 0:
                    widths.append(math.log(high / low))
            assert seen == len(truth), (seen, len(truth))
            out = subprocess.run([a.garesult, "--compare", "--json", "--unit", "generations", path],
                                 check=True, capture_output=True, text=True).stdout
            rows = [json.loads(line) for line in out.splitlines()]
            best = {}
            for row in rows:
                if row["best"]:
                    best[row["error_level"]] = truth[row["settings"]][1]
            ratio_hits = ratios = 0
            for row in rows:
                if row["best"] or row["error_level"] not in best:
                    continue
                true_ratio = truth[row["settings"]][1] / best[row["error_level"]]
                low, high = bound(row, "ratio_low", math.inf), bound(row, "ratio_high", math.inf)
                ratios += 1
                ratio_hits += low <= true_ratio <= high
            ratio_row.append(ratio_hits / ratios if ratios else math.nan)
            rate_row.append(rate_hits / seen)
            ert_row.append(ert_hits / seen)
            width_row.append(float(np.median(widths)) if widths else math.nan)
    print(f"{a.settings} settings per column, seed {a.seed}\n")
    print("| runs per setting | " + " | ".join(str(r) for r in RUNS) + " |")
    print("|---|" + "---|" * len(RUNS))
    print("| Wilson interval covers the true rate | " + " | ".join(f"{c:.3f}" for c in rate_row) + " |")
    print("| ert interval covers the true ert | " + " | ".join(f"{c:.3f}" for c in ert_row) + " |")
    print("| median ln(high / low) of finite ert intervals | " + " | ".join(f"{w:.2f}" for w in width_row) + " |")
    print("| --compare's ratio interval covers the true ratio to the best | " +
          " | ".join(f"{c:.3f}" for c in ratio_row) + " |")


if __name__ == "__main__":
    main()
