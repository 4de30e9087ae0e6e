#include "lines/fixed_record.h"

#include "numbers/characters.h"

namespace {

std::size_t min_size(std::size_t a, std::size_t b)
{
    return a < b ? a : b;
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
        if (is_digit(field.text[i])) {
            *what = layout.more_digits;
            return true;
        }
    }
    return false;
}

bool longitude_runs_past(const input_line& line, const field_reading& longitude)
{
    return longitude.end == record_longitude.columns.width && line.length > record_width
        && is_digit(line.text[record_width]);
}
