// parse_gps_longlat: converts the GPS positions of input.txt, in degrees and
// decimal minutes, to a report of decimal degrees on standard output.
#include <cerrno>
#include <cstddef>
#include <cstdio>

#include "field_conversion.h"
#include "record_reader.h"
#include "report.h"
#include "report_writer.h"

namespace {

const char input_name[] = "input.txt";

std::ptrdiff_t read_file(void* context, char* buffer, std::size_t capacity)
{
    std::FILE* file = static_cast<std::FILE*>(context);
    const std::size_t count = std::fread(buffer, 1, capacity, file);
    if (count == 0 && std::ferror(file))
        return -1;
    return static_cast<std::ptrdiff_t>(count);
}

bool write_file(void* context, const char* data, std::size_t size)
{
    return std::fwrite(data, 1, size, static_cast<std::FILE*>(context)) == size;
}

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

    start_writing(&warnings, {write_file, stderr});
    start_writing(&writer, {write_file, stdout}, &warnings);
    write_header(&writer);
    if (input != nullptr) {
        start_reading(&reader, {read_file, input});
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

    if (!flush_report(&writer) || std::fflush(stdout) != 0) {
        if (writer.failed)
            errno = writer.write_errno;
        std::perror("Error writing output");
        status = 1;
    }
    return status;
}
