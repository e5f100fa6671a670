#!/usr/bin/python3
"""A storm of SIGKILLs aimed at gademo's results step.

Runs of quick experiments (a population of 1000 and error level 1 end every experiment in
its first generation, so a good part of each run is spent appending records) are started
over and over in a few folders and killed after a random delay. After each kill the end
of the results file is looked at: a torn pair (part of a record, or a parameter record
without its outcome record) may stand there until the next run writes over it. At the
end one more experiment runs in every folder and the reader checks every file.

    bench/kill_storm.py build/gademo build/garesult [--kills 100000] [--workers 6]

The runs are seeded (GADEMO_SEEDS), so that they never wait for the clock.
"""
import argparse
import os
import random
import signal
import subprocess
import sys
import tempfile
import threading
import time

RECORD = 81
PAIR = 2 * RECORD
ARGS = ["1000", "3.14", "1", "0.9", "0.5", "0.95", "100"]
SEEDS = " ".join(str(n) for n in range(1, 101))
STATES = ["whole", "part of a parameter record", "torn in the outcome", "lone parameter record", "other"]


def tail_state(path):
    """How the file ends: 'whole' pairs; after them 'part of a parameter record'; or a torn
    pair, its parameter record whole and its outcome record cut ('torn in the outcome') or
    missing ('lone parameter record'); 'other' for an odd count ending otherwise."""
    try:
        size = os.stat(path).st_size
    except FileNotFoundError:
        return "whole"
    whole = size // RECORD
    if whole % 2 == 0:
        return "whole" if size % RECORD == 0 else "part of a parameter record"
    with open(path, "rb") as f:
        f.seek((whole - 1) * RECORD)
        last = f.read(RECORD)
    if last[1:3] != b"K:":
        return "other"
    return "lone parameter record" if size % RECORD == 0 else "torn in the outcome"


class Worker(threading.Thread):
    def __init__(self, gademo, folder, kills, max_delay_us, seed):
        super().__init__()
        self.gademo, self.folder, self.kills = gademo, folder, kills
        self.max_delay = max_delay_us / 1e6
        self.random = random.Random(seed)
        self.counts = {k: 0 for k in ["killed", "ended"] + STATES}

    def run(self):
        env = dict(os.environ, GADEMO_SEEDS=SEEDS)
        path = os.path.join(self.folder, "GARESULT.DAT")
        argv = [self.gademo] + ARGS
        for _ in range(self.kills):
            child = subprocess.Popen(argv, cwd=self.folder, env=env, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
            time.sleep(self.random.uniform(0, self.max_delay))
            child.send_signal(signal.SIGKILL)
            status = child.wait()
            self.counts["killed" if status == -signal.SIGKILL else "ended"] += 1
            self.counts[tail_state(path)] += 1


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("gademo")
    parser.add_argument("garesult")
    parser.add_argument("--kills", type=int, default=100000)
    parser.add_argument("--workers", type=int, default=6)
    parser.add_argument("--max-delay-us", type=int, default=4000)
    parser.add_argument("--folder", help="where the workers' folders go (default: a new temporary folder)")
    options = parser.parse_args()
    gademo = os.path.abspath(options.gademo)
    garesult = os.path.abspath(options.garesult)
    top = options.folder or tempfile.mkdtemp(prefix="kill-storm-")
    folders = []
    for w in range(options.workers):
        folder = os.path.join(top, "w%d" % w)
        os.makedirs(folder, exist_ok=True)
        folders.append(folder)
    share = [options.kills // options.workers + (1 if w < options.kills % options.workers else 0)
             for w in range(options.workers)]
    workers = [Worker(gademo, folders[w], share[w], options.max_delay_us, w) for w in range(options.workers)]
    start = time.monotonic()
    for w in workers:
        w.start()
    for w in workers:
        w.join()
    seconds = time.monotonic() - start
    totals = {k: sum(w.counts[k] for w in workers) for k in workers[0].counts}

    # One more experiment in every folder, then the reader's check of every file.
    for folder in folders:
        subprocess.run([gademo] + ARGS[:-1] + ["1"], cwd=folder, env=dict(os.environ, GADEMO_SEEDS="7"),
                       stdout=subprocess.DEVNULL, check=True)
    after = [tail_state(os.path.join(f, "GARESULT.DAT")) for f in folders]
    check = subprocess.run([garesult, "--check"] + [os.path.join(f, "GARESULT.DAT") for f in folders],
                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    pairs = sum(os.stat(os.path.join(f, "GARESULT.DAT")).st_size for f in folders) // PAIR

    print("%d SIGKILLs in %.0f s (%d workers): %d ended a run, %d came after its end" %
          (options.kills, seconds, options.workers, totals["killed"], totals["ended"]))
    print("file end after a kill: " + ", ".join("%s %d" % (state, totals[state]) for state in STATES))
    print("after one more experiment: %s; %d pairs in all; garesult --check exit %d" %
          (", ".join(sorted(set(after))), pairs, check.returncode))
    if check.stderr:
        print(check.stderr, end="", file=sys.stderr)
    return 0 if check.returncode == 0 and set(after) == {"whole"} else 1


if __name__ == "__main__":
    sys.exit(main())
