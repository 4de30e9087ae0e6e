// The program's two outputs, the report and the warnings, each gathered in
// a fixed buffer of its own and handed on to its sink in large writes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "parse_gps_longlat/parse_gps_longlat.h"

using parse_gps_longlat::byte_sink;

constexpr std::size_t output_buffer_size = parse_gps_longlat::output_block_size;

struct output_buffer {
    byte_sink sink;
    char buffer[output_buffer_size];
    std::size_t used;
    std::uint64_t handed_on; // bytes handed on to the sink so far
    bool failed;             // once a write fails, nothing more is handed on
    int write_errno;
    // A buffer that is handed on first whenever this one is: the warnings'
    // before the report's, so that a warning never comes after the rows that
    // follow its own. Null for none.
    output_buffer* handed_on_first;
};

void start_output(output_buffer* output, byte_sink sink, output_buffer* handed_on_first = nullptr);

// Hands on what the buffer holds to its sink, the buffer to be handed on
// first before it, and empties it.
void hand_on_buffer(output_buffer* output);

// Makes room for size more bytes (at most output_buffer_size) at
// output->buffer + output->used, handing on what the buffer holds when they
// would not fit.
inline void make_room(output_buffer* output, std::size_t size)
{
    if (sizeof output->buffer - output->used < size)
        hand_on_buffer(output);
}

// Appends the bytes, handing on the buffer as it fills.
void append_output(output_buffer* output, const char* text, std::size_t size);

// Hands on what the buffer holds. Returns false when any write has failed.
bool flush_output(output_buffer* output);
