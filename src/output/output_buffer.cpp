/*
 * Gathers bytes in a fixed block and gives them to the sink when the block is full or a flush asks
 * for it. start_output must come first, as it sets every field but the buffer's bytes. A failed
 * write is remembered until the next start_output, and bytes that come after it are dropped.
 */
#include "output/output_buffer.h"

#include <cerrno>
#include <cstring>

void hand_on_buffer(output_buffer* output)
{
    // The recursion ends at a buffer whose handed_on_first is null, so the links must not form a
    // loop.
    if (output->handed_on_first != nullptr)
        hand_on_buffer(output->handed_on_first);
    if (!output->failed && output->used > 0
        && !output->sink.write(output->sink.context, output->buffer, output->used)) {
        output->failed = true;
        output->write_errno = errno;
    }
    // Counted and emptied after a failure too, so that append_output finds room again and its loop
    // ends.
    output->handed_on += output->used;
    output->used = 0;
}

void start_output(output_buffer* output, byte_sink sink, output_buffer* handed_on_first)
{
    output->sink = sink;
    output->used = 0;
    output->handed_on = 0;
    output->failed = false;
    output->write_errno = 0;
    output->handed_on_first = handed_on_first;
}

void append_output(output_buffer* output, const char* text, std::size_t size)
{
    while (size > 0) {
        if (output->used == sizeof output->buffer)
            hand_on_buffer(output);
        const std::size_t room = sizeof output->buffer - output->used;
        const std::size_t piece = size < room ? size : room;
        std::memcpy(output->buffer + output->used, text, piece);
        output->used += piece;
        text += piece;
        size -= piece;
    }
}

bool flush_output(output_buffer* output)
{
    hand_on_buffer(output);
    return !output->failed;
}
