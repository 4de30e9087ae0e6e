#include "report.h"

#include <cstdint>

#include "field_conversion.h"

namespace {

// Records go through in batches: every field of a batch is read, then all
// are converted, then all written. The conversion is a long chain of
// dependent extended-precision operations; run back to back for many fields
// the chains overlap, where one record at a time stalls on each (the whole
// run takes about 30% less time, measured in bench/).
constexpr int batch_size = 64;

struct record_batch {
    int count;
    int unrounded;      // fields the general path converts
    int without_number; // fields that hold no number
    std::uint64_t line_numbers[batch_size];
    // Latitude and longitude of each record, side by side.
    bool has_number[2 * batch_size];
    // Each field's degrees, already rounded, or the field's number until
    // convert_batch puts its degrees in place.
    row_value values[2 * batch_size];
};

// Fills the batch with the next records; false once the input has ended.
bool read_batch(record_reader* reader, record_batch* batch)
{
    batch->count = 0;
    batch->unrounded = 0;
    batch->without_number = 0;
    record_line line;
    while (batch->count < batch_size) {
        if (!next_line(reader, &line))
            return false;
        if (is_blank(line))
            continue;
        const int record = batch->count++;
        const field_text fields[2] = {latitude_field(line), longitude_field(line)};
        for (int i = 0; i < 2; ++i) {
            row_value* value = &batch->values[2 * record + i];
            value->rounded = rounded_millionths(fields[i].text, fields[i].length, &value->millionths);
            bool has_number = true;
            if (!value->rounded) {
                ++batch->unrounded;
                value->degrees = 0; // a field without a number converts to 0
                has_number = read_decimal_prefix(fields[i].text, fields[i].length, &value->degrees);
                batch->without_number += !has_number;
            }
            batch->has_number[2 * record + i] = has_number;
        }
        batch->line_numbers[record] = line.number;
    }
    return true;
}

void convert_batch(record_batch* batch)
{
    if (batch->unrounded == 0)
        return;
    for (int i = 0; i < 2 * batch->count; ++i) {
        if (!batch->values[i].rounded)
            batch->values[i].degrees = degrees_from_packed(batch->values[i].degrees);
    }
}

void write_batch(const record_batch& batch, report_writer* writer, const char* input_name, std::FILE* warnings)
{
    static const char* const field_names[2] = {"latitude", "longitude"};
    for (int record = 0; record < batch.count; ++record) {
        for (int i = 0; i < 2 && batch.without_number > 0; ++i) {
            if (!batch.has_number[2 * record + i]) {
                std::fprintf(warnings, "%s:%llu: no number in the %s field\n", input_name,
                             static_cast<unsigned long long>(batch.line_numbers[record]), field_names[i]);
            }
        }
        write_row(writer, batch.values[2 * record], batch.values[2 * record + 1]);
    }
}

} // namespace

void convert_records(record_reader* reader, report_writer* writer, const char* input_name, std::FILE* warnings)
{
    record_batch batch;
    bool more = true;
    while (more && !writer->failed) {
        more = read_batch(reader, &batch);
        convert_batch(&batch);
        write_batch(batch, writer, input_name, warnings);
    }
}
