// parse_gps_longlat: converts the GPS positions of files, fixed-column
// records and NMEA 0183 sentences, to decimal degrees on standard output:
// the report, or CSV, GPX, GeoJSON or KML.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <initializer_list>

#include "io/descriptors.h"
#include "io/spool_file.h"
#include "parse_gps_longlat/parse_gps_longlat.h"

#if !defined(PROGRAM_VERSION)
#error "PROGRAM_VERSION, the project's version, comes from the build"
#endif

using namespace parse_gps_longlat;

namespace {

const char program_name[] = "parse_gps_longlat";
const char default_input[] = "input.txt";
const char standard_input_name[] = "(standard input)";

const char usage[] =
    "Usage: parse_gps_longlat [OPTION]... [FILE]...\n"
    "Converts GPS positions in degrees and decimal minutes to decimal degrees.\n"
    "Reads each FILE in turn, or input.txt in the working directory when no FILE\n"
    "is given, or standard input for a FILE of -, and writes to standard output\n"
    "the header \"latitude, longitude\" and a row for each position, six decimals\n"
    "each, or the positions in another format. A gzip file is decompressed as it\n"
    "is read, UTF-16 text decoded.\n"
    "\n"
    "Each line of the input is one of:\n"
    "  a fixed-column record   the latitude in columns 0-9, the longitude in\n"
    "                          columns 10-20, counted from 0 (3351.1234,15112.3456),\n"
    "                          or else two numbers and a separator (3351.12 15112.34);\n"
    "                          every latitude is reported south (-33.852057)\n"
    "  an NMEA 0183 sentence   GGA, RMC, GLL or GNS ($GPGGA,...), with true signs:\n"
    "                          north and east positive; one row a fix, for a\n"
    "                          measured fix only\n"
    "  anything else           a comment (#...), another sentence, a blank line:\n"
    "                          no row\n"
    "\n"
    "A line that gives no position makes no row. Warnings go to standard error\n"
    "as NAME:LINE: WHAT: a line that is not a record, a sentence with a wrong\n"
    "checksum, a malformed one, or one cut short.\n"
    "\n"
    "Options:\n"
    "  -f, --format FORMAT  report (the default), csv, gpx, geojson or kml\n"
    "      --north          records' latitudes as written: north of the equator\n"
    "      --west           records' longitudes negated: west of Greenwich\n"
    "  -h, --help           print this help and exit\n"
    "      --version        print the version and exit\n"
    "      --               end the options: the arguments after it are files\n"
    "\n"
    "Exit status: 0 when the output is complete, with warnings or without;\n"
    "1 when an input cannot be opened or read, or the output or the warnings\n"
    "cannot be written; 2 for a wrong command line.\n";

// Writes the pieces one after another, as long as the writes succeed.
bool write_pieces(byte_sink sink, std::initializer_list<const char*> pieces)
{
    return std::all_of(pieces.begin(), pieces.end(),
                       [sink](const char* piece) { return sink.write(sink.context, piece, std::strlen(piece)); });
}

// "<what>: <reason>", as perror writes it, or "<what> <name>: <reason>" when
// the input was named on the command line.
void report_failure(byte_sink errors, const char* what, const char* name, const char* reason)
{
    write_pieces(errors, {what, name != nullptr ? " " : "", name != nullptr ? name : "", ": ", reason, "\n"});
}

// A usage error, "<before> '<argument>'<after>": nothing goes to standard
// output.
int usage_error(byte_sink errors, const char* before, const char* argument, const char* after = "")
{
    write_pieces(errors,
                 {program_name, ": ", before, " '", argument, "'", after, "\nTry '", program_name,
                  " --help' for more information.\n"});
    return 2;
}

// The help or the version, on standard output.
int print(output_file* output, byte_sink errors, std::initializer_list<const char*> pieces)
{
    if (write_pieces(output_sink(output), pieces) && close_output(output))
        return 0;
    report_failure(errors, "Error writing output", nullptr, std::strerror(errno));
    return 1;
}

// Converts one input into the output; false when it cannot be opened or
// read, which it reports.
bool convert_one(converter* c, const char* operand, byte_sink errors)
{
    // Without an operand the messages name no file, as they always have.
    const bool from_standard_input = operand != nullptr && std::strcmp(operand, "-") == 0;
    const char* const input_name = from_standard_input ? standard_input_name
        : operand != nullptr                           ? operand
                                                       : default_input;
    const char* const named = operand != nullptr ? input_name : nullptr;

    // The warnings of the inputs before come before a message of this one.
    input_file input;
    if (from_standard_input) {
        use_standard_input(&input);
    } else if (!open_input(&input, input_name)) {
        const int error = errno;
        flush_warnings(c);
        report_failure(errors, "Error opening file", named, std::strerror(error));
        return false;
    }
    const input_result read = convert_input(c, input_source(&input), input_name);
    close_input(&input);
    if (read.read_failed) {
        flush_warnings(c); // the warnings come before the error
        report_failure(errors, "Error reading file", named,
                       read.failure != nullptr ? read.failure : std::strerror(read.read_errno));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    output_file report_file = standard_output();
    output_file error_file = standard_error();
    const byte_sink errors = output_sink(&error_file);

    // Options may stand anywhere before "--"; "-" alone is an operand. The
    // operands keep their places in argv: the options' are cleared.
    options chosen;
    int operands = 0;
    int standard_inputs = 0;
    bool options_ended = false;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (options_ended || argument[0] != '-' || argument[1] == '\0') {
            standard_inputs += std::strcmp(argument, "-") == 0;
            if (standard_inputs > 1)
                return usage_error(errors, "standard input", argument, " given twice");
            argv[++operands] = argv[i];
            continue;
        }
        const char* format_name = nullptr;
        if (std::strcmp(argument, "--") == 0) {
            options_ended = true;
        } else if (std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0) {
            return print(&report_file, errors, {usage});
        } else if (std::strcmp(argument, "--version") == 0) {
            return print(&report_file, errors, {program_name, " ", PROGRAM_VERSION, "\n"});
        } else if (std::strcmp(argument, "--north") == 0) {
            chosen.records_north = true;
        } else if (std::strcmp(argument, "--west") == 0) {
            chosen.records_west = true;
        } else if (std::strcmp(argument, "--format") == 0 || std::strcmp(argument, "-f") == 0) {
            if (i + 1 == argc)
                return usage_error(errors, "option", argument, " needs a format");
            format_name = argv[++i];
        } else if (std::strncmp(argument, "--format=", 9) == 0) {
            format_name = argument + 9;
        } else {
            return usage_error(errors, "unknown option", argument);
        }
        if (format_name != nullptr && !format_named(format_name, &chosen.format))
            return usage_error(errors, "unknown format", format_name);
    }

    // The converter's buffers are large for a stack (a WebAssembly one may be
    // 64 KiB).
    converter* c = create_converter(output_sink(&report_file), errors, chosen);
    if (c == nullptr) {
        write_pieces(errors, {program_name, ": ", std::strerror(ENOMEM), "\n"});
        return 1;
    }
    // GeoJSON and KML keep each track's points in a temporary file until its
    // end, and so read each input once, pipes too.
    spool_file spool;
    const bool spooled = writes_geometry_first(chosen.format);
    if (spooled && !open_spool(&spool)) {
        const int error = errno;
        report_failure(errors, "Error making a temporary file in", spool_folder(), std::strerror(error));
        destroy_converter(c);
        return 1;
    }
    if (spooled)
        use_track_spool(c, spool_of(&spool));
    // The formats beside the report have LF line ends on every platform.
    if (chosen.format != output_format::report)
        write_as_bytes(&report_file);
    int status = 0;
    begin_report(c);
    if (operands == 0 && !convert_one(c, nullptr, errors))
        status = 1;
    for (int i = 1; i <= operands; ++i) {
        if (!convert_one(c, argv[i], errors))
            status = 1;
    }

    // A failed write to standard error cannot be reported there.
    const output_result written = finish_report(c);
    destroy_converter(c);
    if (spooled)
        close_spool(&spool);
    if (written.warnings_failed)
        status = 1;
    if (written.spool_failed) {
        report_failure(errors, "Error writing a temporary file in", spool_folder(), std::strerror(written.spool_errno));
        status = 1;
    }
    bool report_written = !written.report_failed;
    int write_errno = written.report_errno;
    if (report_written && !close_output(&report_file)) {
        report_written = false;
        write_errno = errno;
    }
    if (!report_written) {
        report_failure(errors, "Error writing output", nullptr, std::strerror(write_errno));
        status = 1;
    }
    return status;
}
