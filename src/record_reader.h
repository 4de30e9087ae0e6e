// Reading records: the input cut into lines, and each line into the two
// fixed-column fields of the record layout.
#pragma once

#include <cstddef>
#include <cstdint>

#include "field_conversion.h"
#include "usual_field.h"

// The record layout. Columns count from 0; the fields meet with no gap and
// text after the last column is ignored.
constexpr std::size_t latitude_column = 0;
constexpr std::size_t latitude_width = 10;
constexpr std::size_t longitude_column = latitude_column + latitude_width;
constexpr std::size_t longitude_width = 11;
constexpr std::size_t record_width = longitude_column + longitude_width;
static_assert(latitude_width <= max_field_length && longitude_width <= max_field_length,
              "a field must fit what the conversion reads");
// A full line: every column but the last, then the line end, as receivers
// write records ("3351.1234,15112.3456" and a newline fill the 21 columns).
constexpr std::size_t full_line_columns = record_width - 1;

// Where the bytes come from. read stores up to capacity bytes and returns how
// many (0 at the end of the input), or -1 on an error, with errno set.
struct byte_source {
    std::ptrdiff_t (*read)(void* context, char* buffer, std::size_t capacity);
    void* context;
};

// The columns a line offers the record: at most record_width bytes, without
// the line end and without a carriage return before it.
struct record_line {
    const char* text;
    std::size_t length;
    std::uint64_t number; // counted from 1 over every line of the input
};

struct field_text {
    const char* text;
    std::size_t length;
};

constexpr std::size_t input_block_size = 128 * 1024;

// Room past a line's last byte that its fields' readings may reach: the
// longitude starts longitude_column bytes into the line, however short the
// line, and its field_reach bytes are read from there.
constexpr std::size_t read_room = longitude_column + field_reach;

struct record_reader {
    byte_source source;
    char block[input_block_size + read_room]; // input, then room to read past a field
    std::size_t position; // next unread byte of block
    std::size_t filled;   // bytes of block that hold input
    // The head of a line that runs past the end of the block: its first
    // record_width columns and one more, to see a carriage return there,
    // and room to read past a field.
    char carried[record_width + 1 + read_room];
    std::uint64_t carried_length; // the whole line so far, not only its head
    std::uint64_t line_count;
    bool at_end;
    bool failed;
    int read_errno; // errno of the failed read
};

void start_reading(record_reader* reader, byte_source source);

// The next line of the input, or false at its end or at a read error
// (reader->failed). A last line without a newline is a line; a line is never
// held whole, whatever its length.
bool next_line(record_reader* reader, record_line* line);

// For a caller that reads whole lines itself: the reader's unread input in
// the block, and in *available how many bytes of it there are; none while a
// line is carried over from the block before. Up to read_room bytes past them
// may be read too.
inline const char* unread_input(const record_reader* reader, std::size_t* available)
{
    *available = reader->carried_length == 0 ? reader->filled - reader->position : 0;
    return reader->block + reader->position;
}

// Takes whole lines, their ends included, from the unread input, as
// next_line would have: so many bytes, so many lines.
inline void take_lines(record_reader* reader, std::size_t bytes, std::uint64_t lines)
{
    reader->position += bytes;
    reader->line_count += lines;
}

// True when the line's columns hold only white space: such a line is no record.
bool is_blank(const record_line& line);

// The field's columns of the line; columns past the line's end are empty.
field_text latitude_field(const record_line& line);
field_text longitude_field(const record_line& line);
