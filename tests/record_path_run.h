// Test helper: the whole record path run on bytes from memory, handed over
// in pieces of chosen sizes, both ways; a record's row by the plain rule; and
// a comparison of two reports line by line.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "memory_stream.h"
#include "record_layout.h"
#include "record_reader.h"
#include "reference_rule.h"
#include "report.h"
#include "report_writer.h"
#include "ways_for_tests.h"

struct run_result {
    std::string report;
    std::string warnings;
    bool read_failed;
    bool write_failed;
};

using record_path = void (*)(record_reader*, report_writer*, const char*, report_writer*);

// The record path by one way, from the input into the output, the warnings
// gathered on their own; the caller checks what failed.
inline run_result run_path(memory_source& input, memory_sink& output, const char* input_name,
                           record_path convert = convert_records)
{
    memory_sink warning_text;
    auto reader = std::make_unique<record_reader>();
    auto writer = std::make_unique<report_writer>();
    auto warnings = std::make_unique<report_writer>();
    start_reading(reader.get(), input.source());
    start_writing(warnings.get(), warning_text.sink());
    start_writing(writer.get(), output.sink(), warnings.get());
    write_header(writer.get());
    convert(reader.get(), writer.get(), input_name, warnings.get());
    const bool flushed = flush_report(writer.get());
    EXPECT_TRUE(flush_report(warnings.get()));
    return {output.data, warning_text.data, reader->failed, !flushed};
}

inline run_result run_one_way(record_path convert, const std::string& input, const std::vector<std::size_t>& pieces,
                              const char* input_name)
{
    memory_source source{input, pieces};
    memory_sink report;
    const run_result result = run_path(source, report, input_name, convert);
    EXPECT_FALSE(result.write_failed);
    EXPECT_FALSE(result.read_failed);
    return result;
}

// The program's own way (known line shapes, and vectors where the processor
// has them), which the callers check; the portable way, with no known
// shapes, must give the same bytes, since it is the program's way on the
// processors without vectors.
inline run_result run(const std::string& input, const std::vector<std::size_t>& pieces, const char* input_name)
{
    const run_result result = run_one_way(convert_records, input, pieces, input_name);
    const run_result in_words = run_one_way(convert_records_in_words, input, pieces, input_name);
    EXPECT_EQ(in_words.report, result.report) << "the portable way's report differs";
    EXPECT_EQ(in_words.warnings, result.warnings) << "the portable way's warnings differ";
    return result;
}

const char report_header[] = "latitude, longitude\n";

// A fixed-column record's row as the plain rule of reference_rule.h gives
// it from the line's columns, the latitude reported south.
inline std::string record_row(const std::string& line)
{
    const std::string latitude = line.substr(latitude_columns.first, latitude_columns.width);
    const std::string longitude =
        line.size() > longitude_columns.first ? line.substr(longitude_columns.first, longitude_columns.width) : "";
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
