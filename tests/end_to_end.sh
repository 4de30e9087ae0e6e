#!/usr/bin/env bash
# The cases' inputs are printf formats: their \n, \r and octal escapes become
# the bytes the program reads.
# shellcheck disable=SC2059
# Runs the built program in scratch folders and checks its standard output,
# standard error and exit status.
#
#   end_to_end.sh PROGRAM [LAUNCHER...]
#
# A launcher (such as wine, or qemu-user with its sysroot) runs PROGRAM when
# given, in every case. A Windows program writes CR LF line ends; the
# expected output is adjusted to that. Every run is bounded by a time limit
# (RUN_TIME_LIMIT seconds, 300 by default), so that a program that hangs, or
# never opens its input, fails its case instead of stopping the suite. The
# cases with a non-blocking pipe need python3, and those with injected
# faults need strace and no launcher; where they cannot run they are
# skipped, and counted as skipped.
# MEMORY_UNBOUNDED set (sanitizer builds) leaves out the bound on peak
# memory, and so does a launcher, whose own memory would be counted.
set -u

program=$(realpath "$1")
fixtures=$(cd "$(dirname "$0")/fixtures" && pwd)
shift
tests=$(dirname "$(realpath "${BASH_SOURCE[0]}")")
version=$(sed -n 's/^project(parse_gps_longlat VERSION \([^ )]*\).*/\1/p' "$tests/../CMakeLists.txt")
launcher=("$@")
crlf=false
[[ $program == *.exe ]] && crlf=true
limit=${RUN_TIME_LIMIT:-300}
# Node.js (the WebAssembly build's runtime) reopens a closed standard output
# on /dev/null, and reads files only at positions, which a pipe has none of.
under_node=false
[[ ${#launcher[@]} -gt 0 && $(basename "${launcher[0]}") == node ]] && under_node=true

scratch=$(mktemp -d)
writer=
cleanup() {
    [[ -n $writer ]] && stop_writer
    rm -rf "$scratch"
}
trap cleanup EXIT
passed=0
failed=0
skipped=0

# The program through the launcher, in the current folder, bounded in time.
launch() {
    timeout -k 10 "$limit" "${launcher[@]}" "$program" "$@"
}

# A fresh run folder holding input.txt with the given bytes (printf format);
# the words NONE, DIRECTORY, UNREADABLE and FIFO stand for no input.txt, a
# directory of that name, a record without read permission, and a named pipe,
# and FIXTURE:NAME for a copy of tests/fixtures/NAME.
prepare() {
    rm -rf "$scratch/run" && mkdir "$scratch/run"
    case $1 in
    NONE) ;;
    DIRECTORY) mkdir "$scratch/run/input.txt" ;;
    UNREADABLE) printf "$record" >"$scratch/run/input.txt" && chmod 000 "$scratch/run/input.txt" ;;
    FIFO) mkfifo "$scratch/run/input.txt" ;;
    FIXTURE:*) cp "$fixtures/${1#FIXTURE:}" "$scratch/run/input.txt" ;;
    *) printf -- "$1" >"$scratch/run/input.txt" ;;
    esac
}

# Runs the program on the given input (as for prepare) with the given
# arguments; its output goes to $scratch/stdout and $scratch/stderr.
run_program() {
    prepare "$1"
    shift
    (cd "$scratch/run" && launch "$@" >../stdout 2>../stderr)
    status=$?
}

# A writer feeding the named pipe runs in the background as a process group
# of its own, so that it ends with the case, and all its children with it,
# even when the program never opened the pipe.
start_writer() {
    set -m
    "$@" &
    writer=$!
    set +m
}
stop_writer() {
    kill -- -"$writer" 2>/dev/null
    wait "$writer" 2>/dev/null
    writer=
}

# skip NAME REASON: a case left out here, named and counted.
skip() {
    skipped=$((skipped + 1))
    echo "skipped: $1 ($2)"
}

# tally NAME CONDITION...: counts a case that checks its own outcome.
tally() {
    local name=$1
    shift
    if "$@"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAILED: $name"; fi
}

expected_text() {
    if $crlf; then printf '%b' "$1" | sed 's/$/\r/'; else printf '%b' "$1"; fi
}

# outcome NAME EXPECTED_STDOUT EXPECTED_STDERR EXPECTED_STATUS: counts the
# last run as passed when it had them. The expected texts are in printf %b
# form.
outcome() {
    local name=$1 want_out=$2 want_err=$3 want_status=$4
    local ok=true
    if ! cmp -s <(expected_text "$want_out") "$scratch/stdout"; then
        ok=false
        echo "--- $name: standard output differs (expected, then got)"
        expected_text "$want_out" | od -c | head -20
        od -c "$scratch/stdout" | head -20
    fi
    # Standard error is compared without the CR a Windows program adds.
    if ! cmp -s <(printf '%b' "$want_err") <(tr -d '\r' <"$scratch/stderr"); then
        ok=false
        echo "--- $name: standard error differs (expected, then got)"
        printf '%b' "$want_err"
        cat "$scratch/stderr"
    fi
    if [[ $status != "$want_status" ]]; then
        ok=false
        echo "--- $name: exit status $status, expected $want_status"
    fi
    tally "$name" $ok
}

# check NAME INPUT EXPECTED_STDOUT EXPECTED_STDERR EXPECTED_STATUS [ARGS...]
# As outcome, for a run on the given input; standard output's header line is
# added here.
check() {
    local name=$1 input=$2 want_out="latitude, longitude\n$3" want_err=$4 want_status=$5
    shift 5
    run_program "$input" "$@"
    outcome "$name" "$want_out" "$want_err" "$want_status"
}

record='3351.1234,15112.3456\n'
row='-33.852057, 151.205760\n'

# A program that cannot start (a wrong launcher, a missing emulator or
# sysroot) would fail every case: say so once, and stop.
run_program NONE
if ! cmp -s <(expected_text 'latitude, longitude\n') "$scratch/stdout"; then
    echo "end_to_end: cannot run $program${launcher[*]:+ with ${launcher[*]}} (exit status $status):"
    cat "$scratch/stderr"
    exit 1
fi

check "one record" "$record" "$row" "" 0
check "empty file" "" "" "" 0
check "a last line without a newline is a record" '3351.1234,15112.3456' "$row" "" 0
check "several records" \
    '4807.0380,01131.0000\n3351.1234,15112.3456\n0000.0300,00000.0003\n' \
    '-48.117300, 11.516667\n-33.852057, 151.205760\n-0.000500, 0.000005\n' "" 0
check "leading blanks, a blank as separator" ' 3351.123 15112.3456\n' '-33.852050, 151.205760\n' "" 0
check "75 minutes carry into the degrees" '3375.0000,15112.3456\n' '-34.250000, 151.205760\n' "" 0
check "five decimals of minutes in extended precision" '0000.0000,00107.50021\n' '-0.000000, 1.125003\n' "" 0

# The mended behaviours.
check "text after column 20 makes no record" '3351.1234,15112.3456XY\n' "$row" "" 0
check "a megabyte line is one record" "3351.1234,15112.3456$(printf '%*s' 1000000 '' | tr ' ' X)\n$record" \
    "$row$row" "" 0
check "a short line does not see an earlier line" "3351.1234,15112.3456XY\n12\n" \
    "$row" "input.txt:2: not a record: no number in the longitude field\n" 0
check "a line of 10 characters has an empty longitude" '3351.1234\n' '' \
    "input.txt:1: not a record: no number in the longitude field\n" 0
check "blank lines are no records" "\n$record \t \n\n$record\n" "$row$row" "" 0
check "CR LF reads as LF" '3351.1234,15112.3456\r\n12\r\n\r\n' \
    "$row" "input.txt:2: not a record: no number in the longitude field\n" 0
check "a negative latitude comes out as its magnitude" '-3351.123,-15112.345\n' '33.852050, -151.205750\n' "" 0
check "a zero latitude still has its minus sign" '0000.0000,00000.0000\n' '-0.000000, 0.000000\n' "" 0
check "lines without a number make no row, lines counted from 1" "\n$record"'Y\ninf       nan\n0x1A      0x1A\n' \
    "$row" \
    "input.txt:3: not a record: no number in the latitude field\ninput.txt:4: not a record: no number in the latitude field\ninput.txt:5: not a record: more digits after the number in the latitude field\n" 0
check "a number too large for a double is no number" '1e999     1e400\n' '' \
    "input.txt:1: not a record: no number in the latitude field\n" 0

# Odd input.
check "a file that ends inside a record" "$record"'3351.12' "$row" \
    "input.txt:2: not a record: no number in the longitude field\n" 0
check "binary junk and NUL bytes" '\000\001\3773351.1234,15112.3456\n3351.1234\00015112.3456\n\377\376\n' \
    "$row" \
    "input.txt:1: not a record: no number in the latitude field\ninput.txt:3: not a record: no number in the latitude field\n" 0
check "long digit strings" '99999999999999999999999999\n' '' \
    "input.txt:1: not a record: the longitude runs past column 20\n" 0
check "huge exponents" '1e99999999-1e-9999999\n1e20      1e21\n' \
    '-1000000000000000000.000000, 10000000000000000000.000000\n' \
    "input.txt:1: not a record: no number in the latitude field\n" 0

# A receiver's log: a byte-order mark as some editors write it, CR LF, a
# GGA and RMC of one fix (one row), a sentence of another type, a record
# beside them, a wrong checksum and a last sentence still being written.
# shellcheck disable=SC2016 # the dollar signs begin sentences
check "NMEA sentences beside a record, after a byte-order mark" \
    '\357\273\277$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r\n$GPGSV,1,1,01,03,03,111,00*7F\r\n3351.1234,15112.3456\r\n$GNGLL,3351.1234,S,07012.3456,W,123520,A*3C\r\n$GPGGA,123521,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*00\r\n$GPGGA,123522,4807.0' \
    '48.117300, 11.516667\n-33.852057, 151.205760\n-33.852057, -70.205760\n' \
    "input.txt:6: wrong checksum\ninput.txt:7: sentence cut short\n" 0
check "a line that misses the columns is read as two numbers" '3351.12,15112.34\n' '-33.852000, 151.205667\n' "" 0

check "a Ctrl-Z byte does not end the input" "$record"'\032\n'"$record" "$row$row" \
    "input.txt:2: not a record: no number in the latitude field\n" 0

# Inputs that are not plain text: gzip of two members, and damaged; a
# format not read; UTF-16, its line ends CR LF. The WebAssembly build reads
# no gzip (the web page decompresses with the browser's own).
if $under_node; then
    check "gzip is not read here" FIXTURE:two_members.gz "" \
        "Error reading file: compressed with gzip, which this program does not read; decompress it first\n" 1
else
    check "gzip of two members" FIXTURE:two_members.gz "48.117300, 11.516667\n$row" "" 0
    check "damaged gzip" FIXTURE:damaged.gz "" "Error reading file: damaged gzip data\n" 1
fi
check "zstd is not read" FIXTURE:record.zst "" \
    "Error reading file: compressed with zstd, which this program does not read; decompress it first\n" 1
check "UTF-16 with its byte-order mark" '\377\3763\0003\0005\0001\000.\0001\0002\0003\0004\000,\0001\0005\0001\0001\0002\000.\0003\0004\0005\0006\000\r\000\n\000' \
    "$row" "" 0

# Failures.
check "no input.txt" NONE "" "Error opening file: No such file or directory\n" 1
# Windows does not open a directory as a file; Linux opens it and fails to read.
if $crlf; then
    check "input.txt a directory" DIRECTORY "" "Error opening file: Permission denied\n" 1
else
    check "input.txt a directory" DIRECTORY "" "Error reading file: Is a directory\n" 1
fi
# Permissions do not apply to root.
if [[ $(id -u) != 0 ]]; then
    check "input.txt unreadable" UNREADABLE "" "Error opening file: Permission denied\n" 1
else
    skip "input.txt unreadable" "running as root"
fi

# The command line. The run folder holds, beside input.txt, the files
# log.txt, data/log.txt and -odd-name, each with records of its own, and
# standard input is a file with yet others: a CR LF line end and a Ctrl-Z
# byte show that it is read as bytes on every platform.
header='latitude, longitude\n'
input_rows='-48.117300, 11.516667\n'
log_rows="$row"
log_warnings='log.txt:2: not a record: no number in the longitude field\n'
data_rows='-0.000500, 0.000005\n'
data_warnings='data/log.txt:2: not a record: no number in the latitude field\n'
odd_rows='-0.000000, 1.125003\n'
stdin_rows="$row"
stdin_warnings='(standard input):2: not a record: no number in the latitude field\n'
try_help="Try 'parse_gps_longlat --help' for more information.\n"

prepare_named() {
    prepare '4807.0380,01131.0000\n'
    printf "$record"'12\n' >"$scratch/run/log.txt"
    mkdir "$scratch/run/data" && printf '0000.0300,00000.0003\nX\n' >"$scratch/run/data/log.txt"
    printf '0000.0000,00107.50021\n' >"$scratch/run/-odd-name"
    printf '3351.1234,15112.3456\r\n\032\n' >"$scratch/stdin"
}

# named NAME EXPECTED_STDOUT EXPECTED_STDERR EXPECTED_STATUS ARGS...: as
# outcome, for a run in the folder above; standard output is given whole.
named() {
    local name=$1 want_out=$2 want_err=$3 want_status=$4
    shift 4
    prepare_named
    (cd "$scratch/run" && launch "$@" <../stdin >../stdout 2>../stderr)
    status=$?
    outcome "$name" "$want_out" "$want_err" "$want_status"
}

named "no operand reads input.txt" "$header$input_rows" "" 0
named "a named file is read, not input.txt" "$header$log_rows" "$log_warnings" 0 log.txt
named "the warnings name the file as given" "$header$data_rows" "$data_warnings" 0 data/log.txt
named "- reads standard input" "$header$stdin_rows" "$stdin_warnings" 0 -
named "-- alone reads input.txt" "$header$input_rows" "" 0 --
named "-- -odd-name reads that file" "$header$odd_rows" "" 0 -- -odd-name
named "-- - reads standard input" "$header$stdin_rows" "$stdin_warnings" 0 -- -
named "-- --help reads a file of that name" "$header" "Error opening file --help: No such file or directory\n" 1 \
    -- --help
named "a missing named file" "$header" "Error opening file track.txt: No such file or directory\n" 1 track.txt
if $crlf; then
    named "a named directory" "$header" "Error opening file data: Permission denied\n" 1 data
else
    named "a named directory" "$header" "Error reading file data: Is a directory\n" 1 data
fi
named "--version" "parse_gps_longlat $version\n" "" 0 --version
named "an unknown option" "" "parse_gps_longlat: unknown option '-x'\n$try_help" 2 -x
named "an unknown option after the operand" "" "parse_gps_longlat: unknown option '--verbose'\n$try_help" 2 \
    log.txt --verbose
named "two files, in order, as one report" "$header$log_rows$data_rows" "$log_warnings$data_warnings" 0 \
    log.txt data/log.txt
named "a file missing among others: the others converted, status 1" "$header$log_rows$data_rows" \
    "${log_warnings}Error opening file -x: No such file or directory\n$data_warnings" 1 -- log.txt -x data/log.txt
named "standard input among files" "$header$stdin_rows$log_rows" "$stdin_warnings$log_warnings" 0 - log.txt
named "standard input twice" "" "parse_gps_longlat: standard input '-' given twice\n$try_help" 2 - log.txt -
named "an unknown format" "" "parse_gps_longlat: unknown format 'xml'\n$try_help" 2 --format xml log.txt
named "a format missing" "" "parse_gps_longlat: option '-f' needs a format\n$try_help" 2 log.txt -f
named "--north and --west: the records' signs as written and negated" \
    "${header}0.000500, -0.000005\n" "$data_warnings" 0 --north --west data/log.txt
# The formats beside the report end their lines with LF on every platform.
report_crlf=$crlf
crlf=false
named "CSV: a record's row, its values empty" \
    'time,latitude,longitude,altitude,speed,course,satellites,hdop\n,-0.000500,0.000005,,,,,\n' \
    "$data_warnings" 0 -f csv data/log.txt
# A format's start and end are written whatever fails between them.
gpx_start='<?xml version="1.0" encoding="UTF-8"?>\n<gpx version="1.1" creator="parse_gps_longlat" xmlns="http://www.topografix.com/GPX/1/1" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" xsi:schemaLocation="http://www.topografix.com/GPX/1/1 http://www.topografix.com/GPX/1/1/gpx.xsd">\n'
named "GPX: a missing file among others, the document whole" \
    "$gpx_start"'<trk>\n<name>log.txt</name>\n<trkseg>\n<trkpt lat="-33.852057" lon="151.205760"></trkpt>\n</trkseg>\n</trk>\n</gpx>\n' \
    "${log_warnings}Error opening file missing.txt: No such file or directory\n" 1 -f gpx log.txt missing.txt
named "GPX: no file can be opened" "$gpx_start</gpx>\n" "Error opening file missing.txt: No such file or directory\n" 1 \
    --format=gpx missing.txt
geojson_log='{"type":"FeatureCollection","features":[\n{"type":"Feature","properties":{"name":"(standard input)"},"geometry":{"type":"Point","coordinates":[151.205760,-33.852057]}}\n]}\n'
named "GeoJSON of standard input, a file" "$geojson_log" "$stdin_warnings" 0 -f geojson -
prepare_named
# shellcheck disable=SC2002 # a pipe, not a file, on standard input
(cd "$scratch/run" && cat ../stdin | launch -f geojson - >../stdout 2>../stderr); status=$?
outcome "GeoJSON of a pipe, read once" "$geojson_log" "$stdin_warnings" 0
kml_log='<?xml version="1.0" encoding="UTF-8"?>\n<kml xmlns="http://www.opengis.net/kml/2.2">\n<Document>\n<Placemark>\n<name>log.txt</name>\n<Point>\n<coordinates>\n151.205760,-33.852057\n</coordinates>\n</Point>\n</Placemark>\n</Document>\n</kml>\n'
named "KML: a missing file, then a file of one row" "$kml_log" \
    "Error opening file missing.txt: No such file or directory\n${log_warnings}" 1 -f kml missing.txt log.txt
# GeoJSON's and KML's points wait in a temporary file in $TMPDIR, gone when
# the run ends; where none can be made, nothing is written.
if $under_node || $report_crlf; then
    skip "the temporary file in \$TMPDIR" "Node.js and Windows have their own temporary folders"
else
    mkdir "$scratch/spool"
    prepare_named
    (cd "$scratch/run" && TMPDIR="$scratch/spool" launch -f kml log.txt >../stdout 2>../stderr); status=$?
    outcome "KML's points spooled in \$TMPDIR" "$kml_log" "$log_warnings" 0
    spool_left_behind=$(ls -A "$scratch/spool")
    tally "the temporary file removed" test -z "$spool_left_behind"
    prepare_named
    (cd "$scratch/run" && TMPDIR="$scratch/missing" launch -f geojson log.txt >../stdout 2>../stderr); status=$?
    outcome "GeoJSON without a temporary folder" "" \
        "Error making a temporary file in $scratch/missing: No such file or directory\n" 1
    # A temporary file that cannot be written (a full disk): said as such,
    # and the conversion stops there, with no warning of a line after it.
    # (A sanitized build's leak check cannot run under strace, and a
    # launcher's own calls would be traced too.)
    if [[ ${#launcher[@]} -gt 0 ]]; then
        skip "a temporary file that cannot be written" "under a launcher"
    elif command -v strace >/dev/null; then
        prepare ""
        { printf "$record%.0s" $(seq 5000); printf 'X\n'; } >"$scratch/run/input.txt"
        (cd "$scratch/run" && TMPDIR="$scratch/spool" ASAN_OPTIONS=detect_leaks=0 strace -o /dev/null -e trace=pwrite64 \
            -e inject=pwrite64:error=ENOSPC "$program" -f kml >/dev/null 2>../stderr); status=$?
        reported_spool_full() {
            [[ $(cat "$scratch/stderr") == "Error writing a temporary file in $scratch/spool: No space left on device" \
               && $status == 1 ]]
        }
        tally "KML with its temporary file full" reported_spool_full
    else
        skip "a temporary file that cannot be written" "no strace"
    fi
fi
crlf=$report_crlf

prepare_named
(cd "$scratch/run" && launch --help >../stdout 2>../stderr); status=$?
usage_of_both_formats() {
    local usage
    usage=$(tr -d '\r' <"$scratch/stdout")
    [[ $status == 0 && ! -s $scratch/stderr && $usage == "Usage: parse_gps_longlat [OPTION]... [FILE]..."* \
       && $usage == *"fixed-column record"*"columns 0-9"*"columns 10-20"* && $usage == *"NMEA 0183"*"GGA"* \
       && $usage == *"Exit status"* ]]
}
tally "--help prints the usage on standard output" usage_of_both_formats
prepare_named
(cd "$scratch/run" && launch -h >../stdout 2>../stderr); status=$?
tally "-h prints the usage too" usage_of_both_formats

prepare_named
# shellcheck disable=SC2002 # a pipe, not a file, on standard input
(cd "$scratch/run" && cat ../stdin | launch - >../stdout 2>../stderr); status=$?
outcome "- reads a pipe" "$header$stdin_rows" "$stdin_warnings" 0

# Standard input closed: an error, whether the format spools its points or not.
if $under_node; then
    skip "standard input closed" "Node.js opens its own standard input"
else
    for format in csv geojson kml; do
        prepare ""
        (cd "$scratch/run" && launch -f "$format" - <&- >../stdout 2>../stderr); status=$?
        reported_closed_input() {
            [[ $(tr -d '\r' <"$scratch/stderr") == "Error reading file (standard input): "* && $status == 1 ]]
        }
        tally "-f $format with standard input closed" reported_closed_input
    done
    # Standard output closed: the output is not written into the temporary
    # file where GeoJSON's and KML's points wait, and its error is the only
    # one.
    prepare ""
    printf "$record%.0s" $(seq 50000) >"$scratch/run/input.txt"
    for format in geojson kml; do
        # shellcheck disable=SC2002 # a pipe, not a file, on standard input
        (cd "$scratch/run" && cat input.txt | launch -f "$format" - >&- 2>../stderr); status=$?
        reported_closed_output_alone() {
            [[ $(tr -d '\r' <"$scratch/stderr") == "Error writing output: Bad file descriptor" && $status == 1 ]]
        }
        tally "-f $format of a pipe with standard output closed" reported_closed_output_alone
    done
fi

prepare "$record"
(cd "$scratch/run" && launch >/dev/full 2>../stderr); status=$?
reported_no_space() {
    [[ $(tr -d '\r' <"$scratch/stderr") == "Error writing output: No space left on device" && $status == 1 ]]
}
tally "standard output on /dev/full" reported_no_space
prepare ""
(cd "$scratch/run" && launch --help >/dev/full 2>../stderr); status=$?
tally "--help with standard output on /dev/full" reported_no_space
# Past the output's first block, so that the write fails while an input is
# read: GeoJSON and KML, whose points wait for the end, say the write
# failed, no more.
prepare ""
printf "$record%.0s" $(seq 5000) >"$scratch/run/input.txt"
for format in csv gpx geojson kml; do
    (cd "$scratch/run" && launch -f "$format" >/dev/full 2>../stderr); status=$?
    tally "-f $format on /dev/full, a write failed while reading" reported_no_space
done

# Standard output closed: the failed write is reported, not lost.
if $under_node; then
    skip "standard output closed" "Node.js opens /dev/null in its place"
else
    prepare "$record"
    (cd "$scratch/run" && launch >&- 2>../stderr); status=$?
    reported_closed_output() {
        [[ $(tr -d '\r' <"$scratch/stderr") == "Error writing output: "* && $status == 1 ]]
    }
    tally "standard output closed" reported_closed_output
fi

# Standard error full: the warnings are lost, and the exit status says so.
prepare '3351.1234\n'
(cd "$scratch/run" && launch >../stdout 2>/dev/full); status=$?
warnings_lost_status_1() {
    cmp -s <(expected_text 'latitude, longitude\n') "$scratch/stdout" && [[ $status == 1 ]]
}
tally "standard error on /dev/full" warnings_lost_status_1

# A 1 GiB line of digits, fed through a pipe so that it never lands on disk:
# not a record (its longitude runs on), the record after it read, and memory
# stays small.
if $under_node; then
    skip "a 1 GiB line" "Node.js cannot read a pipe at a position"
elif [[ -x /usr/bin/time ]]; then
    prepare FIFO
    feed_long_line() { { head -c $((1 << 30)) /dev/zero | tr '\0' 7; printf "\n$record"; } >"$scratch/run/input.txt"; }
    start_writer feed_long_line
    (cd "$scratch/run" && /usr/bin/time -f %M -o ../peak timeout -k 10 "$limit" "${launcher[@]}" "$program" \
        >../stdout 2>../stderr); status=$?
    stop_writer
    peak_kib=$(tail -1 "$scratch/peak")
    memory_bounded=true
    [[ -n ${MEMORY_UNBOUNDED:-} || ${#launcher[@]} -gt 0 ]] && memory_bounded=false
    one_record_in_little_memory() {
        cmp -s <(expected_text 'latitude, longitude\n-33.852057, 151.205760\n') "$scratch/stdout" \
            && [[ $(tr -d '\r' <"$scratch/stderr") == "input.txt:1: not a record: the longitude runs past column 20" ]] \
            && [[ $status == 0 ]] \
            && { ! $memory_bounded || [[ $peak_kib -lt 8192 ]]; }
    }
    if $memory_bounded; then
        tally "a 1 GiB line (peak $peak_kib KiB)" one_record_in_little_memory
    else
        tally "a 1 GiB line (peak memory not bounded here)" one_record_in_little_memory
    fi
else
    skip "a 1 GiB line" "no /usr/bin/time"
fi

# A reader that goes away early: the program ends by the broken pipe signal,
# or, where that signal is ignored or unknown (Windows), reports the failed
# write.
prepare ""
yes 3351.1234,15112.3456 | head -n 200000 >"$scratch/run/input.txt"
(cd "$scratch/run" && launch 2>../stderr | head -c 100 >/dev/null; exit "${PIPESTATUS[0]}"); status=$?
ended_quietly_or_reported() {
    [[ ($status == 141 && ! -s $scratch/stderr) \
       || ($status == 1 && $(tr -d '\r' <"$scratch/stderr") == "Error writing output: "*) ]]
}
tally "a reader that closes early (status $status)" ended_quietly_or_reported

# A report of several megabytes through a pipe that another process left
# non-blocking on the program's side, with a slow process at its other end
# (tests/nonblocking_pipe.py): the program waits for the pipe, and the report
# is complete. Windows has no poll and keeps its C streams; under Node.js
# the WebAssembly runtime's poll does not wait.
many_records=300000
yes 3351.1234,15112.3456 | head -n $many_records >"$scratch/many.txt"
{ printf 'latitude, longitude\n'; yes -- "${row%\\n}" | head -n $many_records; } >"$scratch/many.csv"
complete_report() {
    cmp -s "$scratch/many.csv" "$scratch/stdout" && [[ ! -s $scratch/stderr && $status == 0 ]]
}
nonblocking_cases=("standard output a non-blocking pipe with a slow reader"
                   "standard input a non-blocking pipe with a slow writer")
if $crlf; then
    for name in "${nonblocking_cases[@]}"; do skip "$name" "Windows has no poll"; done
elif $under_node; then
    for name in "${nonblocking_cases[@]}"; do skip "$name" "the runtime's poll does not wait"; done
elif ! command -v python3 >/dev/null; then
    for name in "${nonblocking_cases[@]}"; do skip "$name" "no python3"; done
else
    prepare ""
    cp "$scratch/many.txt" "$scratch/run/input.txt"
    (cd "$scratch/run" && timeout -k 10 "$limit" python3 "$tests/nonblocking_pipe.py" output ../stdout \
        "${launcher[@]}" "$program" 2>../stderr); status=$?
    tally "${nonblocking_cases[0]} (status $status, $(wc -c <"$scratch/stdout") bytes)" complete_report
    (cd "$scratch/run" && timeout -k 10 "$limit" python3 "$tests/nonblocking_pipe.py" input input.txt \
        "${launcher[@]}" "$program" - >../stdout 2>../stderr); status=$?
    tally "${nonblocking_cases[1]} (status $status, $(wc -c <"$scratch/stdout") bytes)" complete_report
fi

# Interrupted calls, and calls on a descriptor that is not ready, injected
# by strace into every other write or read: each is made again, and the
# report is complete. Reads are injected only into those of input.txt: the
# system's loader reads the libraries too, and gives up on an interrupted
# read. A launcher's own calls would be traced too, so these run without one.
injections=(write:error=EINTR write:error=EAGAIN read:error=EINTR read:error=EAGAIN)
if [[ ${#launcher[@]} -gt 0 ]]; then
    for injection in "${injections[@]}"; do skip "injected $injection" "under a launcher"; done
elif ! command -v strace >/dev/null || ! strace -o /dev/null true 2>/dev/null; then
    for injection in "${injections[@]}"; do skip "injected $injection" "no strace that can trace here"; done
else
    for injection in "${injections[@]}"; do
        prepare ""
        cp "$scratch/many.txt" "$scratch/run/input.txt"
        case $injection in
        read:*) traced=(-P "$scratch/run/input.txt") ;;
        *) traced=(-e trace=write) ;;
        esac
        # LeakSanitizer cannot run under a tracer; the other cases look for
        # leaks.
        (cd "$scratch/run" && ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 \
            timeout -k 10 "$limit" strace -f -o ../trace "${traced[@]}" \
            -e inject="$injection":when=2+2 "$program" >../stdout 2>../stderr); status=$?
        injected_and_complete() {
            grep -q INJECTED "$scratch/trace" && complete_report
        }
        tally "injected $injection into every other call (status $status)" injected_and_complete
    done
fi

echo "end_to_end: $passed passed, $failed failed, $skipped skipped"
[[ $failed == 0 ]]
