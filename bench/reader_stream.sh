#!/bin/sh
# Reader benchmark: about 1 GB of valid records (a sweep of 1000 settings, runs as the
# program writes them) through `garesult --csv` and `garesult --summary`, with the peak
# resident memory and the throughput of each; then the same size as one setting of
# millions of runs, and as 100,000 settings of a few dozen runs, through `--summary`
# (its intervals must cost no more than the reading, whatever the runs per setting). The records are written into a scratch
# folder under /tmp (or $TMPDIR) and removed at the end.
#
#   bench/reader_stream.sh [GARESULT] [MEGABYTES] [OTHER_GARESULT]
#
# GARESULT defaults to build/garesult, MEGABYTES to 1000. With OTHER_GARESULT (another
# build, say before a change), each case runs both in turn, three times each, A B A B A B,
# on the same input, and prints every run, so that a drift of the machine falls on both.
# Needs GNU time (/usr/bin/time) and perl.
set -eu
garesult=${1:-build/garesult}
megabytes=${2:-1000}
other=${3:-}
[ -x "$garesult" ] || { echo "no executable $garesult: build it first" >&2; exit 2; }
[ -z "$other" ] || [ -x "$other" ] || { echo "no executable $other" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "needs GNU time (Debian package time)" >&2; exit 2; }
scratch=$(mktemp -d "${TMPDIR:-/tmp}/reader-bench.XXXXXX")
[ -n "${KEEP_BENCH:-}" ] || trap 'rm -rf "$scratch"' EXIT INT TERM

# One block: 1000 settings (K 10..100 by 10, E 50..500 by 50, two goals... ) x 100 runs,
# each a parameter record and an outcome record of 81 bytes, in the program's exact
# layout; then the block repeated up to the size asked for.
perl -e '
  srand(12345);
  sub rec { my $t = shift; my $r = chr(length $t) . $t . (" " x (78 - length $t)) . "\r\n"; print $r; }
  for my $k (map { $_ * 10 } 1..10) { for my $e (map { $_ * 50 } 1..10) { for my $m ("0.900", "0.800") {
    for my $g ("  3.14159000", " -2.50000000", "100.00000000", "  0.50000000", "  1.00000000") {
      my $limit = int($e * 256 / $k + 0.5);
      for (1..10) {
        my $reached = rand() < 0.7;
        my $gen = $reached ? 1 + int(rand($limit)) : $limit;
        rec(sprintf("K:%d G:%s E:%d M:%s CI:0.500 T:0.950 FOM:%8.3f", $k, $g, $e, $m, $limit / $gen));
        rec($reached ? sprintf("Achieved goal in generation %6d", $gen)
                     : sprintf("No better than ave. random search %16d", $limit));
      }
    } } } }' > "$scratch/block"
block_bytes=$(wc -c < "$scratch/block")
copies=$(( megabytes * 1000000 / block_bytes ))
[ "$copies" -ge 1 ] || copies=1
i=0
while [ "$i" -lt "$copies" ]; do cat "$scratch/block"; i=$((i + 1)); done > "$scratch/garesult.dat"
rm "$scratch/block"
bytes=$(wc -c < "$scratch/garesult.dat")
echo "input: $bytes bytes, $((bytes / 162)) experiments, 1000 settings"
cat "$scratch/garesult.dat" > /dev/null  # into the page cache, so both runs read from memory

run_one() {  # run_one LABEL PROGRAM NAME ARGS...
  label=$1 program=$2 name=$3
  shift 3
  /usr/bin/time -f '%e %M' -o "$scratch/time" "$program" "$@" "$scratch/garesult.dat" > /dev/null
  read -r seconds kilobytes < "$scratch/time"
  awk -v l="$label" -v n="$name" -v s="$seconds" -v k="$kilobytes" -v b="$bytes" \
      'BEGIN { printf "%s%-10s %7.2f s  %8.1f MB/s  max RSS %6.1f MB\n", l, n, s, b / 1e6 / s, k / 1024 }'
}
measure() {  # measure NAME ARGS...
  if [ -z "$other" ]; then
    run_one "" "$garesult" "$@"
    return
  fi
  for round in 1 2 3; do
    run_one "A $round " "$garesult" "$@"
    run_one "B $round " "$other" "$@"
  done
}
measure --csv --csv
measure --summary --summary

# The same size again, as one setting, then as 100,000 settings.
fill() {  # fill SETTINGS LAYOUT: about MEGABYTES of runs of that many settings, grouped or interleaved
  perl -e '
    srand(54321);
    my ($settings, $bytes, $layout) = @ARGV;
    sub rec { my $t = shift; print chr(length $t) . $t . (" " x (78 - length $t)) . "\r\n"; }
    my $runs = int($bytes / 162);
    for my $i (0 .. $runs - 1) {
      my $s = $layout eq "grouped" ? int($i * $settings / $runs) : $i % $settings;
      my $k = 10 + $s % 991;
      my $m = sprintf("%5.3f", int($s / 991) % 1000 / 1000);
      my $limit = int(100 * 256 / $k + 0.5);
      my $reached = rand() < 0.7;
      my $gen = $reached ? 1 + int(rand($limit)) : $limit;
      rec(sprintf("K:%d G:  3.14159000 E:100 M:%s CI:0.500 T:0.950 FOM:%8.3f", $k, $m, $limit / $gen));
      rec($reached ? sprintf("Achieved goal in generation %6d", $gen)
                   : sprintf("No better than ave. random search %16d", $limit));
    }' "$1" "$bytes" "$2" > "$scratch/garesult.dat"
  cat "$scratch/garesult.dat" > /dev/null
}
fill 1 grouped
echo "input: $bytes bytes, $((bytes / 162)) experiments, 1 setting"
measure "--summary" --summary
# The runs of each setting one after the other, as a job writes them; then each run of
# another setting than the last, the worst case for the memory caches.
for layout in grouped interleaved; do
  fill 100000 $layout
  echo "input: $bytes bytes, $((bytes / 162)) experiments, 100000 settings, $layout"
  measure "--summary" --summary
done
