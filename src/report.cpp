#include "report.h"

#include <cstdint>

#include "field_conversion.h"

namespace {

// Records go through in batches. Each field is read as its line comes, the
// usual ones straight to their rounded degrees; the others are converted
// together, then all rows written. Their conversion is a long chain of
// dependent extended-precision operations; run back to back for many fields
// the chains overlap, where one record at a time stalls on each (the whole
// run takes about 30% less time, measured in bench/).
constexpr int batch_size = 64;

struct record_batch {
    int count;
    std::uint64_t line_numbers[batch_size];
    // Latitude and longitude of each record, side by side.
    bool has_number[2 * batch_size];
    int without_number; // how many are false
    // Each field's degrees, already rounded, or the field's number until
    // convert_batch puts its degrees in place.
    row_value values[2 * batch_size];
    // The fields the general path converts.
    int unrounded_count;
    std::uint8_t unrounded[2 * batch_size];
};
static_assert(2 * batch_size <= 256, "a field's index fits a byte");

// A field the integer path leaves: its number, for convert_batch.
void read_number(record_batch* batch, int index, const field_text& field)
{
    batch->unrounded[batch->unrounded_count++] = static_cast<std::uint8_t>(index);
    double* number = &batch->values[index].degrees;
    *number = 0; // a field without a number converts to 0
    batch->has_number[index] = read_decimal_prefix(field.text, field.length, number);
    batch->without_number += !batch->has_number[index];
}

// The usual field straight to its rounded degrees; any other to its number.
inline void read_field(record_batch* batch, int index, const field_text& field)
{
    row_value* value = &batch->values[index];
    value->rounded = rounded_millionths(field.text, field.length, &value->millionths);
    batch->has_number[index] = true;
    if (!value->rounded)
        read_number(batch, index, field);
}

// Fills the batch with the next records; false once the input has ended.
bool read_batch(record_reader* reader, record_batch* batch)
{
    batch->count = 0;
    batch->without_number = 0;
    batch->unrounded_count = 0;
    record_line line;
    while (batch->count < batch_size) {
        if (!next_line(reader, &line))
            return false;
        if (is_blank(line))
            continue;
        const int record = batch->count++;
        read_field(batch, 2 * record, latitude_field(line));
        read_field(batch, 2 * record + 1, longitude_field(line));
        batch->line_numbers[record] = line.number;
    }
    return true;
}

void convert_batch(record_batch* batch)
{
    for (int i = 0; i < batch->unrounded_count; ++i) {
        row_value* value = &batch->values[batch->unrounded[i]];
        value->degrees = degrees_from_packed(value->degrees);
    }
}

void write_batch(const record_batch& batch, report_writer* writer, const char* input_name, std::FILE* warnings)
{
    static const char* const field_names[2] = {"latitude", "longitude"};
    for (int i = 0; i < 2 * batch.count && batch.without_number > 0; ++i) {
        if (!batch.has_number[i]) {
            std::fprintf(warnings, "%s:%llu: no number in the %s field\n", input_name,
                         static_cast<unsigned long long>(batch.line_numbers[i / 2]), field_names[i % 2]);
        }
    }
    for (int record = 0; record < batch.count; ++record)
        write_row(writer, batch.values[2 * record], batch.values[2 * record + 1]);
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
