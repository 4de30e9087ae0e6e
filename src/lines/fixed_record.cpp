/*
 * Cuts the record's two fields out of a line and judges whether the numbers read from them fit
 * their columns, with a strict parse of the whole line as two numbers beside it. No digits are
 * converted here: the field texts point into the line's own bytes and are good only as long as
 * those are. No state is kept between calls, but field_warning and longitude_runs_past need the
 * reading of a field already read.
 */
#include "lines/fixed_record.h"

#include "numbers/characters.h"

namespace {

std::size_t min_size(std::size_t a, std::size_t b)
{
    return a < b ? a : b;
}

bool is_blank_or_tab(char c)
{
    return c == ' ' || c == '\t';
}

// The number at text[*at, end): an optional sign, digits, a point and digits.
// Moves *at past it; false, *at anywhere, where there is none.
bool take_number(const char* text, std::size_t* at, std::size_t end, field_text* number)
{
    const std::size_t first = *at;
    std::size_t i = first;
    if (i < end && (text[i] == '+' || text[i] == '-'))
        ++i;
    const std::size_t integer = i;
    while (i < end && is_digit(text[i]))
        ++i;
    // Both 3351 and .5 stop here; "3351." gets past and fails on its empty fraction.
    if (i == integer || i == end || text[i] != '.')
        return false;
    const std::size_t fraction = ++i;
    while (i < end && is_digit(text[i]))
        ++i;
    if (i == fraction)
        return false;
    *number = {text + first, i - first};
    *at = i;
    return true;
}

} // namespace

bool is_blank(const input_line& line)
{
    const std::size_t columns = min_size(line.length, record_width);
    for (std::size_t i = 0; i < columns; ++i) {
        if (!is_white_space(line.text[i]))
            return false;
    }
    return true;
}

field_text record_field(const input_line& line, column_range columns)
{
    // Compared before subtracting, as the lengths are unsigned: a line of 5 bytes would otherwise
    // give the longitude, which starts at 10, a huge length.
    const std::size_t length = line.length > columns.first ? line.length - columns.first : 0;
    return {line.text + columns.first, min_size(length, columns.width)};
}

bool field_warning(const record_field_layout& layout, const field_text& field, const field_reading& reading,
                   warning* what)
{
    if (!reading.has_number) {
        *what = layout.without_number;
        return true;
    }
    for (std::size_t i = reading.end; i < field.length; ++i) {
        const char c = field.text[i];
        if (is_digit(c) || c == '+' || c == '-') {
            *what = layout.more_digits;
            return true;
        }
    }
    return false;
}

bool longitude_runs_past(const input_line& line, const field_reading& longitude)
{
    // The length is tested before column 21 is read, since a line of exactly 21 bytes has no such
    // column.
    return longitude.end == record_longitude.columns.width && line.length > record_width
        && is_digit(line.text[record_width]);
}

bool read_two_numbers(const input_line& line, field_text* latitude, field_text* longitude)
{
    // A line cut to its head might end inside a number and still parse.
    if (line.full_length != line.length)
        return false;
    const char* const text = line.text;
    const std::size_t end = line.length;
    std::size_t at = 0;
    while (at < end && is_blank_or_tab(text[at]))
        ++at;
    if (!take_number(text, &at, end, latitude))
        return false;
    // If this is still the place after the blanks, there were none: 3351.1234+15112.3456 then
    // splits at its sign, while 3351.1234.5 is refused.
    const std::size_t after_latitude = at;
    while (at < end && is_blank_or_tab(text[at]))
        ++at;
    if (at < end && text[at] == ',') {
        ++at;
        while (at < end && is_blank_or_tab(text[at]))
            ++at;
    } else if (at == after_latitude && !(at < end && (text[at] == '+' || text[at] == '-'))) {
        return false; // no separator, and no sign to begin the longitude
    }
    if (!take_number(text, &at, end, longitude))
        return false;
    while (at < end && is_blank_or_tab(text[at]))
        ++at;
    // On false, one or both outputs may already have been written.
    return at == end;
}
