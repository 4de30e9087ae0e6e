#include "io/descriptors.h"

#include <cerrno>
#include <cstddef>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#else
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#endif

namespace {

#if defined(_WIN32)

std::ptrdiff_t read_stream(void* context, char* buffer, std::size_t capacity)
{
    auto* input = static_cast<input_file*>(context);
    if (input->failed) {
        errno = input->read_errno;
        return -1;
    }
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
    return static_cast<std::ptrdiff_t>(count);
}

bool write_stream(void* context, const char* data, std::size_t size)
{
    return std::fwrite(data, 1, size, static_cast<output_file*>(context)->file) == size;
}

#else

// Whether a call on the descriptor that has just failed may be made again:
// a signal interrupted it, or the descriptor is non-blocking and was not
// ready, and has now been waited on until it is (ready_event, POLLIN or
// POLLOUT). Any other errno is the call's own failure.
bool may_retry(int descriptor, short ready_event)
{
    if (errno == EINTR)
        return true;
    if (errno != EAGAIN && errno != EWOULDBLOCK)
        return false;
#if defined(__EMSCRIPTEN__)
    // Emscripten's poll answers at once, whatever the descriptor: waiting
    // with it would spin, so there a descriptor that is not ready stays an
    // error, as with a C stream.
    (void)descriptor;
    (void)ready_event;
    return false;
#else
    // poll also returns when the descriptor has an error or the other end
    // has gone; the call made again then reports it.
    pollfd entry = {descriptor, ready_event, 0};
    while (poll(&entry, 1, -1) < 0) {
        if (errno != EINTR)
            return false;
    }
    return true;
#endif
}

std::ptrdiff_t read_descriptor(void* context, char* buffer, std::size_t capacity)
{
    const int descriptor = static_cast<input_file*>(context)->descriptor;
    for (;;) {
        const ssize_t count = read(descriptor, buffer, capacity);
        if (count >= 0)
            return count;
        if (!may_retry(descriptor, POLLIN))
            return -1;
    }
}

// A short write carries on with the rest.
bool write_descriptor_of(int descriptor, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t count = write(descriptor, data, size);
        if (count > 0) {
            data += count;
            size -= static_cast<std::size_t>(count);
        } else if (count == 0) {
            // No device takes no byte of a write and no error; were one to,
            // writing again would never end.
            errno = EIO;
            return false;
        } else if (!may_retry(descriptor, POLLOUT)) {
            return false;
        }
    }
    return true;
}

bool write_descriptor(void* context, const char* data, std::size_t size)
{
    return write_descriptor_of(static_cast<output_file*>(context)->descriptor, data, size);
}

#endif

} // namespace

#if defined(_WIN32)

bool open_input(input_file* input, const char* name)
{
    // Binary mode: carriage returns are dropped alike on every platform, and
    // a Ctrl-Z byte does not end the input.
    *input = {std::fopen(name, "rb"), false, 0};
    return input->file != nullptr;
}

void use_standard_input(input_file* input)
{
    _setmode(_fileno(stdin), _O_BINARY);
    *input = {stdin, false, 0};
}

byte_source input_source(input_file* input)
{
    return {read_stream, input};
}

void close_input(input_file* input)
{
    static_cast<void>(std::fclose(input->file));
}

output_file standard_output()
{
    return {stdout};
}

output_file standard_error()
{
    return {stderr};
}

byte_sink output_sink(output_file* output)
{
    return {write_stream, output};
}

void write_as_bytes(output_file* output)
{
    std::fflush(output->file);
    _setmode(_fileno(output->file), _O_BINARY);
}

bool close_output(output_file* output)
{
    return std::fflush(output->file) == 0 && std::fclose(output->file) == 0;
}

#else

bool open_input(input_file* input, const char* name)
{
    // Opening a named pipe waits for its writer, and a signal may cut that
    // short.
    do
        input->descriptor = open(name, O_RDONLY);
    while (input->descriptor < 0 && errno == EINTR);
    return input->descriptor >= 0;
}

void use_standard_input(input_file* input)
{
    input->descriptor = STDIN_FILENO;
}

byte_source input_source(input_file* input)
{
    return {read_descriptor, input};
}

void close_input(input_file* input)
{
    close(input->descriptor);
}

output_file standard_output()
{
    return {STDOUT_FILENO};
}

output_file standard_error()
{
    return {STDERR_FILENO};
}

byte_sink output_sink(output_file* output)
{
    return {write_descriptor, output};
}

void write_as_bytes(output_file* /*output*/) { }

bool close_output(output_file* output)
{
    // An interrupted close cannot be made again: Linux and the BSDs have
    // closed the descriptor all the same.
    return close(output->descriptor) == 0 || errno == EINTR;
}

#endif
