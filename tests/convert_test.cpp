#include "parse_gps_longlat/parse_gps_longlat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "conversion_run.h"
#include "lines/fixed_record.h"
#include "memory_stream.h"
#include "numbers/processor_features.h"
#include "output/output_buffer.h"
#include "output/warnings.h"

namespace {

std::string digits(std::mt19937_64& random, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += static_cast<char>('0' + random() % 10);
    return text;
}

// A record as receivers write it, in one of several shapes: four-decimal
// latitudes, four- or five-decimal longitudes, signs, and blanks in place of
// leading zeros or of the separator.
std::string generated_line(std::mt19937_64& random)
{
    std::string latitude = digits(random, 4) + "." + digits(random, 4);
    std::string longitude = digits(random, 5) + "." + digits(random, random() % 2 ? 5 : 4);
    switch (random() % 6) {
    case 0:
        latitude = "-" + latitude;
        break; // fills the 10 columns
    case 1:
        latitude = " " + latitude.substr(1) + " ";
        break; // blank, no comma
    case 2:
        longitude = "-" + longitude.substr(0, 10);
        break; // signed, 11 columns
    case 3:
        longitude = " " + longitude.substr(1, 9);
        break;
    default:
        latitude += ",";
        break;
    }
    latitude.resize(record_latitude.columns.width, ' ');
    return latitude + longitude;
}

TEST(ConvertRecords, AgreesWithAStraightforwardComputation)
{
    std::mt19937_64 random(20261222);
    memory_source input;
    std::string expected = report_header;
    for (int i = 0; i < 400000; ++i) {
        const std::string line = generated_line(random);
        input.data += line + (random() % 4 == 0 ? "\r\n" : "\n");
        expected += record_row(line);
    }
    input.piece_sizes = {4093, 1, 65536, 21, 100000};
    memory_sink output;
    const run_result result = run_conversion(input, output, "input.txt");
    EXPECT_EQ(result.warnings, "");
    EXPECT_FALSE(result.read_failed);
    EXPECT_FALSE(result.write_failed);
    ASSERT_EQ(result.report.size(), expected.size());
    EXPECT_TRUE(same_lines(result.report, expected));
}

// Lines that share a known shape but for one byte, among lines of that
// shape: a near miss must never be read with the shape it misses.
std::string near_miss_lines(std::mt19937_64& random, int count)
{
    const std::string bases[] = {"3351.1234,15112.3456", "-2938.8404 09613.247", " 0508.9323-03525.946",
                                 "4807.0363,1131.00005"};
    const char replacements[] = "0123456789.,- +eE\r\nx\t";
    std::string text;
    for (int i = 0; i < count; ++i) {
        std::string line = bases[random() % 4];
        for (char& c : line) {
            if (c >= '0' && c <= '9')
                c = static_cast<char>('0' + random() % 10);
        }
        std::string end = random() % 5 == 0 ? "\r\n" : "\n";
        if (random() % 3 == 0) {
            std::string whole = line + end;
            whole[random() % whole.size()] = replacements[random() % (sizeof replacements - 1)];
            text += whole;
            if (whole.back() != '\n')
                text += '\n';
        } else {
            text += line + end;
        }
    }
    return text;
}

// The vectors, which read lines of known shapes whole, and the words, which
// read every field on its own, give the same report and warnings on lines
// of few shapes and their near misses, handed over in pieces of odd sizes.
TEST(ConvertRecords, BothWaysAgreeOnKnownShapesAndTheirNearMisses)
{
    if (!processor_has_vectors())
        GTEST_SKIP() << "no SSSE3 here: the two ways are one";
    std::mt19937_64 random(20261223);
    memory_source input{near_miss_lines(random, 300000), {4093, 1, 65536, 21, 100000, 22}};
    memory_source again = input;
    memory_sink by_vectors, by_words;
    parse_gps_longlat::options portable;
    portable.portable_code_only = true;
    const run_result vectors = run_conversion(input, by_vectors, "input.txt");
    const run_result words = run_conversion(again, by_words, "input.txt", portable);
    ASSERT_EQ(vectors.report.size(), words.report.size());
    EXPECT_TRUE(vectors.report == words.report);
    EXPECT_TRUE(vectors.warnings == words.warnings);
    EXPECT_GT(words.warnings.size(), 1000u);
}

// A line with a newline inside the columns of a full line is no full line:
// its shape must not be learnt, or the next line would be read into its row.
TEST(ConvertRecords, LearnsShapesOnlyFromFullLines)
{
    std::string input, expected = report_header, warnings;
    for (int i = 0; i < 3; ++i) {
        input += "3351.1234,15112.3\n56\n";
        expected += record_row("3351.1234,15112.3");
        warnings += "input.txt:" + std::to_string(2 * i + 2) + ": not a record: no number in the longitude field\n";
    }
    input += "3351.1234,15112.3456\n";
    expected += record_row("3351.1234,15112.3456");
    const run_result result = run(input, {}, "input.txt");
    EXPECT_TRUE(same_lines(result.report, expected));
    EXPECT_TRUE(same_lines(result.warnings, warnings));
}

// A field without a number is no position: the line makes no row, and its
// warning counts every line of the input, blank ones too.
TEST(ConvertRecords, AFieldWithoutANumberMakesNoRow)
{
    memory_source input{"\n3351.1234,ABC\n   \nY\n3351.1234,15112.3456\n3351.1234\n", {}};
    memory_sink output;
    const run_result result = run_conversion(input, output, "input.txt");
    EXPECT_EQ(result.report,
              "latitude, longitude\n"
              "-33.852057, 151.205760\n");
    EXPECT_EQ(result.warnings,
              "input.txt:2: not a record: no number in the longitude field\n"
              "input.txt:4: not a record: no number in the latitude field\n"
              "input.txt:6: not a record: no number in the longitude field\n");
}

// The listener hears of every row; lines that make no row (a sentence with
// a wrong checksum, a blank line, a line that is not a record) are not rows.
// It hears of every warning too, with its line and text, just after the
// warning is written.
TEST(ConvertRecords, TellsTheListenerOfRowsAndWarnings)
{
    memory_source input;
    std::string expected_warnings;
    for (int i = 0; i < 5000; ++i) {
        input.data += "3351.1234,15112.3456\n";
        input.data += "3351.12,15112.34\n";
        input.data += "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*00\n";
        input.data += "\n";
        input.data += "Y\n";
        expected_warnings += std::to_string(5 * i + 3) + ": wrong checksum\n";
        expected_warnings += std::to_string(5 * i + 5) + ": not a record: no number in the latitude field\n";
    }
    struct heard_so_far {
        std::uint64_t rows = 0;
        std::string warnings;
        const parse_gps_longlat::converter* converter = nullptr;
        std::uint64_t bytes = 0; // of the warnings heard of, their names included
        int heard_before_written = 0;
    };
    heard_so_far heard;
    const parse_gps_longlat::listener listener = {
        [](void* context, int count) {
            static_cast<heard_so_far*>(context)->rows += static_cast<std::uint64_t>(count);
        },
        [](void* context, std::uint64_t line_number, const char* text, std::size_t length) {
            auto* so_far = static_cast<heard_so_far*>(context);
            const std::string heard_line = std::to_string(line_number) + ": " + std::string(text, length) + "\n";
            so_far->warnings += heard_line;
            // The warning has been written by now: the warnings' bytes so far
            // end with it.
            so_far->bytes += std::string("input.txt:").size() + heard_line.size();
            if (warning_bytes(so_far->converter) != so_far->bytes)
                ++so_far->heard_before_written;
        },
        &heard};
    memory_sink output, warning_text;
    parse_gps_longlat::options chosen;
    chosen.told = &listener;
    parse_gps_longlat::converter* c = create_converter(output.sink(), warning_text.sink(), chosen);
    heard.converter = c;
    convert_input(c, input.source(), "input.txt");
    const parse_gps_longlat::output_result written = finish_report(c);
    destroy_converter(c);
    ASSERT_FALSE(written.report_failed);
    ASSERT_FALSE(written.warnings_failed);
    EXPECT_EQ(heard.rows, 10000u);
    EXPECT_EQ(std::count(output.data.begin(), output.data.end(), '\n'), 10000);
    EXPECT_EQ(heard.warnings, expected_warnings);
    EXPECT_EQ(heard.heard_before_written, 0);
    // What was heard is what was written, but for the name in front.
    std::string written_without_name;
    for (std::size_t start = 0; start < warning_text.data.size();) {
        const std::size_t end = warning_text.data.find('\n', start) + 1;
        written_without_name += warning_text.data.substr(start + std::string("input.txt:").size(),
                                                         end - start - std::string("input.txt:").size());
        start = end;
    }
    EXPECT_EQ(written_without_name, expected_warnings);
}

// A warning goes out whole in one block of the warnings, so that a reader of
// the blocks (the web page) never sees one cut; only a name as long as a
// block is written in pieces, and still whole.
TEST(WriteWarning, HandsOnEachWarningWhole)
{
    for (const std::size_t name_length : {std::size_t{9}, std::size_t{5000}, output_buffer_size + 10}) {
        const std::string name(name_length, 'n');
        const warning_text message = text_of(warning::latitude_without_number);
        std::vector<std::string> blocks;
        auto warnings = std::make_unique<output_buffer>();
        start_output(warnings.get(),
                     {[](void* context, const char* data, std::size_t size) {
                          static_cast<std::vector<std::string>*>(context)->emplace_back(data, size);
                          return true;
                      },
                      &blocks});
        std::string expected;
        for (std::uint64_t line = 999990; line < 1000050; ++line) {
            write_warning(warnings.get(), name.data(), name.size(), line, message);
            expected += name + ":" + std::to_string(line) + ": not a record: no number in the latitude field\n";
        }
        ASSERT_TRUE(flush_output(warnings.get()));
        std::string joined;
        for (const std::string& block : blocks) {
            if (name_length < output_buffer_size) {
                EXPECT_EQ(block.back(), '\n') << "a warning cut at a block's end, name of " << name_length;
            }
            joined += block;
        }
        EXPECT_EQ(joined, expected) << "name of " << name_length;
    }
}

TEST(ConvertRecords, StopsWhenTheOutputFails)
{
    memory_source input;
    for (int i = 0; i < 10000; ++i)
        input.data += "3351.1234,15112.3456\n";
    memory_sink output;
    output.full = true;
    const run_result result = run_conversion(input, output, "input.txt");
    EXPECT_TRUE(result.write_failed);
    EXPECT_EQ(result.report, "");
    // It gave up after the first failed write instead of reading everything.
    EXPECT_LT(input.position, input.data.size());
}

} // namespace
