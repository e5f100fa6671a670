#!/usr/bin/python3
"""The README's sessions for R and pandas, run on a real seeded sweep.

  sessions_check.py quoted README SESSION...
      Each session file is quoted in the README verbatim, as one block indented by four spaces.

  sessions_check.py run pandas|r GASWEEP GARESULT SESSIONS_FOLDER
      Makes a seeded sweep in a scratch folder (a goal that is never reached among its
      settings, and settings split over several jobs), writes runs.csv (garesult --csv) and
      long.csv (garesult --long) there, runs ert.* and targets.* of the language in it, and
      checks every figure they print against garesult's own: ert against --summary --csv,
      targets against --targets=10 --ert --csv, per setting, to 1e-9 relative (an infinite
      ert infinite on both sides). Exit 77 when the language or GNU parallel is missing.
"""
import csv
import io
import math
import os
import shutil
import subprocess
import sys
import tempfile

SETTING = ["capacity", "goal", "error_level", "mutation", "crossover", "transcription"]


def quoted(readme, sessions):
    text = open(readme, encoding="utf-8").read()
    missing = 0
    for path in sessions:
        lines = open(path, encoding="utf-8").read().rstrip("\n").split("\n")
        block = "\n" + "\n".join(("    " + line) if line else "" for line in lines) + "\n"
        if block not in text:
            print(f"{readme} does not quote {path} verbatim (each line indented by four spaces)")
            missing += 1
    if missing == 0:
        print(f"{len(sessions)} sessions quoted verbatim")
    return 1 if missing else 0


def key_of(row):
    return tuple(float(row[c]) for c in SETTING)


def figures(text, column):
    """Per setting (by the values of its fields), the column's figure of a CSV text."""
    found = {}
    for row in csv.DictReader(io.StringIO(text)):
        k = key_of(row)
        if k in found:
            raise SystemExit(f"setting {k} printed twice")
        found[k] = float(row[column])
    return found


def agree(name, got, expected):
    if set(got) != set(expected):
        print(f"{name}: the settings differ: {sorted(got)} against {sorted(expected)}")
        return False
    fine = True
    for k, want in sorted(expected.items()):
        have = got[k]
        same = (have == want) if math.isinf(want) or math.isinf(have) else \
            abs(have - want) <= 1e-9 * abs(want)
        if not same:
            print(f"{name}: setting {k}: {have!r}, garesult {want!r}")
            fine = False
    return fine


def run(language, gasweep, garesult, sessions):
    if language == "pandas":
        try:
            import pandas  # noqa: F401  (only whether it is there)
        except ImportError:
            print("pandas is not installed (Debian package python3-pandas): the pandas sessions are not run")
            return 77
        interpreter, suffix = ["/usr/bin/python3"], ".py"
    else:
        if not os.access("/usr/bin/Rscript", os.X_OK):
            print("R is not installed (Debian package r-base-core): the R sessions are not run")
            return 77
        interpreter, suffix = ["/usr/bin/Rscript"], ".R"
    gasweep, garesult, sessions = (os.path.abspath(p) for p in (gasweep, garesult, sessions))
    if shutil.which("parallel") is None:
        print("GNU parallel is not installed (Debian package parallel): gasweep cannot make the sweep")
        return 77
    scratch = tempfile.mkdtemp(prefix="sessions.")
    try:
        def tool(*args, into=None):
            r = subprocess.run(list(args), cwd=scratch, capture_output=True, text=True)
            if r.returncode != 0:
                raise SystemExit(f"{' '.join(args)}: exit {r.returncode}: {r.stderr}")
            if into:
                with open(os.path.join(scratch, into), "w", encoding="utf-8", newline="") as f:
                    f.write(r.stdout)
            return r.stdout

        tool(gasweep, "-o", "sweep", "--seed", "25", "--runs", "120", "K=10,30", "G=3.14159,-3.14159", "E=30")
        tool(garesult, "--csv", "sweep", into="runs.csv")
        tool(garesult, "--long", "sweep", into="long.csv")
        checks = [("ert", "--summary", "--csv"), ("targets", "--targets=10", "--ert", "--csv")]
        fine = True
        for name, *options in checks:
            session = os.path.join(sessions, name + suffix)
            r = subprocess.run(interpreter + [session], cwd=scratch, capture_output=True, text=True)
            if r.returncode != 0 or r.stderr:
                print(f"{session}: exit {r.returncode}, standard error: {r.stderr}")
                fine = False
                continue
            fine = agree(session, figures(r.stdout, "ert"), figures(tool(garesult, *options, "sweep"), "ert")) and fine
        if fine:
            print(f"the {language} sessions give garesult's figures")
        return 0 if fine else 1
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


def main(argv):
    if len(argv) >= 3 and argv[1] == "quoted":
        return quoted(argv[2], argv[3:])
    if len(argv) == 6 and argv[1] == "run" and argv[2] in ("pandas", "r"):
        return run(argv[2], argv[3], argv[4], argv[5])
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
