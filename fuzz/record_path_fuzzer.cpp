// libFuzzer target over the whole record path: bytes in, report and warnings
// out. The first input byte chooses how the rest is handed over in pieces, so
// that lines, fields and sentences straddle every kind of block boundary.
// Checked: every row two numbers in the report's form, and exact agreement
// of the report and the warnings with a plain reference path (whole-string
// line splitting, strtod, long double arithmetic, printf) that knows the
// fixed-column records with their warnings, the NMEA sentences and the
// byte-order mark; and with the portable way of reading fields, which knows
// no line shapes.
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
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

bool append(void* context, const char* data, std::size_t size)
{
    static_cast<std::string*>(context)->append(data, size);
    return true;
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

// What the reference path has written, and what it needs to know of the row
// before: whether a sentence made it, with that sentence's time text and
// values, for the rule of one row per fix.
struct reference_output {
    std::string report;
    std::string warnings;
    bool row_from_sentence = false;
    std::string time;
    double latitude = 0;
    double longitude = 0;
};

void warn(reference_output* out, unsigned long long line_number, const std::string& what)
{
    out->warnings += "input.txt:" + std::to_string(line_number) + ": " + what + "\n";
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

bool has_digit(const std::string& text)
{
    for (const char c : text) {
        if (is_digit(c))
            return true;
    }
    return false;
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

// The record's columns, as the README gives them: the latitude in columns 0
// to 9, the longitude in 10 to 20.
constexpr std::size_t record_columns = 21;
constexpr std::size_t latitude_width = 10;
constexpr std::size_t longitude_width = 11;

// A fixed-column record: its columns, each field's number or its warning,
// the longitude's last column, and the row with the latitude south.
void reference_record(const std::string& line, unsigned long long line_number, reference_output* out)
{
    const std::string columns = line.substr(0, record_columns);
    if (columns.find_first_not_of(std::string(" \t\n\v\f\r")) == std::string::npos)
        return;
    const std::string fields[2] = {columns.substr(0, latitude_width),
                                   columns.size() > latitude_width ? columns.substr(latitude_width) : ""};
    const char* const names[2] = {"latitude", "longitude"};
    double degrees[2];
    for (int i = 0; i < 2; ++i) {
        long double v = 0;
        std::size_t end = 0;
        if (!reference_number(fields[i], &v, &end)) {
            warn(out, line_number, std::string("no number in the ") + names[i] + " field");
        } else if (has_digit(fields[i].substr(end))) {
            warn(out, line_number, std::string("more digits after the number in the ") + names[i] + " field");
        } else if (i == 1 && end == longitude_width && line.size() > record_columns && is_digit(line[record_columns])) {
            warn(out, line_number, "the longitude runs past column 20");
        }
        degrees[i] = reference_degrees(v);
    }
    char row[800];
    std::snprintf(row, sizeof row, "%f, %f\n", -degrees[0], degrees[1]);
    out->report += row;
    out->row_from_sentence = false;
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

std::string signed_text(double value)
{
    char text[400];
    std::snprintf(text, sizeof text, "%f", value);
    return std::string(text) == "-0.000000" ? "0.000000" : text;
}

// A line that begins with '$': a position sentence's checks in their order,
// then its row unless the row before came from a sentence of the same time
// and values.
void reference_sentence(const std::string& line, bool terminated, unsigned long long line_number, reference_output* out)
{
    if (line.size() < 7 || line[1] == 'P' || line[6] != ',')
        return;
    const std::string type = line.substr(3, 3);
    if (type != "GGA" && type != "RMC" && type != "GLL" && type != "GNS")
        return;
    const std::string malformed = "malformed " + type + " sentence";
    const std::size_t star = line.find('*');
    if (line.size() > 4096 && (star == std::string::npos || star >= 4094)) {
        warn(out, line_number, malformed);
        return;
    }
    if (star != std::string::npos) {
        unsigned sum = 0;
        for (std::size_t i = 1; i < star; ++i)
            sum ^= static_cast<unsigned char>(line[i]);
        const int high = star + 1 < line.size() ? hex_value(line[star + 1]) : -1;
        const int low = star + 2 < line.size() ? hex_value(line[star + 2]) : -1;
        if (high < 0 || low < 0 || static_cast<unsigned>(high * 16 + low) != sum) {
            warn(out, line_number, "wrong checksum");
            return;
        }
    } else if (!terminated) {
        warn(out, line_number, "sentence cut short");
        return;
    }

    const std::string text = line.substr(7, (star == std::string::npos ? line.size() : star) - 7);
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        if (comma == std::string::npos) {
            fields.push_back(text.substr(start));
            break;
        }
        fields.push_back(text.substr(start, comma - start));
        start = comma + 1;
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

    if (type == "GGA" && (field(6) == "0" || field(6).empty()))
        return;
    if (type == "RMC" && field(2) == "V")
        return;
    if (type == "GLL" && fields.size() >= 6 && field(6) == "V")
        return;
    if (type == "GNS" && field(6).find_first_not_of('N') == std::string::npos)
        return;
    if (latitude.empty() || longitude.empty())
        return;

    if (!is_sentence_number(latitude) || !is_sentence_number(longitude) || (north_south != "N" && north_south != "S")
        || (east_west != "E" && east_west != "W")) {
        warn(out, line_number, malformed);
        return;
    }
    double lat = reference_degrees(std::strtod(latitude.c_str(), nullptr));
    double lon = reference_degrees(std::strtod(longitude.c_str(), nullptr));
    if (north_south == "S")
        lat = -lat;
    if (east_west == "W")
        lon = -lon;
    // Equal as doubles compare: a zero of either sign equals the other.
    if (out->row_from_sentence && out->time == time && out->latitude == lat && out->longitude == lon)
        return;
    out->report += signed_text(lat) + ", " + signed_text(lon) + "\n";
    out->row_from_sentence = true;
    out->time = time;
    out->latitude = lat;
    out->longitude = lon;
}

// The whole input at once: the byte-order mark off its start, then each line
// without its newline and a carriage return before it, as a sentence, an
// encapsulated sentence (nothing) or a record.
reference_output reference_path(std::string text)
{
    reference_output out;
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
        if (!line.empty() && line[0] == '$')
            reference_sentence(line, terminated, line_number, &out);
        else if (line.empty() || line[0] != '!')
            reference_record(line, line_number, &out);
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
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
    return 0;
}
