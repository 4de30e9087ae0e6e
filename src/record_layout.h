// The fixed-column record: where its two fields lie on a line, and what a
// full line is.
#pragma once

#include <cstddef>

#include "field_conversion.h"

// The columns of a record, counted from 0. The fields meet with no gap;
// text after the last column is no part of the record.
struct column_range {
    std::size_t first;
    std::size_t width;
};
constexpr column_range latitude_columns = {0, 10};
constexpr column_range longitude_columns = {latitude_columns.first + latitude_columns.width, 11};
constexpr std::size_t record_width = longitude_columns.first + longitude_columns.width;
static_assert(latitude_columns.width <= max_field_length && longitude_columns.width <= max_field_length,
              "a field must fit what the conversion reads");

// A full line, as receivers write records: every column but the last, then
// LF or CR LF ("3351.1234,15112.3456" and its newline). Most lines of most
// files are full lines, and the record path reads them fastest.
constexpr std::size_t full_line_columns = record_width - 1;
constexpr std::size_t longest_full_line = full_line_columns + 2; // with CR LF

// The length of the full line at text, its end included, or 0 when the
// line there is no full line; text must have longest_full_line readable
// bytes. Whether a newline comes earlier is not looked at here.
inline std::size_t full_line_length(const char* text)
{
    const char end = text[full_line_columns];
    if (end == '\n')
        return full_line_columns + 1;
    if (end == '\r' && text[full_line_columns + 1] == '\n')
        return full_line_columns + 2;
    return 0;
}
