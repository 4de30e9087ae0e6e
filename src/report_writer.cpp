#include "report_writer.h"

#include <cerrno>
#include <charconv>
#include <cstring>

namespace {

const char report_header[] = "latitude, longitude\n";

void hand_on(report_writer* writer)
{
    if (writer->before != nullptr)
        hand_on(writer->before);
    if (!writer->failed && writer->used > 0
        && !writer->sink.write(writer->sink.context, writer->buffer, writer->used)) {
        writer->failed = true;
        writer->write_errno = errno;
    }
    writer->used = 0;
}

// A value rounded already, after its minus sign where it has one to show.
char* format_rounded(char* out, bool minus, std::uint32_t whole, std::uint32_t millionths)
{
    *out = '-';
    return format_whole_and_millionths(out + minus, whole, millionths);
}

} // namespace

void start_writing(report_writer* writer, byte_sink sink, report_writer* before)
{
    writer->sink = sink;
    writer->used = 0;
    writer->failed = false;
    writer->write_errno = 0;
    writer->before = before;
}

void write_text(report_writer* writer, const char* text, std::size_t size)
{
    while (size > 0) {
        if (writer->used == sizeof writer->buffer)
            hand_on(writer);
        const std::size_t room = sizeof writer->buffer - writer->used;
        const std::size_t piece = size < room ? size : room;
        std::memcpy(writer->buffer + writer->used, text, piece);
        writer->used += piece;
        text += piece;
        size -= piece;
    }
}

void write_warning(report_writer* warnings, const char* input_name, std::uint64_t line_number,
                   const char* field_name)
{
    static const char number_text[] = ": no number in the ";
    static const char field_text[] = " field\n";
    constexpr std::size_t most_digits = 20; // of a 64-bit number
    constexpr std::size_t longest_field_name = 9;
    const std::size_t name_length = std::strlen(field_name);
    if (name_length > longest_field_name)
        return;
    write_text(warnings, input_name, std::strlen(input_name));
    char rest[1 + most_digits + sizeof number_text + longest_field_name + sizeof field_text];
    char* out = rest;
    *out++ = ':';
    out = std::to_chars(out, out + most_digits, line_number).ptr;
    std::memcpy(out, number_text, sizeof number_text - 1);
    out += sizeof number_text - 1;
    std::memcpy(out, field_name, name_length);
    out += name_length;
    std::memcpy(out, field_text, sizeof field_text - 1);
    out += sizeof field_text - 1;
    write_text(warnings, rest, static_cast<std::size_t>(out - rest));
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
    if (latitude.rounded) // a minus also for 0, as "%f" writes -0.0
        out = format_rounded(out, !latitude.negative, latitude.whole, latitude.millionths);
    else
        out = format_fixed6(out, -latitude.degrees);
    *out++ = ',';
    *out++ = ' ';
    if (longitude.rounded)
        out = format_rounded(out, longitude.negative, longitude.whole, longitude.millionths);
    else
        out = format_fixed6(out, longitude.degrees);
    *out++ = '\n';
    writer->used = static_cast<std::size_t>(out - writer->buffer);
}

void write_rounded_row(report_writer* writer, const rounded_row& row)
{
    if (sizeof writer->buffer - writer->used < max_row_length)
        hand_on(writer);
    char* out = format_rounded(writer->buffer + writer->used, !row.negative[0], row.parts[1], row.parts[0]);
    *out++ = ',';
    *out++ = ' ';
    out = format_rounded(out, row.negative[1], row.parts[3], row.parts[2]);
    *out++ = '\n';
    writer->used = static_cast<std::size_t>(out - writer->buffer);
}

bool flush_report(report_writer* writer)
{
    hand_on(writer);
    return !writer->failed;
}
