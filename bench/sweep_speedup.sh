#!/usr/bin/env bash
# How much faster a sweep runs on every core than on one: WAVES x N settings of short
# jobs (about 0.2 s each: a population of 10 aiming at a negative goal, whose tolerance
# is never met, so every job runs to its generation limit of error level x 256 / 10),
# run by gasweep at -j 1 and at -j N, in alternating rounds; prints the median wall
# times, the speedup and the target of 0.9 x N. The number of jobs is a multiple of N,
# so that every slot gets as many jobs as the others: with a count N does not divide
# (60 jobs on 8 slots), the last round of jobs leaves slots idle whatever the runner.
#   bench/sweep_speedup.sh [BUILD_DIR [N [ROUNDS [WAVES]]]]   (defaults: build, the cores, 3, 8)
set -euo pipefail
build=${1:-build}
cores=${2:-$(nproc)}
rounds=${3:-3}
waves=${4:-8}
jobs=$((cores * waves))
gasweep=$build/gasweep
[ -x "$gasweep" ] || { echo "no $gasweep: build first (cmake --build $build)" >&2; exit 2; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export PARALLEL_HOME=$scratch/parallel-home  # parallel's cache stays out of your home
grid=(K=10 G=-3.14 "E=5501:$((5500 + jobs)):1" I=1)

# Wall time of one sweep in seconds; its jobs' mean run time goes to $scratch/mean.
sweep() {
    local slots=$1 out=$scratch/run-$1-$2 start end
    start=$(date +%s.%N)
    "$gasweep" -j "$slots" -o "$out" "${grid[@]}" > /dev/null
    end=$(date +%s.%N)
    awk -F'\t' 'NR > 1 { sum += $4; n++ } END { printf "%.3f\n", sum / n }' "$out/joblog" >> "$scratch/mean-$slots"
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f\n", b - a }'
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

for round in $(seq "$rounds"); do
    sweep 1 "$round" >> "$scratch/one"
    sweep "$cores" "$round" >> "$scratch/many"
done
one=$(median < "$scratch/one")
many=$(median < "$scratch/many")
printf 'jobs: %s of %s s on average (-j 1), %s s (-j %s)\n' "$jobs" "$(median < "$scratch/mean-1")" \
    "$(median < "$scratch/mean-$cores")" "$cores"
printf -- '-j 1: %.2f s   -j %s: %.2f s   (median of %s rounds)\n' "$one" "$cores" "$many" "$rounds"
awk -v one="$one" -v many="$many" -v n="$cores" \
    'BEGIN { printf "speedup: %.2f x   target: %.2f x (0.9 x %d)\n", one / many, 0.9 * n, n }'
