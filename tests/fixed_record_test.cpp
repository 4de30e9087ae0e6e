// The fixed-column record's columns and its blank test.
#include "lines/fixed_record.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Fields, TakeTheirColumnsAndNothingPastTheLineEnd)
{
    struct field_case {
        std::string columns;
        std::string latitude;
        std::string longitude;
    };
    // The latitude field is ten columns wide and takes in the comma, so "3351.1234," fills it and
    // leaves the longitude empty. With "12" the line ends inside the latitude, and the longitude,
    // which would start past the end, must come back with length zero.
    const field_case cases[] = {
        {"3351.1234,15112.3456X", "3351.1234,", "15112.3456X"},
        {"3351.1234,15112.3456", "3351.1234,", "15112.3456"},
        {"3351.1234,151", "3351.1234,", "151"},
        {"3351.1234,", "3351.1234,", ""},
        {"12", "12", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        // Both lengths are the same because the line is held whole; it points into the case's own
        // string, which outlives it.
        const input_line line{c.columns.data(), c.columns.size(), c.columns.size(), 1, true, false};
        const field_text latitude = record_field(line, record_latitude.columns);
        const field_text longitude = record_field(line, record_longitude.columns);
        EXPECT_EQ(std::string(latitude.text, latitude.length), c.latitude) << c.columns;
        EXPECT_EQ(std::string(longitude.text, longitude.length), c.longitude) << c.columns;
    }
}

TEST(IsBlank, MeansOnlyWhiteSpaceInTheColumns)
{
    // Text after the record's columns is no part of the record.
    const std::string blank[] = {"", " ", " \t\v\f\r", std::string(record_width, ' ') + "x"};
    // The last entry puts its x in the record's final column, one before the blank case above. The
    // NUL needs a counted string, since a literal would end at it and be empty.
    const std::string not_blank[] = {"x", "   .", std::string(1, '\0'), std::string(record_width - 1, ' ') + "x"};
    for (const auto& text : blank)
        EXPECT_TRUE(is_blank({text.data(), text.size(), text.size(), 1, true, false})) << '"' << text << '"';
    for (const auto& text : not_blank)
        EXPECT_FALSE(is_blank({text.data(), text.size(), text.size(), 1, true, false})) << '"' << text << '"';
}

} // namespace
