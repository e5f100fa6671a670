#!/usr/bin/python3
"""Checks garesult's anytime views against a computation of its own, with numpy.

Draws random trajectories for a few settings (reaching the goal or not, a negative goal
among them), writes them as trajectories files, runs garesult --targets, --ert and
--budget with JSON output, and recomputes every figure here: the targets, the generation
at which each run first reached each target, the aggregated runtime distribution, the ert
per target, and the quartiles of the best distance so far (numpy's linear percentiles of
the figures as the files hold them, in doubles).

Usage: anytime_check.py GARESULT   (exit 77 when numpy is missing)
"""
import json
import math
import os
import random
import subprocess
import sys
import tempfile

try:
    import numpy as np
except ImportError:
    print("numpy is not installed (Debian package python3-numpy)")
    sys.exit(77)

GARESULT = sys.argv[1]
HEADER = "# gademo trajectories 1\nexperiment\tsettings\toutcome\tgeneration\timprovements\n"


def limit_of(k, e):
    return max(1, -(-e * 256 // k))


def draw_run(rng, k, e, goal):
    limit = limit_of(k, e)
    tolerance = 100.0 / e
    achieved = goal > 0 and rng.random() < 0.6
    last = rng.randint(1, limit) if achieved else limit
    improvements, best = [], math.inf
    for g in range(1, last):
        if rng.random() < 0.15 or g == 1:
            value = best * rng.uniform(0.3, 1.0) if best < math.inf else rng.uniform(tolerance * 1.01, 400)
            value = max(value, tolerance * 1.0001)
            text = "%.5f" % value
            if float(text) < best:
                best = float(text)
                improvements.append((g, ("-" if goal < 0 else "") + text))
    return achieved, last, improvements


def reached_at(run, targets, tolerance):
    achieved, last, improvements = run
    hits = []
    for t in targets:
        g = next((g for g, p in improvements if abs(float(p)) <= t), None)
        if g is None and achieved and t >= tolerance * (1 - 1e-12):
            g = last
        hits.append(g)
    return hits


def best_by(run, tolerance, g):
    achieved, last, improvements = run
    values = [abs(float(p)) for h, p in improvements if h <= g]
    best = min(values) if values else math.inf
    if achieved and g >= last:
        best = min(best, tolerance)
    return best


def close(a, b, what):
    if a is None or b is None or (isinstance(b, float) and math.isinf(b)):
        ok = (a is None) == (b is None or math.isinf(b))
    else:
        ok = math.isclose(a, b, rel_tol=1e-9, abs_tol=1e-12)
    if not ok:
        raise SystemExit("%s: garesult %r, expected %r" % (what, a, b))


def garesult(folder, *options):
    out = subprocess.run([GARESULT, *options, folder], check=True, capture_output=True, text=True).stdout
    lines = [json.loads(line) for line in out.splitlines()]
    if not lines or set(lines[0]) != {"provenance"}:
        raise SystemExit("%s: the first line is not the provenance" % " ".join(options))
    return lines[1:]


def main():
    rng = random.Random(20261221)
    settings = [(10, 3.14159, 10), (50, 3.14159, 100), (20, -2.5, 40), (7, 1.5, 300)]
    runs = {}
    with tempfile.TemporaryDirectory() as folder:
        for job, (k, goal, e) in enumerate(settings):
            text = "K:%d G:%12.8f E:%d M:0.900 CI:0.500 T:0.950" % (k, goal, e)
            runs[text] = (k, e, [draw_run(rng, k, e, goal) for _ in range(rng.randint(5, 40))])
            os.makedirs(os.path.join(folder, "jobs", "%04d" % (job + 1)))
            with open(os.path.join(folder, "jobs", "%04d" % (job + 1), "trajectories.tsv"), "w") as f:
                f.write(HEADER)
                for n, (achieved, last, improvements) in enumerate(runs[text][2], 1):
                    f.write("%d\t%s\t%s\t%d\t%s\n" % (n, text, "achieved" if achieved else "missed", last,
                                                     " ".join("%d:%s" % i for i in improvements)))
        chosen = [3.0, 250.0, 4000.0]
        for unit, option in (("evaluations", []), ("generations", ["--unit", "generations"])):
            distribution = {o["settings"]: o for o in garesult(folder, "--targets", "--json", *option)}
            ert = garesult(folder, "--targets", "--ert", "--json", *option)
            curve = {o["settings"]: o for o in garesult(folder, "--budget", "--json", *option)}
            table = garesult(folder, "--budget=" + ",".join(map(str, chosen)), "--json", *option)
            for text, (k, e, rs) in runs.items():
                scale = k if unit == "evaluations" else 1
                tolerance = 100.0 / e
                targets = [100.0 * e ** (-i / 9) for i in range(9)] + [100.0 / e]
                d = distribution[text]
                for got, want in zip(d["targets"], targets):
                    close(got, want, "target")
                hits = [h for r in rs for h in reached_at(r, targets, tolerance)]
                costs = sorted(set(h * scale for h in hits if h is not None))
                steps = [[c, sum(1 for h in hits if h is not None and h * scale <= c) / len(hits)] for c in costs]
                if d["steps"] != steps:
                    raise SystemExit("%s: runtime distribution %r, expected %r" % (text, d["steps"], steps))
                for i, t in enumerate(targets):
                    row = next(o for o in ert if o["settings"] == text and math.isclose(o["target"], t))
                    reached = [r for r in rs if reached_at(r, [t], tolerance)[0] is not None]
                    spent = sum((reached_at(r, [t], tolerance)[0] or r[1]) * scale for r in rs)
                    close(row["ert"], spent / len(reached) if reached else math.inf, "%s ert at %g" % (text, t))
                for point in curve[text]["points"]:
                    g = round(point["budget"] / scale)
                    values = np.array([best_by(r, tolerance, g) for r in rs], dtype=np.float64)
                    q1, median, q3 = np.percentile(values, [25, 50, 75])
                    for name, want in (("q1", q1), ("median", median), ("q3", q3)):
                        close(point[name], float(want), "%s %s at %g" % (text, name, point["budget"]))
                for row in (o for o in table if o["settings"] == text):
                    g = math.floor(row["budget"] / scale * (1 + 1e-12))
                    values = np.array([best_by(r, tolerance, g) for r in rs], dtype=np.float64)
                    if np.isinf(values).any():
                        continue  # the quartiles of runs without a figure are checked by hand in the unit test
                    close(row["median"], float(np.percentile(values, 50)), "%s table median" % text)
                    for w in row["within"]:
                        close(w["fraction"], float(np.mean(values <= w["target"])), "%s within" % text)
    print("anytime views agree with numpy on %d settings, %d runs" % (len(runs), sum(len(r[2]) for r in runs.values())))


main()
