#!/usr/bin/env bash
# Runs every case of cases.txt on a scratch copy of fixture/ and compares its standard
# output, standard error, exit status and the files it wrote with expected/CASE/, byte
# for byte; prints a unified diff of each difference. --update rewrites expected/ from
# the runs instead (after a change that is meant; review the diff with git).
#
#   run_corpus.sh [--garesult BIN] [--gasweep BIN] [--only plain|gnuplot] [--update] [CASE...]
#
# --only gnuplot runs the cases that need gnuplot (exit 77, skipped, when it is not
# installed); --only plain the others. Exit status: 0 same bytes, 1 a case differs,
# 2 bad usage, 77 nothing to run without gnuplot.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
garesult=$here/../../build/garesult
gasweep=$here/../../build/gasweep
only=all
update=0
wanted=()
usage() { echo "usage: run_corpus.sh [--garesult BIN] [--gasweep BIN] [--only plain|gnuplot] [--update] [CASE...]" >&2; exit 2; }
while [ $# -gt 0 ]; do
  case $1 in
    --garesult|--gasweep|--only) [ $# -ge 2 ] || usage ;;
  esac
  case $1 in
    --garesult) garesult=$2; shift 2 ;;
    --gasweep) gasweep=$2; shift 2 ;;
    --only) only=$2; shift 2 ;;
    --update) update=1; shift ;;
    -*) usage ;;
    *) wanted+=("$1"); shift ;;
  esac
done
case $only in all|plain|gnuplot) ;; *) usage ;; esac
for bin in "$garesult" "$gasweep"; do
  [ -x "$bin" ] || { echo "run_corpus.sh: $bin: not an executable (build first, or give --garesult/--gasweep)" >&2; exit 2; }
done
garesult=$(cd "$(dirname "$garesult")" && pwd)/$(basename "$garesult")
gasweep=$(cd "$(dirname "$gasweep")" && pwd)/$(basename "$gasweep")

have_gnuplot=0
command -v gnuplot >/dev/null 2>&1 && have_gnuplot=1
if [ "$only" = gnuplot ] && [ "$have_gnuplot" = 0 ]; then
  echo "gnuplot is not installed: the cases that draw images through it are skipped"
  exit 77
fi

scratch=$(mktemp -d "${TMPDIR:-/tmp}/corpus.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
trap 'exit 130' INT TERM HUP
mkdir "$scratch/actual" "$scratch/empty-path" "$scratch/home"
touch -d @946684801 "$scratch/marker"
version=$("$garesult" --version | sed -n 's/^garesult //p')
# TEXT as a sed pattern that matches only itself.
literal() { printf '%s' "$1" | sed 's/[]\/$*.^[]/\\&/g'; }
version_pattern=$(literal "$version")
scratch_pattern=$(literal "$scratch")

# Only what must vary between machines, runs and releases is masked: gnuplot's version
# line in every SVG it draws (the drawing itself is pinned to the gnuplot of the corpus),
# the tools' version where they name themselves (the report, the provenance of JSON, a
# sweep's commands.tsv: it changes with each release, not with behaviour), the time an
# output was made (the provenance's date, 2027-01-03T13:07:44Z, and the report's
# 2027-01-03 13:07:44 UTC), and the scratch folder, should a path ever leak.
date_pattern='[0-9]\{4\}-[0-9][0-9]-[0-9][0-9]'
time_pattern='[0-9][0-9]:[0-9][0-9]:[0-9][0-9]'
mask() {
  LC_ALL=C sed -i -e 's/Produced by GNUPLOT [^<]*</Produced by GNUPLOT @VERSION@</' \
    -e "s/\\(garesult\\|gasweep\\) $version_pattern/\\1 @VERSION@/g" \
    -e "s/${date_pattern}T${time_pattern}Z/@DATE@/g" -e "s/$date_pattern $time_pattern UTC/@DATE@/g" \
    -e "s/$scratch_pattern/@SCRATCH@/g" "$1"
}

# Runs one case in a fresh copy of the fixture and leaves its outcome in actual/NAME.
run_case() {
  local name=$1 folder=$2 needs=$3; shift 3
  local out=$scratch/actual/$name work=$scratch/work/$name
  local path=$PATH bin
  mkdir -p "$out" "$scratch/work"
  cp -a "$here/fixture" "$work"
  find "$work" -exec touch -h -d @946684800 {} +
  # gasweep refuses a sweep folder that others may write, as a checkout under umask 002 leaves it.
  chmod -R go-w "$work"
  case $needs in
    -|gnuplot) ;;
    nognuplot) path=$scratch/empty-path ;;
    *) echo "run_corpus.sh: case $name: needs -, gnuplot or nognuplot, not $needs" >&2; exit 2 ;;
  esac
  case $1 in
    garesult) bin=$garesult ;;
    gasweep) bin=$gasweep ;;
    *) echo "run_corpus.sh: case $name: unknown program $1" >&2; exit 2 ;;
  esac
  shift
  local status=0
  (cd "$work/$folder" &&
    exec timeout 120 env -i PATH="$path" HOME="$scratch/home" LC_ALL=C TZ=UTC COLUMNS=80 "$bin" "$@") \
    </dev/null >"$out/stdout" 2>"$out/stderr" || status=$?
  echo "$status" >"$out/status"
  collect_written "$work" "$out"
  local f
  while IFS= read -r -d '' f; do mask "$f"; done < <(find "$out" -type f -print0)
  rm -rf "$work"
}

# Copies each file the case made or changed into OUT/files/, and lists in OUT/tree what it
# added to the fixture's tree (+) or removed from it (-), folders and links included.
# The copy's times were set back to 2000, so what the case wrote is newer than that.
collect_written() {
  local work=$1 out=$2 rel
  while IFS= read -r -d '' rel; do
    rel=${rel#./}
    mkdir -p "$out/files/$(dirname "$rel")"
    cp "$work/$rel" "$out/files/$rel"
  done < <(cd "$work" && find . -type f -newer "$scratch/marker" -print0 | LC_ALL=C sort -z)
  tree_entries "$work" >"$scratch/left"
  if ! cmp -s "$scratch/fixture-tree" "$scratch/left"; then
    LC_ALL=C comm -z -3 "$scratch/fixture-tree" "$scratch/left" | tr '\0' '\n' |
      sed -e 's|^\t\(.\) \./|+ \1 |' -e 's|^\(.\) \./|- \1 |' >"$out/tree"
  fi
}

# Every entry below FOLDER as its type letter and path, NUL-separated, in byte order.
tree_entries() { (cd "$1" && find . -mindepth 1 -printf '%y %p\0' | LC_ALL=C sort -z); }

tree_entries "$here/fixture" >"$scratch/fixture-tree"
ran=0
differ=0
seen=" "
while read -r name folder needs command; do
  case $name in ''|'#'*) continue ;; esac
  case $seen in *" $name "*) echo "run_corpus.sh: case $name given twice" >&2; exit 2 ;; esac
  seen+="$name "
  if [ ${#wanted[@]} -gt 0 ] && [[ " ${wanted[*]} " != *" $name "* ]]; then continue; fi
  [ "$only" = gnuplot ] && [ "$needs" != gnuplot ] && continue
  [ "$only" = plain ] && [ "$needs" = gnuplot ] && continue
  if [ "$needs" = gnuplot ] && [ "$have_gnuplot" = 0 ]; then
    echo "skipped $name: gnuplot is not installed"
    continue
  fi
  read -ra args <<<"$command"
  run_case "$name" "$folder" "$needs" "${args[@]}"
  ran=$((ran + 1))
  if [ "$update" = 1 ]; then
    rm -rf "$here/expected/$name"
    mkdir -p "$here/expected"
    cp -r "$scratch/actual/$name" "$here/expected/$name"
  elif ! (cd "$scratch" && mkdir -p expected && rm -rf "expected/$name" &&
          { [ ! -d "$here/expected/$name" ] || cp -r "$here/expected/$name" expected/; } &&
          diff -ru "expected/$name" "actual/$name"); then
    echo "case $name differs: $command (in $folder)"
    differ=$((differ + 1))
  fi
done <"$here/cases.txt"

for name in "${wanted[@]}"; do
  case $seen in *" $name "*) ;; *) echo "run_corpus.sh: no case $name in cases.txt" >&2; exit 2 ;; esac
done
# An expected folder whose case is gone from the manifest would pin nothing.
for dir in "$here"/expected/*/; do
  [ -d "$dir" ] || continue
  name=$(basename "$dir")
  case $seen in *" $name "*) continue ;; esac
  if [ "$update" = 1 ]; then rm -rf "$dir"; else echo "expected/$name: no such case in cases.txt"; differ=$((differ + 1)); fi
done
if [ "$update" = 1 ]; then
  echo "$ran cases written to $here/expected"
  exit 0
fi
echo "$ran cases run, $differ differ"
[ "$differ" = 0 ]
