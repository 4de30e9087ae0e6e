/*
 * Feeds bytes from memory to the record reader and compares the numbered lines it returns with
 * those expected. A memory_source hands the input over in chosen pieces, read_all drains the
 * reader into seen_line values, and the tests check line ends, very long lines, the capacity
 * offered to the source and a read error. The field and blank tests need no reader: they build a
 * record_line by hand and look at how its columns are cut.
 */
#include "record_reader.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "memory_stream.h"

namespace {

// Owns its text, unlike record_line, which holds a pointer and a length, so lines can be compared
// after the reader has moved on.
struct seen_line {
    unsigned long long number;
    std::string columns;
    bool operator==(const seen_line& other) const { return number == other.number && columns == other.columns; }
};

// Lets a failed comparison print the lines readably, for example 2:"12".
std::ostream& operator<<(std::ostream& out, const seen_line& line)
{
    return out << line.number << ":\"" << line.columns << '"';
}

// Starts the reader afresh on the input, so the same reader can serve many inputs one after
// another.
std::vector<seen_line> read_all(memory_source& input, record_reader* reader)
{
    start_reading(reader, input.source());
    std::vector<seen_line> lines;
    record_line line;
    // next_line returns false at the end of input and at a read error alike; callers tell them
    // apart by reader->failed.
    while (next_line(reader, &line))
        lines.push_back({line.number, std::string(line.text, line.length)});
    return lines;
}

struct layout_case {
    const char* name;
    std::string input;
    std::vector<seen_line> lines;
};

// Every case is read whole, and again in pieces of 1, 2, 3, 7 and 20 bytes,
// so that lines and carriage returns straddle every kind of block boundary.
TEST(NextLine, CutsLinesAndTheirColumns)
{
    const std::string record = "3351.1234,15112.3456";
    // The record is 20 bytes long, yet a longer line keeps 21: with "XY" appended, the "X" stays
    // and the "Y" goes. That extra column shows whether the longitude's text goes on past column
    // 20.
    const layout_case cases[] = {
        {"empty input", "", {}},
        {"one record", record + "\n", {{1, record}}},
        {"last line without a newline", record + "\n12", {{1, record}, {2, "12"}}},
        {"CR LF line end", record + "\r\n12\r\n", {{1, record}, {2, "12"}}},
        {"CR before the end of input", "12\r", {{1, "12"}}},
        {"only one CR is a line end", "12\r\r\n", {{1, "12\r"}}},
        {"a CR inside the line stays", "1\r2\n", {{1, "1\r2"}}},
        {"text after column 20 is ignored", record + "XY\n" + record + "\n", {{1, record + "X"}, {2, record}}},
        {"a 21-column line with CR LF", record + "X\r\n", {{1, record + "X"}}},
        {"blank lines are lines", "\n\n \n", {{1, ""}, {2, ""}, {3, " "}}},
        {"a lone CR is an empty line", "\r\n", {{1, ""}}},
        // Lines of 20 columns, recognised without a search when whole in
        // the block, and their near misses.
        {"full lines, LF and CR LF", record + "\n" + record + "\r\n" + record + "\n",
         {{1, record}, {2, record}, {3, record}}},
        {"a CR in column 20, not before the newline", record + "\r12\n", {{1, record + "\r"}}},
        {"a newline early in a full line's bytes", "3351.1234\n" + record + "\n", {{1, "3351.1234"}, {2, record}}},
        {"two short lines in a full line's bytes", "3351.1234\n15112.3456\n", {{1, "3351.1234"}, {2, "15112.3456"}}},
        {"a newline in the first bytes of a full line's", "12\n3351.1234,1511234\n", {{1, "12"}, {2, "3351.1234,1511234"}}},
        {"19 columns and CR LF", record.substr(0, 19) + "\r\n" + record + "\n",
         {{1, record.substr(0, 19)}, {2, record}}},
    };
    // The empty plan gives as much as is asked; {1, 5, 2} repeats in turn.
    const std::vector<std::vector<std::size_t>> piece_plans = {{}, {1}, {2}, {3}, {7}, {20}, {1, 5, 2}};
    // Shared by all runs, so line numbers or bytes left over from one input would show in the
    // next.
    auto reader = std::make_unique<record_reader>();
    for (const auto& c : cases) {
        for (const auto& plan : piece_plans) {
            // Made anew for each run, because reading advances its position and its place in the
            // plan.
            memory_source input{c.input, plan};
            EXPECT_EQ(read_all(input, reader.get()), c.lines) << c.name << ", pieces of " << (plan.empty() ? 0 : plan[0]);
            EXPECT_FALSE(reader->failed);
        }
    }
}

TEST(NextLine, HoldsNoMoreThanTheColumnsOfAVeryLongLine)
{
    // Longer than many blocks; the reader keeps only the line's head.
    const std::string long_line(5 * input_block_size + 3, 'x');
    memory_source input{long_line + "\r\n3351.1234,15112.3456\n" + long_line, {}};
    auto reader = std::make_unique<record_reader>();
    const std::vector<seen_line> expected = {
        {1, std::string(record_width, 'x')}, {2, "3351.1234,15112.3456"}, {3, std::string(record_width, 'x')}};
    EXPECT_EQ(read_all(input, reader.get()), expected);
}

// Fields near the end of a full block are read past it: the room the block
// keeps for that must never be handed to the source to fill.
TEST(NextLine, KeepsTheRoomPastTheBlockOutOfReach)
{
    memory_source input;
    while (input.data.size() < 3 * input_block_size)
        input.data += "3351.1234,15112.3456\n";
    auto reader = std::make_unique<record_reader>();
    // A record and its newline take 21 bytes, so the division is exact.
    EXPECT_EQ(read_all(input, reader.get()).size(), input.data.size() / 21);
    // largest_capacity is the most the reader ever offered; what remains of the block must cover
    // read_room.
    EXPECT_GE(sizeof reader->block - input.largest_capacity, read_room);
}

TEST(NextLine, StopsAtAReadErrorKeepingTheLinesBefore)
{
    // In pieces of 4, the 23 bytes end with a piece of three, "\n99", so the unfinished line is
    // already in hand when the next read fails.
    memory_source input{"1234.5678,12345.6789\n99", {4}};
    input.fail_at_end = true;
    auto reader = std::make_unique<record_reader>();
    // The unfinished line "99" is not a record: its end was never read.
    const std::vector<seen_line> expected = {{1, "1234.5678,12345.6789"}};
    EXPECT_EQ(read_all(input, reader.get()), expected);
    EXPECT_TRUE(reader->failed);
    // The source sets errno to EIO, and the reader must have kept that value.
    EXPECT_EQ(reader->read_errno, EIO);
}

TEST(Fields, TakeTheirColumnsAndNothingPastTheLineEnd)
{
    struct field_case {
        std::string columns;
        std::string latitude;
        std::string longitude;
    };
    // Latitude takes the first 10 columns, separator included, and longitude the next 11; a line
    // that ends early gives a shorter or empty field.
    const field_case cases[] = {
        {"3351.1234,15112.3456X", "3351.1234,", "15112.3456X"},
        {"3351.1234,15112.3456", "3351.1234,", "15112.3456"},
        {"3351.1234,151", "3351.1234,", "151"},
        {"3351.1234,", "3351.1234,", ""},
        {"12", "12", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        // Text, length and line number, as next_line would fill them in.
        const record_line line{c.columns.data(), c.columns.size(), 1};
        const field_text latitude = latitude_field(line);
        const field_text longitude = longitude_field(line);
        EXPECT_EQ(std::string(latitude.text, latitude.length), c.latitude) << c.columns;
        EXPECT_EQ(std::string(longitude.text, longitude.length), c.longitude) << c.columns;
    }
}

TEST(IsBlank, MeansOnlyWhiteSpaceInTheColumns)
{
    const std::string blank[] = {"", " ", " \t\v\f\r"};
    // The zero byte needs the count constructor, since a literal would end at it and give an
    // empty, hence blank, string.
    const std::string not_blank[] = {"x", "   .", std::string(1, '\0')};
    for (const auto& text : blank)
        EXPECT_TRUE(is_blank({text.data(), text.size(), 1})) << '"' << text << '"';
    for (const auto& text : not_blank)
        EXPECT_FALSE(is_blank({text.data(), text.size(), 1})) << '"' << text << '"';
}

} // namespace
