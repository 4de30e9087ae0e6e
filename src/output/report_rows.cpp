/*
 * Writes the report's header and rows straight into its output buffer. A row first makes room for
 * the longest it can be, then formats both values in place and moves used to its end, so that it
 * lies whole in one buffer. Values already rounded are written from their integers, the others
 * through format_fixed6.
 */
#include "output/report_rows.h"

#include <cstring>

namespace {

const char report_header[] = "latitude, longitude\n";

// A rounded value, after its minus sign where it shows one.
char* format_rounded(char* out, bool minus, std::uint32_t whole, std::uint32_t millionths)
{
    *out = '-';
    // The minus is kept only when minus adds 1 to out; otherwise the first digit overwrites it.
    return format_whole_and_millionths(out + minus, whole, millionths);
}

char* format_value(char* out, const row_value& value)
{
    if (value.rounded)
        return format_rounded(out, value.minus, value.whole, value.millionths);
    return format_fixed6(out, value.degrees);
}

} // namespace

char* format_row_value(char* out, const row_value& value)
{
    return format_value(out, value);
}

void write_report_header(output_buffer* report)
{
    append_output(report, report_header, sizeof report_header - 1);
}

void write_row(output_buffer* report, const row_value& latitude, const row_value& longitude)
{
    make_room(report, max_row_length);
    char* out = format_value(report->buffer + report->used, latitude);
    *out++ = ',';
    *out++ = ' ';
    out = format_value(out, longitude);
    *out++ = '\n';
    report->used = static_cast<std::size_t>(out - report->buffer);
}

void write_rounded_row(output_buffer* report, const rounded_row& row)
{
    make_room(report, max_row_length);
    // parts holds the millionths before the whole degrees, so index 1 is passed before index 0.
    char* out = format_rounded(report->buffer + report->used, row.minus[0], row.parts[1], row.parts[0]);
    *out++ = ',';
    *out++ = ' ';
    out = format_rounded(out, row.minus[1], row.parts[3], row.parts[2]);
    *out++ = '\n';
    report->used = static_cast<std::size_t>(out - report->buffer);
}
