#include "io/line_reader.h"

#include <cerrno>
#include <cstring>

#include "io/byte_search.h"

namespace {

const char byte_order_mark[] = "\xEF\xBB\xBF";
constexpr std::size_t byte_order_mark_length = sizeof byte_order_mark - 1;

std::size_t min_size(std::size_t a, std::size_t b)
{
    return a < b ? a : b;
}

// Makes the line of the given length (without its newline) at text,
// whose last byte is last: without a carriage return there, and without a
// byte-order mark when it is the file's first line.
void make_line(line_reader* reader, const char* text, std::size_t held, std::uint64_t length, char last, bool ended,
               bool in_block, input_line* line)
{
    if (length > 0 && last == '\r') {
        --length;
        held = min_size(held, static_cast<std::size_t>(length));
    }
    held = min_size(held, longest_line_head);
    line->number = ++reader->line_count;
    if (line->number == 1 && !reader->continues && held >= byte_order_mark_length
        && std::memcmp(text, byte_order_mark, byte_order_mark_length) == 0) {
        text += byte_order_mark_length;
        held -= byte_order_mark_length;
        length -= byte_order_mark_length;
    }
    line->text = text;
    line->length = held;
    line->full_length = length;
    line->ended = ended;
    line->in_block = in_block;
}

void carry(line_reader* reader, const char* piece, std::size_t length)
{
    if (length == 0)
        return;
    const std::size_t kept_at_most = longest_line_head + 1;
    if (reader->carried_length < kept_at_most) {
        const std::size_t kept = min_size(length, kept_at_most - static_cast<std::size_t>(reader->carried_length));
        std::memcpy(reader->carried + reader->carried_length, piece, kept);
    }
    reader->carried_length += length;
    reader->carried_last = piece[length - 1];
}

// Hands on the carried line: its head, and its whole length.
void finish_carried(line_reader* reader, bool ended, input_line* line)
{
    const std::uint64_t length = reader->carried_length;
    make_line(reader, reader->carried,
              static_cast<std::size_t>(length < longest_line_head ? length : longest_line_head), length,
              reader->carried_last, ended, false, line);
    reader->carried_length = 0;
}

void refill(line_reader* reader)
{
    // Never into the room past the block's input: a line at its end is read
    // past, and what lies there must stay in the array.
    const std::ptrdiff_t count = reader->source.read(reader->source.context, reader->block, input_block_size);
    reader->position = 0;
    reader->filled = count > 0 ? static_cast<std::size_t>(count) : 0;
    if (count < 0) {
        reader->failed = true;
        reader->read_errno = errno;
    }
    if (count <= 0)
        reader->at_end = true;
}

} // namespace

void start_reading(line_reader* reader, byte_source source, bool continues)
{
    reader->source = source;
    reader->continues = continues;
    reader->position = 0;
    reader->filled = 0;
    reader->carried_length = 0;
    reader->carried_last = '\0';
    reader->line_count = 0;
    reader->at_end = false;
    reader->failed = false;
    reader->read_errno = 0;
}

bool next_line(line_reader* reader, input_line* line)
{
    for (;;) {
        if (reader->position == reader->filled) {
            if (reader->at_end)
                return false;
            refill(reader);
            if (reader->at_end) {
                // A last line without a newline is a line; after a read error
                // the line is incomplete and is no record.
                if (reader->carried_length == 0 || reader->failed)
                    return false;
                finish_carried(reader, false, line);
                return true;
            }
            continue;
        }

        const char* const start = reader->block + reader->position;
        const std::size_t available = reader->filled - reader->position;
        const char* const newline = find_byte(start, '\n', available);
        if (newline == nullptr) {
            carry(reader, start, available);
            reader->position = reader->filled;
            continue;
        }
        const std::size_t length = static_cast<std::size_t>(newline - start); // before the newline

        reader->position += length + 1;
        if (reader->carried_length > 0) {
            carry(reader, start, length);
            finish_carried(reader, true, line);
            return true;
        }
        make_line(reader, start, length, length, length > 0 ? start[length - 1] : '\0', true, true, line);
        return true;
    }
}
