#include "io/descriptors.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <string>

#if !defined(_WIN32)
#include <fcntl.h>
#include <unistd.h>
#endif
#if !defined(_WIN32) && !defined(__EMSCRIPTEN__)
#include <thread>
#endif

namespace {

#if !defined(_WIN32)

// Errors other than an interrupted call or a descriptor that is not ready
// are handed on with their own errno.
TEST(FileStreams, HandOnOtherErrorsWithTheirErrno)
{
    input_file folder;
    ASSERT_TRUE(open_input(&folder, "."));
    const byte_source source = input_source(&folder);
    char buffer[16];
    errno = 0;
    EXPECT_EQ(source.read(source.context, buffer, sizeof buffer), -1);
    EXPECT_EQ(errno, EISDIR);
    close_input(&folder);

    output_file read_only = {open("/dev/null", O_RDONLY)};
    ASSERT_GE(read_only.descriptor, 0);
    const byte_sink sink = output_sink(&read_only);
    errno = 0;
    EXPECT_FALSE(sink.write(sink.context, "x", 1));
    EXPECT_EQ(errno, EBADF);
    close(read_only.descriptor);
}

#if !defined(__EMSCRIPTEN__)

// Bytes that show any loss, repetition or reordering.
std::string pattern(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(i * 7 % 251);
    return bytes;
}

// A pipe whose one end is non-blocking, as another process may leave the
// standard output or input that it shares. The other end is this test's and
// blocks.
struct pipe_ends {
    int read_end = -1;
    int write_end = -1;

    explicit pipe_ends(bool nonblocking_write)
    {
        int ends[2];
        if (pipe(ends) != 0)
            return;
        read_end = ends[0];
        write_end = ends[1];
        const int nonblocking = nonblocking_write ? write_end : read_end;
        fcntl(nonblocking, F_SETFL, fcntl(nonblocking, F_GETFL) | O_NONBLOCK);
    }
    ~pipe_ends()
    {
        close_end(&read_end);
        close_end(&write_end);
    }
    static void close_end(int* end)
    {
        if (*end >= 0)
            close(*end);
        *end = -1;
    }
};

// The report's sink on a full non-blocking pipe whose reader comes late:
// every byte arrives, in order, and the write succeeds.
TEST(FileStreams, WriteAllToANonBlockingPipeWithASlowReader)
{
    pipe_ends ends(true);
    ASSERT_GE(ends.write_end, 0);
    // Filled until the pipe takes no more, so that the sink's first write
    // finds it full.
    std::string filler;
    const char byte = 'f';
    while (write(ends.write_end, &byte, 1) == 1)
        filler += byte;
    ASSERT_EQ(errno, EAGAIN);

    std::string received;
    std::thread reader([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        char buffer[4096];
        ssize_t count;
        while ((count = read(ends.read_end, buffer, sizeof buffer)) > 0)
            received.append(buffer, static_cast<std::size_t>(count));
    });
    output_file output = {ends.write_end};
    const byte_sink sink = output_sink(&output);
    const std::string report = pattern(1 << 20);
    EXPECT_TRUE(sink.write(sink.context, report.data(), report.size()));
    pipe_ends::close_end(&ends.write_end);
    reader.join();
    EXPECT_TRUE(received == filler + report) << received.size() << " bytes of " << filler.size() + report.size();
}

// The input's source on an empty non-blocking pipe whose writer comes late
// and writes in pieces: every byte is read, in order, then the end.
TEST(FileStreams, ReadAllOfANonBlockingPipeWithASlowWriter)
{
    pipe_ends ends(false);
    ASSERT_GE(ends.read_end, 0);
    const std::string sent = pattern(1 << 20);
    std::thread writer([&] {
        const std::size_t piece = 100000;
        for (std::size_t start = 0; start < sent.size(); start += piece) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            const std::size_t size = sent.size() - start < piece ? sent.size() - start : piece;
            // A blocking pipe takes the whole piece.
            if (write(ends.write_end, sent.data() + start, size) != static_cast<ssize_t>(size))
                break;
        }
        pipe_ends::close_end(&ends.write_end);
    });
    input_file input = {ends.read_end};
    const byte_source source = input_source(&input);
    std::string received;
    char buffer[64 * 1024];
    std::ptrdiff_t count;
    while ((count = source.read(source.context, buffer, sizeof buffer)) > 0)
        received.append(buffer, static_cast<std::size_t>(count));
    EXPECT_EQ(count, 0) << "errno " << errno;
    // Whatever the outcome, the writer gets rid of its bytes and ends.
    fcntl(ends.read_end, F_SETFL, fcntl(ends.read_end, F_GETFL) & ~O_NONBLOCK);
    while (read(ends.read_end, buffer, sizeof buffer) > 0) { }
    writer.join();
    EXPECT_TRUE(received == sent) << received.size() << " bytes of " << sent.size();
}

#endif
#endif

} // namespace
