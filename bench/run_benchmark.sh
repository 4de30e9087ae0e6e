#!/usr/bin/env bash
# Times the release build against the stdio baseline on each input shape of
# generate_track, alternating the two, report to /dev/null and warnings to a
# file; on the NMEA log also Debian's gpsbabel, where it is installed, and
# the log compressed with gzip against zcat alone, and every output format.
# Then a fleet's 2,000 small files in one run against a run for each, and
# peak memory on a single line of 1 GiB, and on a sentence of 1 GiB.
#
#   bench/run_benchmark.sh [RECORDS [RUNS]]   (default 10000000 records, 3 runs)
#
# The usual track has RECORDS records, the signed one 3/10 of that, the NMEA
# log 3/10 as many sentences (about as many bytes as the usual track), the
# junk file 1/10 as many lines. On the usual track the two reports must be
# byte-identical; the baseline has none of the mended behaviours, so on the
# others they differ by design. REFERENCE=PROGRAM in the environment names
# another build of parse_gps_longlat (an earlier commit's, say) whose report
# and warnings must be byte-identical to this one's on every shape, or on the
# shapes that REFERENCE_SHAPES lists ("usual signed", say, against a program
# that read sentences as records). JOBS sets the build's parallel jobs
# (default: every core).
#
# gpsbabel reads the log with `gpsbabel -t -i nmea -f FILE -o unicsv -F OUT`.
# It converts about 80,000 sentences a second here, so where the whole log would
# take it more than 30 s it is timed on the log's first sentences instead
# (the same shape, generated alike), about 15 s of them, and its time scaled
# by the bytes to the whole log's; the notes under the table say so.
#
# Needs GNU time (/usr/bin/time, Debian package "time").
set -euo pipefail
records=${1:-10000000}
runs=${2:-3}
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-bench
reference=${REFERENCE:-}
[[ -n $reference ]] && reference=$(realpath "$reference")
gpsbabel=$(command -v gpsbabel || true)

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_BENCHMARKS=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j "${JOBS:-$(nproc)}" >/dev/null
program=$build/parse_gps_longlat
baseline=$build/bench/stdio_baseline

work=$(mktemp -d)
writer=
# shellcheck disable=SC2317 # called by the trap
cleanup() {
    [[ -n $writer ]] && kill "$writer" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
cd "$work"

# Prints "seconds peak_kib" for one run of the command, its standard output to
# /dev/null and its warnings to a file: the time from the shell's clock, to
# the microsecond (GNU time counts hundredths), the peak memory from GNU time.
timed_run() {
    local started=$EPOCHREALTIME
    /usr/bin/time -f '%M' -o "$work/time" "$@" >/dev/null 2>"$work/warnings"
    local ended=$EPOCHREALTIME
    echo "$(awk -v s="$started" -v e="$ended" 'BEGIN { print e - s }') $(cat "$work/time")"
}

# Lowest of two numbers.
lower() {
    awk -v a="$1" -v b="$2" 'BEGIN { print (b == "" || a < b) ? a : b }'
}

# A whole number with thousands separators: 10000000 as 10,000,000.
grouped() {
    awk -v n="$1" 'BEGIN {
        s = sprintf("%d", n); r = ""
        while (length(s) > 3) { r = "," substr(s, length(s) - 2) r; s = substr(s, 1, length(s) - 3) }
        print s r
    }'
}

# The epochs with a fix in an NMEA log: GGA sentences with a quality and a
# position, RMC ones with status A and a position, one for each time.
fixes_in() {
    awk -F, '{ type = substr($1, 4) }
        (type == "GGA" && $7 != "0" && $7 != "" && $3 != "") || (type == "RMC" && $3 == "A" && $4 != "") {
            if ($2 != last) fixes++
            last = $2
        }
        END { print fixes + 0 }' "$1"
}

failed=0
notes=()
printf '| shape | lines | MB | baseline | parse_gps_longlat | lines/s | MB/s | ratio | gpsbabel | gpsbabel ratio | peak memory |\n'
printf '|---|---|---|---|---|---|---|---|---|---|---|\n'
for shape in usual signed nmea junk; do
    case $shape in
    usual) count=$records ;;
    signed | nmea) count=$((records * 3 / 10)) ;;
    junk) count=$((records / 10)) ;;
    esac
    "$build/bench/generate_track" "$count" --shape "$shape" >input.txt
    bytes=$(stat -c %s input.txt)

    # gpsbabel reads the whole log, or its first sentences where the whole
    # would take more than 30 s by a first try on 20,000 of them.
    babel_file=
    if [[ $shape == nmea && -n $gpsbabel ]]; then
        babel_file=input.txt
        babel_lines=$count
        if ((count > 20000)); then
            head -n 20000 input.txt >babel_try.nmea
            read -r seconds kib < <(timed_run "$gpsbabel" -t -i nmea -f babel_try.nmea -o unicsv -F babel.csv)
            babel_lines=$(awk -v s="$seconds" -v all="$bytes" -v part="$(stat -c %s babel_try.nmea)" -v n="$count" 'BEGIN {
                whole = s * all / part
                print whole <= 30 ? n : int(20000 * 15 / s)
            }')
            if ((babel_lines < count)); then
                head -n "$babel_lines" input.txt >babel.nmea
                babel_file=babel.nmea
            fi
        fi
        babel_bytes=$(stat -c %s "$babel_file")
    fi

    best_program=; best_baseline=; best_babel=; peak=0; babel_peak=0
    for ((run = 1; run <= runs; run++)); do
        read -r seconds kib < <(timed_run "$baseline")
        best_baseline=$(lower "$seconds" "$best_baseline")
        read -r seconds kib < <(timed_run "$program")
        best_program=$(lower "$seconds" "$best_program")
        ((kib > peak)) && peak=$kib
        if [[ -n $babel_file ]]; then
            read -r seconds kib < <(timed_run "$gpsbabel" -t -i nmea -f "$babel_file" -o unicsv -F babel.csv)
            best_babel=$(lower "$seconds" "$best_babel")
            ((kib > babel_peak)) && babel_peak=$kib
        fi
    done
    babel_time=
    [[ -n $babel_file ]] && babel_time=$(awk -v s="$best_babel" -v all="$bytes" -v part="$babel_bytes" 'BEGIN { print s * all / part }')
    awk -v shape="$shape" -v n="$(grouped "$count")" -v count="$count" -v bytes="$bytes" -v p="$best_program" \
        -v b="$best_baseline" -v g="$babel_time" -v peak="$peak" 'BEGIN {
        babel = g == "" ? "| | " : sprintf("| %.1f s | %.0f ", g, g / p)
        printf "| %s | %s | %.1f | %.2f s | %.3f s | %.1f million | %.0f | %.1f %s| %.1f MiB |\n",
            shape, n, bytes / 1e6, b, p, count / p / 1e6, bytes / 1e6 / p, b / p, babel, peak / 1024
    }'
    if ((peak > 8192)); then
        notes+=("$shape: peak memory $peak KiB, above 8 MiB")
        failed=1
    fi

    "$program" >program.csv 2>program.warnings
    if [[ $shape == nmea ]]; then
        notes+=("nmea: $(grouped "$count") sentences, $(grouped "$(fixes_in input.txt)") fixes; the report has $(grouped $(($(wc -l <program.csv) - 1))) rows and $(grouped "$(wc -l <program.warnings)") warnings")
        if [[ -n $babel_file ]]; then
            points=$(($(wc -l <babel.csv) - 1))
            if [[ $babel_file == input.txt ]]; then
                notes+=("gpsbabel: the whole log, best of $runs runs, $(grouped "$points") points written, peak $((babel_peak / 1024)) MiB")
            else
                notes+=("gpsbabel: timed on the log's first $(grouped "$babel_lines") sentences ($(awk -v b="$babel_bytes" 'BEGIN { printf "%.1f", b / 1e6 }') MB), best of $runs runs $(awk -v s="$best_babel" 'BEGIN { printf "%.2f", s }') s, scaled by size to the whole log; $(grouped "$points") points written, peak $((babel_peak / 1024)) MiB")
            fi
        else
            notes+=("gpsbabel: not installed (apt-get install gpsbabel), not timed")
        fi
    fi
    if [[ $shape == usual ]]; then
        "$baseline" >baseline.csv
        cmp -s baseline.csv program.csv || { notes+=("usual: the reports differ from the baseline's"); failed=1; }
    fi
    # The receiver's log again, compressed with gzip: the program reading
    # it against zcat alone on the same file, alternating, and its memory.
    if [[ $shape == nmea ]]; then
        gzip -6 -c input.txt >input.nmea.gz
        best_gzip=; best_zcat=; gzip_peak=0
        for ((run = 1; run <= runs; run++)); do
            read -r seconds kib < <(timed_run zcat input.nmea.gz)
            best_zcat=$(lower "$seconds" "$best_zcat")
            read -r seconds kib < <(timed_run "$program" input.nmea.gz)
            best_gzip=$(lower "$seconds" "$best_gzip")
            ((kib > gzip_peak)) && gzip_peak=$kib
        done
        "$program" input.nmea.gz >gzip.csv 2>/dev/null
        cmp -s gzip.csv program.csv || { notes+=("nmea.gz: the report differs from the plain log's"); failed=1; }
        notes+=("$(awk -v z="$best_zcat" -v p="$best_gzip" -v c="$(stat -c %s input.nmea.gz)" -v b="$bytes" -v k="$gzip_peak" 'BEGIN {
            printf "nmea, gzip -6 (%.1f MB): zcat to /dev/null %.3f s, parse_gps_longlat %.3f s, %.2f times zcat, %.0f MB/s of the log, peak memory %.1f MiB", c / 1e6, z, p, p / z, b / 1e6 / p, k / 1024
        }')")
        if ((gzip_peak > 8192)); then
            notes+=("nmea.gz: peak memory $gzip_peak KiB, above 8 MiB")
            failed=1
        fi
    fi
    # Every format on the receiver's log, alternating with the report, and
    # the rate of each in MB of the log a second (GeoJSON's and KML's time
    # holds their points' way through the temporary file).
    if [[ $shape == nmea ]]; then
        declare -A best_format=()
        for ((run = 1; run <= runs; run++)); do
            for format in report csv gpx geojson kml; do
                read -r seconds kib < <(timed_run "$program" --format "$format" input.txt)
                best_format[$format]=$(lower "$seconds" "${best_format[$format]:-}")
            done
        done
        line="nmea, each format:"
        for format in report csv gpx geojson kml; do
            line+=$(awk -v f="$format" -v s="${best_format[$format]}" -v b="$bytes" 'BEGIN {
                printf " %s %.3f s (%.0f MB/s)", f, s, b / 1e6 / s
            }')
        done
        notes+=("$line")
    fi
    if [[ -n $reference && " ${REFERENCE_SHAPES:-$shape} " == *" $shape "* ]]; then
        "$reference" >reference.csv 2>reference.warnings
        if cmp -s reference.csv program.csv && cmp -s reference.warnings program.warnings; then
            notes+=("$shape: report and warnings byte-identical to $reference's")
        else
            notes+=("$shape: report or warnings differ from $reference's")
            failed=1
        fi
    fi
    rm -f input.txt ./*.nmea ./*.nmea.gz ./*.csv ./*.warnings
done
printf '\n'
for note in "${notes[@]}"; do
    echo "$note"
done

# A fleet's folder: 2,000 small logs of 200 sentences each, one run over
# them all against one run for each file, as a shell loop would make them.
mkdir fleet
"$build/bench/generate_track" 400000 --shape nmea | split -l 200 -a 4 - fleet/log.
fleet_files=(fleet/log.*)
best_one=; best_each=
for ((run = 1; run <= runs; run++)); do
    read -r seconds kib < <(timed_run "$program" "${fleet_files[@]}")
    best_one=$(lower "$seconds" "$best_one")
    started=$EPOCHREALTIME
    for file in "${fleet_files[@]}"; do "$program" "$file"; done >/dev/null 2>"$work/warnings"
    best_each=$(lower "$(awk -v s="$started" -v e="$EPOCHREALTIME" 'BEGIN { print e - s }')" "$best_each")
done
awk -v n="${#fleet_files[@]}" -v one="$best_one" -v each="$best_each" 'BEGIN {
    printf "%d files of 200 sentences: one run %.3f s, a run for each %.3f s, %.0f times faster in one run\n", n, one, each, each / one
}'
rm -rf fleet

# A single line of 1 GiB after the given start, then a record, fed through a
# pipe so that it never lands on disk. The record's row must come last, and
# where a third argument is given, the report must have that many rows.
long_line() {
    mkfifo input.txt
    { printf '%s' "$1"; head -c $((1 << 30)) /dev/zero | tr '\0' 7; printf '\n3351.1234,15112.3456\n'; } >input.txt &
    writer=$!
    /usr/bin/time -f '%M' -o "$work/time" "$program" >long_line.csv 2>long_line.warnings
    wait "$writer"
    writer=
    local peak rows last
    peak=$(cat "$work/time")
    rows=$(($(wc -l <long_line.csv) - 1))
    last=$(tail -n 1 long_line.csv)
    # Rounded to a tenth of a MiB, as the table's peak memory is.
    echo "$2, then a record: peak $(awk -v k="$peak" 'BEGIN { printf "%.1f", k / 1024 }') MiB, $rows rows, warnings: $(wc -l <long_line.warnings)"
    ((peak <= 8192)) && [[ $last == "-33.852057, 151.205760" ]] && [[ -z ${3:-} || $rows == "$3" ]] || failed=1
    rm -f input.txt long_line.csv long_line.warnings
}
# A line of digits is no record (its longitude runs on): the record's row alone.
long_line '' 'a line of 1 GiB' 1
# Without a checksum in its first bytes the sentence makes no row, but it must
# still be read in bounded memory.
# shellcheck disable=SC2016 # the sentence's own dollar sign
long_line '$GPGGA,' 'a GGA sentence of 1 GiB'
echo "$(nproc) cores, one used; best of $runs runs"
exit $failed
