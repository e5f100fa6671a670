#!/usr/bin/env bash
# The figures of gasweep --race, measured with the real gasweep and gademo, and with the
# simulation driver (bench/race_simulation.cpp) on known run-length distributions:
#   1. the race on K=10,30,100,300 M=0.5,0.9 G=3.14159 E=100 under seeds 1..SEEDS: what it
#      names and the runs it spends (the aim: K=300 M=0.5, or a set that holds it, in at
#      most 16,000 runs);
#   2. two nearly equal settings (K=30 E=100, M=0.5 against M=0.501) raced under 30 seeds
#      with --max-runs 2000: how many races drop either (the aim: at most 3);
#   3. the simulation, RACES races per scenario, with the runs of a 10,000-run sweep of the
#      grid above resampled as one scenario: how often the truly best setting is dropped
#      (the aim: at most 5 %), the median runs spent, and the runs of a full grid that is
#      right as often (a right answer: the settings left hold the truly best and none 5 %
#      or more dearer); then the same races with --within 1.1 (a right answer: none 10 %
#      or more dearer);
#   4. wall time (median of 5) of two races of seed 1 (the one of 1., and one whose runs cost more) on
#      CORES cores (-j CORES) and on 2 (taskset -c 0,1, -j 2), against 1.5 x the total time
#      of its runs (each job run again, one at a time, through GNU parallel: the sum of its
#      job log's run times) divided by the cores, plus the start of each round (a race of
#      one round of two one-run jobs, median of five).
#   bench/race.sh [BUILD_DIR [BENCH_BUILD_DIR [SEEDS [RACES [CORES]]]]]
#     defaults: build, build-bench (configured with -DGADEMO_BENCHMARKS=ON), 10, 2000, nproc;
#     RACE_PARTS=4 (any of 1234) runs only those parts.
set -euo pipefail
build=${1:-build}
bench=${2:-build-bench}
seeds=${3:-10}
races=${4:-2000}
cores=${5:-$(nproc)}
parts=${RACE_PARTS:-1234}
gasweep=$(realpath "$build/gasweep")
garesult=$(realpath "$build/garesult")
gademo=$(realpath "$build/gademo")
simulation=$(realpath "$bench/bench/race_simulation")
for p in "$gasweep" "$garesult" "$gademo" "$simulation"; do
    [ -x "$p" ] || { echo "no $p: build first (cmake --build $build; cmake --build $bench --target race_simulation)" >&2; exit 2; }
done
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export PARALLEL_HOME=$scratch/parallel-home
export GASWEEP_GADEMO=$gademo
grid=(K=10,30,100,300 M=0.5,0.9 G=3.14159 E=100)
now() { date +%s.%N; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

if [[ $parts == *1* ]]; then
echo "## 1. The race on ${grid[*]}"
echo
echo "| seed | rounds | named | runs spent | full grid at the same runs each |"
echo "|---:|---:|---|---:|---:|"
for seed in $(seq "$seeds"); do
    line=$("$gasweep" --race --seed "$seed" -j "$cores" -o "$scratch/grid-$seed" "${grid[@]}" 2> /dev/null)
    rounds=$(sed -E 's/^race over after ([0-9]+) rounds?: .*/\1/' <<< "$line")
    named=$(sed -E 's/^race over after [0-9]+ rounds?: ([^;]*);.*/\1/' <<< "$line")
    spent=$(sed -E 's/.*; ([0-9,]+) runs spent.*/\1/' <<< "$line")
    full=$(sed -E 's/.* takes ([0-9,]+)$/\1/' <<< "$line")
    echo "| $seed | $rounds | $named | $spent | $full |"
    rm -rf "$scratch/grid-$seed"
done
echo
fi

if [[ $parts == *2* ]]; then
echo "## 2. Two nearly equal settings: K=30 E=100, M=0.5 against M=0.501, --max-runs 2000"
echo
dropped=0
for seed in $(seq 30); do
    line=$("$gasweep" --race --seed "$seed" -j "$cores" --max-runs 2000 -o "$scratch/tie-$seed" K=30 M=0.5,0.501 E=100 \
        2> /dev/null)
    case $line in *"is the best"*) dropped=$((dropped + 1)); echo "seed $seed: $line" ;; esac
    rm -rf "$scratch/tie-$seed"
done
echo "either dropped in $dropped of 30 races"
echo
fi

if [[ $parts == *3* ]]; then
echo "## 3. Simulation ($races races per scenario)"
echo
"$gasweep" -o "$scratch/pool" --seed 24 -j "$cores" --runs 10000 "${grid[@]}" > /dev/null 2>&1
"$garesult" --csv "$scratch/pool" |
    awk -F, 'NR > 1 { K = $1; E = $3; printf "K=%s,M=%s %s %d %d %d\n", K, $4, K, int((E * 256 + K - 1) / K), ($8 == "true"), $9 }' \
        > "$scratch/pool.txt"
rm -rf "$scratch/pool"
"$simulation" --races "$races" --pool "$scratch/pool.txt" --threads "$cores"
echo
"$simulation" --races "$races" --pool "$scratch/pool.txt" --threads "$cores" --within 1.1
echo
fi

if [[ $parts == *4* ]]; then
echo "## 4. Wall time"
echo
# The start of a round: a race of one round of two jobs of one run each; and one of a round
# of 48 jobs, as many as a round of the plan holds (1200 runs in jobs of 25), whose runs
# take microseconds (E=1), so that it measures GNU parallel's handing out of the jobs too.
# start_of N ARGS...: on N cores (pinned to the first two for 2).
start_of() {
    local n=$1 i start end pin=()
    shift
    [ "$n" = 2 ] && pin=(taskset -c 0,1)
    for i in 1 2 3 4 5; do
        start=$(now)
        "${pin[@]}" "$gasweep" --race --seed 1 -j "$n" -o "$scratch/start" "$@" > /dev/null 2>&1
        end=$(now)
        awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f\n", b - a }'
        rm -rf "$scratch/start"
    done | median
}
for n in "$cores" 2; do
    printf -v "start2_$n" '%s' "$(start_of "$n" --max-runs 1 K=10,20 E=1)"
    printf -v "start48_$n" '%s' "$(start_of "$n" --max-runs 150 K=10,20,30,40,50,60,70,80 E=1)"
    s2=start2_$n s48=start48_$n
    echo "the start of a round on $n cores (median of 5): ${!s2} s for one of 2 one-run jobs, ${!s48} s for one of 48 jobs"
done
echo

# wall NAME ARGS...: the race of ARGS on CORES cores and on 2, against the bound.
wall() {
    local name=$1
    shift
    local race=$scratch/wall-$name
    "$gasweep" --race --seed 1 -j "$cores" -o "$race" "$@" > /dev/null 2>&1
    # The total time of its runs: every job run again, one at a time, through GNU parallel
    # as the race ran them; the sum of their run times in its job log.
    local rounds jobs total folder job K G E M C T I
    rounds=$(awk -F'\t' 'NR > 1 { r = $1 } END { print r }' "$race/race.tsv")
    for folder in "$race"/jobs/*/; do
        job=$(basename "$folder")
        mkdir -p "$scratch/alone-$name/$job"
        IFS=$'\t' read -r _ K G E M C T I < <(awk -F'\t' -v j="$job" '$1 == j' "$race/settings.tsv")
        printf 'cd %s && GADEMO_SEEDS=%s exec %s %s %s %s %s %s %s %s > /dev/null\n' "$scratch/alone-$name/$job" \
            "$(tail -n +2 "$folder/seeds.tsv" | cut -f 2 | paste -s -d , -)" "$gademo" "$K" "$G" "$E" "$M" "$C" "$T" "$I"
    done > "$scratch/alone-$name.jobs"
    parallel -j 1 --joblog "$scratch/alone-$name.log" < "$scratch/alone-$name.jobs"
    total=$(awk -F'\t' 'NR > 1 { t += $4 } END { printf "%.3f\n", t }' "$scratch/alone-$name.log")
    jobs=$(($(wc -l < "$scratch/alone-$name.jobs")))
    echo "$name ($*): $rounds rounds, $jobs jobs, their run times $total s in all"
    local n i pin start end w
    for n in "$cores" 2; do
        for i in 1 2 3 4 5; do
            rm -rf "$scratch/wall"
            if [ "$n" = 2 ]; then pin=(taskset -c 0,1); else pin=(); fi
            start=$(now)
            "${pin[@]}" "$gasweep" --race --seed 1 -j "$n" -o "$scratch/wall" "$@" > /dev/null 2>&1
            end=$(now)
            awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f\n", b - a }' >> "$scratch/wall-$name-$n"
        done
        w=$(median < "$scratch/wall-$name-$n")
        local s2=start2_$n s48=start48_$n
        awk -v w="$w" -v t="$total" -v n="$n" -v r="$rounds" -v s="${!s2}" -v s48="${!s48}" 'BEGIN {
            b = 1.5 * t / n + r * s48
            printf "  %d cores: %.2f s (median of 5); bound 1.5 x %.2f / %d + %d x %.3f = %.2f s: %s (with the start of a round of 2 jobs, %.2f s: %s)\n",
                n, w, t, n, r, s48, b, (w <= b ? "within" : "beyond"), 1.5 * t / n + r * s, (w <= 1.5 * t / n + r * s ? "within" : "beyond") }'
    done
    rm -rf "$race" "$scratch/alone-$name"
}
wall grid "${grid[@]}"
# Runs that cost more: a goal never reached, so each run takes its whole budget.
wall costly --max-runs 600 K=10,100 M=0.5,0.9 G=-3.14 E=1000
fi