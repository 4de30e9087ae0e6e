// parse_gps_longlat: converts the GPS positions of input.txt, in degrees and
// decimal minutes, to a report of decimal degrees on standard output.
#include <cerrno>
#include <cstdio>

#include "field_conversion.h"
#include "record_reader.h"
#include "report.h"
#include "report_writer.h"
#include "stdio_streams.h"

namespace {

const char input_name[] = "input.txt";

} // namespace

int main()
{
    record_reader reader;
    report_writer warnings;
    report_writer writer;
    int status = 0;
    // Binary mode: carriage returns are dropped alike on every platform, and
    // a Ctrl-Z byte does not end the input on Windows.
    std::FILE* input = std::fopen(input_name, "rb");
    if (input == nullptr) {
        std::perror("Error opening file");
        status = 1;
    }

    start_writing(&warnings, stream_sink(stderr));
    start_writing(&writer, stream_sink(stdout), &warnings);
    write_header(&writer);
    if (input != nullptr) {
        stream_input stream;
        start_reading(&reader, stream_source(&stream, input));
        const unsigned saved_precision = use_extended_precision();
        convert_records(&reader, &writer, input_name, &warnings);
        restore_precision(saved_precision);
        if (reader.failed) {
            flush_report(&warnings); // the warnings come before the error
            errno = reader.read_errno;
            std::perror("Error reading file");
            status = 1;
        }
        std::fclose(input);
    }

    // A failed write to standard error cannot be reported there.
    if (!flush_report(&warnings))
        status = 1;
    // Some systems report a failed write only when the stream is closed.
    bool written = flush_report(&writer);
    int write_errno = writer.write_errno;
    if (written && (std::fflush(stdout) != 0 || std::fclose(stdout) != 0)) {
        written = false;
        write_errno = errno;
    }
    if (!written) {
        errno = write_errno;
        std::perror("Error writing output");
        status = 1;
    }
    return status;
}
