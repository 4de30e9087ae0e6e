/*
 * Adapts C streams to the byte_source and byte_sink callbacks. A source's context is its
 * stream_input, which keeps a read error between calls; a sink's is the FILE itself.
 */
#include "stdio_streams.h"

#include <cerrno>
#include <cstddef>

namespace {

std::ptrdiff_t read_stream(void* context, char* buffer, std::size_t capacity)
{
    auto* input = static_cast<stream_input*>(context);
    if (input->failed) {
        errno = input->read_errno;
        return -1;
    }
    // Cleared so that an older error isn't taken for this read's; if fread sets none, EIO stands
    // in.
    errno = 0;
    const std::size_t count = std::fread(buffer, 1, capacity, input->file);
    if (count < capacity && std::ferror(input->file)) {
        // The reason is the failed read's, kept before anything else can
        // change errno.
        input->failed = true;
        input->read_errno = errno != 0 ? errno : EIO;
        if (count == 0) {
            errno = input->read_errno;
            return -1;
        }
    }
    // A short count without an error is the end of input, 0 once nothing is left.
    return static_cast<std::ptrdiff_t>(count);
}

bool write_stream(void* context, const char* data, std::size_t size)
{
    return std::fwrite(data, 1, size, static_cast<std::FILE*>(context)) == size;
}

} // namespace

byte_source stream_source(stream_input* input, std::FILE* file)
{
    *input = {file, false, 0};
    return {read_stream, input};
}

byte_sink stream_sink(std::FILE* file)
{
    return {write_stream, file};
}
