#!/bin/sh
# Anytime benchmark, in two parts.
#
# Size: gademo runs of typical settings with GADEMO_TRAJECTORIES set, 100 experiments each
# (seeds 1 to 100, so the figures are the same on every machine), and the bytes per
# experiment of the trajectories file (header left out).
#
# Speed: a sweep of 100,000 experiments' trajectories (1000 job folders of 100, in 100
# settings; improvements drawn like gademo's, about 15 per experiment) summarised by
# `garesult --targets --ert --csv`, `--targets --csv`, `--budget --csv` and
# `--budget=LIST`, each with its wall time and peak resident memory.
#
#   bench/anytime.sh [BUILD] [EXPERIMENTS]
#
# BUILD defaults to build (gademo and garesult in it), EXPERIMENTS to 100000. Needs GNU
# time (/usr/bin/time) and perl. Everything goes into a scratch folder, removed at the end.
set -eu
build=${1:-build}
experiments=${2:-100000}
[ -x "$build/gademo" ] && [ -x "$build/garesult" ] || { echo "no gademo and garesult in $build: build them first" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "needs GNU time (Debian package time)" >&2; exit 2; }
gademo=$(cd "$build" && pwd)/gademo
garesult=$(cd "$build" && pwd)/garesult
scratch=$(mktemp -d "${TMPDIR:-/tmp}/anytime-bench.XXXXXX")
[ -n "${KEEP_BENCH:-}" ] || trap 'rm -rf "$scratch"' EXIT INT TERM

echo "Trajectories file size, bytes per experiment (100 experiments each, seeds 1 to 100):"
seeds=$(seq -s, 1 100)
printf '%-36s %10s %12s\n' setting bytes/exp improvements
for setting in "100 3.14159 100 0.9 0.5 0.95" "10 3.14159 100 0.9 0.5 0.95" "50 3.14159 1000 0.9 0.5 0.95" \
               "100 3.14159 1000 0.5 0.5 0.95" "1000 3.14159 3250 0.9 0.5 0.95" "100 -3.14159 100 0.9 0.5 0.95"; do
    dir=$scratch/size-$(echo "$setting" | tr ' ' _)
    mkdir -p "$dir"
    (cd "$dir" && GADEMO_SEEDS="$seeds" GADEMO_TRAJECTORIES=t.tsv "$gademo" $setting 100 > /dev/null)
    perl -e '
      my ($file, $setting) = @ARGV; open my $f, "<", $file or die; my ($lines, $bytes, $items) = (0, 0, 0);
      while (<$f>) { next if $. <= 2; $lines++; $bytes += length; my @f = split /\t/; chomp $f[4]; $items += () = $f[4] =~ /:/g; }
      printf "%-36s %10.1f %12.1f\n", $setting, $bytes / $lines, $items / $lines;' "$dir/t.tsv" "$setting"
done

echo
echo "Reading $experiments experiments' trajectories:"
perl -e '
  my ($root, $total) = @ARGV; srand(2026);
  my $jobs = int(($total + 99) / 100); my $left = $total;
  for my $job (1 .. $jobs) {
    my $k = 10 * (1 + ($job - 1) % 10); my $e = 100 * (1 + int((($job - 1) / 10)) % 10); my $m = sprintf "%.3f", 0.5 + 0.05 * ((($job - 1) / 100) % 10);
    my $limit = int(($e * 256 + $k - 1) / $k);
    my $settings = sprintf "K:%d G:%12.8f E:%d M:%s CI:0.500 T:0.950", $k, 3.14159, $e, $m;
    my $dir = sprintf "%s/jobs/%04d", $root, $job; system("mkdir", "-p", $dir) == 0 or die;
    open my $f, ">", "$dir/trajectories.tsv" or die;
    print $f "# gademo trajectories 1\nexperiment\tsettings\toutcome\tgeneration\timprovements\n";
    for my $x (1 .. ($left < 100 ? $left : 100)) {
      my ($g, $best, @items) = (0, 30 + rand(70));
      my $tolerance = 100 / $e; my $achieved = 0;
      while (1) {
        $g += 1 + int(rand(8));
        if ($g >= $limit) { $g = $limit; last; }
        $best *= 0.3 + 0.7 * rand(); if ($best <= $tolerance) { $achieved = 1; last; }
        push @items, sprintf("%d:%.5f", $g, $best);
      }
      print $f join("\t", $x, $settings, $achieved ? "achieved" : "missed", $g, join(" ", @items)), "\n";
    }
    $left -= 100;
  }' "$scratch/sweep" "$experiments"
printf '%s bytes in %s files\n' "$(du -sb "$scratch/sweep/jobs" | cut -f1)" "$(find "$scratch/sweep/jobs" -name trajectories.tsv | wc -l)"
printf '%-34s %9s %12s\n' command seconds "peak RSS MB"
for options in "--targets --ert --csv" "--targets --csv" "--budget --csv" "--budget=1000,10000,100000"; do
    /usr/bin/time -f '%e %M' -o "$scratch/time" "$garesult" $options "$scratch/sweep" > /dev/null
    read -r seconds kilobytes < "$scratch/time"
    printf '%-34s %9s %12.1f\n' "garesult $options" "$seconds" "$(echo "$kilobytes / 1024" | bc -l)"
done
