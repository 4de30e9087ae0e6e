// Test helper: the whole conversion run on bytes from memory, handed over in
// pieces of chosen sizes, with the best code for the processor and with the
// portable code only; a record's row by the plain rule; and a comparison of
// two reports line by line.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "lines/fixed_record.h"
#include "memory_stream.h"
#include "parse_gps_longlat/parse_gps_longlat.h"
#include "reference_rule.h"

struct run_result {
    std::string report;
    std::string warnings;
    bool read_failed;
    bool write_failed;
};

// One conversion from the input into the output, the warnings gathered on
// their own; the caller checks what failed.
inline run_result run_conversion(memory_source& input, memory_sink& output, const char* input_name,
                                 parse_gps_longlat::options chosen = {})
{
    using namespace parse_gps_longlat;
    memory_sink warning_text;
    converter* c = create_converter(output.sink(), warning_text.sink(), chosen);
    begin_report(c);
    const input_result read = convert_input(c, input.source(), input_name);
    const output_result written = finish_report(c);
    destroy_converter(c);
    EXPECT_FALSE(written.warnings_failed);
    return {output.data, warning_text.data, read.read_failed, written.report_failed};
}

inline run_result run_one_way(bool portable, const std::string& input, const std::vector<std::size_t>& pieces,
                              const char* input_name)
{
    memory_source source{input, pieces};
    memory_sink report;
    parse_gps_longlat::options chosen;
    chosen.portable_code_only = portable;
    const run_result result = run_conversion(source, report, input_name, chosen);
    EXPECT_FALSE(result.write_failed);
    EXPECT_FALSE(result.read_failed);
    return result;
}

// The program's own code (known line shapes, and vectors where the
// processor has them), which the callers check; the portable code, with no
// known shapes, must give the same bytes, since it is the program's on the
// processors without vectors.
inline run_result run(const std::string& input, const std::vector<std::size_t>& pieces, const char* input_name)
{
    const run_result result = run_one_way(false, input, pieces, input_name);
    const run_result in_words = run_one_way(true, input, pieces, input_name);
    EXPECT_EQ(in_words.report, result.report) << "the portable code's report differs";
    EXPECT_EQ(in_words.warnings, result.warnings) << "the portable code's warnings differ";
    return result;
}

const char report_header[] = "latitude, longitude\n";

// A fixed-column record's row as the plain rule of reference_rule.h gives
// it from the line's columns, the latitude reported south.
inline std::string record_row(const std::string& line)
{
    const std::string latitude = line.substr(record_latitude.columns.first, record_latitude.columns.width);
    const std::string longitude = line.size() > record_longitude.columns.first
        ? line.substr(record_longitude.columns.first, record_longitude.columns.width)
        : "";
    return reference_field_text(latitude, true) + ", " + reference_field_text(longitude) + "\n";
}

// Compares two texts line by line, so that a mismatch in a long report
// shows the first line that differs instead of both reports whole.
inline std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end + 1 - start));
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

inline ::testing::AssertionResult same_lines(const std::string& got, const std::string& expected)
{
    const std::vector<std::string> got_lines = lines_of(got), expected_lines = lines_of(expected);
    for (std::size_t i = 0; i < got_lines.size() || i < expected_lines.size(); ++i) {
        const std::string got_line = i < got_lines.size() ? got_lines[i] : "(none)";
        const std::string expected_line = i < expected_lines.size() ? expected_lines[i] : "(none)";
        if (got_line != expected_line) {
            return ::testing::AssertionFailure()
                << "line " << i + 1 << " is '" << got_line.substr(0, got_line.find('\n')).substr(0, 200)
                << "', expected '" << expected_line.substr(0, expected_line.find('\n')).substr(0, 200) << "' ("
                << got_lines.size() << " lines, expected " << expected_lines.size() << ")";
        }
    }
    return ::testing::AssertionSuccess();
}
