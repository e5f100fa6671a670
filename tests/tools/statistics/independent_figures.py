#!/usr/bin/python3
"""The figures that tests/tools/statistics pins for the ert interval, its ratio and the
verdict, worked out here independently of the C++ code: scipy's normal, Student's t and
beta quantiles instead of the reader's bisections, Python's own sums and sorts.

    tests/tools/statistics/independent_figures.py

Prints each case with its figures in 17 significant digits. Needs numpy and scipy
(Debian packages python3-numpy and python3-scipy).
"""
import math

from scipy import stats


def wilson(k, n, level):
    z = stats.norm.ppf(0.5 + level / 2)
    p = k / n
    centre = (p + z * z / (2 * n)) / (1 + z * z / n)
    half = z / (1 + z * z / n) * math.sqrt(p * (1 - p) / n + z * z / (4 * n * n))
    return (0.0 if k == 0 else max(0.0, centre - half)), (1.0 if k == n else min(1.0, centre + half))


def exact_lower(k, n, level):
    # Clopper-Pearson, one-sided: the (1 - level) quantile of Beta(k, n - k + 1).
    return 0.0 if k == 0 else stats.beta.ppf(1 - level, k, n - k + 1)


def ert_interval(successes, misses, limit, level):
    """successes, misses: lists of run costs (in figures)."""
    k, n = len(successes), len(successes) + len(misses)
    runs = successes + misses
    most = max([limit] + runs)
    least = min([1.0] + successes) if successes else 1.0
    miss_cost = sum(misses) / len(misses) if misses else most
    p_low, p_high = wilson(k, n, level)
    p_low = min(p_low, exact_lower(k, n, level))
    odds = lambda p: (1 - p) / p
    if k == 0:
        return least + miss_cost * odds(p_high), math.inf
    mean = sum(successes) / k
    per_success = sum(misses) / k
    if len(set(successes)) == 1:
        unlike = 1 - ((1 - level) / 2) ** (1 / k)
        m_low, m_high = mean - unlike * (mean - least), mean + unlike * (most - mean)
    else:
        sd = math.sqrt(sum((x - mean) ** 2 for x in successes) / (k - 1))
        half = stats.t.ppf(0.5 + level / 2, k - 1) * sd / math.sqrt(k)
        m_low, m_high = max(least, mean - half), min(most, mean + half)
    ert = mean + per_success
    low_odds, high_odds = miss_cost * odds(p_high), miss_cost * odds(p_low)
    return (max(least, ert - math.hypot(mean - m_low, per_success - low_odds)),
            ert + math.hypot(m_high - mean, high_odds - per_success))


def ratio(other, best):
    (a, (a_low, a_high)), (b, (b_low, b_high)) = other, best
    d = math.log(a) - math.log(b)
    down = math.hypot(math.log(a) - math.log(a_low), math.log(b_high) - math.log(b))
    up = math.hypot(math.log(a_high) - math.log(a), math.log(b) - math.log(b_low))
    return math.exp(d), math.exp(d - down), math.exp(d + up)


def runs_needed(other, n_other, best, n_best, level, power=0.8, gap=None, side="low"):
    (a, (a_low, a_high)), (b, (b_low, b_high)) = other, best
    z = stats.norm.ppf(0.5 + level / 2)
    z_power = stats.norm.ppf(power)
    if side == "low":
        d_a, d_b = math.log(a) - math.log(a_low), math.log(b_high) - math.log(b)
        gap = math.log(a / b)
    else:
        d_a, d_b = math.log(a_high) - math.log(a), math.log(b) - math.log(b_low)
    return math.ceil(((z + z_power) / z) ** 2 * (d_a ** 2 * n_other + d_b ** 2 * n_best) / gap ** 2)


def show(name, *figures):
    print(name + ": " + ", ".join(f"{f:.17g}" for f in figures))


def main():
    print("# Points")
    for level in (0.99, 0.975, 1 - 0.05 / 7):
        show(f"normal point at {level!r}", stats.norm.ppf(0.5 + level / 2))
    for nu, level in ((1, 0.99), (5, 0.975), (30, 1 - 0.05 / 7), (2500, 0.99)):
        show(f"t point nu {nu} at {level!r}", stats.t.ppf(0.5 + level / 2, nu))
    print("# Rates")
    for k, n, level in ((2, 5, 0.95), (3, 10, 0.99), (1, 1000, 0.95), (7, 7, 0.95), (40, 50, 0.95)):
        show(f"exact lower {k}/{n} at {level}", exact_lower(k, n, level))
        show(f"wilson {k}/{n} at {level}", *wilson(k, n, level))
    print("# Ert intervals")
    cases = [
        ("three successes and a miss", [10, 20, 30], [256], 256, 0.95),
        ("no success", [], [256] * 4, 256, 0.95),
        ("twelve tied runs", [44] * 12, [], 256, 0.95),
        ("one run", [44], [], 256, 0.95),
        ("two successes of five", [40, 60], [256] * 3, 256, 0.95),
        ("three successes and a miss at 99 %", [10, 20, 30], [256], 256, 0.99),
        ("forty successes of fifty at 1 - 0.05 / 7", [10 + (i * 7) % 31 for i in range(40)], [256] * 10, 256,
         1 - 0.05 / 7),
        ("misses of different costs (a target below the tolerance)", [12, 30, 55], [40, 90, 256, 256], 256, 0.95),
        ("no success, misses of different costs", [], [40, 90, 256], 256, 0.95),
    ]
    for name, s, m, limit, level in cases:
        show(name, *ert_interval(s, m, limit, level))
    print("# A verdict of three settings at 1 - 0.05 / 2 (costs in figures, limit 256)")
    level = 1 - 0.05 / 2
    best_runs = ([10 + (i * 7) % 31 for i in range(40)], [])
    near_runs = ([12 + (i * 11) % 29 for i in range(30)], [256])
    far_runs = ([60 + (i * 13) % 41 for i in range(30)], [256] * 10)
    estimates = []
    for name, (s, m) in (("best", best_runs), ("near", near_runs), ("far", far_runs)):
        ert = (sum(s) + sum(m)) / len(s)
        estimates.append((ert, ert_interval(s, m, 256, level)))
        show(f"{name} ert and interval", ert, *estimates[-1][1])
    for name, i, n in (("near", 1, 31), ("far", 2, 40)):
        show(f"{name} ratio and interval", *ratio(estimates[i], estimates[0]))
    show("near runs needed", runs_needed(estimates[1], 31, estimates[0], 40, level))
    show("near runs to bound within 1.5", runs_needed(estimates[1], 31, estimates[0], 40, level,
                                                      gap=math.log(1.5) - math.log(estimates[1][0] / estimates[0][0]),
                                                      side="high"))


if __name__ == "__main__":
    main()
