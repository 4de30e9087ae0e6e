// The report: its header, "latitude, longitude", and its rows, each value
// with six decimals as "%f" writes it, written into the report's buffer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "output/fixed_format.h"
#include "output/output_buffer.h"

// A row: the latitude, ", ", the longitude and the line end.
constexpr std::size_t max_row_length = 2 * max_fixed6_length + 3;
static_assert(output_buffer_size > max_row_length, "a row must fit the buffer");

// A value of a row, as it is shown: a double, or, where the conversion has
// already rounded it to six decimals, its whole degrees, its millionths
// (below 10^6) and whether a minus sign goes before them (see
// shown_value.h).
struct row_value {
    bool rounded;
    bool minus;
    std::uint32_t whole;
    std::uint32_t millionths;
    double degrees;
};

// A row whose two values were rounded together as its record was read (see
// known_shapes.h): for each, its millionths and its whole degrees, and
// whether it shows a minus sign.
struct rounded_row {
    std::uint32_t parts[4]; // latitude millionths, whole degrees, then the longitude's
    bool minus[2];
};

// The value as a row shows it; returns the end. out has room for
// max_fixed6_length bytes and one more.
char* format_row_value(char* out, const row_value& value);

void write_report_header(output_buffer* report);

void write_row(output_buffer* report, const row_value& latitude, const row_value& longitude);

void write_rounded_row(output_buffer* report, const rounded_row& row);
