#!/usr/bin/python3
"""The images in doc/ are what doc/make-images.sh makes from the current programs.

  images_check.py current SCRIPT BUILD_DIR DOC_DIR
      Runs SCRIPT BUILD_DIR into a scratch folder: it must make every image of DOC_DIR,
      each byte for byte as committed. Exit 77 when gnuplot or GNU parallel is missing,
      or when another gnuplot version drew the committed image (its drawing differs).

  images_check.py dated SCRIPT SOURCE_DIR
      In a git checkout: no image of SOURCE_DIR/doc is older than the code that draws it
      (SCRIPT --drawing-code), by the times of their last commits; a file with changes not
      yet committed counts as changed now. Exit 77 outside a git checkout.
"""
import difflib
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree

IMAGE_SUFFIXES = (".svg", ".png", ".jpg", ".jpeg", ".gif", ".webp")
SKIP = 77


def images_in(folder):
    return sorted(n for n in os.listdir(folder)
                  if n.lower().endswith(IMAGE_SUFFIXES) and os.path.isfile(os.path.join(folder, n)))


def gnuplot_of(image):
    """The gnuplot version an SVG says drew it, or None."""
    found = re.search(rb"<desc>Produced by GNUPLOT ([^<]*?)\s*</desc>", image)
    return found.group(1).decode("ascii", "replace") if found else None


def first_difference(name, committed, made):
    if name.lower().endswith(".svg"):
        lines = difflib.unified_diff(committed.decode("utf-8", "replace").splitlines(),
                                     made.decode("utf-8", "replace").splitlines(),
                                     f"doc/{name}", f"{name} as made now", lineterm="", n=1)
        return "\n".join(list(lines)[:24])
    return f"doc/{name}: {len(committed)} bytes, {len(made)} as made now"


def current(script, build, doc):
    for tool in ("gnuplot", "parallel"):
        if shutil.which(tool) is None:
            print(f"skipped: {tool} is not installed (.ci/install-deps --tests installs it)")
            return SKIP
    with tempfile.TemporaryDirectory(prefix="images-check.") as scratch:
        run = subprocess.run(["bash", script, build, scratch], capture_output=True, text=True)
        if run.returncode != 0:
            print(f"{script} failed (exit {run.returncode}):\n{run.stderr}", end="")
            return 1
        made = {n: open(os.path.join(scratch, n), "rb").read() for n in images_in(scratch)}
    committed = {n: open(os.path.join(doc, n), "rb").read() for n in images_in(doc)}
    wrong = 0
    # A browser shows nothing of an SVG that is not well-formed XML (a "--" in a comment).
    for name in sorted(n for n in committed if n.endswith(".svg")):
        try:
            xml.etree.ElementTree.fromstring(committed[name])
        except xml.etree.ElementTree.ParseError as e:
            print(f"doc/{name} is not well-formed XML, which a browser does not draw: {e}")
            wrong += 1
    for name in sorted(set(committed) - set(made)):
        print(f"doc/{name} is made by no script: {script} makes {', '.join(sorted(made)) or 'nothing'}")
        wrong += 1
    for name in sorted(set(made) - set(committed)):
        print(f"{script} makes {name}, which doc/ lacks")
        wrong += 1
    versions = set()
    for name in sorted(set(made) & set(committed)):
        if made[name] == committed[name]:
            continue
        theirs, ours = gnuplot_of(committed[name]), gnuplot_of(made[name])
        if theirs is not None and ours is not None and theirs != ours:
            versions.add(f"doc/{name} was drawn by gnuplot {theirs}, this machine has {ours}")
            continue
        print(first_difference(name, committed[name], made[name]))
        wrong += 1
    if wrong:
        print(f"doc/ is not what the programs draw now: run {script} BUILD_DIR and commit the images")
        return 1
    if versions:
        print("skipped: " + "; ".join(sorted(versions)) + " (the drawing may differ between versions)")
        return SKIP
    print(f"{len(made)} images in doc/ are what {os.path.basename(script)} makes")
    return 0


def git(root, *arguments):
    return subprocess.run(["git", "-C", root, *arguments], capture_output=True, text=True)


def uncommitted(root, paths):
    return bool(git(root, "status", "--porcelain", "--", *paths).stdout.strip())


def changed_at(root, paths):
    """When the paths last changed: now when any has changes not committed, else the time of
    the latest commit touching them (None when none did), whatever branch it came from."""
    if uncommitted(root, paths):
        return int(time.time())
    times = [int(t) for t in git(root, "log", "--format=%ct", "--", *paths).stdout.split()]
    return max(times) if times else None


def stamp(seconds):
    return time.strftime("%Y-%m-%d %H:%M:%S UTC", time.gmtime(seconds))


def dated(script, root):
    if shutil.which("git") is None:
        print("skipped: git is not installed, so the commit times are unknown")
        return SKIP
    top = git(root, "rev-parse", "--show-toplevel")
    if top.returncode != 0 or os.path.realpath(top.stdout.strip()) != os.path.realpath(root):
        print(f"skipped: {root} is not a git checkout, so the commit times are unknown")
        return SKIP
    listed = subprocess.run(["bash", script, "--drawing-code"], capture_output=True, text=True, check=True)
    code = listed.stdout.split()
    missing = [p for p in code if not os.path.isfile(os.path.join(root, p))]
    if missing:
        print(f"{script} names drawing code that is not there: {' '.join(missing)}")
        return 1
    code_time = changed_at(root, code)
    if code_time is None:
        print("skipped: no commit holds the drawing code yet")
        return SKIP
    images = [f"doc/{n}" for n in images_in(os.path.join(root, "doc"))]
    old = 0
    for image in images:
        image_time = changed_at(root, [image])
        if image_time is None or image_time < code_time:
            when = "is in no commit" if image_time is None else f"was last committed {stamp(image_time)}"
            print(f"{image} {when}, the code that draws it {stamp(code_time)}")
            old += 1
    if old:
        if uncommitted(root, code):
            print("the drawing code has changes not yet committed")
        else:
            log = git(root, "log", "--format=%ct %h %s", "--", *code).stdout.splitlines()
            newest = next(line.split(" ", 1)[1] for line in log if int(line.split(" ", 1)[0]) == code_time)
            print(f"the last change to the drawing code: {newest}")
        print(f"run {script} BUILD_DIR and commit the images with the code")
        return 1
    print(f"{len(images)} images in doc/ are no older than the code that draws them")
    return 0


def main(argv):
    if len(argv) == 5 and argv[1] == "current":
        return current(*argv[2:])
    if len(argv) == 4 and argv[1] == "dated":
        return dated(*argv[2:])
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
