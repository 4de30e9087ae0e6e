#include "nmea_sentence.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// What says that a sentence has a fix: GGA's quality ("0" or empty: none),
// the status of RMC and GLL ("V": void), GNS's mode (empty or all "N").
enum class fix_rule { quality, status, mode };

// Each position sentence's fields, numbered from 1 after the type; 0 where
// the type has no such field. A GLL may end after its longitude's
// hemisphere: its time and status may be missing.
struct sentence_layout {
    char name[4];
    int time;
    int latitude;
    int latitude_hemisphere;
    int longitude;
    int longitude_hemisphere;
    fix_rule rule;
    int fix; // the field fix_rule reads
    int fewest_fields;
};

constexpr sentence_layout layouts[sentence_type_count] = {
    // name   time lat N/S lon E/W  fix rule           fix  fewest
    {"GGA",   1,   2,  3,  4,  5,   fix_rule::quality, 6,   6},
    {"RMC",   1,   3,  4,  5,  6,   fix_rule::status,  2,   6},
    {"GLL",   5,   1,  2,  3,  4,   fix_rule::status,  6,   4},
    {"GNS",   1,   2,  3,  4,  5,   fix_rule::mode,    6,   6},
};
constexpr int most_fields_read = 6;

// "$", a talker of two bytes, the type and a comma: "$GPGGA,".
constexpr std::size_t sentence_head_length = 7;

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

int hex_value(char c)
{
    if (is_digit(c))
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The type of a position sentence, from the line's head; false for any other
// sentence. A talker that begins with 'P' is a maker's own sentence.
bool position_type(const char* text, std::size_t length, sentence_type* type)
{
    if (length < sentence_head_length || text[1] == 'P' || text[sentence_head_length - 1] != ',')
        return false;
    for (int i = 0; i < sentence_type_count; ++i) {
        if (std::memcmp(text + 3, layouts[i].name, 3) == 0) {
            *type = static_cast<sentence_type>(i);
            return true;
        }
    }
    return false;
}

// The exclusive or of the bytes, eight at a time: bytes xor alike in any
// lane, so the lanes fold into one at the end.
unsigned checksum_of(const char* text, std::size_t length)
{
    std::uint64_t lanes = 0;
    std::size_t i = 0;
    for (; i + 8 <= length; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text + i, sizeof word);
        lanes ^= word;
    }
    for (; i < length; ++i)
        lanes ^= static_cast<unsigned char>(text[i]);
    lanes ^= lanes >> 32;
    lanes ^= lanes >> 16;
    lanes ^= lanes >> 8;
    return static_cast<unsigned>(lanes & 0xff);
}

// A number of a position: one or more digits, then optionally a point and
// any number of digits. Its value must be finite as a double, which only a
// number of more than 308 digits before the point can fail.
bool is_position_number(field_text field)
{
    std::size_t i = 0;
    while (i < field.length && is_digit(field.text[i]))
        ++i;
    const std::size_t integer_digits = i;
    if (integer_digits == 0)
        return false;
    if (i < field.length && field.text[i] == '.') {
        ++i;
        while (i < field.length && is_digit(field.text[i]))
            ++i;
    }
    if (i != field.length)
        return false;
    // The field is followed by a comma, where strtod stops.
    return integer_digits <= 308 || std::isfinite(std::strtod(field.text, nullptr));
}

bool is_hemisphere(field_text field, char positive, char negative)
{
    return field.length == 1 && (field.text[0] == positive || field.text[0] == negative);
}

bool has_fix(const sentence_layout& layout, field_text fix)
{
    switch (layout.rule) {
    case fix_rule::quality:
        return !(fix.length == 0 || (fix.length == 1 && fix.text[0] == '0'));
    case fix_rule::status:
        return !(fix.length == 1 && fix.text[0] == 'V');
    case fix_rule::mode:
        for (std::size_t i = 0; i < fix.length; ++i) {
            if (fix.text[i] != 'N')
                return true;
        }
        return false;
    }
    return false;
}

} // namespace

const char* sentence_type_name(sentence_type type)
{
    return layouts[static_cast<int>(type)].name;
}

sentence_verdict read_sentence(const record_line& line, sentence_position* position)
{
    sentence_type type;
    if (!position_type(line.text, line.length, &type))
        return sentence_verdict::no_position;
    position->type = type;
    const sentence_layout& layout = layouts[static_cast<int>(type)];

    // The checksum and all before it must lie in the line's head, which is
    // all a line longer than its head offers.
    const std::size_t head = line.length < line_head_room ? line.length : line_head_room;
    const char* const star = static_cast<const char*>(std::memchr(line.text, '*', head));
    std::size_t data_end;
    if (star != nullptr) {
        data_end = static_cast<std::size_t>(star - line.text);
        if (data_end + 2 >= head) {
            if (line.full_length > line_head_room)
                return sentence_verdict::malformed;
            return sentence_verdict::wrong_checksum;
        }
        const int high = hex_value(star[1]);
        const int low = hex_value(star[2]);
        if (high < 0 || low < 0 || checksum_of(line.text + 1, data_end - 1) != static_cast<unsigned>(high << 4 | low))
            return sentence_verdict::wrong_checksum;
    } else {
        if (line.full_length > line_head_room)
            return sentence_verdict::malformed;
        if (!line.ended)
            return sentence_verdict::cut_short;
        data_end = line.length;
    }

    // The fields the layouts name, each up to its comma.
    // A '*' among the head's bytes leaves no fields at all: as few as an
    // empty list, one empty field.
    field_text fields[most_fields_read + 1] = {};
    int count = 0;
    const char* const end = line.text + (data_end > sentence_head_length ? data_end : sentence_head_length);
    for (const char* field = line.text + sentence_head_length; count < most_fields_read;) {
        const char* comma = static_cast<const char*>(std::memchr(field, ',', static_cast<std::size_t>(end - field)));
        const char* const field_end = comma != nullptr ? comma : end;
        fields[++count] = {field, static_cast<std::size_t>(field_end - field)};
        if (comma == nullptr)
            break;
        field = comma + 1;
    }
    if (count < layout.fewest_fields)
        return sentence_verdict::malformed;

    const field_text latitude = fields[layout.latitude];
    const field_text longitude = fields[layout.longitude];
    if (!has_fix(layout, fields[layout.fix]) || latitude.length == 0 || longitude.length == 0)
        return sentence_verdict::no_position;

    const field_text north_south = fields[layout.latitude_hemisphere];
    const field_text east_west = fields[layout.longitude_hemisphere];
    if (!is_position_number(latitude) || !is_position_number(longitude) || !is_hemisphere(north_south, 'N', 'S')
        || !is_hemisphere(east_west, 'E', 'W'))
        return sentence_verdict::malformed;
    position->latitude = latitude;
    position->longitude = longitude;
    position->south = north_south.text[0] == 'S';
    position->west = east_west.text[0] == 'W';
    position->time = fields[layout.time];
    return sentence_verdict::position;
}
