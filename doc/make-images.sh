#!/usr/bin/env bash
# Makes every image in doc/ from the programs of a build: a seeded sweep in a scratch
# folder, then the charts the README shows, as SVG (text: small, and a change reads in a diff).
#
#   doc/make-images.sh BUILD_DIR [OUT_DIR]   the images, into OUT_DIR (default: doc/)
#   doc/make-images.sh --drawing-code        the files that draw them, one a line, from the top
#                                            of the source tree (this script among them)
#
# BUILD_DIR holds gademo, gasweep and garesult; gnuplot and GNU parallel must be installed.
#
# Any commit that touches the drawing code must run this script again and commit the images
# with it: tests/doc fails when an image differs from what this script makes now, or when
# its last commit is older than the last commit of the drawing code. Each image carries a
# digest of that code, so that such a change always gives an image to commit, even one
# that looks the same.
set -euo pipefail

# The README's four settings of "Comparing settings": 2 population sizes, 2 error levels,
# 8 runs each. The seed is one whose runs agree with what the README says of its own sweep:
# in evaluations K=10 is the fastest at E=100 and K=50 at E=1000, while counted in
# generations K=50 E=100 would look the fastest; and, as there, K=50 E=100 misses once.
readonly SEED=17
# shellcheck disable=SC2054  # the commas are gasweep's, inside one word
readonly GRID=(K=10,50 E=100,1000 I=8)

# What turns a sweep into the ECDF chart: the chart's script for gnuplot, its lines'
# styles, how gnuplot is run, the steps and labels of the curves, and the choice between
# image and text chart.
readonly DRAWING_CODE=(
  doc/make-images.sh
  tools/garesult/chart_output.hpp
  tools/views/summary_charts.cpp tools/views/summary_charts.hpp
  tools/views/gnuplot.cpp tools/views/gnuplot.hpp
  tools/views/styles.cpp tools/views/styles.hpp
  tools/analysis/curves.cpp tools/analysis/curves.hpp
)

usage() {
  echo "usage: $0 BUILD_DIR [OUT_DIR]" >&2
  echo "       $0 --drawing-code" >&2
  exit 2
}
die() { echo "make-images.sh: $*" >&2; exit 1; }

source_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

if [ $# = 1 ] && [ "$1" = --drawing-code ]; then
  printf '%s\n' "${DRAWING_CODE[@]}"
  exit 0
fi
[ $# = 1 ] || [ $# = 2 ] || usage
case $1 in -*) usage ;; esac

build=$(cd -- "$1" 2>/dev/null && pwd) || die "no build folder $1"
out=${2:-$source_root/doc}
[ -d "$out" ] || die "no folder $out"
for program in gademo gasweep garesult; do
  [ -x "$build/$program" ] || die "$build/$program is not there: build the project first"
done
# Without gnuplot garesult falls back to a text chart, which is no image.
command -v gnuplot > /dev/null || die "gnuplot is not installed (.ci/install-deps --tests installs it)"
command -v parallel > /dev/null || die "GNU parallel is not installed (.ci/install-deps installs it)"

# The figures and texts must not depend on who runs this, nor where.
export LC_ALL=C TZ=UTC GASWEEP_GADEMO=$build/gademo
unset GADEMO_SEEDS GADEMO_TRAJECTORIES COLUMNS

scratch=$(mktemp -d "${TMPDIR:-/tmp}/make-images.XXXXXX")
part=""  # an image being put in place, left half-written by a failure
trap 'rm -rf -- "$scratch"; [ -z "$part" ] || rm -f -- "$part"' EXIT

# The digest of the drawing code, in the order listed, names included.
drawing_digest() {
  (cd "$source_root" && sha256sum -- "${DRAWING_CODE[@]}") | sha256sum | cut -c1-16
}

# Puts the made image in place under its name, whole or not at all: written beside it
# first, then renamed over it.
install_image() {
  local made=$1 name=$2
  part=$out/.$name.part
  cp -- "$made" "$part"
  mv -f -- "$part" "$out/$name"
  part=""
}

sweep=$scratch/sweep
"$build/gasweep" -o "$sweep" --seed "$SEED" "${GRID[@]}" > "$scratch/gasweep.out" ||
  { cat "$scratch/gasweep.out" >&2; die "the sweep failed"; }

# Notes where an image came from, after the XML declaration that must open the file.
stamp_image() {
  local drawn=$1 note=$2
  if head -n 1 "$drawn" | grep -q '^<?xml'; then
    { head -n 1 "$drawn"; echo "$note"; tail -n +2 "$drawn"; }
  else
    { echo "$note"; cat "$drawn"; }
  fi
}

digest=$(drawing_digest)

# doc/ecdf.svg: the runtime distribution of the four settings, in evaluations.
"$build/garesult" --ecdf --svg "$scratch/drawn.svg" "$sweep" > /dev/null
[ -s "$scratch/drawn.svg" ] || die "garesult drew no ecdf.svg"
stamp_image "$scratch/drawn.svg" \
  "<!-- Made by doc/make-images.sh: garesult's ECDF in SVG of the sweep of seed $SEED over ${GRID[*]}; drawing code $digest -->" \
  > "$scratch/ecdf.svg"
install_image "$scratch/ecdf.svg" ecdf.svg
