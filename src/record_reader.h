// Reading lines: the input cut into lines, each handed on in place where it
// lies whole in the reader's block, or as its head where it runs across
// blocks, in bounded memory whatever its length.
#pragma once

#include <cstddef>
#include <cstdint>

#include "read_reach.h"
#include "record_layout.h"

// Where the bytes come from. read stores up to capacity bytes and returns how
// many (0 at the end of the input), or -1 on an error, with errno set.
struct byte_source {
    std::ptrdiff_t (*read)(void* context, char* buffer, std::size_t capacity);
    void* context;
};

// The most of a line that a reader of lines looks at: the record's columns,
// or a sentence up to its checksum. A line that runs across blocks is kept to
// this much of it.
constexpr std::size_t line_head_room = 4096;
static_assert(line_head_room > record_width, "a line's head holds the record's columns and one more");

// A line without its end: without the newline, and without a carriage
// return before it (or at the very end of the input).
struct record_line {
    const char* text;
    // The bytes at text: the whole line, or its first line_head_room bytes
    // where it is longer.
    std::size_t length;
    std::uint64_t full_length; // the whole line's
    std::uint64_t number;      // counted from 1 over every line of the input
    bool ended;                // by a newline; a last line may have none
};

struct field_text {
    const char* text;
    std::size_t length;
};

constexpr std::size_t input_block_size = 128 * 1024;

struct record_reader {
    byte_source source;
    char block[input_block_size + read_room]; // input, then room to read past a field
    std::size_t position; // next unread byte of block
    std::size_t filled;   // bytes of block that hold input
    // The head of a line that runs past the end of the block, one more byte
    // to see a carriage return there, and room to read past a field.
    char carried[line_head_room + 1 + read_room];
    std::uint64_t carried_length; // the whole line so far, not only its head
    char carried_last;            // the line's last byte so far
    std::uint64_t line_count;
    bool at_end;
    bool failed;
    int read_errno; // errno of the failed read
};

void start_reading(record_reader* reader, byte_source source);

// The next line of the input, or false at its end or at a read error
// (reader->failed). A last line without a newline is a line; after a read
// error the unfinished line is dropped. A UTF-8 byte-order mark at the very
// start of the input is no part of the first line.
bool next_line(record_reader* reader, record_line* line);

// For a caller that reads whole lines itself: the reader's unread input in
// the block, and in *available how many bytes of it there are; none while a
// line is carried over from the block before, and none before the first line
// (which may begin with a byte-order mark). Up to read_room bytes past them
// may be read too.
inline const char* unread_input(const record_reader* reader, std::size_t* available)
{
    *available = reader->carried_length == 0 && reader->line_count > 0 ? reader->filled - reader->position : 0;
    return reader->block + reader->position;
}

// Takes whole lines, their ends included, from the unread input, as
// next_line would have: so many bytes, so many lines.
inline void take_lines(record_reader* reader, std::size_t bytes, std::uint64_t lines)
{
    reader->position += bytes;
    reader->line_count += lines;
}

// True when the line's record columns hold only white space: such a line is
// no record.
bool is_blank(const record_line& line);

// The field's columns of the line; columns past the line's end are empty.
field_text record_field(const record_line& line, column_range columns);
