#include "lines/nmea_sentence.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "io/byte_search.h"
#include "numbers/byte_words.h"
#include "numbers/characters.h"

namespace {

// What says that a sentence has a measured fix: GGA's quality (1 to 6; 0 is
// none, 7 manual input, 8 the simulator), the status of RMC and GLL ("A";
// "V" is void), GNS's mode (at least one system in a mode with a fix).
enum class fix_rule { quality, status, mode };

// Each position sentence's fields, numbered from 1 after the type; 0 where
// the type has no such field. A GLL may end after its longitude's
// hemisphere: its time and status may be missing. The mode indicator of RMC
// and GLL, where a sentence has one, says whether the fix is measured too.
struct sentence_layout {
    char name[4];
    warning malformed;
    int time;
    int latitude;
    int latitude_hemisphere;
    int longitude;
    int longitude_hemisphere;
    fix_rule rule;
    int fix;  // the field fix_rule reads
    int mode; // the mode indicator, for the types that have one beside the fix
    int fewest_fields;
    // What else a fix carries, where the type has it: the satellites in use,
    // the horizontal dilution of precision, the altitude above mean sea
    // level in metres, the speed over ground in knots, the course from true
    // north, the date (ddmmyy).
    int satellites;
    int hdop;
    int altitude;
    int speed;
    int course;
    int date;
};

// clang-format off
constexpr sentence_layout layouts[sentence_type_count] = {
    // name   malformed               time lat N/S lon E/W  fix rule           fix  mode fewest  sat hdop alt speed course date
    {"GGA",   warning::malformed_gga, 1,   2,  3,  4,  5,   fix_rule::quality, 6,   0,   6,      7,  8,   9,  0,    0,     0},
    {"RMC",   warning::malformed_rmc, 1,   3,  4,  5,  6,   fix_rule::status,  2,   12,  6,      0,  0,   0,  7,    8,     9},
    {"GLL",   warning::malformed_gll, 5,   1,  2,  3,  4,   fix_rule::status,  6,   7,   4,      0,  0,   0,  0,    0,     0},
    {"GNS",   warning::malformed_gns, 1,   2,  3,  4,  5,   fix_rule::mode,    6,   0,   6,      7,  8,   9,  0,    0,     0},
};
// clang-format on
constexpr int most_fields_read = 12;

// The last field of the layout that is read: the commas are looked for as
// far as it, and no further. Where the values beside the position are not
// wanted (the report), their fields need not be found.
constexpr int last_field_read(const sentence_layout& layout, bool with_values)
{
    int last = 0;
    for (const int field : {layout.time, layout.latitude, layout.latitude_hemisphere, layout.longitude,
                            layout.longitude_hemisphere, layout.fix, layout.mode})
        last = field > last ? field : last;
    if (with_values) {
        for (const int field :
             {layout.satellites, layout.hdop, layout.altitude, layout.speed, layout.course, layout.date})
            last = field > last ? field : last;
    }
    return last;
}
constexpr int last_fields_read[2][sentence_type_count] = {
    {last_field_read(layouts[0], false), last_field_read(layouts[1], false), last_field_read(layouts[2], false),
     last_field_read(layouts[3], false)},
    {last_field_read(layouts[0], true), last_field_read(layouts[1], true), last_field_read(layouts[2], true),
     last_field_read(layouts[3], true)},
};
static_assert(last_fields_read[1][1] == most_fields_read, "RMC's mode is the last field read");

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

// What a sentence's head holds: its first '*', the exclusive or of the
// bytes between the '$' and it, and the commas before it from the type's on,
// as many as the layouts' fields need.
struct sentence_scan {
    bool has_star;
    std::size_t data_end; // the '*', or the head's end
    unsigned checksum;
    int commas;
    std::size_t comma[most_fields_read + 1];
};

// The bytes of text[at, end) in a word, zeros past end: zeros are neither a
// comma nor anything else looked for. Reads up to seven bytes past end,
// which the reader's room past its input allows.
std::uint64_t word_before(const char* text, std::size_t at, std::size_t end)
{
    const std::uint64_t word = byte_words::load_little_endian(text + at);
    const std::size_t left = end - at;
    return left >= 8 ? word : word & ((std::uint64_t{1} << 8 * left) - 1);
}

// Eight bytes at a time. The checksum's bytes xor alike in any lane of a
// word, so the lanes fold into one at the end; the commas are looked for
// only until the comma after the last field read.
sentence_scan scan_sentence(const char* text, std::size_t head, int last_field)
{
    using namespace byte_words;
    sentence_scan scan;
    const char* const star = find_byte(text, '*', head);
    scan.has_star = star != nullptr;
    scan.data_end = star != nullptr ? static_cast<std::size_t>(star - text) : head;

    std::uint64_t lanes = 0;
    for (std::size_t at = 1; at < scan.data_end; at += 8)
        lanes ^= word_before(text, at, scan.data_end);
    lanes ^= lanes >> 32;
    lanes ^= lanes >> 16;
    lanes ^= lanes >> 8;
    scan.checksum = static_cast<unsigned>(lanes & 0xff);

    scan.commas = 0;
    for (std::size_t at = position_head_length - 1; at < scan.data_end && scan.commas <= last_field; at += 8) {
        std::uint64_t commas = zero_flags(word_before(text, at, scan.data_end) ^ repeated(','));
        for (; commas != 0 && scan.commas <= last_field; commas &= commas - 1)
            scan.comma[scan.commas++] = at + static_cast<std::size_t>(first_flagged_byte(commas));
    }
    return scan;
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

bool has_fix(const sentence_layout& layout, field_text fix, bool fix_present)
{
    switch (layout.rule) {
    case fix_rule::quality:
        return fix.length == 1 && fix.text[0] >= '1' && fix.text[0] <= '6';
    case fix_rule::status:
        // A GLL of the first versions has no status: it is taken.
        return !fix_present || (fix.length == 1 && fix.text[0] == 'A');
    case fix_rule::mode:
        for (std::size_t i = 0; i < fix.length; ++i) {
            if (std::memchr("ADPRFE", fix.text[i], 6) != nullptr)
                return true;
        }
        return false;
    }
    return false;
}

// A mode indicator that says the fix is not measured: not valid, the
// simulator, or manual input.
bool mode_denies_fix(field_text mode)
{
    return mode.length > 0 && (mode.text[0] == 'N' || mode.text[0] == 'S' || mode.text[0] == 'M');
}

} // namespace

bool is_position_head(const char* text, sentence_type* type)
{
    if (text[0] != '$' || text[1] == 'P')
        return false;
    // The type and its comma as one word, the first byte in the lowest.
    const auto byte_at = [text](int i) { return std::uint32_t{static_cast<unsigned char>(text[i])}; };
    const std::uint32_t word = byte_at(3) | byte_at(4) << 8 | byte_at(5) << 16 | byte_at(6) << 24;
    for (int i = 0; i < sentence_type_count; ++i) {
        const char* const name = layouts[i].name;
        const std::uint32_t expected = std::uint32_t{static_cast<unsigned char>(name[0])}
            | std::uint32_t{static_cast<unsigned char>(name[1])} << 8
            | std::uint32_t{static_cast<unsigned char>(name[2])} << 16 | std::uint32_t{','} << 24;
        if (word == expected) {
            *type = static_cast<sentence_type>(i);
            return true;
        }
    }
    return false;
}

bool is_zda_head(const char* text)
{
    return text[0] == '$' && text[1] != 'P' && text[3] == 'Z' && text[4] == 'D' && text[5] == 'A' && text[6] == ',';
}

warning malformed_warning(sentence_type type)
{
    return layouts[static_cast<int>(type)].malformed;
}

sentence_verdict read_sentence(const input_line& line, std::size_t start, sentence_type type, bool checksums_seen,
                               bool with_values, sentence_position* position)
{
    const char* const text = line.text + start;
    position->type = type;
    const sentence_layout& layout = layouts[static_cast<int>(type)];

    // The checksum and all before it must lie in the line's head, which is
    // all a line longer than its head offers.
    const std::size_t head = (line.length < longest_line_head ? line.length : longest_line_head) - start;
    const int last_field = last_fields_read[with_values ? 1 : 0][static_cast<int>(type)];
    const sentence_scan scan = scan_sentence(text, head, last_field);
    position->had_star = scan.has_star;
    if (scan.has_star) {
        const char* const star = text + scan.data_end;
        if (scan.data_end + 2 >= head) {
            if (line.full_length > longest_line_head)
                return sentence_verdict::malformed;
            return sentence_verdict::wrong_checksum;
        }
        const int high = hex_value(star[1]);
        const int low = hex_value(star[2]);
        if (high < 0 || low < 0 || scan.checksum != static_cast<unsigned>(high << 4 | low))
            return sentence_verdict::wrong_checksum;
    } else {
        if (line.full_length > longest_line_head)
            return sentence_verdict::malformed;
        if (!line.ended)
            return sentence_verdict::cut_short;
        if (checksums_seen)
            return sentence_verdict::no_checksum;
    }

    // The fields the layouts name: field n runs from the comma before it to
    // the next comma, or to the '*' or the line's end. A '*' before the
    // type's comma leaves no fields at all.
    const int count = scan.commas < last_field ? scan.commas : last_field;
    if (count < layout.fewest_fields)
        return sentence_verdict::malformed;
    const auto field = [&](int number) -> field_text {
        if (number == 0 || number > count)
            return {text, 0};
        const std::size_t first = scan.comma[number - 1] + 1;
        const std::size_t end = number < scan.commas ? scan.comma[number] : scan.data_end;
        return {text + first, end - first};
    };

    const field_text latitude = field(layout.latitude);
    const field_text longitude = field(layout.longitude);
    if (!has_fix(layout, field(layout.fix), layout.fix <= count) || mode_denies_fix(field(layout.mode))
        || latitude.length == 0 || longitude.length == 0)
        return sentence_verdict::no_fix;

    const field_text north_south = field(layout.latitude_hemisphere);
    const field_text east_west = field(layout.longitude_hemisphere);
    if (!is_position_number(latitude) || !is_position_number(longitude) || !is_hemisphere(north_south, 'N', 'S')
        || !is_hemisphere(east_west, 'E', 'W'))
        return sentence_verdict::malformed;
    position->latitude = latitude;
    position->longitude = longitude;
    position->south = north_south.text[0] == 'S';
    position->west = east_west.text[0] == 'W';
    position->time = field(layout.time);
    if (with_values) {
        position->satellites = field(layout.satellites);
        position->hdop = field(layout.hdop);
        position->altitude = field(layout.altitude);
        position->speed = field(layout.speed);
        position->course = field(layout.course);
        position->date = field(layout.date);
    }
    return sentence_verdict::position;
}

bool read_zda(const input_line& line, std::size_t start, sentence_zda* zda)
{
    // $--ZDA,hhmmss.ss,dd,mm,yyyy,...: the checksum where there is one, as
    // a position sentence's, then four fields.
    const char* const text = line.text + start;
    const std::size_t head = (line.length < longest_line_head ? line.length : longest_line_head) - start;
    constexpr int zda_fields = 4;
    const sentence_scan scan = scan_sentence(text, head, zda_fields);
    if (scan.has_star) {
        if (scan.data_end + 2 >= head)
            return false;
        const int high = hex_value(text[scan.data_end + 1]);
        const int low = hex_value(text[scan.data_end + 2]);
        if (high < 0 || low < 0 || scan.checksum != static_cast<unsigned>(high << 4 | low))
            return false;
    } else if (!line.ended || line.full_length > longest_line_head) {
        return false;
    }
    if (scan.commas < zda_fields)
        return false;
    field_text fields[zda_fields];
    for (int number = 1; number <= zda_fields; ++number) {
        const std::size_t first = scan.comma[number - 1] + 1;
        const std::size_t end = number < scan.commas ? scan.comma[number] : scan.data_end;
        fields[number - 1] = {text + first, end - first};
    }
    zda->time = fields[0];
    zda->day = fields[1];
    zda->month = fields[2];
    zda->year = fields[3];
    return true;
}
