#include "report.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "field_conversion.h"
#include "nmea_sentence.h"
#include "processor_features.h"
#include "usual_field_vectors.h"
#include "usual_field_words.h"
#include "usual_number.h"
#include "usual_record.h"
#include "ways_for_tests.h"

namespace {

// What a warning says, after "<name>:<line>: ".
enum class warning : int {
    latitude_without_number,
    longitude_without_number,
    latitude_more_digits,
    longitude_more_digits,
    longitude_past_last_column,
    wrong_checksum,
    cut_short,
    malformed_sentence, // one for each sentence type, in its order
};
struct warning_text {
    const char* text;
    std::size_t length;
};
template <std::size_t size>
constexpr warning_text text_of(const char (&text)[size])
{
    return {text, size - 1};
}
constexpr warning_text warning_texts[] = {
    text_of("no number in the latitude field"),
    text_of("no number in the longitude field"),
    text_of("more digits after the number in the latitude field"),
    text_of("more digits after the number in the longitude field"),
    text_of("the longitude runs past column 20"),
    text_of("wrong checksum"),
    text_of("sentence cut short"),
    text_of("malformed GGA sentence"),
    text_of("malformed RMC sentence"),
    text_of("malformed GLL sentence"),
    text_of("malformed GNS sentence"),
};
static_assert(sizeof warning_texts / sizeof warning_texts[0]
                  == static_cast<int>(warning::malformed_sentence) + sentence_type_count,
              "a text for every warning");
static_assert(record_width == 21, "the warning names the longitude's last column");

warning malformed(sentence_type type)
{
    return static_cast<warning>(static_cast<int>(warning::malformed_sentence) + static_cast<int>(type));
}

// Records go through in batches. Each field is read as its line comes, the
// usual ones straight to their rounded degrees; the others are converted
// together, then all rows written. Their conversion is a long chain of
// dependent extended-precision operations; run back to back for many fields
// the chains overlap, where one record at a time stalls on each (the whole
// run takes about 30% less time, measured in bench/).
constexpr int batch_size = 64;
// A batch ends early when its warnings fill up: lines that make no row, as
// sentences with a wrong checksum, may still warn.
constexpr int most_batch_warnings = 2 * batch_size;

// How a value of the general path is shown once converted: a fixed-column
// latitude negated (every latitude is reported south of the equator), a
// fixed-column longitude as converted, a sentence's value, signed already by
// its hemisphere, without a minus where it rounds to zero.
enum class shown_sign : int { negated, as_converted, without_negative_zero };

// Not bytes: a byte store may alias anything, which would keep the reader's
// state out of registers in the loop that fills the batch.
struct unrounded_value {
    int index; // into the batch's values
    shown_sign sign;
    double packed; // the field's number, ddmm.mmmm
};

struct line_warning {
    std::uint64_t line_number;
    warning what;
};

struct record_batch {
    int count;
    bool warned[batch_size];
    // Latitude and longitude of each row, side by side.
    row_value values[2 * batch_size];
    int unrounded_count;
    unrounded_value unrounded[2 * batch_size];
    int warning_count;
    line_warning warnings[most_batch_warnings];
    // The rows of records of a known shape whose fields both rounded, as
    // most do, are kept whole instead.
    bool whole_row[batch_size];
    rounded_row rows[batch_size];
};

int start_row(record_batch* batch)
{
    const int row = batch->count++;
    batch->whole_row[row] = false;
    batch->warned[row] = false;
    return row;
}

void add_warning(record_batch* batch, std::uint64_t line_number, warning what)
{
    batch->warnings[batch->warning_count++] = {line_number, what};
}

void add_unrounded(record_batch* batch, int index, double packed, shown_sign sign)
{
    batch->values[index].rounded = false;
    batch->unrounded[batch->unrounded_count++] = {index, sign, packed};
}

// A usual field's value: rounded to six decimals by the integer path, or,
// where it lies halfway or carries a whole degree (60 minutes or more), the
// number for the general path, so that the row takes the two parts as they
// are. number.negative is the value's sign.
inline void add_usual_value(record_batch* batch, int index, const usual_number& number, shown_sign sign)
{
    row_value* value = &batch->values[index];
    value->whole = number.whole_degrees;
    value->rounded = round_minutes(number, &value->millionths) && value->millionths < 1000000;
    if (!value->rounded) {
        add_unrounded(batch, index, packed_number(number), sign);
        return;
    }
    switch (sign) {
    case shown_sign::negated: // a minus also for 0, as "%f" writes -0.0
        value->minus = !number.negative;
        break;
    case shown_sign::as_converted:
        value->minus = number.negative;
        break;
    case shown_sign::without_negative_zero:
        value->minus = number.negative && (value->whole | value->millionths) != 0;
        break;
    }
}

// The ways of reading the usual field, chosen once for the run: in words,
// field by field; in vectors, also whole records of a shape met before.
struct in_words {
    struct shapes {};
    static void start(shapes*) {}
    static bool read(const field_text& field, usual_number* number, usual_field_shape* shape, int* end)
    {
        *shape = {};
        return read_usual_field_in_words(field.text, field.length, number, end);
    }
    struct numbers {};
    static std::size_t read_known(const shapes&, const char*, numbers*) { return 0; }
    static void add_known(record_batch*, int, const numbers&) {}
    static void learn(shapes*, const char*, const record_line&, const usual_field_shape&, const usual_field_shape&) {}
};

#if HAVE_VECTOR_PATH
struct in_vectors {
    using shapes = record_shapes;
    VECTOR_CODE static void start(shapes* known) { start_record_shapes(known); }
    VECTOR_CODE static bool read(const field_text& field, usual_number* number,
                                 usual_field_shape* shape, int* end)
    {
        const bool usual = read_usual_field_in_vectors(field.text, field.length, number, shape);
        *end = shape->end;
        return usual;
    }
    using numbers = record_numbers;
    VECTOR_CODE static std::size_t read_known(const shapes& known, const char* text,
                                              numbers* read)
    {
        return read_known_record(known, text, read);
    }
    // Both fields rounded at once into a whole row, or, where either lies
    // halfway or carries a degree, added one by one.
    VECTOR_CODE static void add_known(record_batch* batch, int row, const numbers& read)
    {
        const int zero = _mm_movemask_epi8(_mm_cmpeq_epi32(read.lanes, _mm_setzero_si128()));
        __m128i parts = read.lanes;
        batch->whole_row[row] = round_minutes_in_vectors(&parts);
        batch->warned[row] = false;
        if (batch->whole_row[row]) {
            rounded_row* rounded = &batch->rows[row];
            _mm_storeu_si128(reinterpret_cast<__m128i*>(rounded->parts), parts);
            rounded->minus[0] = !(read.minus[0] & ((zero & 0xff) != 0xff));
            rounded->minus[1] = read.minus[1] & ((zero & 0xff00) != 0xff00);
            return;
        }
        usual_number latitude, longitude;
        take_numbers(read, &latitude, &longitude);
        add_usual_value(batch, 2 * row, latitude, shown_sign::negated);
        add_usual_value(batch, 2 * row + 1, longitude, shown_sign::as_converted);
    }
    VECTOR_CODE static void learn(shapes* known, const char* text, const record_line& line,
                                  const usual_field_shape& latitude,
                                  const usual_field_shape& longitude)
    {
        learn_record_shape(known, text, line, latitude, longitude);
    }
};
#endif

// The position of the sentence that made the row before, for telling the
// same fix again (GGA, RMC and GLL of one second) from a new one.
struct sentence_value {
    bool usual;
    usual_number number; // with the hemisphere's sign, where usual
    double packed;       // signed by the hemisphere, where not
};

struct previous_fix {
    bool valid; // false after a fixed-column row, or before any
    std::size_t time_length;
    char time[line_head_room];
    sentence_value latitude;
    sentence_value longitude;
};

template <typename Reading>
struct path_state {
    typename Reading::shapes known;
    previous_fix previous;
};

double converted(const sentence_value& value)
{
    return degrees_from_packed(value.usual ? packed_number(value.number) : value.packed);
}

// Whether the two convert to the same double. Usual numbers do exactly when
// their digits give the same value (with six decimals at most, different
// values differ by 10^-6 and more, which every step keeps apart), and a zero
// is a zero whatever its sign.
bool same_value(const sentence_value& a, const sentence_value& b)
{
    if (a.usual && b.usual) {
        const usual_number& x = a.number;
        const usual_number& y = b.number;
        return x.whole_degrees == y.whole_degrees && x.minutes_e6 == y.minutes_e6
            && (x.negative == y.negative || (x.whole_degrees | x.minutes_e6) == 0);
    }
    return converted(a) == converted(b);
}

// A sentence's number, which has no sign and no blank (nmea_sentence.h),
// by the integer path where it is usual, else read by strtod, which reads
// any length exactly and stops at the comma that follows.
template <typename Reading>
sentence_value read_sentence_value(const field_text& field, bool negative)
{
    sentence_value value;
    usual_field_shape shape;
    int end;
    value.usual = field.length <= max_field_length && Reading::read(field, &value.number, &shape, &end);
    value.packed = 0;
    if (value.usual) {
        value.number.negative = negative;
    } else {
        const double magnitude = std::strtod(field.text, nullptr);
        value.packed = negative ? -magnitude : magnitude;
    }
    return value;
}

void add_sentence_value(record_batch* batch, int index, const sentence_value& value)
{
    if (value.usual)
        add_usual_value(batch, index, value.number, shown_sign::without_negative_zero);
    else
        add_unrounded(batch, index, value.packed, shown_sign::without_negative_zero);
}

// One sentence: a row for a new fix, a warning, or nothing.
template <typename Reading>
void read_one_sentence(path_state<Reading>* state, const record_line& line, record_batch* batch)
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
        add_warning(batch, line.number, malformed(position.type));
        return;
    case sentence_verdict::position:
        break;
    }
    const sentence_value latitude = read_sentence_value<Reading>(position.latitude, position.south);
    const sentence_value longitude = read_sentence_value<Reading>(position.longitude, position.west);
    previous_fix* previous = &state->previous;
    const bool same_time = previous->time_length == position.time.length
                        && std::memcmp(previous->time, position.time.text, position.time.length) == 0;
    if (previous->valid && same_time && same_value(previous->latitude, latitude)
        && same_value(previous->longitude, longitude))
        return;
    previous->valid = true;
    previous->time_length = position.time.length;
    std::memcpy(previous->time, position.time.text, position.time.length);
    previous->latitude = latitude;
    previous->longitude = longitude;

    const int row = start_row(batch);
    add_sentence_value(batch, 2 * row, latitude);
    add_sentence_value(batch, 2 * row + 1, longitude);
}

// What reading a fixed-column field found.
struct field_reading {
    bool has_number;
    bool usual;
    std::size_t end; // of the number, from the field's start
    usual_field_shape shape;
};

template <typename Reading>
inline field_reading read_record_field(record_batch* batch, int index, const field_text& field, shown_sign sign)
{
    field_reading reading;
    usual_number number;
    int end;
    if (Reading::read(field, &number, &reading.shape, &end)) {
        reading.has_number = true;
        reading.usual = true;
        reading.end = static_cast<std::size_t>(end);
        add_usual_value(batch, index, number, sign);
        return reading;
    }
    double packed;
    reading.usual = false;
    reading.end = 0;
    reading.has_number = read_decimal_prefix(field.text, field.length, &packed, &reading.end);
    if (reading.has_number) {
        add_unrounded(batch, index, packed, sign);
        return reading;
    }
    // A field without a number converts to 0, and the rule gives +0 for it:
    // shown negated, that is -0.000000. A file in another format has such
    // fields on every line.
    row_value* value = &batch->values[index];
    value->rounded = true;
    value->whole = 0;
    value->millionths = 0;
    value->minus = sign == shown_sign::negated;
    return reading;
}

// The field's warning, if it has one: no number, or a digit after the number
// in its columns, the sign of a line whose fields are not in the columns.
bool warn_about_field(record_batch* batch, std::uint64_t line_number, const field_text& field,
                      const field_reading& reading, warning without_number, warning more_digits)
{
    if (!reading.has_number) {
        add_warning(batch, line_number, without_number);
        return true;
    }
    for (std::size_t i = reading.end; i < field.length; ++i) {
        if (is_digit(field.text[i])) {
            add_warning(batch, line_number, more_digits);
            return true;
        }
    }
    return false;
}

// One fixed-column record, field by field; its shape is learnt when both
// fields were usual and neither warned, and learn_at is where the line lies
// in the unread input (null where the input there is too short to learn).
template <typename Reading>
void read_one_record(path_state<Reading>* state, const record_line& line, const char* learn_at, record_batch* batch)
{
    state->previous.valid = false;
    const int row = start_row(batch);
    const field_text latitude = record_field(line, latitude_columns);
    const field_text longitude = record_field(line, longitude_columns);
    const field_reading latitude_read = read_record_field<Reading>(batch, 2 * row, latitude, shown_sign::negated);
    const field_reading longitude_read =
        read_record_field<Reading>(batch, 2 * row + 1, longitude, shown_sign::as_converted);

    const bool latitude_warned = warn_about_field(batch, line.number, latitude, latitude_read,
                                                  warning::latitude_without_number, warning::latitude_more_digits);
    bool longitude_warned = warn_about_field(batch, line.number, longitude, longitude_read,
                                             warning::longitude_without_number, warning::longitude_more_digits);
    // A longitude that fills its columns and goes on in the next has lost
    // its last digits.
    if (!longitude_warned && longitude_read.end == longitude_columns.width && line.length > record_width
        && is_digit(line.text[record_width])) {
        add_warning(batch, line.number, warning::longitude_past_last_column);
        longitude_warned = true;
    }
    batch->warned[row] = latitude_warned || longitude_warned;
    if (learn_at != nullptr && latitude_read.usual && longitude_read.usual && !batch->warned[row])
        Reading::learn(&state->known, learn_at, line, latitude_read.shape, longitude_read.shape);
}

// Reads the lines of a known shape at the start of the unread input, as long
// as they come; returns how many bytes they took.
template <typename Reading>
inline std::size_t read_known_records(path_state<Reading>* state, const char* ahead, std::size_t available,
                                      record_batch* batch)
{
    std::size_t taken = 0;
    int row = batch->count;
    while (row < batch_size && available - taken >= known_record_reach) {
        typename Reading::numbers numbers;
        const std::size_t length = Reading::read_known(state->known, ahead + taken, &numbers);
        if (length == 0)
            break;
        Reading::add_known(batch, row, numbers);
        ++row;
        taken += length;
    }
    if (row != batch->count)
        state->previous.valid = false;
    batch->count = row;
    return taken;
}

// The batch functions stay apart in WebAssembly (see convert_all_in_words).
#if defined(__wasm__)
#define BATCH_STEP __attribute__((noinline))
#else
#define BATCH_STEP
#endif

// Fills the batch with the next rows and their warnings; false once the
// input has ended. Each line goes by its kind: records of a known shape
// whole, in place, as long as they come; sentences; any other record field
// by field.
template <typename Reading>
BATCH_STEP bool read_batch(record_reader* reader, path_state<Reading>* state, record_batch* batch)
{
    batch->count = 0;
    batch->unrounded_count = 0;
    batch->warning_count = 0;
    while (batch->count < batch_size && batch->warning_count + 2 <= most_batch_warnings) {
        std::size_t available;
        const char* const ahead = unread_input(reader, &available);
        // A sentence is no record of a known shape; a log of sentences need
        // not try each of its lines for one.
        std::size_t taken = 0;
        if (available == 0 || ahead[0] != sentence_start) {
            const int rows_before = batch->count;
            taken = read_known_records(state, ahead, available, batch);
            take_lines(reader, taken, static_cast<std::uint64_t>(batch->count - rows_before));
            if (batch->count == batch_size)
                break;
        }

        const bool learnable = available - taken >= known_record_reach;
        record_line line;
        if (!next_line(reader, &line))
            return false;
        if (line.length > 0 && line.text[0] == sentence_start)
            read_one_sentence(state, line, batch);
        else if (line.length > 0 && line.text[0] == encapsulated_start)
            continue;
        else if (!is_blank(line))
            read_one_record(state, line, learnable ? ahead + taken : nullptr, batch);
    }
    return true;
}

// Whether "%f" writes the value as zero, -0.000000 or 0.000000.
bool prints_as_zero(double value)
{
    char text[max_fixed6_length];
    const char* const end = format_fixed6(text, std::fabs(value));
    return end - text == 8 && std::memcmp(text, "0.000000", 8) == 0;
}

void convert_batch(record_batch* batch)
{
    for (int i = 0; i < batch->unrounded_count; ++i) {
        const unrounded_value& field = batch->unrounded[i];
        double degrees = degrees_from_packed(field.packed);
        switch (field.sign) {
        case shown_sign::negated:
            degrees = -degrees;
            break;
        case shown_sign::as_converted:
            break;
        case shown_sign::without_negative_zero:
            if (prints_as_zero(degrees))
                degrees = 0.0;
            break;
        }
        batch->values[field.index].degrees = degrees;
    }
}

BATCH_STEP void write_batch(const record_batch& batch, report_writer* writer, const char* input_name,
                            report_writer* warnings, const row_listener* listener)
{
    const std::size_t name_length = batch.warning_count > 0 ? std::strlen(input_name) : 0;
    for (int i = 0; i < batch.warning_count; ++i) {
        const line_warning& each = batch.warnings[i];
        const warning_text& text = warning_texts[static_cast<int>(each.what)];
        write_warning(warnings, input_name, name_length, each.line_number, text.text, text.length);
        if (listener != nullptr)
            listener->warning_made(listener->context, each.line_number, text.text, text.length);
    }
    for (int row = 0; row < batch.count; ++row) {
        if (batch.whole_row[row])
            write_rounded_row(writer, batch.rows[row]);
        else
            write_row(writer, batch.values[2 * row], batch.values[2 * row + 1]);
    }
}

template <typename Reading>
void convert_all(record_reader* reader, report_writer* writer, const char* input_name, report_writer* warnings,
                 const row_listener* listener)
{
    path_state<Reading> state;
    Reading::start(&state.known);
    state.previous.valid = false;
    state.previous.time_length = 0;
    record_batch batch;
    bool more = true;
    while (more && !writer->failed) {
        more = read_batch(reader, &state, &batch);
        convert_batch(&batch);
        write_batch(batch, writer, input_name, warnings, listener);
        if (listener != nullptr)
            listener->rows_made(listener->context, batch.warned, batch.count);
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
