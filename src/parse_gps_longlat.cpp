// parse_gps_longlat: converts the GPS positions of input.txt, in degrees and
// decimal minutes, to a report of decimal degrees on standard output.
#include <cerrno>
#include <cstring>
#include <initializer_list>

#include "field_conversion.h"
#include "file_streams.h"
#include "record_reader.h"
#include "report.h"
#include "report_writer.h"

namespace {

const char input_name[] = "input.txt";

// Writes the pieces one after another, as long as the writes succeed.
bool write_pieces(byte_sink sink, std::initializer_list<const char*> pieces)
{
    for (const char* piece : pieces) {
        if (!sink.write(sink.context, piece, std::strlen(piece)))
            return false;
    }
    return true;
}

// "<what>: <reason>", as perror writes it.
void report_failure(byte_sink errors, const char* what, int error)
{
    write_pieces(errors, {what, ": ", std::strerror(error), "\n"});
}

} // namespace

int main()
{
    output_file report_file = standard_output();
    output_file error_file = standard_error();
    const byte_sink errors = output_sink(&error_file);

    int status = 0;
    input_file input;
    const bool opened = open_input(&input, input_name);
    if (!opened) {
        report_failure(errors, "Error opening file", errno);
        status = 1;
    }

    record_reader reader;
    report_writer warnings;
    report_writer writer;
    start_writing(&warnings, errors);
    start_writing(&writer, output_sink(&report_file), &warnings);
    write_header(&writer);
    if (opened) {
        start_reading(&reader, input_source(&input));
        const unsigned saved_precision = use_extended_precision();
        convert_records(&reader, &writer, input_name, &warnings);
        restore_precision(saved_precision);
        if (reader.failed) {
            flush_report(&warnings); // the warnings come before the error
            report_failure(errors, "Error reading file", reader.read_errno);
            status = 1;
        }
        close_input(&input);
    }

    // A failed write to standard error cannot be reported there.
    if (!flush_report(&warnings))
        status = 1;
    bool written = flush_report(&writer);
    int write_errno = writer.write_errno;
    if (written && !close_output(&report_file)) {
        written = false;
        write_errno = errno;
    }
    if (!written) {
        report_failure(errors, "Error writing output", write_errno);
        status = 1;
    }
    return status;
}
