/*
 * Gathers output text in a writer's fixed buffer and passes it to the writer's sink in blocks.
 * start_writing must come before any other call. The write functions then append at used, calling
 * hand_on_buffer when room runs out, and flush_report sends the remainder at the end. A failed
 * write doesn't stop the callers: it is remembered in the writer, and flush_report reports it.
 */
#include "report_writer.h"

#include <cerrno>
#include <charconv>
#include <cstring>

namespace {

const char report_header[] = "latitude, longitude\n";

// Recurses along handed_on_first, so that chain must end in null and never loop back.
void hand_on_buffer(report_writer* writer)
{
    if (writer->handed_on_first != nullptr)
        hand_on_buffer(writer->handed_on_first);
    if (!writer->failed && writer->used > 0
        && !writer->sink.write(writer->sink.context, writer->buffer, writer->used)) {
        // Set once and kept, so write_errno stays that of the first failure.
        writer->failed = true;
        writer->write_errno = errno;
    }
    // Emptied after a failure too: callers count on finding room here, and the unsent bytes are
    // dropped.
    writer->used = 0;
}

// A rounded value, after its minus sign where it shows one.
char* format_rounded(char* out, bool minus, std::uint32_t whole, std::uint32_t millionths)
{
    *out = '-';
    // The '-' is already stored; without a minus, out + 0 lets the first digit overwrite it.
    return format_whole_and_millionths(out + minus, whole, millionths);
}

char* format_value(char* out, const row_value& value)
{
    if (value.rounded)
        return format_rounded(out, value.minus, value.whole, value.millionths);
    return format_fixed6(out, value.degrees);
}

} // namespace

void start_writing(report_writer* writer, byte_sink sink, report_writer* handed_on_first)
{
    writer->sink = sink;
    writer->used = 0;
    writer->failed = false;
    writer->write_errno = 0;
    writer->handed_on_first = handed_on_first;
}

void write_text(report_writer* writer, const char* text, std::size_t size)
{
    while (size > 0) {
        // A full buffer waits until another byte comes. With 65530 bytes used, a text of 10 puts 6
        // in, hands on the block and starts the next with 4.
        if (writer->used == sizeof writer->buffer)
            hand_on_buffer(writer);
        const std::size_t room = sizeof writer->buffer - writer->used;
        const std::size_t piece = size < room ? size : room;
        std::memcpy(writer->buffer + writer->used, text, piece);
        writer->used += piece;
        text += piece;
        size -= piece;
    }
}

void write_warning(report_writer* warnings, const char* input_name, std::size_t name_length,
                   std::uint64_t line_number, const char* message, std::size_t message_length)
{
    constexpr std::size_t most_digits = 20; // of a 64-bit number
    const std::size_t longest = name_length + 1 + most_digits + 2 + message_length + 1;
    // Straight into the buffer, whole, as a million warnings from a file in
    // another format want; and a reader of the warnings' blocks never sees
    // one cut. Only a name as long as the buffer goes in pieces.
    if (longest > sizeof warnings->buffer) {
        char number[1 + most_digits + 2];
        char* end = number;
        *end++ = ':';
        end = std::to_chars(end, end + most_digits, line_number).ptr;
        *end++ = ':';
        *end++ = ' ';
        write_text(warnings, input_name, name_length);
        write_text(warnings, number, static_cast<std::size_t>(end - number));
        write_text(warnings, message, message_length);
        write_text(warnings, "\n", 1);
        return;
    }
    if (sizeof warnings->buffer - warnings->used < longest)
        hand_on_buffer(warnings);
    char* out = warnings->buffer + warnings->used;
    std::memcpy(out, input_name, name_length);
    out += name_length;
    *out++ = ':';
    out = std::to_chars(out, out + most_digits, line_number).ptr;
    *out++ = ':';
    *out++ = ' ';
    std::memcpy(out, message, message_length);
    out += message_length;
    *out++ = '\n';
    warnings->used = static_cast<std::size_t>(out - warnings->buffer);
}

void write_header(report_writer* writer)
{
    // Copies with no check for room, so call it while the buffer is still empty. The - 1 leaves
    // out the terminating zero.
    std::memcpy(writer->buffer + writer->used, report_header, sizeof report_header - 1);
    writer->used += sizeof report_header - 1;
}

void write_row(report_writer* writer, const row_value& latitude, const row_value& longitude)
{
    // The one check for the whole row; the formatting below has no bound of its own.
    if (sizeof writer->buffer - writer->used < max_row_length)
        hand_on_buffer(writer);
    char* out = format_value(writer->buffer + writer->used, latitude);
    *out++ = ',';
    *out++ = ' ';
    out = format_value(out, longitude);
    *out++ = '\n';
    writer->used = static_cast<std::size_t>(out - writer->buffer);
}

void write_rounded_row(report_writer* writer, const rounded_row& row)
{
    if (sizeof writer->buffer - writer->used < max_row_length)
        hand_on_buffer(writer);
    // parts holds millionths before whole degrees, hence index 1 before 0, and 3 before 2.
    char* out = format_rounded(writer->buffer + writer->used, row.minus[0], row.parts[1], row.parts[0]);
    *out++ = ',';
    *out++ = ' ';
    out = format_rounded(out, row.minus[1], row.parts[3], row.parts[2]);
    *out++ = '\n';
    writer->used = static_cast<std::size_t>(out - writer->buffer);
}

bool flush_report(report_writer* writer)
{
    // Runs even with an empty buffer, as handed_on_first may still hold text. That writer's
    // failure shows only in its own failed.
    hand_on_buffer(writer);
    return !writer->failed;
}
