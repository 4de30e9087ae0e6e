/*
 * Tests reading a C stream through a byte source when the device under it breaks down partway. A
 * fake device serves its text in pieces and then fails, first with the source called directly,
 * then with the source feeding the record reader and report writer. Both tests need fopencookie, a
 * glibc extension, so they are built only there.
 */
#include "stdio_streams.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "memory_stream.h"
#include "report.h"

namespace {

#if defined(__GLIBC__)
// A C stream over a device that gives its data in small pieces, then fails
// every read with EIO.
struct failing_device {
    std::string data;
    std::size_t at = 0;
    int reads_after_failure = 0;

    static ssize_t read(void* cookie, char* buffer, std::size_t size)
    {
        auto* device = static_cast<failing_device*>(cookie);
        // Once the data is used up every further call fails and is counted, which lets a test see
        // whether anyone asked again.
        if (device->at == device->data.size()) {
            ++device->reads_after_failure;
            errno = EIO;
            return -1;
        }
        std::size_t piece = device->data.size() - device->at;
        // At most 7 bytes go out per call, so the 35 bytes of the first test take at least five
        // reads and the source has to join them.
        piece = piece < 7 ? piece : 7;
        piece = piece < size ? piece : size;
        std::memcpy(buffer, device->data.data() + device->at, piece);
        device->at += piece;
        return static_cast<ssize_t>(piece);
    }

    std::FILE* open()
    {
        // The stream keeps a pointer to this object, so the device must stay in place until
        // fclose. With no close function, closing leaves the device and its counters alone.
        return fopencookie(this, "r", {read, nullptr, nullptr, nullptr});
    }
};

TEST(StreamSource, HandsOnTheBytesBeforeAReadErrorThenItsOwnErrnoAndReadsNoMore)
{
    failing_device device{"3351.1234,15112.3456\n4807.0380,0113"};
    std::FILE* file = device.open();
    ASSERT_NE(file, nullptr);
    stream_input input;
    const byte_source source = stream_source(&input, file);
    char buffer[100];
    // The buffer has room for 100 bytes, so the source meets the error while filling it, yet must
    // return the 35 it already has and report the failure on the next call.
    ASSERT_EQ(source.read(source.context, buffer, sizeof buffer), static_cast<std::ptrdiff_t>(device.data.size()));
    EXPECT_EQ(std::string(buffer, device.data.size()), device.data);
    // Only the change in this count matters, not how many failed reads the first call made.
    const int reads = device.reads_after_failure;
    errno = ENOENT; // what some other call may leave behind
    EXPECT_EQ(source.read(source.context, buffer, sizeof buffer), -1);
    EXPECT_EQ(errno, EIO);
    EXPECT_EQ(source.read(source.context, buffer, sizeof buffer), -1);
    EXPECT_EQ(device.reads_after_failure, reads);
    std::fclose(file);
}

// Through the record path: the complete lines before the error make their
// rows, the line the error cut short makes none, and the reader keeps EIO.
TEST(StreamSource, EndsTheRecordPathAtTheErrorKeepingTheRowsBefore)
{
    // The cut line ends in 0113, which still looks like a number, so only the read error shows
    // that it is incomplete.
    failing_device device{"3351.1234,15112.3456\n3351.1234,15112.3456\n4807.0380,0113"};
    std::FILE* file = device.open();
    ASSERT_NE(file, nullptr);
    auto reader = std::make_unique<record_reader>();
    auto writer = std::make_unique<report_writer>();
    auto warnings = std::make_unique<report_writer>();
    memory_sink report, warning_text;
    stream_input input;
    start_reading(reader.get(), stream_source(&input, file));
    start_writing(warnings.get(), warning_text.sink());
    start_writing(writer.get(), report.sink(), warnings.get());
    convert_records(reader.get(), writer.get(), "input.txt", warnings.get());
    ASSERT_TRUE(flush_report(writer.get()));
    // The digits before the last two of the whole part are degrees and the rest minutes: 33 +
    // 51.1234 / 60 = 33.852057. The two equal input lines each keep their row.
    EXPECT_EQ(report.data, "-33.852057, 151.205760\n-33.852057, 151.205760\n");
    // The rows alone would look the same had the input ended after its second line; these two
    // fields tell the cases apart.
    EXPECT_TRUE(reader->failed);
    EXPECT_EQ(reader->read_errno, EIO);
    std::fclose(file);
}
#endif

} // namespace
