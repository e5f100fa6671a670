#!/usr/bin/env python3
"""Runs gademo and the peers of bench/peers interleaved over several rounds, one
process at a time, pinned to one CPU, and prints the two tables (Markdown).

Scenario 1, ns per offspring, population 1000:
  gademo   GADEMO 1000 -3.14 32501 0.9 0.5 0.95 1 > /dev/null in an empty
           directory: 8,321 generations evaluated, 8,320 bred; whole-process
           wall time / (1000 x 8320)
  galib, pagmo, deap   POPULATION 1000 for --peer-generations generations, timed
           by themselves around the generations
Scenario 2, ns per generation, population 1:
  gademo   GADEMO 1 -3.14 32501 0.9 0.5 0.95 1 > /dev/null: 8,320,256
           generations, 8,320,255 progress lines; whole-process wall time / 8,320,256
  progress_lines 8320255 > /dev/null: the same number of progress lines through
           printf and stdio's buffer, timed by itself, per line

The goal -3.14 is negative and so never reached: every run does the whole count.
Ratios are taken within each round and their median printed; times are medians
with min..max. The raw figures go to BUILD/results.json.
Standard library only.
"""
import argparse
import json
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

GADEMO_1 = ["1000", "-3.14", "32501", "0.9", "0.5", "0.95", "1"]
GADEMO_2 = ["1", "-3.14", "32501", "0.9", "0.5", "0.95", "1"]
BRED_1 = 1000 * 8320       # offspring bred by scenario 1
GENERATIONS_2 = 8320256    # generations of scenario 2
LINES_2 = GENERATIONS_2 - 1
RECORDS_BYTES = 2 * 81     # one experiment leaves two 81-byte records
FIELD = re.compile(r"(\w+)=(\S+)")


def entries(args):
    build = args.build
    peers = os.path.dirname(os.path.abspath(__file__))
    n, g = "1000", str(args.peer_generations)
    return [
        {"name": "gademo", "scenario": 1, "argv": [args.gademo] + GADEMO_1, "whole": BRED_1},
        {"name": "GAlib GASimpleGA", "scenario": 1,
         "argv": [os.path.join(build, "galib_peer"), n, g, "-3.14", "1e34", "1"]},
        {"name": "pagmo2 sga", "scenario": 1,
         "argv": [os.path.join(build, "pagmo_peer"), n, g, "-3.14", "1e36", "1"]},
        {"name": "DEAP eaSimple", "scenario": 1,
         "argv": [args.python, os.path.join(peers, "deap_peer.py"), n, g, "-3.14", "1e36", "1"]},
        {"name": "gademo", "scenario": 2, "argv": [args.gademo] + GADEMO_2, "whole": GENERATIONS_2},
        {"name": "buffered printf line", "scenario": 2,
         "argv": [os.path.join(build, "progress_lines"), str(LINES_2)]},
    ]


def run(entry, cpu, timeout):
    """One run: its ns per unit (offspring or generation/line)."""
    def pin():
        if cpu is not None:
            os.sched_setaffinity(0, {cpu})

    with tempfile.TemporaryDirectory(prefix="gademo-peers-") as folder:
        start = time.perf_counter()
        done = subprocess.run(entry["argv"], cwd=folder, stdin=subprocess.DEVNULL,
                              stdout=subprocess.DEVNULL if "whole" in entry else subprocess.PIPE,
                              stderr=subprocess.PIPE, preexec_fn=pin, timeout=timeout)
        wall = time.perf_counter() - start
        if done.returncode != 0:
            raise RuntimeError("%s exited with %d: %s" % (entry["argv"][0], done.returncode,
                                                         done.stderr.decode(errors="replace").strip()))
        if "whole" in entry:
            results = [name for name in os.listdir(folder) if name.lower() == "garesult.dat"]
            size = os.path.getsize(os.path.join(folder, results[0])) if results else 0
            if size != RECORDS_BYTES:
                raise RuntimeError("gademo left %d bytes of records, not %d" % (size, RECORDS_BYTES))
            return wall * 1e9 / entry["whole"]
    text = (done.stdout or b"").decode() + (done.stderr or b"").decode()
    fields = dict(FIELD.findall(text))
    units = float(fields.get("offspring", fields.get("lines", "0")))
    if "seconds" not in fields or units <= 0:
        raise RuntimeError("%s printed no timing: %r" % (entry["argv"][0], text))
    return float(fields["seconds"]) * 1e9 / units


def spread(values):
    return "%s (%s..%s)" % (figure(statistics.median(values)), figure(min(values)), figure(max(values)))


def figure(value):
    return "{:,.1f}".format(value) if value < 10000 else "{:,.0f}".format(value)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--gademo", required=True)
    parser.add_argument("--build", required=True)
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--cpu", default="auto")
    parser.add_argument("--peer-generations", type=int, default=300)
    parser.add_argument("--python", default="/usr/bin/python3", help="the interpreter that sees DEAP")
    parser.add_argument("--timeout", type=float, default=600.0)
    args = parser.parse_args()

    allowed = sorted(os.sched_getaffinity(0))
    cpu = None if args.cpu == "none" else allowed[-1] if args.cpu == "auto" else int(args.cpu)
    runs = entries(args)
    figures = {i: [] for i in range(len(runs))}
    for r in range(args.rounds):
        order = list(range(len(runs)))
        order = order[r % len(order):] + order[:r % len(order)]  # each round starts elsewhere
        for i in order:
            figures[i].append(run(runs[i], cpu, args.timeout))
        sys.stderr.write("round %d of %d done\n" % (r + 1, args.rounds))

    def table(scenario, unit):
        rows = [i for i in range(len(runs)) if runs[i]["scenario"] == scenario]
        base = next(i for i in rows if runs[i]["name"] == "gademo")
        print("| program | %s, median (min..max) | x gademo |" % unit)
        print("|---|---:|---:|")
        for i in rows:
            ratio = statistics.median(a / b for a, b in zip(figures[i], figures[base]))
            print("| %s | %s | %.2f |" % (runs[i]["name"], spread(figures[i]), ratio))
        print()

    print("Scenario 1: population 1000, ns per offspring (gademo: 8,320 bred generations, whole process;"
          " peers: %d generations, the loop only)\n" % args.peer_generations)
    table(1, "ns/offspring")
    print("Scenario 2: population 1, ns per generation (gademo: 8,320,256 generations, whole process;"
          " printf: ns per line)\n")
    table(2, "ns/generation")
    print("%d rounds, %s." % (args.rounds, "CPU %d" % cpu if cpu is not None else "not pinned"))

    with open(os.path.join(args.build, "results.json"), "w") as out:
        json.dump([dict(runs[i], ns=figures[i]) for i in range(len(runs))], out, indent=1)


if __name__ == "__main__":
    main()
