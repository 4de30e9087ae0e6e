#!/usr/bin/env bash
# Times the release build against the stdio baseline on each input shape of
# generate_track, alternating the two, report to /dev/null and warnings to a
# file; then measures peak memory on a single line of 1 GiB.
#
#   bench/run_benchmark.sh [RECORDS [RUNS]]   (default 10000000 records, 3 runs)
#
# The usual track has RECORDS records, the signed one 3/10 of that, the NMEA
# one 1/10, as measured before. On the usual track the two reports must be
# byte-identical; the baseline has none of the mended behaviours, so on the
# others they differ by design. REFERENCE=PROGRAM in the environment names
# another build of parse_gps_longlat (an earlier commit's, say) whose report
# and warnings must be byte-identical to this one's on every shape.
#
# Needs GNU time (/usr/bin/time, Debian package "time").
set -euo pipefail
records=${1:-10000000}
runs=${2:-3}
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-bench
reference=${REFERENCE:-}
[[ -n $reference ]] && reference=$(realpath "$reference")

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_BENCHMARKS=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null
program=$build/parse_gps_longlat
baseline=$build/bench/stdio_baseline

work=$(mktemp -d)
writer=
cleanup() {
    [[ -n $writer ]] && kill "$writer" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
cd "$work"

# Prints "seconds peak_kib" for one run, the report to /dev/null and the
# warnings to a file: the time from the shell's clock, to the microsecond
# (GNU time counts hundredths), the peak memory from GNU time.
timed_run() {
    local started=$EPOCHREALTIME
    /usr/bin/time -f '%M' -o "$work/time" "$1" >/dev/null 2>"$work/warnings"
    local ended=$EPOCHREALTIME
    echo "$(awk -v s="$started" -v e="$ended" 'BEGIN { print e - s }') $(cat "$work/time")"
}

# Lowest of two numbers.
lower() {
    awk -v a="$1" -v b="$2" 'BEGIN { print (b == "" || a < b) ? a : b }'
}

failed=0
printf '| shape | records | MB | baseline | parse_gps_longlat | records/s | MB/s | ratio | peak memory |\n'
printf '|---|---|---|---|---|---|---|---|---|\n'
for shape in usual signed nmea; do
    case $shape in
    usual) count=$records ;;
    signed) count=$((records * 3 / 10)) ;;
    nmea) count=$((records / 10)) ;;
    esac
    "$build/bench/generate_track" "$count" --shape "$shape" >input.txt
    bytes=$(stat -c %s input.txt)
    best_program=; best_baseline=; peak=0
    for ((run = 1; run <= runs; run++)); do
        read -r seconds kib < <(timed_run "$baseline")
        best_baseline=$(lower "$seconds" "$best_baseline")
        read -r seconds kib < <(timed_run "$program")
        best_program=$(lower "$seconds" "$best_program")
        ((kib > peak)) && peak=$kib
    done
    awk -v shape="$shape" -v n="$count" -v bytes="$bytes" -v p="$best_program" -v b="$best_baseline" -v peak="$peak" 'BEGIN {
        printf "| %s | %d | %.1f | %.2f s | %.3f s | %.1f million | %.0f | %.1f | %.1f MiB |\n",
            shape, n, bytes / 1e6, b, p, n / p / 1e6, bytes / 1e6 / p, b / p, peak / 1024
    }'
    if ((peak > 8192)); then
        echo "$shape: peak memory $peak KiB, above 8 MiB"
        failed=1
    fi

    "$program" >program.csv 2>program.warnings
    if [[ $shape == usual ]]; then
        "$baseline" >baseline.csv
        cmp -s baseline.csv program.csv || { echo "usual: the reports differ from the baseline's"; failed=1; }
    fi
    if [[ -n $reference ]]; then
        "$reference" >reference.csv 2>reference.warnings
        if cmp -s reference.csv program.csv && cmp -s reference.warnings program.warnings; then
            echo "$shape: report and warnings byte-identical to $reference's"
        else
            echo "$shape: report or warnings differ from $reference's"
            failed=1
        fi
    fi
done
rm -f input.txt ./*.csv ./*.warnings

# A single line of 1 GiB, then a record, fed through a pipe so that it never
# lands on disk.
mkfifo input.txt
{ head -c $((1 << 30)) /dev/zero | tr '\0' 7; printf '\n3351.1234,15112.3456\n'; } >input.txt &
writer=$!
/usr/bin/time -f '%M' -o "$work/time" "$program" >long_line.csv
wait "$writer"
writer=
peak=$(cat "$work/time")
rows=$(($(wc -l <long_line.csv) - 1))
echo "a line of 1 GiB, then a record: peak $((peak / 1024)).$((peak % 1024 * 10 / 1024)) MiB, $rows rows"
((peak <= 8192 && rows == 2)) || failed=1
echo "$(nproc) cores, one used; best of $runs runs"
exit $failed
