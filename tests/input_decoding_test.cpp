// Inputs that are not plain text: gzip (fixtures made by gzip itself, and
// one by Python's zlib),
// UTF-16 with a byte-order mark (its code units written out here), and the
// compressed formats that are refused (fixtures made by zstd, xz, bzip2 and
// Python's zipfile). One table of inputs and the text or the failure each
// must give, read whole and in small pieces, so that the first bytes, which
// decide, straddle reads.
#include "io/input_decoding.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "conversion_run.h"
#include "memory_stream.h"

namespace {

std::string fixture(const char* name)
{
    std::ifstream file(std::string(FIXTURES_DIRECTORY) + "/" + name, std::ios::binary);
    EXPECT_TRUE(file.good()) << "no fixture " << name;
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// UTF-16 of the code units, with the byte-order mark first.
std::string utf16(const std::u16string& units, bool little_endian)
{
    std::string bytes = little_endian ? "\xff\xfe" : "\xfe\xff";
    for (const char16_t unit : units) {
        const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xff);
        bytes += little_endian ? std::string{low, high} : std::string{high, low};
    }
    return bytes;
}

struct decoded {
    std::string text;
    bool failed;
    std::string failure; // the decoding's own words, where it said any
};

decoded decode(const std::string& input, const std::vector<std::size_t>& pieces)
{
    memory_source source{input, pieces};
    auto decoding = std::make_unique<input_decoding>();
    gzip_stage* const gzip = create_gzip_stage();
    start_decoding(decoding.get(), gzip, source.source());
    const byte_source text = decoded_source(decoding.get());
    decoded result{"", false, ""};
    std::vector<char> buffer(input_block_size);
    for (;;) {
        const std::ptrdiff_t count = text.read(text.context, buffer.data(), buffer.size());
        if (count < 0) {
            result.failed = true;
            const char* const failure = decoding_failure(*decoding);
            result.failure = failure != nullptr ? failure : "";
            break;
        }
        if (count == 0)
            break;
        result.text.append(buffer.data(), static_cast<std::size_t>(count));
    }
    destroy_gzip_stage(gzip);
    return result;
}

const char log_text[] =
    "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n"
    "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r\n";
const char record_text[] = "3351.1234,15112.3456\n";

std::string refused(const char* format)
{
    return std::string("compressed with ") + format + ", which this program does not read; decompress it first";
}

struct decoding_case {
    std::string what;
    std::string input;
    std::string text;    // what the decoding gives
    std::string failure; // empty where it succeeds
};

std::vector<decoding_case> decoding_cases()
{
    const std::string two_members = std::string(log_text) + record_text;
    std::vector<decoding_case> cases = {
        {"plain text as it is", record_text, record_text, ""},
        {"one byte of gzip's magic number is text", "\x1f", "\x1f", ""},
        {"a UTF-8 byte-order mark is left to the line reader", "\xef\xbb\xbf" + std::string(record_text),
         "\xef\xbb\xbf" + std::string(record_text), ""},
        {"a UTF-16 byte-order mark after the start is text", "x\xff\xfe", "x\xff\xfe", ""},
        {"UTF-16, little-endian", utf16(u"3351.1234,15112.3456\r\ncaf\u00e9 \U0001F600\n", true),
         "3351.1234,15112.3456\r\ncaf\xc3\xa9 \xf0\x9f\x98\x80\n", ""},
        {"UTF-16, big-endian", utf16(u"3351.1234,15112.3456\n\u20ac\n", false), "3351.1234,15112.3456\n\xe2\x82\xac\n",
         ""},
        {"an unpaired first half, then a character", utf16(std::u16string(u"a") + char16_t(0xd800) + u"x\n", true),
         "a\xef\xbf\xbdx\n", ""},
        {"an unpaired second half", utf16(std::u16string(u"a") + char16_t(0xdc00) + u"\n", true), "a\xef\xbf\xbd\n",
         ""},
        {"a first half at the end", utf16(std::u16string(u"a\n") + char16_t(0xdbff), false), "a\n\xef\xbf\xbd", ""},
        {"an odd byte at the end", utf16(u"a\n", true) + "x", "a\n\xef\xbf\xbd", ""},
        {"a byte-order mark alone", "\xff\xfe", "", ""},
        {"zstd is refused", fixture("record.zst"), "", refused("zstd")},
        {"xz is refused", fixture("record.xz"), "", refused("xz")},
        {"bzip2 is refused", fixture("record.bz2"), "", refused("bzip2")},
        {"zip is refused", fixture("record.zip"), "", refused("zip")},
    };
    if (HAVE_GZIP) {
        cases.push_back({"gzip of two members", fixture("two_members.gz"), two_members, ""});
        cases.push_back({"gzip damaged inside", fixture("damaged.gz"), "", "damaged gzip data"});
        cases.push_back({"gzip of UTF-16", fixture("utf16.gz"), record_text, ""});
    } else {
        cases.push_back(
            {"gzip is refused where the build has no zlib", fixture("two_members.gz"), "", refused("gzip")});
    }
    return cases;
}

TEST(InputDecoding, EachInputGivesItsTextOrItsFailure)
{
    for (const decoding_case& c : decoding_cases()) {
        for (const std::vector<std::size_t>& pieces : std::vector<std::vector<std::size_t>>{{}, {1}, {3}, {5, 1}}) {
            SCOPED_TRACE(c.what + ", pieces of "
                         + (pieces.empty() ? std::string("any size") : std::to_string(pieces[0])));
            const decoded result = decode(c.input, pieces);
            EXPECT_EQ(result.text, c.text);
            EXPECT_EQ(result.failed, !c.failure.empty());
            EXPECT_EQ(result.failure, c.failure);
        }
    }
}

// A gzip file cut short: every byte decompressed before the cut is handed
// on, then the failure; none after it.
TEST(InputDecoding, AGzipFileCutShortFailsAfterWhatCameBeforeTheCut)
{
    if (!HAVE_GZIP)
        GTEST_SKIP() << "no zlib in this build";
    const decoded result = decode(fixture("cut_short.gz"), {7});
    EXPECT_TRUE(result.failed);
    EXPECT_EQ(result.failure, "damaged gzip data");
    ASSERT_GT(result.text.size(), 1000u);
    std::string records;
    while (records.size() < result.text.size())
        records += record_text;
    EXPECT_EQ(result.text, records.substr(0, result.text.size()));
}

// Damage found in the same read as good data before it (a stored block of
// 48 records, then one whose lengths disagree, made with Python's zlib):
// the good data is handed on, then the failure.
TEST(InputDecoding, WhatCameBeforeDamageInTheSameReadIsHandedOn)
{
    if (!HAVE_GZIP)
        GTEST_SKIP() << "no zlib in this build";
    std::string records;
    for (int i = 0; i < 48; ++i)
        records += record_text;
    const decoded result = decode(fixture("damaged_late.gz"), {});
    EXPECT_EQ(result.text, records);
    EXPECT_TRUE(result.failed);
    EXPECT_EQ(result.failure, "damaged gzip data");
}

// Through the whole conversion: the rows of a gzip log, the lines of a
// UTF-16 one, and the failure's words, which the program reports.
TEST(InputDecoding, TheConversionReadsTheDecodedText)
{
    const std::string log = utf16(u"# Logged by a receiver\r\n3351.12,15112.34\r\n\u00e9\r\n", true);
    memory_source input{log, {3}};
    memory_sink report;
    const run_result read = run_conversion(input, report, "log.txt");
    EXPECT_EQ(read.report, std::string(report_header) + "-33.852000, 151.205667\n");
    EXPECT_EQ(read.warnings, "log.txt:3: not a record: no number in the latitude field\n");

    if (!HAVE_GZIP)
        return;
    memory_source gzip_input{fixture("damaged.gz"), {}};
    memory_sink gzip_report, gzip_warnings;
    parse_gps_longlat::converter* c = create_converter(gzip_report.sink(), gzip_warnings.sink(), {});
    const parse_gps_longlat::input_result result = convert_input(c, gzip_input.source(), "log.gz");
    destroy_converter(c);
    EXPECT_TRUE(result.read_failed);
    ASSERT_NE(result.failure, nullptr);
    EXPECT_EQ(std::string(result.failure), "damaged gzip data");
}

} // namespace
