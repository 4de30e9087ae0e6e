// The fixed-column record: where its two fields lie on a line, what a full
// line is, when a line is blank, what misses the columns, the form of two
// numbers and a separator that such a line may have instead, and how each
// field's value is shown (every latitude reported south of the equator).
//
// A line whose columns read cleanly makes its row from them. One that misses
// them (a field without a number, more digits or a sign after a field's
// number in its columns, a longitude cut at the last column) makes its row
// from its two numbers when the whole line is two numbers and a separator;
// otherwise it is not a record: no row, and a warning with the first reason.
#pragma once

#include <cstddef>

#include "io/line_reader.h"
#include "numbers/decimal_number.h"
#include "output/shown_value.h"
#include "output/warnings.h"

// Columns of a line, counted from 0.
struct column_range {
    std::size_t first;
    std::size_t width;
};

// A field of the record: its columns and its warnings. The fields meet
// with no gap; text after the last column is no part of the record.
struct record_field_layout {
    column_range columns;
    warning without_number;
    warning more_digits;
};

// clang-format off
//                                                columns   no number                           more digits
constexpr record_field_layout record_latitude  = {{0, 10},  warning::latitude_without_number,  warning::latitude_more_digits};
constexpr record_field_layout record_longitude = {{10, 11}, warning::longitude_without_number, warning::longitude_more_digits};
// clang-format on

// How a record's values are shown. A record has no hemisphere. The south
// rule: every latitude is reported south, as its value negated ("-%f"),
// and the longitude is shown as converted. Where the records are known to
// lie north of the equator, the latitude is shown as written instead, and
// west of Greenwich the longitude negated; a zero then shows 0.000000.
struct record_sign_rules {
    sign_rule latitude;
    sign_rule longitude;
};
constexpr sign_rule reported_south = {true, false};
constexpr sign_rule as_converted = {false, false};
constexpr sign_rule reported_north = {false, true};
constexpr sign_rule reported_west = {true, true};

constexpr record_sign_rules record_rules(bool north, bool west)
{
    return {north ? reported_north : reported_south, west ? reported_west : as_converted};
}

// The same rules as a type, for code made once for each choice, where the
// rules then fold into it (the known-shape loop: a rule read at run time
// there cost 7.6 % of the usual track's instructions, callgrind).
template <bool north, bool west>
struct records_shown {
    static constexpr record_sign_rules rules = record_rules(north, west);
};
static_assert(record_longitude.columns.first == record_latitude.columns.first + record_latitude.columns.width,
              "the fields meet with no gap");
constexpr std::size_t record_width = record_longitude.columns.first + record_longitude.columns.width;
static_assert(record_latitude.columns.width <= max_field_length && record_longitude.columns.width <= max_field_length,
              "a field must fit what the conversion reads");
static_assert(record_width == 21, "the warning of a longitude cut short names its last column, 20");
static_assert(record_width < longest_line_head, "a line's head holds the record's columns and one more");

// A full line, as receivers write records: every column but the last, then
// LF or CR LF ("3351.1234,15112.3456" and its newline). Most lines of most
// files are full lines, and the known-shape cache reads them fastest.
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

// True when the line's record columns hold only white space: such a line is
// no record, and makes no row.
bool is_blank(const input_line& line);

// The field's columns of the line; columns past the line's end are empty.
field_text record_field(const input_line& line, column_range columns);

// What reading a field found: whether it has a number, and where the number
// ends, from the field's start.
struct field_reading {
    bool has_number;
    std::size_t end;
};

// Why the field misses its columns, if it does: no number, or a digit or a
// sign after the number in its columns, the mark of a line whose fields are
// not in the columns (the sign begins the next number). False when it reads
// cleanly.
bool field_warning(const record_field_layout& layout, const field_text& field, const field_reading& reading,
                   warning* what);

// Whether a longitude that fills its columns goes on in the column after
// them: then its last digits were cut off.
bool longitude_runs_past(const input_line& line, const field_reading& longitude);

// The line read as two numbers and a separator, the whole line: optional
// blanks or tabs; the latitude, an optional sign, one or more digits, a
// point and one or more digits; a comma with optional blanks or tabs on
// either side, one or more blanks or tabs, or nothing before a longitude
// that begins with its sign; the longitude in the same form; optional blanks
// or tabs. The form is strict, so that pieces of split sentences and other
// comma-separated data never pass for positions. Stores the two numbers'
// texts; false for a line of any other form, or longer than its head.
bool read_two_numbers(const input_line& line, field_text* latitude, field_text* longitude);
