// Reading lines: the input cut into lines, each handed on in place where it
// lies whole in the reader's block, or as its head where it runs across
// blocks, in bounded memory whatever its length.
#pragma once

#include <cstddef>
#include <cstdint>

#include "parse_gps_longlat/parse_gps_longlat.h"

using parse_gps_longlat::byte_source;

// The most of a line that anything here looks at: a record's columns, or a
// sentence up to its checksum. A line that runs across blocks is kept to
// this much of it.
constexpr std::size_t longest_line_head = 4096;

// The reader keeps this many readable bytes after the input it holds (its
// room past the input), so that the fast field and line readers may load
// whole 16-byte vectors and 8-byte words that run past a line's end. What
// lies there is never part of a line.
constexpr std::size_t room_past_input = 32;

// A line without its end: without the newline, and without a carriage
// return before it (or at the very end of the input).
struct input_line {
    const char* text;
    // The bytes at text: the whole line, or its first longest_line_head
    // bytes where it is longer.
    std::size_t length;
    std::uint64_t full_length; // the whole line's
    std::uint64_t number;      // counted from 1 over every line of the input
    bool ended;                // by a newline; a last line may have none
    // The line lies whole in the reader's block, with its newline, and with
    // the input after it there: what a reader of whole lines would find
    // (see unread_lines).
    bool in_block;
};

// A piece of a line: a field, or a sentence's part.
struct field_text {
    const char* text;
    std::size_t length;
};

constexpr std::size_t input_block_size = 128 * 1024;

struct line_reader {
    byte_source source;
    char block[input_block_size + room_past_input]; // input, then the room past it
    std::size_t position;                           // next unread byte of block
    std::size_t filled;                             // bytes of block that hold input
    // The head of a line that runs past the end of the block, one more byte
    // to see a carriage return there, and the room past it.
    char carried[longest_line_head + 1 + room_past_input];
    std::uint64_t carried_length; // the whole line so far, not only its head
    char carried_last;            // the line's last byte so far
    std::uint64_t line_count;
    bool continues; // the input continues a file: its first line is no file's first
    bool at_end;
    bool failed;
    int read_errno; // errno of the failed read
};

// continues: the input continues a file from a line within it, so its
// first line keeps a byte-order mark as any later line does.
void start_reading(line_reader* reader, byte_source source, bool continues = false);

// The next line of the input, or false at its end or at a read error
// (reader->failed). A last line without a newline is a line; after a read
// error the unfinished line is dropped. A UTF-8 byte-order mark at the very
// start of the input (of a file's first bytes) is no part of the first line.
bool next_line(line_reader* reader, input_line* line);

// For a caller that reads whole lines itself (the known-shape cache): the
// reader's unread input in its block, and in *available how many bytes of it
// there are; none while a line is carried over from the block before, and
// none before the first line (which may begin with a byte-order mark).
// room_past_input bytes past them may be loaded too.
inline const char* unread_lines(const line_reader* reader, std::size_t* available)
{
    *available = reader->carried_length == 0 && reader->line_count > 0 ? reader->filled - reader->position : 0;
    return reader->block + reader->position;
}

// Takes whole lines, their ends included, from the unread input, as
// next_line would have: so many bytes, so many lines.
inline void skip_lines(line_reader* reader, std::size_t bytes, std::uint64_t lines)
{
    reader->position += bytes;
    reader->line_count += lines;
}
