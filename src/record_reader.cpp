#include "record_reader.h"

#include <cerrno>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

std::size_t min_size(std::size_t a, std::size_t b)
{
    return a < b ? a : b;
}

// The columns of a line of the given length, whose last byte is last.
std::size_t record_length(std::uint64_t line_length, char last)
{
    if (line_length > 0 && last == '\r')
        --line_length;
    return line_length < record_width ? static_cast<std::size_t>(line_length) : record_width;
}

#if defined(__SSE2__)
// The bytes before the newline of the line at text when it is a full line:
// its columns, then the newline, or a carriage return and the newline. 0 for
// any other line, which memchr finds. Two loads and compares instead of
// memchr's search (measured in bench/).
std::size_t full_line_length(const char* text, std::size_t available)
{
    static_assert(full_line_columns >= 16 && full_line_columns + 2 <= 32, "two overlapping 16-byte loads cover a full line");
    if (available <= full_line_columns)
        return 0;
    const std::size_t length = text[full_line_columns] == '\r' ? full_line_columns + 1 : full_line_columns;
    if (available <= length)
        return 0;
    const __m128i newline = _mm_set1_epi8('\n');
    const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
    const __m128i last = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + length - 15));
    const bool full = _mm_movemask_epi8(_mm_cmpeq_epi8(first, newline)) == 0
                   && _mm_movemask_epi8(_mm_cmpeq_epi8(last, newline)) == 1 << 15;
    return full ? length : 0;
}
#endif

void carry(record_reader* reader, const char* piece, std::size_t length)
{
    const std::size_t room = sizeof reader->carried;
    if (reader->carried_length < room) {
        const std::size_t kept = min_size(length, room - static_cast<std::size_t>(reader->carried_length));
        std::memcpy(reader->carried + reader->carried_length, piece, kept);
    }
    reader->carried_length += length;
}

// Ends the carried line. Its last byte is only known when the line fits the
// head; a longer line has all its columns already and its end does not matter.
void finish_carried(record_reader* reader, record_line* line)
{
    const std::size_t room = sizeof reader->carried;
    const std::uint64_t length = reader->carried_length;
    line->text = reader->carried;
    if (length == 0)
        line->length = 0;
    else
        line->length = record_length(length, length <= room ? reader->carried[length - 1] : '\0');
    line->number = ++reader->line_count;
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
                finish_carried(reader, line);
                return true;
            }
            continue;
        }

        const char* const start = reader->block + reader->position;
        const std::size_t available = reader->filled - reader->position;
        std::size_t length = 0; // before the newline
#if defined(__SSE2__)
        if (reader->carried_length == 0)
            length = full_line_length(start, available);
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
            finish_carried(reader, line);
            return true;
        }
        line->text = start;
        line->length = length == 0 ? 0 : record_length(length, start[length - 1]);
        line->number = ++reader->line_count;
        return true;
    }
}

bool is_blank(const record_line& line)
{
    for (std::size_t i = 0; i < line.length; ++i) {
        if (!is_white_space(line.text[i]))
            return false;
    }
    return true;
}

field_text latitude_field(const record_line& line)
{
    return {line.text + latitude_column, min_size(line.length, latitude_width)};
}

field_text longitude_field(const record_line& line)
{
    const std::size_t length = line.length > longitude_column ? line.length - longitude_column : 0;
    return {line.text + longitude_column, min_size(length, longitude_width)};
}
