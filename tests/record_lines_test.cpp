// What a fixed-column record's line gives: its row from its columns where
// they read cleanly; else its row from its two numbers where the whole line
// is two numbers and a separator; else no row, and the first reason it is
// not a record. One table of lines; every row computed here by the plain
// rule of reference_rule.h, from the columns or from the two numbers.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "conversion_run.h"
#include "memory_stream.h"
#include "reference_rule.h"

namespace {

const char latitude_without_number[] = "not a record: no number in the latitude field";
const char longitude_without_number[] = "not a record: no number in the longitude field";
const char latitude_digits[] = "not a record: more digits after the number in the latitude field";
const char longitude_digits[] = "not a record: more digits after the number in the longitude field";
const char past_column_20[] = "not a record: the longitude runs past column 20";

std::string warnings_of(std::uint64_t line, const char* warning)
{
    return warning == nullptr ? "" : "input.txt:" + std::to_string(line) + ": " + warning + "\n";
}

struct line_case {
    std::string line; // without its line end
    // The two numbers a row is made of, where it is made of them; both
    // empty for a row from the columns or for no row.
    std::string latitude;
    std::string longitude;
    const char* warning; // the reason it is not a record, or null
};

// The row the case gives, or none.
std::string row_of(const line_case& c)
{
    if (c.warning != nullptr)
        return "";
    if (c.latitude.empty())
        return record_row(c.line);
    return reference_field_text(c.latitude, true) + ", " + reference_field_text(c.longitude) + "\n";
}

const std::string too_large = "1" + std::string(400, '0') + ".0";

const std::vector<line_case> line_cases = {
    // Columns that read cleanly: a separator, hemisphere letters, text after
    // the number or after column 20, a digit past column 20 after a
    // longitude that ends before it.
    {"3351.1234,15112.3456", "", "", nullptr},
    {"3351.1234,15112.3456,545.4", "", "", nullptr},
    {"-3351.1234-15112.345", "", "", nullptr},
    {"3351.1234,15112.3456XY", "", "", nullptr},
    {"3351.1234N15112.3456E", "", "", nullptr},
    {"3351.12  ,15112.34", "", "", nullptr},
    {"3351.1234,15112.3456 7", "", "", nullptr},
    {"3351.1234,15112.34567", "", "", nullptr},
    {"3351.1234,15112.34567x9", "", "", nullptr},
    {"3351.1234$15112.3456", "", "", nullptr},
    {"3351.1215112.34", "", "", nullptr},
    // Columns missed, two numbers and a separator: a comma, blanks and tabs,
    // or the longitude's own sign.
    {"3351.12,15112.34", "3351.12", "15112.34", nullptr},
    {"  3351.1234,15112.3456", "3351.1234", "15112.3456", nullptr},
    {"3351.1234,15112.345678", "3351.1234", "15112.345678", nullptr},
    {"3351.1234, 15112.34567", "3351.1234", "15112.34567", nullptr},
    {"3351.12 15112.34", "3351.12", "15112.34", nullptr},
    {"\t3351.12 ,\t15112.34 \t", "3351.12", "15112.34", nullptr},
    {"-3351.12,-15112.34", "-3351.12", "-15112.34", nullptr},
    {"-3351.123-15112.345", "-3351.123", "-15112.345", nullptr},
    {"3351.1234-15112.3456", "3351.1234", "-15112.3456", nullptr},
    {"+3351.12+15112.34", "+3351.12", "+15112.34", nullptr},
    {"0.5,12345678.123456789", "0.5", "12345678.123456789", nullptr},
    // Neither: the first reason, the latitude's before the longitude's.
    {"123519 3351.1234,15112.3456", "", "", latitude_digits},
    {"33 51.1234,15112.3456", "", "", latitude_digits},
    {"3351.1234,15112.3-456", "", "", longitude_digits},
    {"3351.1234,1511234e+012", "", "", past_column_20},
    {"ABCDEFGHIJ15112.345678", "", "", latitude_without_number},
    {"3351.1234,ABC", "", "", longitude_without_number},
    {"Y", "", "", latitude_without_number},
    {"3351.1234", "", "", longitude_without_number},
    {"3351,15112", "", "", latitude_digits},
    {"3351.12,,15112.34", "", "", latitude_digits},
    {"3351.12,15112.34,", "", "", latitude_digits},
    {"3351.12 15112.34 x", "", "", latitude_digits},
    {too_large + ",15112.3456", "", "", past_column_20},
    // Pieces of split sentences and other comma-separated data.
    {"0.9,545.4,M,46.9,M,,*47", "", "", latitude_digits},
    {"5,34,060,48,07", "", "", latitude_digits},
    {"4.4343,N,01025.5386,E,200002,A,D*48", "", "", latitude_digits},
};

// Each line alone, ended by LF, by CR LF, or as a last line without either.
TEST(RecordLines, EachLineGivesItsRowOrItsWarning)
{
    for (const line_case& c : line_cases) {
        for (const char* end : {"\n", "\r\n", ""}) {
            SCOPED_TRACE("'" + c.line + "' ended by " + (*end == '\r' ? "CR LF" : *end == '\n' ? "LF" : "nothing"));
            const run_result result = run(c.line + end, {}, "input.txt");
            EXPECT_TRUE(same_lines(result.report, report_header + row_of(c)));
            EXPECT_TRUE(same_lines(result.warnings, warnings_of(1, c.warning)));
        }
    }
}

// The same lines again and again among usual records, so that the record
// path meets them as line shapes it has learned, handed over whole and in
// small pieces.
TEST(RecordLines, TheSameAmongUsualLinesAndInPieces)
{
    const std::string usual[] = {"3351.1234,15112.3456", "-2938.8404 09613.247", " 0508.9323-03525.946"};
    std::string input, expected_report = report_header, expected_warnings;
    std::uint64_t line = 0;
    for (int round = 0; round < 40; ++round) {
        for (const line_case& c : line_cases) {
            input += c.line + (round % 2 == 0 ? "\n" : "\r\n");
            expected_report += row_of(c);
            expected_warnings += warnings_of(++line, c.warning);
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

TEST(RecordLines, AByteOrderMarkIsSkippedOnlyAtTheStart)
{
    const std::string mark = "\xEF\xBB\xBF";
    const std::string record = "3351.1234,15112.3456";
    const struct {
        std::string input;
        std::string rows;
        std::string warnings;
    } cases[] = {
        {mark + record + "\n", "-33.852057, 151.205760\n", ""},
        {mark + "3351.12 15112.34\n", "-33.852000, 151.205667\n", ""},
        {mark + "Y\n", "", warnings_of(1, latitude_without_number)},
        {mark, "", ""},
        {mark + "\n" + mark + record + "\n", "", warnings_of(2, latitude_without_number)},
        {mark + mark + record + "\n", "", warnings_of(1, latitude_without_number)},
        {"\xEF\xBB" + record + "\n", "", warnings_of(1, latitude_without_number)},
        {"3351.1234," + mark + "15112.3456\n", "", warnings_of(1, longitude_without_number)},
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
