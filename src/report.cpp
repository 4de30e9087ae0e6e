#include "report.h"

#include "field_conversion.h"

namespace {

double convert_field(field_text field, const char* field_name, const record_line& line, const char* input_name,
                     std::FILE* warnings)
{
    bool has_number;
    const double degrees = to_decimal_degrees(field.text, field.length, &has_number);
    if (!has_number) {
        std::fprintf(warnings, "%s:%llu: no number in the %s field\n", input_name,
                     static_cast<unsigned long long>(line.number), field_name);
    }
    return degrees;
}

} // namespace

void convert_records(record_reader* reader, report_writer* writer, const char* input_name, std::FILE* warnings)
{
    record_line line;
    while (!writer->failed && next_line(reader, &line)) {
        if (is_blank(line))
            continue;
        const double latitude = convert_field(latitude_field(line), "latitude", line, input_name, warnings);
        const double longitude = convert_field(longitude_field(line), "longitude", line, input_name, warnings);
        write_row(writer, latitude, longitude);
    }
}
