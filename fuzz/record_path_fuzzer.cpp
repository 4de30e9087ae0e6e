// libFuzzer target over the whole record path: bytes in, report and warnings
// out. The first input byte chooses how the rest is handed over in pieces, so
// that lines, fields and sentences straddle every kind of block boundary.
// Checked: every row two numbers in the report's form, and exact agreement
// of the report and the warnings with a plain reference path (whole-string
// line splitting, a regular expression, strtod, long double arithmetic,
// printf) that knows the kinds of line, the fixed-column records and lines
// of two numbers, the NMEA sentences with their fixes and the byte-order
// mark; and with the portable code, which knows no line shapes. The other
// formats are run on the same bytes: the CSV's positions must be the
// report's, and GPX must hold a point for each row on the Earth.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "parse_gps_longlat/parse_gps_longlat.h"

namespace {

struct piece_source {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t position;
    std::uint32_t state; // piece sizes come from a small generator

    static std::ptrdiff_t read(void* context, char* buffer, std::size_t capacity)
    {
        auto* self = static_cast<piece_source*>(context);
        self->state = self->state * 1103515245u + 12345u;
        // Mostly small pieces, sometimes whole blocks.
        std::size_t piece = (self->state >> 16) % 64 == 0 ? capacity : 1 + (self->state >> 16) % 40;
        piece = piece < capacity ? piece : capacity;
        const std::size_t left = self->size - self->position;
        piece = piece < left ? piece : left;
        std::memcpy(buffer, self->data + self->position, piece);
        self->position += piece;
        return static_cast<std::ptrdiff_t>(piece);
    }
};

bool rewind_pieces(void* context)
{
    static_cast<piece_source*>(context)->position = 0;
    return true;
}

bool append(void* context, const char* data, std::size_t size)
{
    static_cast<std::string*>(context)->append(data, size);
    return true;
}

// A track's points waiting in memory, read back in pieces of 1000 bytes.
struct string_spool {
    std::string data;
    std::size_t position;
};

bool start_string_spool(void* context)
{
    *static_cast<string_spool*>(context) = {};
    return true;
}

bool write_string_spool(void* context, const char* data, std::size_t size)
{
    static_cast<string_spool*>(context)->data.append(data, size);
    return true;
}

std::ptrdiff_t read_string_spool(void* context, char* buffer, std::size_t capacity)
{
    auto* spool = static_cast<string_spool*>(context);
    const std::size_t count = std::min({capacity, std::size_t{1000}, spool->data.size() - spool->position});
    std::memcpy(buffer, spool->data.data() + spool->position, count);
    spool->position += count;
    return static_cast<std::ptrdiff_t>(count);
}

// The reference: the decimal prefix found by a plain scan, read by strtod;
// in *end where the number ends in the field.
bool reference_number(const std::string& field, long double* value, std::size_t* end)
{
    std::size_t i = 0;
    while (i < field.size() && std::strchr(" \t\n\v\f\r", field[i]) != nullptr && field[i] != '\0')
        ++i;
    const std::size_t start = i;
    if (i < field.size() && (field[i] == '+' || field[i] == '-'))
        ++i;
    std::size_t digits = 0;
    while (i < field.size() && field[i] >= '0' && field[i] <= '9')
        ++i, ++digits;
    if (i < field.size() && field[i] == '.') {
        ++i;
        while (i < field.size() && field[i] >= '0' && field[i] <= '9')
            ++i, ++digits;
    }
    if (digits == 0)
        return false;
    if (i < field.size() && (field[i] == 'e' || field[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < field.size() && (field[j] == '+' || field[j] == '-'))
            ++j;
        if (j < field.size() && field[j] >= '0' && field[j] <= '9') {
            while (j < field.size() && field[j] >= '0' && field[j] <= '9')
                ++j;
            i = j;
        }
    }
    const std::string number = field.substr(start, i - start);
    const double parsed = std::strtod(number.c_str(), nullptr);
    if (std::isinf(parsed))
        return false;
    *value = parsed;
    *end = i;
    return true;
}

double reference_degrees(long double v)
{
    const long double d = std::trunc(v / 100.0L);
    return static_cast<double>((v - d * 100) / 60 + d);
}

bool is_row(const std::string& row)
{
    // -?digits.dddddd, -?digits.dddddd
    std::size_t i = 0;
    for (int field = 0; field < 2; ++field) {
        if (field == 1) {
            if (row.compare(i, 2, ", ") != 0)
                return false;
            i += 2;
        }
        if (i < row.size() && row[i] == '-')
            ++i;
        const std::size_t digits = i;
        while (i < row.size() && row[i] >= '0' && row[i] <= '9')
            ++i;
        if (i == digits || i >= row.size() || row[i] != '.')
            return false;
        ++i;
        for (int k = 0; k < 6; ++k, ++i) {
            if (i >= row.size() || row[i] < '0' || row[i] > '9')
                return false;
        }
    }
    return i == row.size();
}

// What the reference path has written, and what it needs to know: the open
// run of sentences of one time, the row before where a sentence without a
// time made it, and whether a sentence had a checksum.
struct reference_fix {
    int preference; // GGA 0, GNS 1, RMC 2, GLL 3
    double latitude;
    double longitude;
};

struct reference_output {
    std::string report;
    std::string warnings;
    bool run_open = false;
    std::string run_time;
    reference_fix run;
    bool untimed_before = false;
    reference_fix untimed;
    bool star_seen = false;
};

void warn(reference_output* out, unsigned long long line_number, const std::string& what)
{
    out->warnings += "input.txt:" + std::to_string(line_number) + ": " + what + "\n";
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

int hex_value(char c)
{
    if (is_digit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string signed_text(double value)
{
    char text[400];
    std::snprintf(text, sizeof text, "%f", value);
    return std::string(text) == "-0.000000" ? "0.000000" : text;
}

void end_run(reference_output* out)
{
    if (!out->run_open)
        return;
    out->report += signed_text(out->run.latitude) + ", " + signed_text(out->run.longitude) + "\n";
    out->run_open = false;
    out->untimed_before = false;
}

// The README's columns: the latitude in 0 to 9, the longitude in 10 to 20;
// and a line's head, all that is looked at of it.
constexpr std::size_t record_columns = 21;
constexpr std::size_t latitude_width = 10;
constexpr std::size_t longitude_width = 11;
constexpr std::size_t head_bytes = 4096;

// A line of two numbers and a separator, as the README gives the form.
const std::regex
    two_numbers(R"(^[ \t]*([+-]?[0-9]+\.[0-9]+)(?:[ \t]*,[ \t]*|[ \t]+|(?=[+-]))([+-]?[0-9]+\.[0-9]+)[ \t]*$)");

// A fixed-column record: its row from its columns where they read cleanly,
// else from its two numbers, else the first reason it is not a record.
void reference_record(const std::string& line, unsigned long long line_number, reference_output* out)
{
    const std::string columns = line.substr(0, record_columns);
    const std::string fields[2] = {columns.substr(0, latitude_width),
                                   columns.size() > latitude_width ? columns.substr(latitude_width) : ""};
    const char* const names[2] = {"latitude", "longitude"};
    double degrees[2];
    std::string reason;
    for (int i = 0; i < 2 && reason.empty(); ++i) {
        long double v = 0;
        std::size_t end = 0;
        if (!reference_number(fields[i], &v, &end)) {
            reason = std::string("no number in the ") + names[i] + " field";
        } else if (fields[i].find_first_of("0123456789+-", end) != std::string::npos) {
            reason = std::string("more digits after the number in the ") + names[i] + " field";
        } else if (i == 1 && end == longitude_width && line.size() > record_columns && is_digit(line[record_columns])) {
            reason = "the longitude runs past column 20";
        }
        degrees[i] = reference_degrees(v);
    }
    if (reason.empty()) {
        end_run(out);
        out->untimed_before = false;
        char row[800];
        std::snprintf(row, sizeof row, "%f, %f\n", -degrees[0], degrees[1]);
        out->report += row;
        return;
    }
    std::smatch numbers;
    if (line.size() <= head_bytes && std::regex_match(line, numbers, two_numbers)) {
        const double latitude = std::strtod(numbers[1].str().c_str(), nullptr);
        const double longitude = std::strtod(numbers[2].str().c_str(), nullptr);
        if (std::isfinite(latitude) && std::isfinite(longitude)) {
            end_run(out);
            out->untimed_before = false;
            char row[800];
            std::snprintf(row, sizeof row, "%f, %f\n", -reference_degrees(latitude), reference_degrees(longitude));
            out->report += row;
            return;
        }
    }
    warn(out, line_number, "not a record: " + reason);
}

// One or more digits, then optionally a point and any digits, of a finite
// value.
bool is_sentence_number(const std::string& field)
{
    std::size_t i = 0;
    while (i < field.size() && is_digit(field[i]))
        ++i;
    if (i == 0)
        return false;
    if (i < field.size() && field[i] == '.') {
        ++i;
        while (i < field.size() && is_digit(field[i]))
            ++i;
    }
    return i == field.size() && std::isfinite(std::strtod(field.c_str(), nullptr));
}

// A time as times compare: without trailing zeros after a point, then
// without a trailing point.
std::string comparable(std::string time)
{
    if (time.find('.') == std::string::npos)
        return time;
    while (!time.empty() && time.back() == '0')
        time.pop_back();
    if (!time.empty() && time.back() == '.')
        time.pop_back();
    return time;
}

// The position sentence at line[start]: its checks in their order, then
// its place in the fixes.
void reference_sentence(const std::string& line, std::size_t start, bool terminated, unsigned long long line_number,
                        reference_output* out)
{
    const std::string type = line.substr(start + 3, 3);
    const std::string malformed = "malformed " + type + " sentence";
    const std::size_t head_end = line.size() < head_bytes ? line.size() : head_bytes;
    std::size_t star = line.find('*', start);
    if (star >= head_end)
        star = std::string::npos;
    const bool star_seen_before = out->star_seen;
    out->star_seen = out->star_seen || star != std::string::npos;
    if (star != std::string::npos) {
        if (star + 2 >= head_end) {
            warn(out, line_number, line.size() > head_bytes ? malformed : "wrong checksum");
            return;
        }
        unsigned sum = 0;
        for (std::size_t i = start + 1; i < star; ++i)
            sum ^= static_cast<unsigned char>(line[i]);
        const int high = hex_value(line[star + 1]);
        const int low = hex_value(line[star + 2]);
        if (high < 0 || low < 0 || static_cast<unsigned>(high * 16 + low) != sum) {
            warn(out, line_number, "wrong checksum");
            return;
        }
    } else if (line.size() > head_bytes) {
        warn(out, line_number, malformed);
        return;
    } else if (!terminated) {
        warn(out, line_number, "sentence cut short");
        return;
    } else if (star_seen_before) {
        warn(out, line_number, "no checksum");
        return;
    }

    const std::string text = line.substr(start + 7, (star == std::string::npos ? head_end : star) - start - 7);
    std::vector<std::string> fields;
    std::size_t from = 0;
    for (;;) {
        const std::size_t comma = text.find(',', from);
        if (comma == std::string::npos) {
            fields.push_back(text.substr(from));
            break;
        }
        fields.push_back(text.substr(from, comma - from));
        from = comma + 1;
    }
    if (fields.size() < (type == "GLL" ? 4u : 6u)) {
        warn(out, line_number, malformed);
        return;
    }
    // Field n counted from 1; empty when the sentence has fewer.
    const auto field = [&fields](std::size_t n) { return n <= fields.size() ? fields[n - 1] : std::string(); };
    const std::size_t first = type == "GLL" ? 1 : type == "RMC" ? 3 : 2; // the latitude
    const std::string latitude = field(first), north_south = field(first + 1);
    const std::string longitude = field(first + 2), east_west = field(first + 3);
    const std::string time = type == "GLL" ? field(5) : field(1);
    const auto denies = [](const std::string& mode) {
        return !mode.empty() && (mode[0] == 'N' || mode[0] == 'S' || mode[0] == 'M');
    };

    if (type == "GGA" && !(field(6).size() == 1 && field(6)[0] >= '1' && field(6)[0] <= '6'))
        return;
    if (type == "RMC" && (field(2) != "A" || denies(field(12))))
        return;
    if (type == "GLL" && ((fields.size() >= 6 && field(6) != "A") || denies(field(7))))
        return;
    if (type == "GNS" && field(6).find_first_of("ADPRFE") == std::string::npos)
        return;
    if (latitude.empty() || longitude.empty())
        return;

    if (!is_sentence_number(latitude) || !is_sentence_number(longitude) || (north_south != "N" && north_south != "S")
        || (east_west != "E" && east_west != "W")) {
        warn(out, line_number, malformed);
        return;
    }
    reference_fix fix;
    fix.preference = type == "GGA" ? 0 : type == "GNS" ? 1 : type == "RMC" ? 2 : 3;
    fix.latitude = reference_degrees(std::strtod(latitude.c_str(), nullptr));
    fix.longitude = reference_degrees(std::strtod(longitude.c_str(), nullptr));
    if (north_south == "S")
        fix.latitude = -fix.latitude;
    if (east_west == "W")
        fix.longitude = -fix.longitude;

    if (time.empty()) {
        end_run(out);
        // Equal as doubles compare: a zero of either sign equals the other.
        if (out->untimed_before && out->untimed.latitude == fix.latitude && out->untimed.longitude == fix.longitude)
            return;
        out->report += signed_text(fix.latitude) + ", " + signed_text(fix.longitude) + "\n";
        out->untimed_before = true;
        out->untimed = fix;
        return;
    }
    if (out->run_open && comparable(time) == out->run_time) {
        if (fix.preference < out->run.preference)
            out->run = fix;
        return;
    }
    end_run(out);
    out->run_open = true;
    out->run_time = comparable(time);
    out->run = fix;
}

// Where a position sentence starts on the line: the first '$' whose position
// head lies within the line's head; npos for none.
std::size_t position_sentence_start(const std::string& line)
{
    const std::size_t head_end = line.size() < head_bytes ? line.size() : head_bytes;
    for (std::size_t p = line.find('$'); p != std::string::npos && p + 7 <= head_end; p = line.find('$', p + 1)) {
        const std::string type = line.substr(p + 3, 3);
        if (line[p + 1] != 'P' && line[p + 6] == ','
            && (type == "GGA" || type == "RMC" || type == "GLL" || type == "GNS"))
            return p;
    }
    return std::string::npos;
}

// A date sentence, ZDA: a '$' whose head of that type lies within the
// line's head, found as a position head is. It makes no row.
bool is_date_sentence(const std::string& line)
{
    const std::size_t head_end = line.size() < head_bytes ? line.size() : head_bytes;
    for (std::size_t p = line.find('$'); p != std::string::npos && p + 7 <= head_end; p = line.find('$', p + 1)) {
        if (line[p + 1] != 'P' && line.compare(p + 3, 4, "ZDA,") == 0)
            return true;
    }
    return false;
}

// Another sentence: the line begins with '$', or a '$' in its head is
// followed by an upper-case letter.
bool is_other_sentence(const std::string& line)
{
    if (!line.empty() && line[0] == '$')
        return true;
    const std::size_t head_end = line.size() < head_bytes ? line.size() : head_bytes;
    for (std::size_t p = line.find('$'); p != std::string::npos && p + 1 < head_end; p = line.find('$', p + 1)) {
        if (line[p + 1] >= 'A' && line[p + 1] <= 'Z')
            return true;
    }
    return false;
}

// UTF-16 after its byte-order mark as UTF-8, an unpaired half of a pair and
// an odd last byte as U+FFFD.
std::string utf8_of_utf16(const std::string& bytes, bool little_endian)
{
    const auto put = [](std::string* out, std::uint32_t c) {
        if (c < 0x80) {
            *out += static_cast<char>(c);
        } else if (c < 0x800) {
            *out += static_cast<char>(0xc0 | c >> 6);
            *out += static_cast<char>(0x80 | (c & 0x3f));
        } else if (c < 0x10000) {
            *out += static_cast<char>(0xe0 | c >> 12);
            *out += static_cast<char>(0x80 | (c >> 6 & 0x3f));
            *out += static_cast<char>(0x80 | (c & 0x3f));
        } else {
            *out += static_cast<char>(0xf0 | c >> 18);
            *out += static_cast<char>(0x80 | (c >> 12 & 0x3f));
            *out += static_cast<char>(0x80 | (c >> 6 & 0x3f));
            *out += static_cast<char>(0x80 | (c & 0x3f));
        }
    };
    std::vector<std::uint32_t> units;
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
        const std::uint32_t a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
        units.push_back(little_endian ? (a | b << 8) : (a << 8 | b));
    }
    std::string out;
    for (std::size_t i = 0; i < units.size(); ++i) {
        const std::uint32_t u = units[i];
        if (u >= 0xd800 && u <= 0xdbff && i + 1 < units.size() && units[i + 1] >= 0xdc00 && units[i + 1] <= 0xdfff) {
            put(&out, 0x10000 + ((u - 0xd800) << 10) + (units[i + 1] - 0xdc00));
            ++i;
        } else if (u >= 0xd800 && u <= 0xdfff) {
            put(&out, 0xfffd);
        } else {
            put(&out, u);
        }
    }
    if (bytes.size() > 2 && bytes.size() % 2 == 1)
        put(&out, 0xfffd);
    return out;
}

// The whole input at once: UTF-16 decoded, the byte-order mark off its
// start, then each line without its newline and a carriage return before
// it, by its kind.
reference_output reference_path(std::string text)
{
    reference_output out;
    if (text.compare(0, 2, "\xFF\xFE") == 0 || text.compare(0, 2, "\xFE\xFF") == 0)
        text = utf8_of_utf16(text, text[0] == '\xFF');
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        text.erase(0, 3);
    unsigned long long line_number = 0;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        const bool terminated = end != std::string::npos;
        if (!terminated)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = terminated ? end + 1 : end;
        ++line_number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && (line[0] == '#' || line[0] == '!'))
            continue;
        const std::size_t sentence = position_sentence_start(line);
        if (sentence != std::string::npos) {
            reference_sentence(line, sentence, terminated, line_number, &out);
            continue;
        }
        if (is_date_sentence(line) || is_other_sentence(line))
            continue;
        const std::string columns = line.substr(0, record_columns);
        if (columns.find_first_not_of(std::string(" \t\n\v\f\r")) == std::string::npos)
            continue;
        reference_record(line, line_number, &out);
    }
    end_run(&out);
    return out;
}

} // namespace

// The report's rows "lat, lon" again from the CSV's second and third
// columns, and as many GPX points as rows on the Earth; GeoJSON or KML the
// same read twice and with their points in a spool.
void check_other_formats(const std::uint8_t* data, std::size_t size, const std::string& report)
{
    using namespace parse_gps_longlat;
    std::string csv, gpx, other, ignored;
    std::string positions;
    std::size_t rows_on_the_earth = 0;
    for (std::size_t start = 0; start < report.size();) {
        const std::size_t end = report.find('\n', start);
        const std::string row = report.substr(start, end - start);
        const std::size_t comma = row.find(", ");
        const double latitude = std::strtod(row.c_str(), nullptr);
        const double longitude = std::strtod(row.c_str() + comma + 2, nullptr);
        rows_on_the_earth += std::fabs(latitude) <= 90 && std::fabs(longitude) <= 180;
        // The other formats write a zero 0.000000, where the report keeps a
        // record's south zero as -0.000000.
        const auto shown = [](const std::string& value) { return value == "-0.000000" ? value.substr(1) : value; };
        positions += shown(row.substr(0, comma)) + "," + shown(row.substr(comma + 2)) + "\n";
        start = end + 1;
    }
    const output_format others[] = {output_format::geojson, output_format::kml};
    std::string spooled;
    string_spool spool{};
    struct run {
        output_format format;
        std::string* out;
        bool spooled;
    } runs[] = {{output_format::csv, &csv, false},
                {output_format::gpx, &gpx, false},
                {others[data[0] % 2], &other, false},
                {others[data[0] % 2], &spooled, true}};
    for (const run& each : runs) {
        options chosen;
        chosen.format = each.format;
        converter* c = create_converter({append, each.out}, {append, &ignored}, chosen);
        if (each.spooled)
            use_track_spool(c, {start_string_spool, write_string_spool, read_string_spool, &spool});
        begin_report(c);
        piece_source input{data + 1, size - 1, 0, data[0] ^ 0x33u};
        const input_result read = convert_input(c, {piece_source::read, &input, rewind_pieces}, "input.txt");
        const output_result written = finish_report(c);
        destroy_converter(c);
        if (read.read_failed || written.report_failed || written.warnings_failed)
            std::abort();
    }
    std::string csv_positions;
    const std::size_t header_end = csv.find('\n');
    for (std::size_t start = header_end + 1; start < csv.size();) {
        const std::size_t end = csv.find('\n', start);
        const std::size_t first = csv.find(',', start);
        const std::size_t third = csv.find(',', csv.find(',', first + 1) + 1);
        if (end == std::string::npos || first > end || third > end)
            std::abort();
        csv_positions += csv.substr(first + 1, third - first - 1) + "\n";
        start = end + 1;
    }
    std::size_t points = 0;
    for (std::size_t at = gpx.find("<trkpt "); at != std::string::npos; at = gpx.find("<trkpt ", at + 1))
        ++points;
    if (csv_positions != positions || points != rows_on_the_earth || spooled != other || gpx.size() < 7
        || gpx.compare(gpx.size() - 7, 7, "</gpx>\n") != 0) {
        std::fprintf(stderr, "csv:\n%s\ngpx:\n%s\nreport:\n%s\n", csv.c_str(), gpx.c_str(), report.c_str());
        std::abort();
    }
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    // Compressed inputs are decompressed or refused, which the unit tests
    // check; here only text is compared with the reference.
    const std::string start(reinterpret_cast<const char*>(data + 1), size - 1 < 4 ? size - 1 : 4);
    for (const char* magic : {"\x1f\x8b", "\x28\xb5\x2f\xfd",
                              "\xfd"
                              "7zX",
                              "BZh", "PK\x03\x04"}) {
        if (start.compare(0, std::strlen(magic), magic) == 0)
            return 0;
    }
    using namespace parse_gps_longlat;
    // One converter for each way, kept from input to input, as a program
    // converting many files would.
    static std::string report, got_warnings, words_report, words_warnings;
    static converter* const best = create_converter({append, &report}, {append, &got_warnings}, {});
    static converter* const portable = [] {
        options chosen;
        chosen.portable_code_only = true;
        return create_converter({append, &words_report}, {append, &words_warnings}, chosen);
    }();
    report.clear();
    got_warnings.clear();
    words_report.clear();
    words_warnings.clear();

    piece_source input{data + 1, size - 1, 0, data[0]};
    const input_result read = convert_input(best, {piece_source::read, &input}, "input.txt");
    output_result written = finish_report(best);
    if (read.read_failed || written.report_failed || written.warnings_failed)
        std::abort();

    // The portable code, field by field, gives the same, in other pieces.
    piece_source again{data + 1, size - 1, 0, data[0] ^ 0x5au};
    convert_input(portable, {piece_source::read, &again}, "input.txt");
    written = finish_report(portable);
    if (written.report_failed || written.warnings_failed || words_report != report || words_warnings != got_warnings)
        std::abort();

    const reference_output expected = reference_path(std::string(reinterpret_cast<const char*>(data + 1), size - 1));

    // Every row in the report's form, then the whole agreement.
    for (std::size_t start = 0; start < report.size();) {
        const std::size_t end = report.find('\n', start);
        if (end == std::string::npos || !is_row(report.substr(start, end - start)))
            std::abort();
        start = end + 1;
    }
    if (report != expected.report || got_warnings != expected.warnings) {
        std::fprintf(stderr, "report:\n%s\nexpected:\n%s\nwarnings:\n%s\nexpected:\n%s\n", report.c_str(),
                     expected.report.c_str(), got_warnings.c_str(), expected.warnings.c_str());
        std::abort();
    }
    check_other_formats(data, size, report);
    return 0;
}
