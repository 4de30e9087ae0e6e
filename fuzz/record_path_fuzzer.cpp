// libFuzzer target over the whole record path: bytes in, report and warnings
// out. The first input byte chooses how the rest is handed over in pieces, so
// that lines and fields straddle every kind of block boundary. Checked: one
// row for each non-blank line, every row two numbers in the report's form,
// and row-for-row agreement with a plain reference path (whole-string line
// splitting, strtod on the decimal prefix, long double arithmetic, printf),
// and with the portable way of reading fields, which knows no line shapes.
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "record_reader.h"
#include "report.h"
#include "report_writer.h"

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

// The reference: the decimal prefix found by a plain scan, read by strtod.
bool reference_number(const std::string& field, long double* value)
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    static auto reader = std::make_unique<record_reader>();
    static auto writer = std::make_unique<report_writer>();
    static auto warnings = std::make_unique<report_writer>();
    piece_source input{data + 1, size - 1, 0, data[0]};
    std::string report, got_warnings;
    start_reading(reader.get(), {piece_source::read, &input});
    start_writing(warnings.get(), {append, &got_warnings});
    start_writing(writer.get(), {append, &report}, warnings.get());
    convert_records(reader.get(), writer.get(), "input.txt", warnings.get());
    if (!flush_report(writer.get()) || !flush_report(warnings.get()) || reader->failed)
        std::abort();

    // The portable way, field by field, gives the same, in other pieces.
    piece_source again{data + 1, size - 1, 0, data[0] ^ 0x5au};
    std::string words_report, words_warnings;
    start_reading(reader.get(), {piece_source::read, &again});
    start_writing(warnings.get(), {append, &words_warnings});
    start_writing(writer.get(), {append, &words_report}, warnings.get());
    convert_records_in_words(reader.get(), writer.get(), "input.txt", warnings.get());
    if (!flush_report(writer.get()) || !flush_report(warnings.get()) || words_report != report
        || words_warnings != got_warnings)
        std::abort();

    // The reference over the whole input at once.
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string expected_report, expected_warnings;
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
        line = line.substr(0, record_width);
        if (line.find_first_not_of(std::string(" \t\n\v\f\r")) == std::string::npos)
            continue;
        const std::string fields[2] = {line.substr(0, latitude_width),
                                       line.size() > longitude_column ? line.substr(longitude_column) : ""};
        double degrees[2];
        for (int i = 0; i < 2; ++i) {
            long double v = 0;
            if (!reference_number(fields[i], &v)) {
                expected_warnings += "input.txt:" + std::to_string(line_number) + ": no number in the "
                                   + (i == 0 ? "latitude" : "longitude") + " field\n";
            }
            degrees[i] = reference_degrees(v);
        }
        char row[800];
        std::snprintf(row, sizeof row, "%f, %f\n", -degrees[0], degrees[1]);
        expected_report += row;
    }

    // Every row in the report's form, then the whole agreement.
    for (std::size_t start = 0; start < report.size();) {
        const std::size_t end = report.find('\n', start);
        if (end == std::string::npos || !is_row(report.substr(start, end - start)))
            std::abort();
        start = end + 1;
    }
    if (report != expected_report || got_warnings != expected_warnings) {
        std::fprintf(stderr, "report:\n%s\nexpected:\n%s\nwarnings:\n%s\nexpected:\n%s\n", report.c_str(),
                     expected_report.c_str(), got_warnings.c_str(), expected_warnings.c_str());
        std::abort();
    }
    return 0;
}
