#!/usr/bin/python3
"""Follows the README from the top, as a newcomer would: runs its command blocks in order in a
scratch folder and compares the outputs it quotes with what the commands print.

A block is the README's indented code. A comment on the line before it says what it is:

    <!-- test: output -->                  lines that the commands before print, in a row,
                                           checked exactly (trailing blanks aside)
    <!-- test: output fields: REASON -->   JSON lines whose figures depend on the clock: each
                                           has a line of the same keys, in order, among those
                                           the commands before print
    <!-- test: output varies: REASON -->   an output that depends on the clock, the machine or
                                           the terminal: shown, not checked
    <!-- test: skip: REASON -->            commands the check does not run (a cluster, a
                                           package installed for the system, the whole build)
    <!-- test: status N -->                commands whose last one ends with exit status N
    <!-- test: instead: COMMANDS -->       a block the check cannot run as it stands (it builds
                                           the project, which the check's own build did): the
                                           commands given run in its place

Any other block is commands, run by `bash -e` in the folder the block before ended in. The
scratch folder stands for a fresh clone: the repository's folders are links into it, and
`build/` a folder of its own that holds links to the programs built, so that the sweeps and
files the README makes land in the scratch folder.

Usage: readme_check.py README BUILD_DIR
Exit status 0 when every block ran and every checked output matched, 1 otherwise, 77 when a
program the README needs (GNU parallel, faketime, gnuplot) is missing.
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

MARK = re.compile(r"^<!-- test: (output|output fields|output varies|skip|status|instead)(?: (\d+))?(?::\s*(.*?))? -->$")
PROGRAMS = ("gademo", "garesult", "gasweep")
NEEDED = ("parallel", "faketime", "gnuplot", "python3", "Rscript")


def blocks_of(text):
    """The README's indented blocks, each with its first line's number and its mark."""
    lines = text.split("\n")
    found = []
    i = 0
    while i < len(lines):
        starts = lines[i].startswith("    ") and (i == 0 or lines[i - 1].strip() == "")
        if not starts or in_list_item(lines, i):
            i += 1
            continue
        first = i
        body = []
        while i < len(lines) and (lines[i].startswith("    ") or
                                  (lines[i].strip() == "" and i + 1 < len(lines) and
                                   lines[i + 1].startswith("    "))):
            body.append(lines[i][4:])
            i += 1
        found.append((first + 1, mark_before(lines, first), "\n".join(body) + "\n"))
    return found


def in_list_item(lines, i):
    """Whether the indented line continues a list item rather than starting a code block."""
    j = i - 1
    while j >= 0 and lines[j].strip() == "":
        j -= 1
    return j >= 0 and re.match(r"^\s*([-*]|\d+\.) ", lines[j]) is not None and not lines[j].startswith("    ")


def mark_before(lines, first):
    j = first - 1
    while j >= 0 and lines[j].strip() == "":
        j -= 1
    m = MARK.match(lines[j].strip()) if j >= 0 else None
    if not m:
        return ("run", None, None)
    return (m.group(1), m.group(2), m.group(3))


def scratch_clone(repository, build, where):
    """A folder that looks like a clone with its build: links to the repository's files, and a
    build folder of links to the programs."""
    for name in os.listdir(repository):
        if name in ("build", ".git") or name.startswith("build-"):
            continue
        os.symlink(os.path.join(repository, name), os.path.join(where, name))
    os.mkdir(os.path.join(where, "build"))
    for program in PROGRAMS:
        os.symlink(os.path.join(build, program), os.path.join(where, "build", program))


def normalised(text):
    return "\n".join(line.rstrip() for line in text.rstrip("\n").split("\n"))


def contains_lines(text, part):
    """Whether the lines of `part` come in a row among the lines of `text`."""
    lines, wanted = text.split("\n"), part.split("\n")
    return any(lines[i:i + len(wanted)] == wanted for i in range(len(lines) - len(wanted) + 1))


def keys_of(line):
    try:
        value = json.loads(line)
    except ValueError:
        return None
    return list(value) if isinstance(value, dict) else None


def has_lines_of_same_keys(text, part):
    """Whether each JSON line of `part` has a line of the same keys in `text`."""
    printed = [keys_of(line) for line in text.split("\n")]
    wanted = [keys_of(line) for line in part.split("\n") if line.strip()]
    return all(w is not None and w in printed for w in wanted)


def run_block(code, folder, environment):
    """Runs the block's commands; returns the result and the folder they ended in."""
    script = 'set -e\ncd "$1"\n' + code + '\npwd > "$2"\n'
    with tempfile.NamedTemporaryFile("r", delete=False) as end:
        ended = end.name
    result = subprocess.run(["bash", "-c", script, "readme", folder, ended], capture_output=True, text=True,
                            env=environment, timeout=600)
    with open(ended) as f:
        after = f.read().strip() or folder
    os.unlink(ended)
    return result, after


def main():
    readme, build = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    missing = [p for p in NEEDED if shutil.which(p, path="/usr/bin:/bin:" + os.environ.get("PATH", "")) is None]
    if not missing and subprocess.run(["/usr/bin/python3", "-c", "import pandas"], capture_output=True).returncode:
        missing.append("pandas (python3-pandas)")
    if missing:
        print("skipped: the README uses " + ", ".join(missing) + ", not installed (.ci/install-deps --tests)")
        return 77
    with open(readme) as f:
        blocks = blocks_of(f.read())
    failures = 0
    with tempfile.TemporaryDirectory() as clone:
        scratch_clone(os.path.dirname(readme), build, clone)
        # The system's own programs first, as on a fresh machine (not a python3 of a user's own).
        environment = dict(os.environ, LC_ALL="C.UTF-8", COLUMNS="200",
                           PATH="/usr/bin:/bin:" + os.environ.get("PATH", ""))
        environment.pop("GADEMO_SEEDS", None)
        environment.pop("GADEMO_TRAJECTORIES", None)
        folder = clone
        last = None
        for line, (kind, status, reason), code in blocks:
            where = "README.md:%d" % line
            if kind == "skip":
                print("%s: not run (%s)" % (where, reason))
                continue
            if kind == "output varies":
                print("%s: output not checked (%s)" % (where, reason))
                continue
            if kind == "output fields":
                if last is None or not has_lines_of_same_keys(last, code):
                    print("%s: FAILED: no line of these keys among:\n%s" % (where, last))
                    failures += 1
                else:
                    print("%s: keys as quoted" % where)
                continue
            if kind == "output":
                if last is None:
                    print("%s: FAILED: an output with no commands before it" % where)
                    failures += 1
                elif not contains_lines(normalised(last), normalised(code)):
                    print("%s: FAILED: the commands before print another output:\n%s" % (where, last))
                    failures += 1
                else:
                    print("%s: output as quoted" % where)
                continue
            if kind == "instead":
                code = reason + "\n"
            result, folder = run_block(code, folder, environment)
            last = result.stdout
            expected = int(status) if kind == "status" else 0
            if result.returncode != expected:
                print("%s: FAILED: exit status %d, not %d\n--- commands\n%s--- standard output\n%s"
                      "--- standard error\n%s" % (where, result.returncode, expected, code, result.stdout,
                                                  result.stderr))
                failures += 1
            else:
                print("%s: ran" % where)
    print("%d of %d blocks failed" % (failures, len(blocks)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
