// A file cut where its converter rests, its two parts converted apart (the
// second as a continuation), must give the whole file's report and warnings
// byte for byte; and the converter must say where it rests.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "io/input_decoding.h"
#include "memory_stream.h"
#include "parse_gps_longlat/parse_gps_longlat.h"

using namespace parse_gps_longlat;

namespace {

struct whole_output {
    std::string report;
    std::string warnings;
};

whole_output convert_whole(const std::string& input, const options& chosen)
{
    memory_sink report, warnings;
    converter* c = create_converter(report.sink(), warnings.sink(), chosen);
    begin_report(c);
    memory_source source{input, {}};
    convert_input(c, source.source(), "track");
    finish_report(c);
    destroy_converter(c);
    return {report.data, warnings.data};
}

// The file's bytes up to the cut, in pieces of piece bytes, and then no
// more: asked once more there, it asks the converter what it holds.
struct first_part {
    const std::string* data;
    std::size_t cut;
    std::size_t piece;
    std::size_t position;
    converter* c;
    bool asked;
    between_lines at_cut;
    std::uint64_t lines;

    static std::ptrdiff_t read(void* context, char* buffer, std::size_t capacity)
    {
        auto* self = static_cast<first_part*>(context);
        if (self->position == self->cut) {
            if (!self->asked)
                self->at_cut = state_between_lines(self->c, &self->lines);
            self->asked = true;
            return 0;
        }
        std::size_t count = self->cut - self->position;
        count = count < capacity ? count : capacity;
        count = count < self->piece ? count : self->piece;
        std::memcpy(buffer, self->data->data() + self->position, count);
        self->position += count;
        return static_cast<std::ptrdiff_t>(count);
    }
};

struct halves {
    between_lines at_cut;
    whole_output joined; // where it rests
    bool second_warned;
    bool lines_asked; // by the second part's converter
};

// The second part's lines_before: the first part's lines, noted as asked.
struct lines_of_first {
    std::uint64_t lines;
    bool asked;

    static std::uint64_t give(void* context)
    {
        auto* self = static_cast<lines_of_first*>(context);
        self->asked = true;
        return self->lines;
    }
};

halves convert_in_halves(const std::string& input, std::size_t cut, std::size_t piece, options chosen)
{
    memory_sink first_report, first_warnings;
    converter* first = create_converter(first_report.sink(), first_warnings.sink(), chosen);
    begin_report(first);
    first_part part{&input, cut, piece, 0, first, false, between_lines::holds_a_line_or_run, 0};
    convert_input(first, {first_part::read, &part}, "track");
    finish_report(first);
    destroy_converter(first);
    EXPECT_TRUE(part.asked) << "the first part was never read to its cut";
    halves result{part.at_cut, {}, false, false};
    if (part.at_cut != between_lines::rests)
        return result;

    lines_of_first lines{part.lines, false};
    const continuation continues = {lines_of_first::give, &lines};
    chosen.continues = &continues;
    memory_sink second_report, second_warnings;
    converter* second = create_converter(second_report.sink(), second_warnings.sink(), chosen);
    memory_source rest{input.substr(cut), {}};
    const input_result read = convert_input(second, rest.source(), "track");
    finish_report(second);
    destroy_converter(second);
    EXPECT_FALSE(read.read_failed);
    result.joined = {first_report.data + second_report.data, first_warnings.data + second_warnings.data};
    result.second_warned = !second_warnings.data.empty();
    result.lines_asked = lines.asked;
    return result;
}

// Every cut after a newline, in the format chosen, with both readers of
// fields: where the first part rests, the halves give the whole's bytes,
// and the second part asked for the first's lines only where it warned.
// Returns what the converter said at each cut, the same for both readers.
std::vector<between_lines> check_every_cut(const std::string& input, const char* what,
                                           output_format format = output_format::report)
{
    std::vector<between_lines> said;
    for (const bool portable : {false, true}) {
        options chosen;
        chosen.format = format;
        chosen.portable_code_only = portable;
        const whole_output whole = convert_whole(input, chosen);
        std::vector<between_lines> these;
        for (std::size_t cut = input.find('\n'); cut != std::string::npos; cut = input.find('\n', cut + 1)) {
            // Pieces of 7 bytes make the converter ask for more inside lines
            // too; it is asked what it holds at the cut only.
            const halves parts = convert_in_halves(input, cut + 1, 7, chosen);
            these.push_back(parts.at_cut);
            if (parts.at_cut != between_lines::rests)
                continue;
            const std::string where = std::string(what) + ", cut after byte " + std::to_string(cut)
                + (format == output_format::csv ? ", csv" : "") + (portable ? ", portable" : "");
            EXPECT_EQ(parts.joined.report, whole.report) << where;
            EXPECT_EQ(parts.joined.warnings, whole.warnings) << where;
            EXPECT_EQ(parts.lines_asked, parts.second_warned) << where;
        }
        if (portable) {
            EXPECT_EQ(these, said) << what << ": the two readers rest at different cuts";
        }
        said = these;
    }
    return said;
}

std::string file_text(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

} // namespace

TEST(Continuation, RecordsRestAfterEveryLineAndJoinToTheWhole)
{
    // Records, comments, blank lines, lines that are no record, a line that
    // begins with a byte-order mark (no file's first line), CRLF ends, and a
    // last line without a newline.
    const std::string input =
        "\xEF\xBB\xBF"
        "4807.0363,01131.0000\n"
        "# a comment\n"
        "\n"
        "4807.0374,01131.0002\r\n"
        "garbage that is no record\n"
        "\xEF\xBB\xBF"
        "4807.0359,01131.0018\n"
        "4807.03,0113\n"
        "  -12.5   33.25\n"
        "4807.0359,01131.0018";
    for (const output_format format : {output_format::report, output_format::csv}) {
        const std::vector<between_lines> said = check_every_cut(input, "records", format);
        EXPECT_EQ(said, std::vector<between_lines>(8, between_lines::rests));
    }
}

TEST(Continuation, SentencesRestOnlyUntilAChecksumOrADate)
{
    // A fix of two sentences holds its run across the line between them; a
    // checksum seen is kept to the end, and so is a date where the format
    // reads one (the CSV; the report does not), from its run's row on.
    const std::string input =
        "4807.0363,01131.0000\n"
        "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,\n"
        "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W\n"
        "4807.0374,01131.0002\n"
        "$GPGGA,123520,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\n"
        "4807.0359,01131.0018\n";
    constexpr between_lines rests = between_lines::rests;
    constexpr between_lines holds = between_lines::holds_a_line_or_run;
    constexpr between_lines for_good = between_lines::holds_for_good;
    EXPECT_EQ(check_every_cut(input, "sentences"),
              (std::vector<between_lines>{rests, holds, holds, rests, for_good, for_good}));
    EXPECT_EQ(check_every_cut(input, "sentences", output_format::csv),
              (std::vector<between_lines>{rests, holds, holds, for_good, for_good, for_good}));
}

TEST(Continuation, UntimedAndCheckedSentences)
{
    // An untimed fix is compared with the next one; a checksum, once seen,
    // is asked of every sentence after it.
    const std::string untimed =
        "$GPGLL,4807.038,N,01131.000,E,,A\n"
        "4807.0359,01131.0018\n"
        "$GPGLL,4807.038,N,01131.000,E,,A\n";
    EXPECT_EQ(check_every_cut(untimed, "untimed"),
              (std::vector<between_lines>{between_lines::holds_a_line_or_run, between_lines::rests,
                                          between_lines::holds_a_line_or_run}));
    const std::string checked = "$GPGLL,4807.038,N,01131.000,E,,A*2D\n4807.0359,01131.0018\n";
    EXPECT_EQ(check_every_cut(checked, "checked"), std::vector<between_lines>(2, between_lines::holds_for_good));
}

TEST(Continuation, OtherEncodingsHoldForGood)
{
    std::string utf16 = "\xFF\xFE";
    for (const char each : std::string("4807.0363,01131.0000\n4807.0374,01131.0002\n")) {
        utf16 += each;
        utf16 += '\0';
    }
    for (const between_lines each : check_every_cut(utf16, "UTF-16"))
        EXPECT_EQ(each, between_lines::holds_for_good);
    const std::string gzip = file_text(std::filesystem::path(FIXTURES_DIRECTORY) / "two_members.gz");
    ASSERT_FALSE(gzip.empty());
    // Where the build reads gzip; the page's module reads the bytes the
    // browser decompressed.
    if (HAVE_GZIP) {
        for (const between_lines each : check_every_cut(gzip, "gzip"))
            EXPECT_EQ(each, between_lines::holds_for_good);
    }
}

// The fuzzers' corpus, every kind of line there is: wherever its converter
// rests, the halves are the whole.
TEST(Continuation, CorpusJoinsToTheWholeWhereverItRests)
{
    int rests = 0;
    for (const auto& entry : std::filesystem::directory_iterator(CORPUS_DIRECTORY)) {
        const std::string input = file_text(entry.path());
        const std::string name = entry.path().filename().string();
        for (const output_format format : {output_format::report, output_format::csv}) {
            for (const between_lines each : check_every_cut(input, name.c_str(), format))
                rests += each == between_lines::rests;
        }
    }
    EXPECT_GT(rests, 100) << "the corpus should rest at many cuts";
}

// Asked at every read, in pieces that end inside lines as often as not: the
// converter rests only where the bytes so far end with a line's newline.
TEST(Continuation, ALineBegunHolds)
{
    struct asking_source {
        std::string data;
        std::size_t position;
        converter* c;
        std::vector<std::pair<std::size_t, between_lines>> said;

        static std::ptrdiff_t read(void* context, char* buffer, std::size_t capacity)
        {
            auto* self = static_cast<asking_source*>(context);
            std::uint64_t lines = 0;
            self->said.emplace_back(self->position, state_between_lines(self->c, &lines));
            std::size_t count = self->data.size() - self->position;
            count = count < capacity ? count : capacity;
            count = count < 7 ? count : 7;
            std::memcpy(buffer, self->data.data() + self->position, count);
            self->position += count;
            return static_cast<std::ptrdiff_t>(count);
        }
    };
    memory_sink report, warnings;
    converter* c = create_converter(report.sink(), warnings.sink(), {});
    asking_source source{"4807.0363,01131.0000\n4807.0374,01131.0002\n\n# a comment\n4807.0359,01131.0018\n", 0, c, {}};
    begin_report(c);
    convert_input(c, {asking_source::read, &source}, "track");
    finish_report(c);
    destroy_converter(c);
    int rests = 0;
    for (const auto& [given, state] : source.said) {
        const bool after_newline = given > 0 && source.data[given - 1] == '\n';
        EXPECT_EQ(state == between_lines::rests, after_newline) << "after " << given << " bytes";
        rests += state == between_lines::rests;
    }
    EXPECT_GE(rests, 2);
}
