// The web page's entry into the record path: the same convert_records as
// the program, fed from the worker's slices of the chosen file, writing the
// report and the warnings back to it. On the way it counts the report's rows
// and keeps a bounded sample of them for the page's plot, read back from the
// report's own text, so that no rule of the conversion is written twice.
//
// The worker gives the module its imports (read_input, write_report,
// write_warnings) and calls convert.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "record_reader.h"
#include "report.h"
#include "report_writer.h"

extern "C" {
// Fills buffer with up to capacity bytes of the file: how many, 0 at its
// end, -1 when the file cannot be read.
__attribute__((import_module("env"), import_name("read_input"))) int read_input(char* buffer, int capacity);
// Take size bytes of the report (rows of them) or of the warnings (lines of
// them); 0 when they cannot.
__attribute__((import_module("env"), import_name("write_report"))) int write_report(const char* data, int size,
                                                                                     int rows);
__attribute__((import_module("env"), import_name("write_warnings"))) int write_warnings(const char* data, int size,
                                                                                         int lines);
}

namespace {

// The plot draws at most this many points: every row of a smaller report,
// and every stride-th row of a larger one, the stride doubling as it grows.
constexpr std::uint32_t most_points = 100000;

} // namespace

// What convert tells the page. Rows count the report's lines but its
// header; lines every line of the file, blank ones included.
struct conversion_summary {
    std::uint64_t lines;
    std::uint64_t rows;
    std::uint64_t warnings;
    std::int32_t read_failed;
    std::uint32_t point_count;
    std::uint32_t stride;
    // Longitude then latitude, as the report shows them: the sampled rows',
    // and the last row's, which the sample may miss.
    double last_point[2];
    double points[2 * most_points];
};

// The worker reads the summary at these places (web/worker.js).
static_assert(offsetof(conversion_summary, lines) == 0 && offsetof(conversion_summary, rows) == 8
                  && offsetof(conversion_summary, warnings) == 16 && offsetof(conversion_summary, read_failed) == 24
                  && offsetof(conversion_summary, point_count) == 28 && offsetof(conversion_summary, stride) == 32
                  && offsetof(conversion_summary, last_point) == 40 && offsetof(conversion_summary, points) == 56,
              "the summary's layout, as the worker reads it");

namespace {

struct conversion {
    record_reader reader;
    report_writer warnings;
    report_writer writer;
    conversion_summary* summary;
    bool header_seen;
};

std::ptrdiff_t read_slice(void*, char* buffer, std::size_t capacity)
{
    const int count = read_input(buffer, static_cast<int>(capacity));
    if (count < 0)
        errno = EIO;
    return count;
}

// A value as the report writes it: an optional minus, digits, a point and
// six decimals.
const char* read_reported_value(const char* text, double* value)
{
    const bool negative = *text == '-';
    text += negative;
    double whole = 0;
    for (; *text != '.'; ++text)
        whole = whole * 10 + (*text - '0');
    std::uint32_t millionths = 0;
    for (int i = 1; i <= 6; ++i)
        millionths = millionths * 10 + static_cast<std::uint32_t>(text[i] - '0');
    const double magnitude = whole + millionths / 1e6;
    *value = negative ? -magnitude : magnitude;
    return text + 7;
}

// The row at text as a point: longitude across, latitude up.
void read_point(const char* text, double* point)
{
    text = read_reported_value(text, &point[1]);
    read_reported_value(text + 2, &point[0]); // after ", "
}

void keep_point(conversion_summary* summary, const char* row)
{
    if (summary->point_count == most_points) {
        for (std::uint32_t i = 0; i < most_points / 2; ++i) {
            summary->points[2 * i] = summary->points[4 * i];
            summary->points[2 * i + 1] = summary->points[4 * i + 1];
        }
        summary->point_count = most_points / 2;
        summary->stride *= 2;
    }
    read_point(row, &summary->points[2 * summary->point_count++]);
}

bool write_report_text(void* context, const char* data, std::size_t size)
{
    auto* state = static_cast<conversion*>(context);
    conversion_summary* summary = state->summary;
    const char* row = data;
    const char* const end = data + size;
    const char* last_row = nullptr;
    std::uint64_t rows = 0;
    while (row < end) {
        const char* const newline = static_cast<const char*>(std::memchr(row, '\n', static_cast<std::size_t>(end - row)));
        if (!state->header_seen) {
            state->header_seen = true;
        } else {
            if ((summary->rows + rows) % summary->stride == 0)
                keep_point(summary, row);
            ++rows;
            last_row = row;
        }
        row = newline + 1;
    }
    if (last_row != nullptr)
        read_point(last_row, summary->last_point);
    summary->rows += rows;
    return write_report(data, static_cast<int>(size), static_cast<int>(rows)) != 0;
}

bool write_warning_text(void* context, const char* data, std::size_t size)
{
    auto* state = static_cast<conversion*>(context);
    int lines = 0;
    for (const char* c = data; (c = static_cast<const char*>(std::memchr(c, '\n', static_cast<std::size_t>(data + size - c)))) != nullptr; ++c)
        ++lines;
    state->summary->warnings += static_cast<std::uint64_t>(lines);
    return write_warnings(data, static_cast<int>(size), lines) != 0;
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

// Converts the whole file under the given name, as the program converts
// input.txt, and tells how in summary.
__attribute__((export_name("convert"))) void convert(const char* input_name, conversion_summary* summary)
{
    std::memset(summary, 0, sizeof *summary); // no temporary of its size on the stack
    summary->stride = 1;
    auto state = std::make_unique<conversion>();
    state->summary = summary;
    state->header_seen = false;
    start_reading(&state->reader, {read_slice, nullptr});
    start_writing(&state->warnings, {write_warning_text, state.get()});
    start_writing(&state->writer, {write_report_text, state.get()}, &state->warnings);
    write_header(&state->writer);
    convert_records(&state->reader, &state->writer, input_name, &state->warnings);
    // The worker takes every byte, so neither writer fails.
    flush_report(&state->warnings);
    flush_report(&state->writer);
    summary->lines = state->reader.line_count;
    summary->read_failed = state->reader.failed;
}

} // extern "C"
