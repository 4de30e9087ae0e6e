// The loop that takes every line of the input to its row. Each line goes by
// its kind (lines/line_kind.h): records of a known shape whole, in place, as
// long as they come (lines/known_shapes.h); sentences (lines/nmea_sentence.h,
// one row a fix, lines/same_fix.h); any other record field by field
// (lines/fixed_record.h). The rows gather in batches (row_batch.h), which
// are converted and written together.
#include "convert.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "lines/fixed_record.h"
#include "lines/known_shapes.h"
#include "lines/line_kind.h"
#include "lines/nmea_sentence.h"
#include "lines/same_fix.h"
#include "numbers/decimal_number.h"
#include "numbers/field_number.h"
#include "numbers/processor_features.h"
#include "numbers/usual_field_vectors.h"
#include "numbers/usual_field_words.h"
#include "numbers/x87_precision.h"
#include "output/report_rows.h"
#include "output/warnings.h"
#include "row_batch.h"

using namespace parse_gps_longlat;

namespace {

// The two readers of the usual field, one chosen for the run: in 64-bit
// words on any processor, or in SSSE3 vectors, with the known-shape cache.
struct fields_in_words {
    static constexpr bool with_known_shapes = false;
    static bool read(const field_text& field, usual_number* number, usual_field_shape* shape)
    {
        return read_usual_field_in_words(field.text, field.length, number, shape);
    }
};

#if HAVE_VECTOR_PATH
struct fields_in_vectors {
    static constexpr bool with_known_shapes = true;
    VECTOR_CODE static bool read(const field_text& field, usual_number* number, usual_field_shape* shape)
    {
        return read_usual_field_in_vectors(field.text, field.length, number, shape);
    }
};
#endif

// What a run remembers from line to line.
struct run_state {
#if HAVE_VECTOR_PATH
    known_shapes known; // with the vectors only
#endif
    last_fix last;
};

// A sentence's number, which has no sign and no blank (nmea_sentence.h),
// by the integer path where it is usual, else read by strtod, which reads
// any length exactly and stops at the comma that follows.
template <typename Fields>
field_number read_sentence_number(const field_text& field, bool negative)
{
    field_number value;
    usual_field_shape shape;
    value.usual = field.length <= max_field_length && Fields::read(field, &value.number, &shape);
    value.ddmm = 0;
    if (value.usual) {
        value.number.negative = negative;
    } else {
        const double magnitude = std::strtod(field.text, nullptr);
        value.ddmm = negative ? -magnitude : magnitude;
    }
    return value;
}

// A sentence's value is signed by its hemisphere, and shows no minus where
// it rounds to zero.
constexpr sign_rule with_hemisphere = {false, true};

void add_sentence_value(row_batch* batch, int index, const field_number& value)
{
    if (value.usual)
        add_usual_value(batch, index, value.number, with_hemisphere);
    else
        add_unrounded(batch, index, value.ddmm, with_hemisphere);
}

// One sentence: a row for a new fix, a warning, or nothing.
template <typename Fields>
void read_one_sentence(run_state* state, const input_line& line, row_batch* batch)
{
    sentence_position position;
    switch (read_sentence(line, &position)) {
    case sentence_verdict::no_position:
        return;
    case sentence_verdict::wrong_checksum:
        add_warning(batch, line.number, warning::wrong_checksum);
        return;
    case sentence_verdict::cut_short:
        add_warning(batch, line.number, warning::cut_short);
        return;
    case sentence_verdict::malformed:
        add_warning(batch, line.number, malformed_warning(position.type));
        return;
    case sentence_verdict::position:
        break;
    }
    const field_number latitude = read_sentence_number<Fields>(position.latitude, position.south);
    const field_number longitude = read_sentence_number<Fields>(position.longitude, position.west);
    if (repeats_last_fix(&state->last, position.time, latitude, longitude))
        return;
    const int row = start_row(batch);
    add_sentence_value(batch, 2 * row, latitude);
    add_sentence_value(batch, 2 * row + 1, longitude);
}

// A record's field: its number by the integer path where usual, else by the
// general one; a field without a number converts to 0, and the rule gives +0
// for it. A file in another format has such fields on every line.
template <typename Fields>
inline field_reading read_record_field(row_batch* batch, int index, const field_text& field,
                                       const record_field_layout& layout, bool* usual, usual_field_shape* shape)
{
    usual_number number;
    if (Fields::read(field, &number, shape)) {
        *usual = true;
        add_usual_value(batch, index, number, layout.shown);
        return {true, static_cast<std::size_t>(shape->end)};
    }
    *usual = false;
    double ddmm;
    field_reading reading = {false, 0};
    reading.has_number = read_decimal_prefix(field.text, field.length, &ddmm, &reading.end);
    if (reading.has_number)
        add_unrounded(batch, index, ddmm, layout.shown);
    else
        batch->values[index] = shown_rounded(false, 0, 0, layout.shown);
    return reading;
}

// One fixed-column record, field by field; its shape is learnt when both
// fields were usual and neither warned.
template <typename Fields>
void read_one_record(run_state* state, const input_line& line, row_batch* batch)
{
    forget_fix(&state->last);
    const int row = start_row(batch);
    const field_text latitude = record_field(line, record_latitude.columns);
    const field_text longitude = record_field(line, record_longitude.columns);
    bool latitude_usual, longitude_usual;
    usual_field_shape latitude_shape = {}, longitude_shape = {};
    const field_reading latitude_read =
        read_record_field<Fields>(batch, 2 * row, latitude, record_latitude, &latitude_usual, &latitude_shape);
    const field_reading longitude_read =
        read_record_field<Fields>(batch, 2 * row + 1, longitude, record_longitude, &longitude_usual, &longitude_shape);

    warning what;
    const bool latitude_warned = field_warning(record_latitude, latitude, latitude_read, &what);
    if (latitude_warned)
        add_warning(batch, line.number, what);
    bool longitude_warned = field_warning(record_longitude, longitude, longitude_read, &what);
    if (!longitude_warned && longitude_runs_past(line, longitude_read)) {
        what = warning::longitude_past_last_column;
        longitude_warned = true;
    }
    if (longitude_warned)
        add_warning(batch, line.number, what);
    batch->warned[row] = latitude_warned || longitude_warned;
#if HAVE_VECTOR_PATH
    if constexpr (Fields::with_known_shapes) {
        if (latitude_usual && longitude_usual && !batch->warned[row])
            learn_shape(&state->known, line, latitude_shape, longitude_shape);
    }
#endif
}

// The batch functions stay apart in WebAssembly (see convert_all_in_words).
#if defined(__wasm__)
#define BATCH_STEP __attribute__((noinline))
#else
#define BATCH_STEP
#endif

// Fills the batch with the next rows and their warnings; false once the
// input has ended.
template <typename Fields>
BATCH_STEP bool read_batch(line_reader* reader, run_state* state, row_batch* batch)
{
    start_batch(batch);
    while (has_room(*batch)) {
#if HAVE_VECTOR_PATH
        if constexpr (Fields::with_known_shapes) {
            if (take_known_records(state->known, reader, batch) > 0)
                forget_fix(&state->last);
            if (batch->count == batch_size)
                break;
        }
#endif
        input_line line;
        if (!next_line(reader, &line))
            return false;
        switch (kind_of(line)) {
        case line_kind::sentence:
            read_one_sentence<Fields>(state, line, batch);
            break;
        case line_kind::record:
            read_one_record<Fields>(state, line, batch);
            break;
        case line_kind::encapsulated:
        case line_kind::blank:
            break;
        }
    }
    return true;
}

BATCH_STEP void write_batch(const row_batch& batch, converter* c, const char* input_name, std::size_t name_length)
{
    const listener* told = c->chosen.told;
    for (int i = 0; i < batch.warning_count; ++i) {
        const line_warning& each = batch.warnings[i];
        const warning_text text = text_of(each.what);
        write_warning(&c->warnings, input_name, name_length, each.line_number, text);
        if (told != nullptr)
            told->warning_made(told->context, each.line_number, text.text, text.length);
    }
    for (int row = 0; row < batch.count; ++row) {
        if (batch.whole_row[row])
            write_rounded_row(&c->report, batch.rows[row]);
        else
            write_row(&c->report, batch.values[2 * row], batch.values[2 * row + 1]);
    }
    if (told != nullptr)
        told->rows_made(told->context, batch.warned, batch.count);
}

template <typename Fields>
void convert_all(converter* c, const char* input_name)
{
    run_state state;
#if HAVE_VECTOR_PATH
    if constexpr (Fields::with_known_shapes)
        start_known_shapes(&state.known);
#endif
    forget_fix(&state.last);
    state.last.time_length = 0;
    const std::size_t name_length = std::strlen(input_name);
    row_batch batch;
    bool more = true;
    while (more && !c->report.failed) {
        more = read_batch<Fields>(&c->reader, &state, &batch);
        convert_unrounded(&batch);
        write_batch(batch, c, input_name, name_length);
    }
}

// The whole loop in one function for each reader of fields, so that the
// reader inlines into it: the vectors' only where the function itself may
// use SSSE3. A WebAssembly engine, though, optimises a function only for its
// later calls, so there the batch functions stay apart, called for every
// batch, and the one call of the whole loop runs no unoptimised loop (a
// third of the time in Chromium, bench/README.md).
#if defined(__wasm__)
#define FLATTENED_UNLESS_WASM
#else
#define FLATTENED_UNLESS_WASM __attribute__((flatten))
#endif
FLATTENED_UNLESS_WASM void convert_all_in_words(converter* c, const char* input_name)
{
    convert_all<fields_in_words>(c, input_name);
}

#if HAVE_VECTOR_PATH
__attribute__((target("ssse3"), flatten)) void convert_all_in_vectors(converter* c, const char* input_name)
{
    convert_all<fields_in_vectors>(c, input_name);
}
#endif

} // namespace

converter* parse_gps_longlat::create_converter(byte_sink report, byte_sink warnings, const options& chosen)
{
    converter* c = new (std::nothrow) converter;
    if (c == nullptr)
        return nullptr;
    start_output(&c->warnings, warnings);
    start_output(&c->report, report, &c->warnings);
    c->chosen = chosen;
    return c;
}

void parse_gps_longlat::destroy_converter(converter* c)
{
    delete c;
}

void parse_gps_longlat::begin_report(converter* c)
{
    write_report_header(&c->report);
}

input_result parse_gps_longlat::convert_input(converter* c, byte_source input, const char* input_name)
{
    start_reading(&c->reader, input);
    const unsigned saved_precision = use_extended_precision();
#if HAVE_VECTOR_PATH
    if (!c->chosen.portable_code_only && processor_has_vectors())
        convert_all_in_vectors(c, input_name);
    else
        convert_all_in_words(c, input_name);
#else
    convert_all_in_words(c, input_name);
#endif
    restore_precision(saved_precision);
    return {c->reader.failed, c->reader.read_errno, c->reader.line_count};
}

bool parse_gps_longlat::flush_warnings(converter* c)
{
    return flush_output(&c->warnings);
}

std::uint64_t parse_gps_longlat::warning_bytes(const converter* c)
{
    return c->warnings.handed_on + c->warnings.used;
}

output_result parse_gps_longlat::finish_report(converter* c)
{
    const bool warnings_written = flush_output(&c->warnings);
    const bool report_written = flush_output(&c->report);
    return {!report_written, c->report.write_errno, !warnings_written};
}
