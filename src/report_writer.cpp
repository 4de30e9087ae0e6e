#include "report_writer.h"

#include <cerrno>
#include <cstring>

namespace {

const char report_header[] = "latitude, longitude\n";

void hand_on(report_writer* writer)
{
    if (!writer->failed && writer->used > 0
        && !writer->sink.write(writer->sink.context, writer->buffer, writer->used)) {
        writer->failed = true;
        writer->write_errno = errno;
    }
    writer->used = 0;
}

} // namespace

void start_writing(report_writer* writer, byte_sink sink)
{
    writer->sink = sink;
    writer->used = 0;
    writer->failed = false;
    writer->write_errno = 0;
}

void write_header(report_writer* writer)
{
    std::memcpy(writer->buffer + writer->used, report_header, sizeof report_header - 1);
    writer->used += sizeof report_header - 1;
}

void write_row(report_writer* writer, const row_value& latitude, const row_value& longitude)
{
    if (sizeof writer->buffer - writer->used < max_row_length)
        hand_on(writer);
    char* out = writer->buffer + writer->used;
    if (latitude.rounded) {
        *out = '-'; // also for 0, as "%f" writes -0.0
        out = format_whole_and_millionths(out + !latitude.negative, latitude.whole, latitude.millionths);
    } else {
        out = format_fixed6(out, -latitude.degrees);
    }
    *out++ = ',';
    *out++ = ' ';
    if (longitude.rounded) {
        *out = '-';
        out = format_whole_and_millionths(out + longitude.negative, longitude.whole, longitude.millionths);
    } else {
        out = format_fixed6(out, longitude.degrees);
    }
    *out++ = '\n';
    writer->used = static_cast<std::size_t>(out - writer->buffer);
}

void write_rounded_row(report_writer* writer, const rounded_row& row)
{
    if (sizeof writer->buffer - writer->used < max_row_length)
        hand_on(writer);
    char* out = writer->buffer + writer->used;
    *out = '-';
    out = format_whole_and_millionths(out + !row.negative[0], row.parts[1], row.parts[0]);
    out[0] = ',';
    out[1] = ' ';
    out[2] = '-';
    out = format_whole_and_millionths(out + 2 + row.negative[1], row.parts[3], row.parts[2]);
    *out++ = '\n';
    writer->used = static_cast<std::size_t>(out - writer->buffer);
}

bool flush_report(report_writer* writer)
{
    hand_on(writer);
    return !writer->failed;
}
