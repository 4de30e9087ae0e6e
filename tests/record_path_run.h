// Test helper: the whole record path run on bytes from memory, handed over
// in pieces of chosen sizes, and a comparison of two reports line by line.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "memory_stream.h"
#include "record_reader.h"
#include "report.h"
#include "report_writer.h"

struct run_result {
    std::string report;
    std::string warnings;
};

inline run_result run(const std::string& input, const std::vector<std::size_t>& pieces, const char* input_name)
{
    memory_source source{input, pieces};
    memory_sink report, warning_text;
    auto reader = std::make_unique<record_reader>();
    auto writer = std::make_unique<report_writer>();
    auto warnings = std::make_unique<report_writer>();
    start_reading(reader.get(), source.source());
    start_writing(warnings.get(), warning_text.sink());
    start_writing(writer.get(), report.sink(), warnings.get());
    write_header(writer.get());
    convert_records(reader.get(), writer.get(), input_name, warnings.get());
    EXPECT_TRUE(flush_report(writer.get()));
    EXPECT_TRUE(flush_report(warnings.get()));
    EXPECT_FALSE(reader->failed);
    return {report.data, warning_text.data};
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
