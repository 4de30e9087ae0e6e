// parse_gps_longlat as a library: the converter that the program and the web
// page run, for other programs to link.
//
// It reads GPS positions in degrees and decimal minutes (ddmm.mmmm and
// dddmm.mmmm), as fixed-column records and NMEA 0183 sentences, and writes
// them as signed decimal degrees: the report "latitude, longitude" and a row
// for each position, and warnings "<name>:<line>: <what>" about lines that
// need one. The README says what each kind of line gives.
//
// A converter holds the buffers for reading and writing (about 300 KiB) and
// makes no other allocation; it never throws, and it keeps no state outside
// itself. Typical use:
//
//     converter* c = create_converter(report_sink, warnings_sink, {});
//     begin_report(c);
//     const input_result read = convert_input(c, source, "track.nmea");
//     const output_result written = finish_report(c);
//     destroy_converter(c);
//
// The arithmetic runs in 80-bit extended precision, rounded once. The
// library's own code must be compiled without fused multiply-adds
// (-ffp-contract=off), which its CMake target carries and passes on.
#pragma once

#include <cstddef>
#include <cstdint>

namespace parse_gps_longlat {

// Where the bytes come from. read stores up to capacity bytes at buffer and
// returns how many, 0 at the end of the input, or -1 on an error, with errno
// set. rewind, where the source can, starts it again from its first byte
// and returns true; GeoJSON and KML need it where the converter has no
// track spool (writes_geometry_first).
struct byte_source {
    std::ptrdiff_t (*read)(void* context, char* buffer, std::size_t capacity);
    void* context;
    bool (*rewind)(void* context) = nullptr;
};

// Where the report or the warnings go. write hands on all size bytes and
// returns true, or returns false on an error, with errno set. The report is
// handed on in blocks of whole rows, the warnings in blocks of whole
// warnings (but for a warning longer than a block, which goes in full
// blocks and a last one), each block at most output_block_size bytes.
constexpr std::size_t output_block_size = 64 * 1024;

struct byte_sink {
    bool (*write)(void* context, const char* data, std::size_t size);
    void* context;
};

// The millionths of a row's value of 2147 degrees or more, either way,
// which no position has and 32 bits do not hold.
constexpr std::int32_t beyond_millionths = INT32_MIN;

// A row's numbers, for a caller that plots or measures the rows without
// reading their text back. The latitude and longitude are the six-decimal
// values the report shows, in millionths of a degree (0 for its
// "-0.000000"): whole numbers, so exact, or beyond_millionths. A fix's
// time, altitude and speed are those the CSV writes; NaN where the fix has
// none, and for a record's row, which has none of them.
struct row_numbers {
    std::int32_t latitude;
    std::int32_t longitude;
    bool fix;   // a row of sentences; else of a fixed-column record
    bool dated; // the time has its date
    // Milliseconds since 1970-01-01T00:00:00Z where dated, else since the
    // day's midnight (a time of day alone); a leap second's 60 counts as
    // the next second.
    double time;
    double altitude; // metres
    double speed;    // metres per second
};

// Told of the rows and the warnings as they are written, for a caller that
// follows the conversion (the web page counts and plots with it).
struct listener {
    // The count of rows just written. Called after the rows are in the
    // report's buffer, and before any block that follows them is handed on.
    void (*rows_made)(void* context, int count);
    // A warning just written to the warnings' buffer: its line, and its text
    // after "<name>:<line>: ".
    void (*warning_made)(void* context, std::uint64_t line_number, const char* text, std::size_t length);
    void* context;
    // Where not null, the numbers of the rows just written, in their order,
    // just before rows_made is told of them; a fix's values are then read
    // in every format, the report's too, which writes the same bytes.
    void (*rows_numbered)(void* context, const row_numbers* rows, int count) = nullptr;
};

// What the converter writes:
// - report: "latitude, longitude" and a row for each position, the
//   program's own report;
// - csv: RFC 4180 with LF line ends, time,latitude,longitude,altitude,
//   speed,course,satellites,hdop;
// - gpx: GPX 1.1, a track for each input;
// - geojson: an RFC 7946 FeatureCollection, a Feature for each input;
// - kml: KML 2.2, a Placemark for each input.
// The README gives each format whole.
enum class output_format { report, csv, gpx, geojson, kml };

// The format of that name ("report", "csv", "gpx", "geojson", "kml"); false
// for any other.
bool format_named(const char* name, output_format* format);

// Whether the format must know a track's geometry before its first point
// (a point, a line, a line cut at the antimeridian; altitudes for every
// point): GeoJSON and KML. They keep each track's points in a spool until
// the track ends, where the converter has one (use_track_spool); else they
// read each input twice, first to learn the geometry, and their sources
// must rewind.
bool writes_geometry_first(output_format format);

// Where a track's points wait until its end. start empties it for the next
// track; write appends, as a byte_sink's does; read then reads back what
// was written since start, from its first byte, as a byte_source's does.
// start and write return false, and read -1, on an error, with errno set.
struct track_spool {
    bool (*start)(void* context);
    bool (*write)(void* context, const char* data, std::size_t size);
    std::ptrdiff_t (*read)(void* context, char* buffer, std::size_t capacity);
    void* context;
};

// An input that continues a file from a line within it, converted apart
// from the lines before it (the web page converts a large file's two
// halves at once). Its bytes are taken as they are, with no gzip, UTF-16
// or byte-order mark looked for at its start: the file's first bytes
// decided that, and state_between_lines says where a file may be cut. Its
// warnings name its lines counted after the file's earlier ones, which
// lines_before gives when the first warning is written, and may wait
// until they are known. For the report and the CSV, whose rows follow one
// another: begin_report is not called for it, as the file's first part
// has the header.
struct continuation {
    std::uint64_t (*lines_before)(void* context);
    void* context;
};

struct options {
    output_format format = output_format::report;
    // Fixed-column records carry no hemisphere: their latitudes are
    // reported south, and their longitudes as converted. north: the
    // latitudes as written instead; west: the longitudes negated. A zero
    // then shows 0.000000.
    bool records_north = false;
    bool records_west = false;
    // Told of every row and warning, or null.
    const listener* told = nullptr;
    // Only the code that runs on every processor: no SSSE3 vectors and no
    // records read by their known shape. The same bytes come out; for tests
    // and measurements that compare the two.
    bool portable_code_only = false;
    // Where not null, the input continues a file (see continuation).
    const continuation* continues = nullptr;
};

struct converter;

// A converter writing to the two sinks; null when there is no memory for it.
converter* create_converter(byte_sink report, byte_sink warnings, const options& chosen);
void destroy_converter(converter* c);

// GeoJSON and KML read each input once from now on, keeping each track's
// points in the spool. A spool that fails stops the conversion, as a failed
// report does, and finish_report says so (spool_failed). Each track reaches
// the report whole at its end.
void use_track_spool(converter* c, track_spool spool);

// The start of the output: the report's header, "latitude, longitude", or
// the format's own.
void begin_report(converter* c);

struct input_result {
    bool read_failed; // reading failed: the rows before it are written
    int read_errno;   // the errno of a failed read
    // Why, where it was no read that failed but the input's bytes: "damaged
    // gzip data", or "compressed with zstd, which this program does not
    // read; decompress it first"; else null, and read_errno says.
    const char* failure;
    std::uint64_t lines; // lines of the input, counted from 1; a continuation's own
};

// Reads the whole input and writes its rows and warnings, the warnings
// naming input_name, as the next track of the output (named input_name) in
// the formats that have tracks. Any number of inputs may follow one
// another; every rule that looks back starts afresh with each. A gzip
// input is decompressed as it is read (where the library was built with
// zlib), and a UTF-16 one with a byte-order mark decoded. GeoJSON and KML
// without a spool read the input twice, rewinding it between: where it
// cannot rewind, reading fails ("the input cannot be read a second time")
// and the track is written empty. Stops early when the report (or the
// spool) cannot be written.
input_result convert_input(converter* c, byte_source input, const char* input_name);

// What a converter holds of the input so far, asked while it waits for the
// input's next bytes (from the byte_source's read):
// - rests: nothing that the rest of the input needs. The bytes so far were
//   read as plain text and end with a whole line, and no rule that looks
//   back has anything open. The rest of the file, converted apart as a
//   continuation, then gives what this conversion would have made of it.
// - holds_a_line_or_run: a line begun, or a run of sentences or an untimed
//   fix that the next lines may join; it may rest later.
// - holds_for_good: the input is not plain text, or a checksum or a date
//   was seen, which the rules keep to the input's end.
// *lines is how many lines have been read.
enum class between_lines { rests, holds_a_line_or_run, holds_for_good };
between_lines state_between_lines(const converter* c, std::uint64_t* lines);

// Hands on the warnings gathered so far, as before a message that must
// follow them. False once a write of the warnings has failed.
bool flush_warnings(converter* c);

// How many bytes of warnings have been written so far, handed on or
// gathered.
std::uint64_t warning_bytes(const converter* c);

struct output_result {
    bool report_failed; // a write of the report failed, or closing it
    int report_errno;
    bool warnings_failed; // a write of the warnings failed
    // The track spool failed, which stopped the report where it was.
    bool spool_failed;
    int spool_errno;
};

// Writes the end of the output, where the format has one, and hands on
// what is gathered, the warnings first.
output_result finish_report(converter* c);

// A field's text (zero-terminated, at most 11 bytes are read) in decimal
// degrees: its leading number after optional white space, converted from
// degrees and minutes by the rule; 0 for a field without a number.
double to_decimal_degrees(const char* field);

} // namespace parse_gps_longlat
