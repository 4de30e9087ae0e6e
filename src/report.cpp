#include "report.h"

#include <cstdint>

#include "field_conversion.h"
#include "usual_field.h"
#include "usual_record.h"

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
    // Latitude and longitude of each record, side by side; the fields
    // without a number, in order.
    int without_number;
    int numberless[2 * batch_size];
    // Each field's degrees, already rounded, or the field's number until
    // convert_batch puts its degrees in place.
    row_value values[2 * batch_size];
    // The fields the general path converts.
    int unrounded_count;
    // Not bytes: a byte store may alias anything, which would keep the
    // reader's state out of registers in the loop that fills the batch.
    int unrounded[2 * batch_size];
    // The records of a known shape whose fields both rounded, as most do,
    // are kept whole instead.
    bool whole_row[batch_size];
    rounded_row rows[batch_size];
};

// A field the integer path leaves: its number, for convert_batch.
void read_number(record_batch* batch, int index, const field_text& field)
{
    batch->unrounded[batch->unrounded_count++] = index;
    row_value* value = &batch->values[index];
    value->rounded = false;
    value->degrees = 0; // a field without a number converts to 0
    if (!read_decimal_prefix(field.text, field.length, &value->degrees))
        batch->numberless[batch->without_number++] = index;
}

// A usual field's number to its rounded degrees, or, where it lies halfway,
// to the number for convert_batch.
inline void settle(record_batch* batch, int index, const usual_number& number)
{
    row_value* value = &batch->values[index];
    value->negative = number.negative;
    value->whole = number.whole_degrees;
    // One that carries a whole degree (60 minutes or more) goes to the rule
    // too, so that the row takes the two parts as they are.
    value->rounded = round_minutes(number, &value->millionths) && value->millionths < 1000000;
    if (!value->rounded) {
        value->degrees = packed_number(number);
        batch->unrounded[batch->unrounded_count++] = index;
    }
}

// The ways of reading the usual field, chosen once for the run: in words,
// field by field; in vectors, also whole records of a shape met before.
struct in_words {
    struct shapes {};
    static void start(shapes*) {}
    static bool read(const field_text& field, usual_number* number, usual_field_shape*)
    {
        return read_usual_field_in_words(field.text, field.length, number);
    }
    struct numbers {};
    static std::size_t read_known(const shapes&, const char*, numbers*) { return 0; }
    static void settle_known(record_batch*, int, const numbers&) {}
    static void learn(shapes*, const char*, const record_line&, const usual_field_shape&, const usual_field_shape&) {}
};

#if HAVE_VECTOR_PATH
struct in_vectors {
    using shapes = record_shapes;
    __attribute__((target("ssse3"))) static void start(shapes* known) { start_record_shapes(known); }
    __attribute__((target("ssse3"))) static bool read(const field_text& field, usual_number* number,
                                                      usual_field_shape* shape)
    {
        return read_usual_field_in_vectors(field.text, field.length, number, shape);
    }
    using numbers = record_numbers;
    __attribute__((target("ssse3"))) static std::size_t read_known(const shapes& known, const char* text,
                                                                   numbers* read)
    {
        return read_known_record(known, text, read);
    }
    // Both fields rounded at once into a whole row, or, where either lies
    // halfway or carries a degree, settled one by one.
    __attribute__((target("ssse3"))) static void settle_known(record_batch* batch, int record, const numbers& read)
    {
        const int zero = _mm_movemask_epi8(_mm_cmpeq_epi32(read.lanes, _mm_setzero_si128()));
        __m128i parts = read.lanes;
        batch->whole_row[record] = round_minutes_in_vectors(&parts);
        if (batch->whole_row[record]) {
            rounded_row* row = &batch->rows[record];
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row->parts), parts);
            row->negative[0] = read.minus[0] & ((zero & 0xff) != 0xff);
            row->negative[1] = read.minus[1] & ((zero & 0xff00) != 0xff00);
            return;
        }
        usual_number latitude, longitude;
        take_numbers(read, &latitude, &longitude);
        settle(batch, 2 * record, latitude);
        settle(batch, 2 * record + 1, longitude);
    }
    __attribute__((target("ssse3"))) static void learn(shapes* known, const char* text, const record_line& line,
                                                       const usual_field_shape& latitude,
                                                       const usual_field_shape& longitude)
    {
        learn_record_shape(known, text, line, latitude, longitude);
    }
};
#endif

// A usual field as settle has it, any other to its number; true for a usual
// one, whose shape the way may give.
template <typename Way>
inline bool read_field(record_batch* batch, int index, const field_text& field, usual_field_shape* shape)
{
    usual_number number;
    if (!Way::read(field, &number, shape)) {
        read_number(batch, index, field);
        return false;
    }
    settle(batch, index, number);
    return true;
}

// The batch functions stay apart in WebAssembly (see convert_all_in_words).
#if defined(__wasm__)
#define BATCH_STEP __attribute__((noinline))
#else
#define BATCH_STEP
#endif

// Fills the batch with the next records; false once the input has ended.
// Lines of a known shape are read whole, in place, as long as they come; any
// other line by its fields, and its shape learnt when both were usual.
template <typename Way>
BATCH_STEP bool read_batch(record_reader* reader, typename Way::shapes* known, record_batch* batch)
{
    batch->without_number = 0;
    batch->unrounded_count = 0;
    int count = 0;
    bool more = true;
    while (count < batch_size) {
        std::size_t available;
        const char* const ahead = unread_input(reader, &available);
        std::size_t taken = 0;
        const int first_known = count;
        while (count < batch_size && available - taken >= known_record_reach) {
            typename Way::numbers numbers;
            const std::size_t length = Way::read_known(*known, ahead + taken, &numbers);
            if (length == 0)
                break;
            Way::settle_known(batch, count, numbers);
            ++count;
            taken += length;
        }
        take_lines(reader, taken, static_cast<std::uint64_t>(count - first_known));
        if (count == batch_size)
            break;

        const bool learnable = available - taken >= known_record_reach;
        record_line line;
        if (!next_line(reader, &line)) {
            more = false;
            break;
        }
        if (is_blank(line))
            continue;
        const int record = count++;
        batch->whole_row[record] = false;
        batch->line_numbers[record] = line.number;
        usual_field_shape latitude, longitude;
        const bool latitude_usual = read_field<Way>(batch, 2 * record, latitude_field(line), &latitude);
        const bool longitude_usual = read_field<Way>(batch, 2 * record + 1, longitude_field(line), &longitude);
        if (latitude_usual && longitude_usual && learnable)
            Way::learn(known, ahead + taken, line, latitude, longitude);
    }
    batch->count = count;
    return more;
}

void convert_batch(record_batch* batch)
{
    for (int i = 0; i < batch->unrounded_count; ++i) {
        row_value* value = &batch->values[batch->unrounded[i]];
        value->degrees = degrees_from_packed(value->degrees);
    }
}

BATCH_STEP void write_batch(const record_batch& batch, report_writer* writer, const char* input_name,
                            report_writer* warnings)
{
    static const char* const field_names[2] = {"latitude", "longitude"};
    for (int i = 0; i < batch.without_number; ++i) {
        const int field = batch.numberless[i];
        write_warning(warnings, input_name, batch.line_numbers[field / 2], field_names[field % 2]);
    }
    for (int record = 0; record < batch.count; ++record) {
        if (batch.whole_row[record])
            write_rounded_row(writer, batch.rows[record]);
        else
            write_row(writer, batch.values[2 * record], batch.values[2 * record + 1]);
    }
}

// Tells the listener which rows of the batch came with a warning.
void tell_rows(const record_batch& batch, const row_listener& listener)
{
    bool warned[batch_size] = {};
    for (int i = 0; i < batch.without_number; ++i)
        warned[batch.numberless[i] / 2] = true;
    listener.rows_made(listener.context, warned, batch.count);
}

template <typename Way>
void convert_all(record_reader* reader, report_writer* writer, const char* input_name, report_writer* warnings,
                 const row_listener* listener)
{
    typename Way::shapes known;
    Way::start(&known);
    record_batch batch;
    bool more = true;
    while (more && !writer->failed) {
        more = read_batch<Way>(reader, &known, &batch);
        convert_batch(&batch);
        write_batch(batch, writer, input_name, warnings);
        if (listener != nullptr)
            tell_rows(batch, *listener);
    }
}

// The whole record path in one function for each way, so that the way's
// reading inlines into it: the vectors' only where the function itself may
// use SSSE3. A WebAssembly engine, though, optimises a function only for its
// later calls, so there the batch functions stay apart, called for every
// batch, and the one call of the whole path runs no unoptimised loop (a
// third of the time in Chromium, measured in bench/).
#if defined(__wasm__)
#define FLATTENED_UNLESS_WASM
#else
#define FLATTENED_UNLESS_WASM __attribute__((flatten))
#endif
FLATTENED_UNLESS_WASM void convert_all_in_words(record_reader* reader, report_writer* writer, const char* input_name,
                                                report_writer* warnings, const row_listener* listener)
{
    convert_all<in_words>(reader, writer, input_name, warnings, listener);
}

#if HAVE_VECTOR_PATH
__attribute__((target("ssse3"), flatten)) void convert_all_in_vectors(record_reader* reader, report_writer* writer,
                                                                     const char* input_name, report_writer* warnings,
                                                                     const row_listener* listener)
{
    convert_all<in_vectors>(reader, writer, input_name, warnings, listener);
}
#endif

} // namespace

namespace {

void convert_in_best_way(record_reader* reader, report_writer* writer, const char* input_name, report_writer* warnings,
                         const row_listener* listener)
{
#if HAVE_VECTOR_PATH
    if (processor_has_vectors()) {
        convert_all_in_vectors(reader, writer, input_name, warnings, listener);
        return;
    }
#endif
    convert_all_in_words(reader, writer, input_name, warnings, listener);
}

} // namespace

void convert_records(record_reader* reader, report_writer* writer, const char* input_name, report_writer* warnings)
{
    convert_in_best_way(reader, writer, input_name, warnings, nullptr);
}

void convert_records_telling(record_reader* reader, report_writer* writer, const char* input_name,
                             report_writer* warnings, const row_listener& listener)
{
    convert_in_best_way(reader, writer, input_name, warnings, &listener);
}

void convert_records_in_words(record_reader* reader, report_writer* writer, const char* input_name,
                              report_writer* warnings)
{
    convert_all_in_words(reader, writer, input_name, warnings, nullptr);
}
