#include "io/line_reader.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "io/byte_search.h"
#include "memory_stream.h"

namespace {

// A line as the reader hands it on: its number, the bytes it holds, its
// whole length, and whether a newline ended it.
struct seen_line {
    unsigned long long number;
    std::string text;
    unsigned long long full_length;
    bool ended;
    bool operator==(const seen_line& other) const
    {
        return number == other.number && text == other.text && full_length == other.full_length && ended == other.ended;
    }
};

std::ostream& operator<<(std::ostream& out, const seen_line& line)
{
    return out << line.number << ":\"" << line.text << "\" of " << line.full_length << (line.ended ? "" : ", unended");
}

// A line that holds all of itself.
seen_line whole(unsigned long long number, const std::string& text, bool ended = true)
{
    return {number, text, text.size(), ended};
}

std::vector<seen_line> read_all(memory_source& input, line_reader* reader)
{
    start_reading(reader, input.source());
    std::vector<seen_line> lines;
    input_line line;
    while (next_line(reader, &line))
        lines.push_back({line.number, std::string(line.text, line.length), line.full_length, line.ended});
    return lines;
}

struct layout_case {
    const char* name;
    std::string input;
    std::vector<seen_line> lines;
};

// The byte search, whichever way it is built, against the C library's: in
// runs of every length up to three vectors, at every start in a vector,
// with the byte at every place, twice (the second in the same vector or a
// later one), or not at all, and for a byte with its high bit set.
TEST(FindByte, FindsWhatMemchrFinds)
{
    char bytes[64 + 16];
    for (const char wanted : {'\n', '$', '\xff'}) {
        for (std::size_t start = 0; start < 16; ++start) {
            for (std::size_t length = 0; length <= 48; ++length) {
                for (std::size_t place = 0; place <= length + 1; ++place) {
                    std::memset(bytes, 'a', sizeof bytes);
                    bytes[start + place] = wanted; // past the run where place >= length
                    // A second one after it, in the same vector or a later one.
                    const std::size_t second = place + 1 + place % 17;
                    if (second < length)
                        bytes[start + second] = wanted;
                    const char* run = bytes + start;
                    ASSERT_EQ(find_byte(run, wanted, length), std::memchr(run, wanted, length))
                        << "start " << start << ", length " << length << ", place " << place;
                }
            }
        }
    }
}

// Every case is read whole, and again in pieces of 1, 2, 3, 7 and 20 bytes,
// so that lines and carriage returns straddle every kind of block boundary.
TEST(NextLine, CutsLinesAndTheirColumns)
{
    const std::string record = "3351.1234,15112.3456";
    const std::string mark = "\xEF\xBB\xBF";
    const layout_case cases[] = {
        {"empty input", "", {}},
        {"one record", record + "\n", {whole(1, record)}},
        {"last line without a newline", record + "\n12", {whole(1, record), whole(2, "12", false)}},
        {"CR LF line end", record + "\r\n12\r\n", {whole(1, record), whole(2, "12")}},
        {"CR before the end of input", "12\r", {whole(1, "12", false)}},
        {"only one CR is a line end", "12\r\r\n", {whole(1, "12\r")}},
        {"a CR inside the line stays", "1\r2\n", {whole(1, "1\r2")}},
        {"text after the columns is the line's",
         record + "XY\n" + record + "\n",
         {whole(1, record + "XY"), whole(2, record)}},
        {"a 21-column line with CR LF", record + "X\r\n", {whole(1, record + "X")}},
        {"blank lines are lines", "\n\n \n", {whole(1, ""), whole(2, ""), whole(3, " ")}},
        {"a lone CR is an empty line", "\r\n", {whole(1, "")}},
        // Lines of 20 columns, the known-shape cache's full lines, and their
        // near misses.
        {"full lines, LF and CR LF",
         record + "\n" + record + "\r\n" + record + "\n",
         {whole(1, record), whole(2, record), whole(3, record)}},
        {"a CR in column 20, not before the newline", record + "\r12\n", {whole(1, record + "\r12")}},
        {"a newline early in a full line's bytes",
         "3351.1234\n" + record + "\n",
         {whole(1, "3351.1234"), whole(2, record)}},
        {"two short lines in a full line's bytes",
         "3351.1234\n15112.3456\n",
         {whole(1, "3351.1234"), whole(2, "15112.3456")}},
        {"a newline in the first bytes of a full line's",
         "12\n3351.1234,1511234\n",
         {whole(1, "12"), whole(2, "3351.1234,1511234")}},
        {"19 columns and CR LF",
         record.substr(0, 19) + "\r\n" + record + "\n",
         {whole(1, record.substr(0, 19)), whole(2, record)}},
        // A byte-order mark is skipped at the very start only.
        {"a byte-order mark before the first line",
         mark + record + "\n" + mark + "12\n",
         {whole(1, record), whole(2, mark + "12")}},
        {"a byte-order mark alone", mark, {whole(1, "", false)}},
        {"a byte-order mark's first bytes are text", "\xEF\xBB" + record + "\n", {whole(1, "\xEF\xBB" + record)}},
    };
    const std::vector<std::vector<std::size_t>> piece_plans = {{}, {1}, {2}, {3}, {7}, {20}, {1, 5, 2}};
    auto reader = std::make_unique<line_reader>();
    for (const auto& c : cases) {
        for (const auto& plan : piece_plans) {
            memory_source input{c.input, plan};
            EXPECT_EQ(read_all(input, reader.get()), c.lines)
                << c.name << ", pieces of " << (plan.empty() ? 0 : plan[0]);
            EXPECT_FALSE(reader->failed);
        }
    }
}

TEST(NextLine, HoldsNoMoreThanTheHeadOfALongLine)
{
    // Longer than many blocks, and longer than the head within one block;
    // the reader hands on only the line's head, and its whole length.
    const std::string long_line(5 * input_block_size + 3, 'x');
    const std::string head(longest_line_head, 'x');
    const std::string within_block(longest_line_head + 100, 'y');
    memory_source input{long_line + "\r\n3351.1234,15112.3456\n" + within_block + "\n" + long_line, {}};
    auto reader = std::make_unique<line_reader>();
    const std::vector<seen_line> expected = {{1, head, long_line.size(), true},
                                             whole(2, "3351.1234,15112.3456"),
                                             {3, std::string(longest_line_head, 'y'), within_block.size(), true},
                                             {4, head, long_line.size(), false}};
    EXPECT_EQ(read_all(input, reader.get()), expected);
}

// Fields near the end of a full block are read past it: the room the block
// keeps for that must never be handed to the source to fill.
TEST(NextLine, KeepsTheRoomPastTheBlockOutOfReach)
{
    memory_source input;
    while (input.data.size() < 3 * input_block_size)
        input.data += "3351.1234,15112.3456\n";
    auto reader = std::make_unique<line_reader>();
    EXPECT_EQ(read_all(input, reader.get()).size(), input.data.size() / 21);
    EXPECT_GE(sizeof reader->block - input.largest_capacity, room_past_input);
}

TEST(NextLine, StopsAtAReadErrorKeepingTheLinesBefore)
{
    memory_source input{"1234.5678,12345.6789\n99", {4}};
    input.fail_at_end = true;
    auto reader = std::make_unique<line_reader>();
    // The unfinished line "99" is not a record: its end was never read.
    const std::vector<seen_line> expected = {whole(1, "1234.5678,12345.6789")};
    EXPECT_EQ(read_all(input, reader.get()), expected);
    EXPECT_TRUE(reader->failed);
    EXPECT_EQ(reader->read_errno, EIO);
}

} // namespace
