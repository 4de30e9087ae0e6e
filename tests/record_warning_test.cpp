// The warnings of fixed-column lines whose fields miss their columns: one
// table of lines that must warn and lines that must not, with the warnings in
// their order. Every row stays what the columns give, computed here by the
// plain rule of reference_rule.h.
#include "parse_gps_longlat/parse_gps_longlat.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "conversion_run.h"
#include "memory_stream.h"
#include "reference_rule.h"

namespace {

const char latitude_without_number[] = "no number in the latitude field";
const char longitude_without_number[] = "no number in the longitude field";
const char latitude_digits[] = "more digits after the number in the latitude field";
const char longitude_digits[] = "more digits after the number in the longitude field";
const char past_column_20[] = "the longitude runs past column 20";

std::string warnings_of(std::uint64_t line, const std::vector<const char*>& warnings)
{
    std::string text;
    for (const char* warning : warnings)
        text += "input.txt:" + std::to_string(line) + ": " + warning + "\n";
    return text;
}

struct line_case {
    std::string line; // without its line end
    std::vector<const char*> warnings;
};

const std::vector<line_case> line_cases = {
    // Fields that are not in their columns.
    {"3351.12,15112.34", {latitude_digits}},
    {"  3351.1234,15112.3456", {longitude_digits}},
    {"123519 3351.1234,15112.3456", {latitude_digits, longitude_digits}},
    {"33 51.1234,15112.3456", {latitude_digits, longitude_without_number}},
    {"3351.1234,15112.3-456", {longitude_digits}},
    // A longitude cut at column 20.
    {"3351.1234,15112.345678", {past_column_20}},
    {"3351.1234, 15112.34567", {past_column_20}},
    {"3351.1234,1511234e+012", {past_column_20}},
    {"ABCDEFGHIJ15112.345678", {latitude_without_number, past_column_20}},
    // The warnings there were before.
    {"3351.1234,ABC", {longitude_without_number}},
    {"Y", {latitude_without_number, longitude_without_number}},
    // Silent: a separator, hemisphere letters, a carriage return or other
    // text after the number, or a digit past column 20 after a longitude
    // that ends before it.
    {"3351.1234,15112.3456", {}},
    {"3351.1234,15112.3456,545.4", {}},
    {"-3351.1234-15112.345", {}},
    {"3351.1234,15112.3456XY", {}},
    {"3351.1234,15112.3456\r", {}},
    {"3351.1234N15112.3456E", {}},
    {"3351.12  ,15112.34", {}},
    {"3351.1234,15112.3456 7", {}},
    {"3351.1234,15112.34567", {}},
    {"3351.1234,15112.34567x9", {}},
};

// Each line alone, ended by LF, by CR LF, or as a last line without either.
TEST(RecordWarnings, EachLineWarnsAsItShould)
{
    for (const line_case& c : line_cases) {
        for (const char* end : {"\n", "\r\n", ""}) {
            SCOPED_TRACE("'" + c.line + "' ended by " + (*end == '\r' ? "CR LF" : *end == '\n' ? "LF" : "nothing"));
            const run_result result = run(c.line + end, {}, "input.txt");
            EXPECT_TRUE(same_lines(result.report, report_header + record_row(c.line)));
            EXPECT_TRUE(same_lines(result.warnings, warnings_of(1, c.warnings)));
        }
    }
}

// The same lines again and again among usual records, so that the record
// path meets them as line shapes it has learned, handed over whole and in
// small pieces.
TEST(RecordWarnings, TheSameAmongUsualLinesAndInPieces)
{
    const std::string usual[] = {"3351.1234,15112.3456", "-2938.8404 09613.247", " 0508.9323-03525.946"};
    std::string input, expected_report = report_header, expected_warnings;
    std::uint64_t line = 0;
    for (int round = 0; round < 40; ++round) {
        for (const line_case& c : line_cases) {
            input += c.line + (round % 2 == 0 ? "\n" : "\r\n");
            expected_report += record_row(c.line);
            expected_warnings += warnings_of(++line, c.warnings);
            const std::string& other = usual[(line + static_cast<std::uint64_t>(round)) % 3];
            input += other + "\n";
            expected_report += record_row(other);
            ++line;
        }
    }
    for (const std::vector<std::size_t>& pieces :
         std::vector<std::vector<std::size_t>>{{}, {1}, {3}, {7}, {64}, {4093, 1, 22}}) {
        SCOPED_TRACE("pieces of " + (pieces.empty() ? std::string("any size") : std::to_string(pieces[0])));
        const run_result result = run(input, pieces, "input.txt");
        EXPECT_TRUE(same_lines(result.report, expected_report));
        EXPECT_TRUE(same_lines(result.warnings, expected_warnings));
    }
}

TEST(RecordWarnings, AByteOrderMarkIsSkippedOnlyAtTheStart)
{
    const std::string mark = "\xEF\xBB\xBF";
    const std::string record = "3351.1234,15112.3456";
    const struct {
        std::string input;
        std::string rows;
        std::string warnings;
    } cases[] = {
        {mark + record + "\n", "-33.852057, 151.205760\n", ""},
        {mark + "3351.12,15112.34\n", record_row("3351.12,15112.34"), warnings_of(1, {latitude_digits})},
        {mark + "Y\n", record_row("Y"), warnings_of(1, {latitude_without_number, longitude_without_number})},
        {mark, "", ""},
        {mark + "\n" + mark + record + "\n", record_row(mark + record),
         warnings_of(2, {latitude_without_number, longitude_digits})},
        {mark + mark + record + "\n", record_row(mark + record),
         warnings_of(1, {latitude_without_number, longitude_digits})},
        {"\xEF\xBB" + record + "\n", record_row("\xEF\xBB" + record),
         warnings_of(1, {latitude_without_number, longitude_digits})},
        {"3351.1234," + mark + "15112.3456\n", record_row("3351.1234," + mark + "15112.3456"),
         warnings_of(1, {longitude_without_number})},
    };
    for (const auto& c : cases) {
        for (const std::vector<std::size_t>& pieces : std::vector<std::vector<std::size_t>>{{}, {1}, {2}}) {
            SCOPED_TRACE("case of " + std::to_string(c.input.size()) + " bytes in pieces of "
                         + (pieces.empty() ? std::string("any size") : std::to_string(pieces[0])));
            const run_result result = run(c.input, pieces, "input.txt");
            EXPECT_TRUE(same_lines(result.report, report_header + c.rows));
            EXPECT_TRUE(same_lines(result.warnings, c.warnings));
        }
    }
}

} // namespace
