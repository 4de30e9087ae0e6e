#include "record_reader.h"

#include <cerrno>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

const char byte_order_mark[] = "\xEF\xBB\xBF";
constexpr std::size_t byte_order_mark_length = sizeof byte_order_mark - 1;

std::size_t min_size(std::size_t a, std::size_t b)
{
    return a < b ? a : b;
}

#if defined(__SSE2__)
// The bytes before the newline of the line at text when it is a full line
// (its columns, then LF or CR LF); 0 for any other line, which memchr finds.
// Two loads and compares instead of memchr's search (measured in bench/).
std::size_t full_line_before_newline(const char* text, std::size_t available)
{
    static_assert(full_line_columns >= 16 && longest_full_line <= 32, "two overlapping 16-byte loads cover a full line");
    if (available < longest_full_line)
        return 0;
    const std::size_t length = full_line_length(text);
    if (length == 0)
        return 0;
    const std::size_t newline = length - 1;
    const __m128i newlines = _mm_set1_epi8('\n');
    const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
    const __m128i last = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + newline - 15));
    const bool full = _mm_movemask_epi8(_mm_cmpeq_epi8(first, newlines)) == 0
                   && _mm_movemask_epi8(_mm_cmpeq_epi8(last, newlines)) == 1 << 15;
    return full ? newline : 0;
}
#endif

// Makes the line of the given length (without its newline) at text,
// whose last byte is last: without a carriage return there, and without a
// byte-order mark when it is the input's first line.
void make_line(record_reader* reader, const char* text, std::size_t held, std::uint64_t length, char last,
               bool ended, record_line* line)
{
    if (length > 0 && last == '\r') {
        --length;
        held = min_size(held, static_cast<std::size_t>(length));
    }
    held = min_size(held, line_head_room);
    line->number = ++reader->line_count;
    if (line->number == 1 && held >= byte_order_mark_length
        && std::memcmp(text, byte_order_mark, byte_order_mark_length) == 0) {
        text += byte_order_mark_length;
        held -= byte_order_mark_length;
        length -= byte_order_mark_length;
    }
    line->text = text;
    line->length = held;
    line->full_length = length;
    line->ended = ended;
}

void carry(record_reader* reader, const char* piece, std::size_t length)
{
    if (length == 0)
        return;
    const std::size_t room = line_head_room + 1;
    if (reader->carried_length < room) {
        const std::size_t kept = min_size(length, room - static_cast<std::size_t>(reader->carried_length));
        std::memcpy(reader->carried + reader->carried_length, piece, kept);
    }
    reader->carried_length += length;
    reader->carried_last = piece[length - 1];
}

// Hands on the carried line: its head, and its whole length.
void finish_carried(record_reader* reader, bool ended, record_line* line)
{
    const std::uint64_t length = reader->carried_length;
    make_line(reader, reader->carried, static_cast<std::size_t>(length < line_head_room ? length : line_head_room),
              length, reader->carried_last, ended, line);
    reader->carried_length = 0;
}

void refill(record_reader* reader)
{
    // Never into the room past the block's input: a field at its end is read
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

void start_reading(record_reader* reader, byte_source source)
{
    reader->source = source;
    reader->position = 0;
    reader->filled = 0;
    reader->carried_length = 0;
    reader->carried_last = '\0';
    reader->line_count = 0;
    reader->at_end = false;
    reader->failed = false;
    reader->read_errno = 0;
}

bool next_line(record_reader* reader, record_line* line)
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
        std::size_t length = 0; // before the newline
#if defined(__SSE2__)
        if (reader->carried_length == 0)
            length = full_line_before_newline(start, available);
#endif
        if (length == 0) {
            const char* const newline = static_cast<const char*>(std::memchr(start, '\n', available));
            if (newline == nullptr) {
                carry(reader, start, available);
                reader->position = reader->filled;
                continue;
            }
            length = static_cast<std::size_t>(newline - start);
        }

        reader->position += length + 1;
        if (reader->carried_length > 0) {
            carry(reader, start, length);
            finish_carried(reader, true, line);
            return true;
        }
        make_line(reader, start, length, length, length > 0 ? start[length - 1] : '\0', true, line);
        return true;
    }
}

bool is_blank(const record_line& line)
{
    const std::size_t columns = min_size(line.length, record_width);
    for (std::size_t i = 0; i < columns; ++i) {
        if (!is_white_space(line.text[i]))
            return false;
    }
    return true;
}

field_text record_field(const record_line& line, column_range columns)
{
    const std::size_t length = line.length > columns.first ? line.length - columns.first : 0;
    return {line.text + columns.first, min_size(length, columns.width)};
}
