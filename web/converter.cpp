// The web page's entry into the converter: the same library as the
// program's (include/parse_gps_longlat/parse_gps_longlat.h), fed from the
// worker's slices of the chosen file, writing the report and the warnings
// back to it. On the way it hears of each warning, to count the input lines
// they name and the kinds of them, and of each row's numbers (its position
// as the report shows it, and a fix's time, altitude and speed), which it
// hands to the worker for the track: the page's other workers plot and
// measure those, and read no row's text.
//
// The worker gives the module its imports (read_input, lines_before,
// write_report, write_warnings, write_numbers), calls convert, and reads
// the summary through the summary_ functions.
//
// What the two streams promise, which this file relies on and checks:
// - the report is handed on in chunks of whole rows: the header, then rows,
//   each chunk ending with a row's newline (the writer hands on its buffer
//   before a row that would not fit, never inside one). A chunk that breaks
//   this stops the conversion (report_cut_inside_a_row).
// - the warnings are handed on in chunks of whole warnings, each ending with
//   a warning's newline, but for a warning longer than a chunk (a name of
//   64 KiB or more), which goes in full chunks and a last one. The listener
//   hears of each warning just after it is written, so the warnings' bytes
//   so far then end with it: a chunk that is not full must end where the
//   last warning heard of ends, or the conversion stops
//   (warnings_cut_short). The worker keeps the chunks' bytes as they come,
//   never decoding a chunk alone.
// - the listener hears of a batch's rows after the writer has taken them,
//   and the writer hands on at most one chunk within a batch (a chunk holds
//   more rows than a batch), so when a chunk arrives every row of the chunks
//   before it has been told of. Checked too (rows_told_late). The rows'
//   numbers are told just before the rows, and handed on before each chunk
//   of the report: so when a chunk arrives, the numbers of every row of the
//   chunks before it have arrived too.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

#include "parse_gps_longlat/parse_gps_longlat.h"

using namespace parse_gps_longlat;

extern "C" {
// Fills buffer with up to capacity bytes of the file: how many, 0 at its
// end, -1 when the file cannot be read. held says what the converter holds
// of the lines before (0 rests, 1 holds a line or a run, 2 holds for good;
// see state_between_lines), lines how many it has read: where it rests,
// the rest of the file may be converted apart, as a continuation.
__attribute__((import_module("env"), import_name("read_input"))) int read_input(char* buffer, int capacity, int held,
                                                                                double lines);
// For a continuation, once it first warns: the lines of the file before it.
__attribute__((import_module("env"), import_name("lines_before"))) double lines_before();
// Starts the file again from its first byte, for a format that reads it
// twice: 1, or 0 where it cannot.
__attribute__((import_module("env"), import_name("rewind_input"))) int rewind_input();
// Take size bytes of the report, rows of them (the header is no row), or
// of another format's output (rows 0); 0 when they cannot be taken, which
// stops the conversion.
__attribute__((import_module("env"), import_name("write_report"))) int write_report(const char* data, int size,
                                                                                    int rows);
// Take size bytes of the warnings, of which the first shown bytes belong to
// the warnings the page shows (all of them until shown_warnings are done).
__attribute__((import_module("env"), import_name("write_warnings"))) int write_warnings(const char* data, int size,
                                                                                        int shown);
// Take the numbers of the next rows, numbers_a_row 32-bit integers each,
// and of the fixes among them, numbers_a_fix doubles each (see
// number_rows).
__attribute__((import_module("env"), import_name("write_numbers"))) void
write_numbers(const std::int32_t* numbers, int rows, const double* fix_numbers, int fixes);
}

namespace {

// The warnings the page shows in full; the rest it counts.
constexpr std::uint64_t shown_warnings = 1000;
// Kinds of warning told apart by their text, as many as the record path
// has and room for more; any further ones are counted together.
constexpr int most_kinds = 16;
constexpr std::size_t longest_kind = 63;

// A row's numbers for the worker: latitude and longitude in millionths of
// a degree (see row_numbers) and what the row is, 0 for a record's, 1 for a
// fix's, 2 for a fix's whose time has its date; and for a fix, apart, its
// time, altitude and speed (NaN where absent). Records, most rows of a
// large file, so take 12 bytes each.
constexpr int numbers_a_row = 3;
constexpr int numbers_a_fix = 3;
// Rows whose numbers wait for the next chunk of the report: more than a
// chunk holds (of rows of at least 19 bytes) and a batch more.
constexpr int numbered_rows = 4096;
static_assert(numbered_rows > output_block_size / 19 + 64, "a chunk's rows and a batch must fit");

} // namespace

struct warning_kind {
    char text[longest_kind + 1];
    std::uint32_t length;
    std::uint64_t count;
};

// What convert tells the page, read through the summary_ functions below.
// Rows count the report's lines but its header; lines every line of the
// file, blank ones included.
struct conversion_summary {
    std::uint64_t lines;
    std::uint64_t rows;
    std::uint64_t warnings;
    std::uint64_t warned_lines; // input lines named by one warning or more
    bool read_failed;
    const char* read_failure; // the decoding's own words, where it said any
    bool report_cut_inside_a_row;
    bool warnings_cut_short;
    bool rows_told_late;
    int kind_count;
    warning_kind kinds[most_kinds];
    std::uint64_t other_kinds;
};

namespace {

struct conversion {
    converter* c;
    conversion_summary* summary;
    std::uint64_t last_warned_line; // 0: none yet (lines count from 1)
    // Bytes of the warnings: handed on so far, and where the last warning
    // heard of ends, and the last shown one (none until shown_warnings).
    std::uint64_t warnings_handed;
    std::uint64_t warnings_end;
    std::uint64_t shown_end;
    bool header_seen;
    std::uint64_t rows_told; // rows the listener has heard of
    int numbered;            // rows whose numbers wait in numbers
    int fixes_numbered;      // the fixes among them, in fix_numbers
    std::int32_t numbers[numbered_rows * numbers_a_row];
    double fix_numbers[numbered_rows * numbers_a_fix];
};

// The numbers gathered, handed on.
void hand_on_numbers(conversion* state)
{
    if (state->numbered > 0)
        write_numbers(state->numbers, state->numbered, state->fix_numbers, state->fixes_numbered);
    state->numbered = 0;
    state->fixes_numbered = 0;
}

void number_rows(void* context, const row_numbers* rows, int count)
{
    auto* state = static_cast<conversion*>(context);
    if (state->numbered + count > numbered_rows)
        hand_on_numbers(state);
    for (int i = 0; i < count; ++i) {
        const row_numbers& row = rows[i];
        std::int32_t* out = state->numbers + numbers_a_row * state->numbered++;
        out[0] = row.latitude;
        out[1] = row.longitude;
        out[2] = row.fix ? (row.dated ? 2 : 1) : 0;
        if (row.fix) {
            double* values = state->fix_numbers + numbers_a_fix * state->fixes_numbered++;
            values[0] = row.time;
            values[1] = row.altitude;
            values[2] = row.speed;
        }
    }
}

std::ptrdiff_t read_slice(void* context, char* buffer, std::size_t capacity)
{
    std::uint64_t lines = 0;
    const between_lines held = state_between_lines(static_cast<conversion*>(context)->c, &lines);
    const int count = read_input(buffer, static_cast<int>(capacity), static_cast<int>(held), static_cast<double>(lines));
    if (count < 0)
        errno = EIO;
    return count;
}

std::uint64_t lines_before_continuation(void* /* context */)
{
    return static_cast<std::uint64_t>(lines_before());
}

bool rewind_slices(void* /* context */)
{
    return rewind_input() != 0;
}

// The newlines of a chunk of the report. Counted a byte at a time, they
// took 60 ms of the module's 480 on the benchmark's usual track (a tenth of
// a million rows a chunk); sixteen at a time, with WebAssembly's vectors,
// under 10 (bench/README.md).
std::uint64_t newlines_in(const char* data, std::size_t size)
{
    std::uint64_t count = 0;
    std::size_t i = 0;
#if defined(__wasm_simd128__)
    // Each byte lane counts its newlines up to 255 times, then the lanes are
    // added together.
    const v128_t newline = wasm_i8x16_splat('\n');
    while (size - i >= 16) {
        const std::size_t blocks = (size - i) / 16 < 255 ? (size - i) / 16 : 255;
        v128_t lanes = wasm_i8x16_splat(0);
        for (const std::size_t end = i + 16 * blocks; i < end; i += 16)
            lanes = wasm_i8x16_sub(lanes, wasm_i8x16_eq(wasm_v128_load(data + i), newline));
        const v128_t sums = wasm_u32x4_extadd_pairwise_u16x8(wasm_u16x8_extadd_pairwise_u8x16(lanes));
        count += static_cast<std::uint64_t>(wasm_u32x4_extract_lane(sums, 0)) + wasm_u32x4_extract_lane(sums, 1)
            + wasm_u32x4_extract_lane(sums, 2) + wasm_u32x4_extract_lane(sums, 3);
    }
#endif
    for (; i < size; ++i)
        count += data[i] == '\n';
    return count;
}

void rows_made(void* context, int count)
{
    static_cast<conversion*>(context)->rows_told += static_cast<std::uint64_t>(count);
}

bool write_report_text(void* context, const char* data, std::size_t size)
{
    auto* state = static_cast<conversion*>(context);
    conversion_summary* summary = state->summary;
    if (size == 0 || data[size - 1] != '\n') {
        summary->report_cut_inside_a_row = true;
        return false;
    }
    if (state->rows_told < summary->rows) {
        summary->rows_told_late = true;
        return false;
    }
    const std::uint64_t lines = newlines_in(data, size);
    const std::uint64_t rows = state->header_seen ? lines : lines - 1;
    state->header_seen = true;
    summary->rows += rows; // the rows handed on so far
    hand_on_numbers(state);
    return write_report(data, static_cast<int>(size), static_cast<int>(rows)) != 0;
}

// Another format's output, which is no rows of the report: handed on as
// it comes, its points counted by the listener.
bool write_document_text(void* context, const char* data, std::size_t size)
{
    static_cast<void>(context);
    return write_report(data, static_cast<int>(size), 0) != 0;
}

void count_kind(conversion_summary* summary, const char* text, std::size_t length)
{
    for (int i = 0; i < summary->kind_count; ++i) {
        warning_kind* kind = &summary->kinds[i];
        if (kind->length == length && std::memcmp(kind->text, text, length) == 0) {
            ++kind->count;
            return;
        }
    }
    if (summary->kind_count == most_kinds || length > longest_kind) {
        ++summary->other_kinds;
        return;
    }
    warning_kind* kind = &summary->kinds[summary->kind_count++];
    std::memcpy(kind->text, text, length);
    kind->text[length] = '\0';
    kind->length = static_cast<std::uint32_t>(length);
    kind->count = 1;
}

// A warning just written: counted, its line and its kind noted, and where
// it ends among the warnings' bytes.
void warning_made(void* context, std::uint64_t line_number, const char* text, std::size_t length)
{
    auto* state = static_cast<conversion*>(context);
    conversion_summary* summary = state->summary;
    ++summary->warnings;
    if (line_number != state->last_warned_line)
        ++summary->warned_lines;
    state->last_warned_line = line_number;
    count_kind(summary, text, length);
    state->warnings_end = warning_bytes(state->c);
    if (summary->warnings == shown_warnings)
        state->shown_end = state->warnings_end;
}

bool write_warning_text(void* context, const char* data, std::size_t size)
{
    auto* state = static_cast<conversion*>(context);
    const std::uint64_t start = state->warnings_handed;
    if (size != output_block_size && start + size != state->warnings_end) {
        state->summary->warnings_cut_short = true;
        return false;
    }
    state->warnings_handed += size;
    const std::uint64_t shown = state->shown_end <= start ? 0 : state->shown_end - start;
    return write_warnings(data, static_cast<int>(size), static_cast<int>(shown < size ? shown : size)) != 0;
}

} // namespace

extern "C" {

// Room for the summary, which the worker reads when convert returns.
__attribute__((export_name("new_summary"))) conversion_summary* new_summary()
{
    return new conversion_summary();
}

__attribute__((export_name("delete_summary"))) void delete_summary(conversion_summary* summary)
{
    delete summary;
}

// The summary's counts, as doubles (exact below 2^53) for JavaScript.
__attribute__((export_name("summary_lines"))) double summary_lines(const conversion_summary* s)
{
    return static_cast<double>(s->lines);
}
__attribute__((export_name("summary_rows"))) double summary_rows(const conversion_summary* s)
{
    return static_cast<double>(s->rows);
}
__attribute__((export_name("summary_warnings"))) double summary_warnings(const conversion_summary* s)
{
    return static_cast<double>(s->warnings);
}
// The most warnings the page shows in full.
__attribute__((export_name("most_shown_warnings"))) double most_shown_warnings()
{
    return static_cast<double>(shown_warnings);
}
// The warnings the page shows in full, the first of them.
__attribute__((export_name("summary_shown_warnings"))) double summary_shown_warnings(const conversion_summary* s)
{
    return static_cast<double>(s->warnings < shown_warnings ? s->warnings : shown_warnings);
}
__attribute__((export_name("summary_warned_lines"))) double summary_warned_lines(const conversion_summary* s)
{
    return static_cast<double>(s->warned_lines);
}
__attribute__((export_name("summary_read_failed"))) int summary_read_failed(const conversion_summary* s)
{
    return s->read_failed;
}
// Why reading failed where the input's bytes, not the file, were at fault
// ("compressed with zstd, ..."), or null.
__attribute__((export_name("summary_read_failure"))) const char* summary_read_failure(const conversion_summary* s)
{
    return s->read_failure;
}
// Why the conversion stopped when a stream broke its promise, or null.
__attribute__((export_name("summary_broken_promise"))) const char* summary_broken_promise(const conversion_summary* s)
{
    if (s->report_cut_inside_a_row)
        return "a report chunk ended inside a row";
    if (s->warnings_cut_short)
        return "a warnings chunk ended inside a warning";
    if (s->rows_told_late)
        return "the rows of a report chunk were told of too late";
    return nullptr;
}
// The kinds of warning: their count, and for each its text, the length of
// the text and how many warnings had it; then how many had none of them.
__attribute__((export_name("summary_kind_count"))) int summary_kind_count(const conversion_summary* s)
{
    return s->kind_count;
}
__attribute__((export_name("summary_kind_text"))) const char* summary_kind_text(const conversion_summary* s, int kind)
{
    return s->kinds[kind].text;
}
__attribute__((export_name("summary_kind_length"))) int summary_kind_length(const conversion_summary* s, int kind)
{
    return static_cast<int>(s->kinds[kind].length);
}
__attribute__((export_name("summary_kind_warnings"))) double summary_kind_warnings(const conversion_summary* s,
                                                                                   int kind)
{
    return static_cast<double>(s->kinds[kind].count);
}
__attribute__((export_name("summary_other_kinds"))) double summary_other_kinds(const conversion_summary* s)
{
    return static_cast<double>(s->other_kinds);
}

// Converts the whole file under the given name, as the program converts a
// file of that name with --format format_name (and --north where
// records_north), and tells how in summary: rows counts the report's rows,
// or another format's points. False for a format the program does not
// have. Where continuing, the bytes are the rest of a file from a line
// within it, whose report has its header already: read as a continuation
// (see lines_before), with no header, and lines counts its own lines.
__attribute__((export_name("convert"))) int convert(const char* input_name, conversion_summary* summary,
                                                    const char* format_name, int records_north, int continuing)
{
    options chosen;
    if (!format_named(format_name, &chosen.format))
        return 0;
    chosen.records_north = records_north != 0;
    const continuation continues = {lines_before_continuation, nullptr};
    if (continuing != 0)
        chosen.continues = &continues;
    *summary = conversion_summary();
    auto state = std::make_unique<conversion>();
    state->summary = summary;
    state->last_warned_line = 0;
    state->warnings_handed = 0;
    state->warnings_end = 0;
    state->shown_end = UINT64_MAX;
    state->header_seen = continuing != 0;
    state->rows_told = 0;
    state->numbered = 0;
    state->fixes_numbered = 0;
    // The report's rows are checked and numbered for the track; another
    // format is a download, handed on as it is written.
    const bool report = chosen.format == output_format::report;
    const listener told = {rows_made, warning_made, state.get(), report ? number_rows : nullptr};
    chosen.told = &told;
    const byte_sink output = {report ? write_report_text : write_document_text, state.get()};
    state->c = create_converter(output, {write_warning_text, state.get()}, chosen);
    if (continuing == 0)
        begin_report(state->c);
    const input_result read = convert_input(state->c, {read_slice, state.get(), rewind_slices}, input_name);
    finish_report(state->c);
    hand_on_numbers(state.get());
    destroy_converter(state->c);
    summary->lines = read.lines;
    if (!report)
        summary->rows = state->rows_told;
    summary->read_failed = read.read_failed;
    summary->read_failure = read.failure;
    return 1;
}

} // extern "C"
