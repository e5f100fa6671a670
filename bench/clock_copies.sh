#!/usr/bin/env bash
# Copies among clock-seeded runs started together: fifteen processes of
#   gademo 10 3.14159 300 0.9 0.5 0.95 10
# started at once in fifteen folders, for a number of rounds, with the per-user record of
# clock readings (a scratch XDG_RUNTIME_DIR) and without it (no usable folder, as on a
# read-only system). Two experiments with the same console output started from the same
# seed, so the count of distinct outputs is the count of distinct clock readings.
#
#   bench/clock_copies.sh build/gademo [ROUNDS]
set -euo pipefail
gademo=$(realpath "$1")
rounds=${2:-5}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

one_round() {  # $1: with|without; $2: round
  local top=$scratch/$1-$2
  mkdir -p "$top/runtime"
  chmod 700 "$top/runtime"
  for p in $(seq 1 15); do
    mkdir "$top/f$p"
    if [ "$1" = with ]; then
      (cd "$top/f$p" && env -u TMPDIR XDG_RUNTIME_DIR="$top/runtime" "$gademo" 10 3.14159 300 0.9 0.5 0.95 10 > out) &
    else
      (cd "$top/f$p" && env -u XDG_RUNTIME_DIR TMPDIR=/proc/self "$gademo" 10 3.14159 300 0.9 0.5 0.95 10 > out) &
    fi
  done
  wait
}

for mode in with without; do
  start=$(date +%s.%N)
  for r in $(seq 1 "$rounds"); do one_round $mode "$r"; done
  end=$(date +%s.%N)
  /usr/bin/python3 - "$scratch" "$mode" "$rounds" "$start" "$end" <<'PY'
import glob, sys
scratch, mode, rounds, start, end = sys.argv[1], sys.argv[2], int(sys.argv[3]), float(sys.argv[4]), float(sys.argv[5])
per_round = []
for r in range(1, rounds + 1):
    slices = []
    for out in glob.glob("%s/%s-%d/f*/out" % (scratch, mode, r)):
        slices += open(out, "rb").read().split(b"Maximum # of generations")[1:]
    per_round.append((len(slices), len(set(slices))))
total = sum(n for n, _ in per_round)
distinct = sum(d for _, d in per_round)
print("%-7s record: %d rounds, %d experiments, %d distinct within their round (%s), %.1f s a round" %
      (mode, rounds, total, distinct, " ".join("%d/%d" % (d, n) for n, d in per_round), (end - start) / rounds))
PY
done
