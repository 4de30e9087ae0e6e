#!/usr/bin/env bash
# Times the release build against the stdio baseline on the same generated
# track, alternating them, and checks that their reports are byte-identical.
# Then measures peak memory on a 1 GiB line without a newline.
#
#   bench/run_benchmark.sh [RECORDS [RUNS]]     (default 10000000 records, 3 runs)
#
# Needs GNU time (/usr/bin/time, Debian package "time").
set -euo pipefail
records=${1:-10000000}
runs=${2:-3}
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-bench

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_BENCHMARKS=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null
program=$build/parse_gps_longlat
baseline=$build/bench/stdio_baseline

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
"$build/bench/generate_track" "$records" >input.txt
bytes=$(stat -c %s input.txt)

# Prints "seconds peak_kib" for one run with the report going to /dev/null.
timed_run() {
    /usr/bin/time -f '%e %M' -o "$work/time" "$1" >/dev/null 2>"$work/stderr"
    cat "$work/time"
}

best_program=; best_baseline=; rss_program=0; rss_baseline=0
for ((run = 1; run <= runs; run++)); do
    read -r seconds kib < <(timed_run "$baseline")
    echo "run $run: baseline $seconds s"
    if [[ -z $best_baseline ]] || awk "BEGIN{exit !($seconds < $best_baseline)}"; then best_baseline=$seconds; fi
    ((kib > rss_baseline)) && rss_baseline=$kib
    read -r seconds kib < <(timed_run "$program")
    echo "run $run: parse_gps_longlat $seconds s"
    if [[ -z $best_program ]] || awk "BEGIN{exit !($seconds < $best_program)}"; then best_program=$seconds; fi
    ((kib > rss_program)) && rss_program=$kib
done

"$baseline" >baseline.csv
"$program" >program.csv
if cmp -s baseline.csv program.csv; then identical=yes; else identical=NO; fi
rm -f baseline.csv program.csv

# A 1 GiB line without a newline, then a record, fed through a pipe so that
# it never lands on disk.
rm input.txt
mkfifo input.txt
{ head -c $((1 << 30)) /dev/zero | tr '\0' 7; printf '\n3351.1234,15112.3456\n'; } >input.txt &
/usr/bin/time -f '%M' -o "$work/time" "$program" >long_line.csv
wait
rss_long_line=$(cat "$work/time")
long_line_rows=$(($(wc -l <long_line.csv) - 1))

awk -v n="$records" -v bytes="$bytes" -v p="$best_program" -v b="$best_baseline" \
    -v rp="$rss_program" -v rb="$rss_baseline" -v rl="$rss_long_line" -v same="$identical" \
    -v rows="$long_line_rows" -v cores="$(nproc)" 'BEGIN {
    # /usr/bin/time counts hundredths: a tiny file may show no time at all.
    if (p < 0.01) p = 0.01
    if (b < 0.01) b = 0.01
    printf "records: %d (%.1f MB), best of the runs, report to /dev/null, %d cores\n", n, bytes / 1e6, cores
    printf "baseline:          %8.3f s  %12.0f records/s  %8.1f MB/s  peak %6.1f MiB\n", b, n / b, bytes / 1e6 / b, rb / 1024
    printf "parse_gps_longlat: %8.3f s  %12.0f records/s  %8.1f MB/s  peak %6.1f MiB\n", p, n / p, bytes / 1e6 / p, rp / 1024
    printf "ratio: %.1f times faster\n", b / p
    printf "reports byte-identical: %s\n", same
    printf "1 GiB line without a newline: peak %.1f MiB, %d rows\n", rl / 1024, rows
}'
[[ $identical == yes && $long_line_rows == 2 ]]
