// The loop that takes every line of the input to its row. Each line goes by
// its kind (lines/line_kind.h): records of a known shape whole, in place, as
// long as they come (lines/known_shapes.h); sentences (lines/nmea_sentence.h,
// one row a fix, lines/same_fix.h); any other record field by field
// (lines/fixed_record.h). The rows gather in batches (row_batch.h), which
// are converted and written together.
#include "convert.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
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

} // namespace

// What a run remembers from line to line, and how it reads.
struct run_state {
#if HAVE_VECTOR_PATH
    known_shapes known; // with the vectors only
#endif
    fix_run run;
    untimed_row untimed;
    bool checksums_seen;  // a position sentence of the input had a '*'
    carried_date date;    // the last date seen, for fixes without their own
    bool date_waits;      // a ZDA came while a run of another time was open:
    carried_date waiting; // its date, taken once that run's row is made
    bool records_north;
    bool records_west;
    record_sign_rules record_rules;
    bool notes_origins; // the output reads where each row came from
    bool with_values;   // the format writes what a fix carries beside its position
    bool with_speed_and_course;
};

namespace {

// A number of a sentence or of a line of two numbers, by the integer path
// where it is usual, else read by strtod from a copy that ends with it;
// negated where negative is set (a sentence's hemisphere). False where it
// is too large for a double.
template <typename Fields>
bool read_number(const field_text& text, bool negative, field_number* value)
{
    usual_field_shape shape;
    value->usual = text.length <= max_field_length && Fields::read(text, &value->number, &shape);
    value->ddmm = 0;
    if (value->usual) {
        value->number.negative =
            value->number.negative != negative && (value->number.whole_degrees | value->number.minutes_e6) != 0;
        return true;
    }
    char copy[longest_line_head + 1];
    std::memcpy(copy, text.text, text.length);
    copy[text.length] = '\0';
    const double read = std::strtod(copy, nullptr);
    value->ddmm = negative ? -read : read;
    return std::isfinite(read);
}

void add_value(row_batch* batch, int index, const field_number& value, sign_rule shown)
{
    if (value.usual)
        add_usual_value(batch, index, value.number, shown);
    else
        add_unrounded(batch, index, value.ddmm, shown);
}

// A sentence's value is signed by its hemisphere, and shows no minus where
// it rounds to zero.
constexpr sign_rule with_hemisphere = {false, true};

// A fix's row, with what it carries where the format wants it; its date is
// decided now, as the rows come in order.
void add_fix_row(run_state* state, row_batch* batch, const sentence_fix& fix, const fix_values& values)
{
    const int row = start_row(batch, fix.line);
    add_value(batch, 2 * row, fix.latitude, with_hemisphere);
    add_value(batch, 2 * row + 1, fix.longitude, with_hemisphere);
    if (state->with_values) {
        row_origin* origin = &batch->origins[row];
        origin->has_values = true;
        batch->carried[row] = values;
        origin->has_date = date_of_fix(values, &state->date, &origin->date);
    }
}

// The open run's row, written where the run ends.
void end_run(run_state* state, row_batch* batch)
{
    if (!state->run.open)
        return;
    add_fix_row(state, batch, state->run.fix, state->run.values);
    state->run.open = false;
    state->untimed.last = false;
    if (state->date_waits) {
        state->date = state->waiting;
        state->date_waits = false;
    }
}

// A ZDA sentence dates the fixes after it, its own time too: an open run
// of its time takes its date, an open run of another time came before it
// and does not.
void read_one_date(run_state* state, const input_line& line, const line_class& kind)
{
    sentence_zda zda;
    time_of_day time;
    calendar_date date;
    if (!read_zda(line, kind.sentence_start, &zda) || !read_zda_date(zda, &date) || !read_time_of_day(zda.time, &time))
        return;
    if (state->run.open && !joins_run(state->run, zda.time)) {
        state->date_waits = true;
        state->waiting = {true, date, time.seconds};
    } else {
        state->date = {true, date, time.seconds};
    }
}

// One position sentence: it joins or starts a run, makes a row of its own
// (an empty time), warns, or gives nothing (no fix).
template <typename Fields>
void read_one_sentence(run_state* state, const input_line& line, const line_class& kind, row_batch* batch)
{
    sentence_position position;
    const sentence_verdict verdict =
        read_sentence(line, kind.sentence_start, kind.type, state->checksums_seen, state->with_values, &position);
    state->checksums_seen = state->checksums_seen || position.had_star;
    switch (verdict) {
    case sentence_verdict::no_fix:
        return;
    case sentence_verdict::wrong_checksum:
        add_warning(batch, line.number, warning::wrong_checksum);
        return;
    case sentence_verdict::no_checksum:
        add_warning(batch, line.number, warning::no_checksum);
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
    // A sentence's numbers are digits with an optional point, finite.
    sentence_fix fix;
    fix.type = position.type;
    fix.line = line.number;
    read_number<Fields>(position.latitude, position.south, &fix.latitude);
    read_number<Fields>(position.longitude, position.west, &fix.longitude);
    if (position.time.length == 0) {
        end_run(state, batch);
        if (repeats_untimed_row(state->untimed, fix))
            return;
        fix_values values;
        clear_values(&values);
        if (state->with_values)
            take_values(&values, position, state->with_speed_and_course);
        add_fix_row(state, batch, fix, values);
        state->untimed = {true, fix};
        return;
    }
    if (!joins_run(state->run, position.time)) {
        end_run(state, batch);
        start_run(&state->run, position.time, fix);
        clear_values(&state->run.values);
    } else {
        join_run(&state->run, fix);
    }
    if (state->with_values)
        take_values(&state->run.values, position, state->with_speed_and_course);
}

// What a record's field holds: its number by the integer path where usual,
// else by the general one, and where the number ends.
struct record_field_read {
    field_reading reading;
    field_number value;
    usual_field_shape shape;
};

template <typename Fields>
inline record_field_read read_record_field(const field_text& field)
{
    record_field_read read;
    read.shape = {};
    read.value.ddmm = 0;
    read.value.usual = Fields::read(field, &read.value.number, &read.shape);
    if (read.value.usual) {
        read.reading = {true, static_cast<std::size_t>(read.shape.end)};
        return read;
    }
    read.reading = {false, 0};
    read.reading.has_number = read_decimal_prefix(field.text, field.length, &read.value.ddmm, &read.reading.end);
    return read;
}

// The first reason a record's line misses its columns, in the order the
// fields come; false when it reads cleanly.
bool column_warning(const input_line& line, const field_text& latitude, const record_field_read& latitude_read,
                    const field_text& longitude, const record_field_read& longitude_read, warning* what)
{
    if (field_warning(record_latitude, latitude, latitude_read.reading, what))
        return true;
    if (field_warning(record_longitude, longitude, longitude_read.reading, what))
        return true;
    if (longitude_runs_past(line, longitude_read.reading)) {
        *what = warning::longitude_past_last_column;
        return true;
    }
    return false;
}

// One fixed-column record: its row from its columns, or from its two
// numbers, or no row and the reason it is not a record. Its shape is learnt
// when both fields were usual and its columns read cleanly.
template <typename Fields>
void read_one_record(run_state* state, const input_line& line, row_batch* batch)
{
    const field_text latitude = record_field(line, record_latitude.columns);
    const field_text longitude = record_field(line, record_longitude.columns);
    const record_field_read latitude_read = read_record_field<Fields>(latitude);
    const record_field_read longitude_read = read_record_field<Fields>(longitude);
    warning what;
    const record_sign_rules& rules = state->record_rules;
    if (!column_warning(line, latitude, latitude_read, longitude, longitude_read, &what)) {
        end_run(state, batch);
        state->untimed.last = false;
        const int row = start_row(batch, line.number);
        add_value(batch, 2 * row, latitude_read.value, rules.latitude);
        add_value(batch, 2 * row + 1, longitude_read.value, rules.longitude);
#if HAVE_VECTOR_PATH
        if constexpr (Fields::with_known_shapes) {
            if (latitude_read.value.usual && longitude_read.value.usual)
                learn_shape(&state->known, line, latitude_read.shape, longitude_read.shape);
        }
#endif
        return;
    }
    field_text latitude_text, longitude_text;
    field_number latitude_value{}, longitude_value{};
    if (read_two_numbers(line, &latitude_text, &longitude_text)
        && read_number<Fields>(latitude_text, false, &latitude_value)
        && read_number<Fields>(longitude_text, false, &longitude_value)) {
        end_run(state, batch);
        state->untimed.last = false;
        const int row = start_row(batch, line.number);
        add_value(batch, 2 * row, latitude_value, rules.latitude);
        add_value(batch, 2 * row + 1, longitude_value, rules.longitude);
        return;
    }
    add_warning(batch, line.number, what);
}

// The batch functions are kept apart in WebAssembly (see
// convert_all_in_words). write_batch stays so; Emscripten's link optimiser
// (Binaryen) still inlines read_batch, as each of its two forms has one
// caller, and keeping it apart there as well (that inlining turned off)
// changed nothing beyond the runs' spread (bench/README.md).
#if defined(__wasm__)
#define BATCH_STEP __attribute__((noinline))
#else
#define BATCH_STEP
#endif

#if HAVE_VECTOR_PATH
// The known-shape records, read by the loop made for the run's sign rules
// and for whether the output reads each row's origin: the report's loop
// then keeps to the instructions it had before either was a choice.
template <bool notes>
VECTOR_CODE inline int take_known_noting(run_state* state, line_reader* reader, row_batch* batch)
{
    if (state->records_north)
        return state->records_west ? take_known_records<records_shown<true, true>, notes>(state->known, reader, batch)
                                   : take_known_records<records_shown<true, false>, notes>(state->known, reader, batch);
    return state->records_west ? take_known_records<records_shown<false, true>, notes>(state->known, reader, batch)
                               : take_known_records<records_shown<false, false>, notes>(state->known, reader, batch);
}

VECTOR_CODE inline int take_known(run_state* state, line_reader* reader, row_batch* batch)
{
    return state->notes_origins ? take_known_noting<true>(state, reader, batch)
                                : take_known_noting<false>(state, reader, batch);
}
#endif

// Fills the batch with the next rows and their warnings; false once the
// input has ended (and the open run's row is in the batch).
template <typename Fields>
BATCH_STEP bool read_batch(line_reader* reader, run_state* state, row_batch* batch)
{
    start_batch(batch);
    while (has_room(*batch)) {
#if HAVE_VECTOR_PATH
        // A record's row ends the open run, whose row comes first: while one
        // is open the next record is read line by line.
        if constexpr (Fields::with_known_shapes) {
            if (!state->run.open && take_known(state, reader, batch) > 0)
                state->untimed.last = false;
            if (!has_room(*batch))
                break;
        }
#endif
        input_line line;
        if (!next_line(reader, &line)) {
            end_run(state, batch);
            return false;
        }
        const line_class kind = classify(line);
        switch (kind.kind) {
        case line_kind::position_sentence:
            read_one_sentence<Fields>(state, line, kind, batch);
            break;
        case line_kind::record:
            read_one_record<Fields>(state, line, batch);
            break;
        case line_kind::date_sentence:
            if (state->with_values)
                read_one_date(state, line, kind);
            break;
        case line_kind::comment:
        case line_kind::encapsulated:
        case line_kind::other_sentence:
        case line_kind::blank:
            break;
        }
    }
    return true;
}

// The double nearest a number's text (digits with an optional sign and
// point, as the report and a fix's values write them): a field's short
// text by read_decimal_prefix, exact without strtod, any longer one by
// strtod. (In WebAssembly strtod for each fix's values and positions took
// 0.45 s of the converter's 1.1 s on the benchmark's receiver log, in
// Chromium.)
double text_number(const char* text, std::size_t length)
{
    double value;
    std::size_t end;
    if (length <= max_field_length && read_decimal_prefix(text, length, &value, &end) && end == length)
        return value;
    char copy[most_value_length + max_fixed6_length + 1];
    length = length < sizeof copy - 1 ? length : sizeof copy - 1;
    std::memcpy(copy, text, length);
    copy[length] = '\0';
    return std::strtod(copy, nullptr);
}

// A row's value as the formats beside the report show it: its text, a
// zero as 0.000000, and the same as a double.
void point_value(const row_value& value, char* text, std::size_t* length, double* degrees)
{
    const char* end = format_row_value(text, value);
    if (end - text == 9 && std::memcmp(text, "-0.000000", 9) == 0) {
        std::memmove(text, text + 1, 8);
        --end;
    }
    *length = static_cast<std::size_t>(end - text);
    if (value.rounded) {
        const double magnitude = value.whole + value.millionths / 1e6;
        *degrees = value.minus ? -magnitude : magnitude;
    } else {
        // The double of the text shown, so that a value is on the Earth or
        // off it as its text is.
        *degrees = text_number(text, *length);
    }
}

// A row's two values, whether kept whole or value by value.
void values_of_row(const row_batch& batch, int row, row_value* latitude, row_value* longitude)
{
    *latitude = batch.values[2 * row];
    *longitude = batch.values[2 * row + 1];
    if (batch.whole_row[row]) {
        const rounded_row& whole = batch.rows[row];
        *latitude = {true, whole.minus[0], whole.parts[1], whole.parts[0], 0};
        *longitude = {true, whole.minus[1], whole.parts[3], whole.parts[2], 0};
    }
}

void make_point(const row_batch& batch, int row, track_point* point)
{
    row_value latitude, longitude;
    values_of_row(batch, row, &latitude, &longitude);
    point_value(latitude, point->latitude, &point->latitude_length, &point->latitude_degrees);
    point_value(longitude, point->longitude, &point->longitude_length, &point->longitude_degrees);
    const row_origin& origin = batch.origins[row];
    point->values = origin.has_values ? &batch.carried[row] : nullptr;
    point->has_date = origin.has_values && origin.has_date;
    point->date = origin.date;
}

// The most millionths a row's value has below 2147 degrees, either way;
// any more are beyond_millionths.
constexpr std::int32_t most_millionths = 2146999999;

// A rounded value as the report shows it, in millionths of a degree:
// whole numbers throughout, so exact, and within 32 bits up to
// most_millionths.
std::int32_t rounded_millionths(bool minus, std::uint32_t whole, std::uint32_t millionths)
{
    if (whole > most_millionths / 1000000)
        return beyond_millionths;
    const auto all = static_cast<std::int32_t>(whole * 1000000 + millionths);
    return minus ? -all : all;
}

// Any value as the report shows it, in millionths: a rounded one as above,
// any other's six-decimal text read digit by digit, its point left out.
std::int32_t shown_millionths(const row_value& value)
{
    if (value.rounded)
        return rounded_millionths(value.minus, value.whole, value.millionths);
    char text[max_fixed6_length + 1];
    const char* const end = format_row_value(text, value);
    const bool minus = text[0] == '-';
    std::int64_t all = 0;
    for (const char* digit = text + (minus ? 1 : 0); digit < end; ++digit) {
        if (*digit == '.')
            continue;
        if (*digit < '0' || *digit > '9')
            return beyond_millionths; // not a number ("inf", "nan")
        all = 10 * all + (*digit - '0');
        if (all > most_millionths)
            return beyond_millionths;
    }
    return static_cast<std::int32_t>(minus ? -all : all);
}

// A value a fix carries, as written, or NaN where it is absent.
double carried_number(const value_text& value)
{
    if (value.length == 0)
        return std::nan("");
    return text_number(value.text, value.length);
}

void number_row(const row_batch& batch, int row, row_numbers* numbers)
{
    // Most rows of a large file are records read whole by their shape, and
    // carry nothing beside their position: their numbers straight from the
    // row, which takes the page's converter a third less time than through
    // the general values below.
    if (batch.whole_row[row]) {
        assert(!batch.origins[row].has_values);
        const rounded_row& whole = batch.rows[row];
        numbers->latitude = rounded_millionths(whole.minus[0], whole.parts[1], whole.parts[0]);
        numbers->longitude = rounded_millionths(whole.minus[1], whole.parts[3], whole.parts[2]);
        numbers->fix = false;
        numbers->dated = false;
        numbers->time = numbers->altitude = numbers->speed = std::nan("");
        return;
    }
    row_value latitude, longitude;
    values_of_row(batch, row, &latitude, &longitude);
    numbers->latitude = shown_millionths(latitude);
    numbers->longitude = shown_millionths(longitude);
    const row_origin& origin = batch.origins[row];
    const fix_values* values = origin.has_values ? &batch.carried[row] : nullptr;
    numbers->fix = values != nullptr;
    numbers->dated = values != nullptr && values->has_time && origin.has_date;
    numbers->time = std::nan("");
    if (values != nullptr && values->has_time) {
        const double day = numbers->dated ? static_cast<double>(days_since_1970(origin.date)) * 86400000.0 : 0;
        numbers->time = day + values->time.seconds * 1000;
    }
    numbers->altitude = values != nullptr ? carried_number(values->altitude) : std::nan("");
    numbers->speed = values != nullptr ? carried_number(values->speed) : std::nan("");
}

// The numbers of the batch's rows that were written, for a listener that
// wants them.
void tell_numbers(converter* c, const row_batch& batch, const bool* kept)
{
    const listener* told = c->chosen.told;
    if (told == nullptr || told->rows_numbered == nullptr)
        return;
    int count = 0;
    for (int row = 0; row < batch.count; ++row) {
        if (kept == nullptr || kept[row])
            number_row(batch, row, &c->numbers[count++]);
    }
    told->rows_numbered(told->context, c->numbers, count);
}

bool has_tracks(output_format format)
{
    return format == output_format::gpx || format == output_format::geojson || format == output_format::kml;
}

void write_one_warning(converter* c, const char* input_name, std::size_t name_length, std::uint64_t line_number,
                       warning what)
{
    const continuation* continues = c->chosen.continues;
    if (continues != nullptr && !c->lines_before_known) {
        c->lines_before = continues->lines_before(continues->context);
        c->lines_before_known = true;
    }
    line_number += c->lines_before;
    const warning_text text = text_of(what);
    write_warning(&c->warnings, input_name, name_length, line_number, text);
    const listener* told = c->chosen.told;
    if (told != nullptr)
        told->warning_made(told->context, line_number, text.text, text.length);
}

// The batch's warnings and rows: the report's fast rows, or the points of
// another format. A track has no place for a point off the Earth, which is
// left out, with a warning in its line's place among the others. A survey
// writes nothing.
BATCH_STEP void write_batch(const row_batch& batch, converter* c, const char* input_name, std::size_t name_length)
{
    const output_format format = c->chosen.format;
    if (format == output_format::report) {
        for (int i = 0; i < batch.warning_count; ++i)
            write_one_warning(c, input_name, name_length, batch.warnings[i].line_number, batch.warnings[i].what);
        for (int row = 0; row < batch.count; ++row) {
            if (batch.whole_row[row])
                write_rounded_row(&c->report, batch.rows[row]);
            else
                write_row(&c->report, batch.values[2 * row], batch.values[2 * row + 1]);
        }
    } else {
        const bool surveying = c->track.surveying;
        const bool track = has_tracks(format);
        bool kept[batch_size] = {};
        int next_warning = 0;
        for (int row = 0; row < batch.count; ++row) {
            track_point* point = &c->points[row];
            make_point(batch, row, point);
            kept[row] = !track || on_the_earth(*point);
            if (kept[row] || surveying)
                continue;
            const std::uint64_t line = batch.origins[row].line;
            for (; next_warning < batch.warning_count && batch.warnings[next_warning].line_number <= line;
                 ++next_warning)
                write_one_warning(c, input_name, name_length, batch.warnings[next_warning].line_number,
                                  batch.warnings[next_warning].what);
            write_one_warning(c, input_name, name_length, line,
                              std::fabs(point->latitude_degrees) > 90 ? warning::latitude_off_the_earth
                                                                      : warning::longitude_off_the_earth);
        }
        for (; next_warning < batch.warning_count && !surveying; ++next_warning)
            write_one_warning(c, input_name, name_length, batch.warnings[next_warning].line_number,
                              batch.warnings[next_warning].what);
        int written = 0;
        for (int row = 0; row < batch.count; ++row) {
            if (kept[row]) {
                write_track_point(&c->track, &c->report, c->points[row]);
                ++written;
            }
        }
        if (surveying)
            return;
        tell_numbers(c, batch, kept);
        if (c->chosen.told != nullptr)
            c->chosen.told->rows_made(c->chosen.told->context, written);
        return;
    }
    tell_numbers(c, batch, nullptr);
    const listener* told = c->chosen.told;
    if (told != nullptr)
        told->rows_made(told->context, batch.count);
}

template <typename Fields>
void convert_all(converter* c, const char* input_name)
{
    run_state state;
#if HAVE_VECTOR_PATH
    if constexpr (Fields::with_known_shapes)
        start_known_shapes(&state.known);
#endif
    state.run.open = false;
    state.untimed.last = false;
    state.checksums_seen = false;
    state.date.known = false;
    state.date_waits = false;
    state.records_north = c->chosen.records_north;
    state.records_west = c->chosen.records_west;
    state.record_rules = record_rules(c->chosen.records_north, c->chosen.records_west);
    // A listener that wants the rows' numbers gets a fix's values in any
    // format.
    const bool numbered = c->chosen.told != nullptr && c->chosen.told->rows_numbered != nullptr;
    state.notes_origins = c->chosen.format != output_format::report || numbered;
    state.with_values = writes_fix_values(c->chosen.format) || numbered;
    state.with_speed_and_course = writes_speed_and_course(c->chosen.format) || numbered;
    const std::size_t name_length = std::strlen(input_name);
    row_batch batch;
    bool more = true;
    c->running = &state;
    while (more && !c->report.failed) {
        more = read_batch<Fields>(&c->reader, &state, &batch);
        convert_unrounded(&batch);
        write_batch(batch, c, input_name, name_length);
    }
    c->running = nullptr;
}

// The whole loop in one function for each reader of fields, so that the
// reader inlines into it: the vectors' only where the function itself may
// use SSSE3. A WebAssembly engine, though, optimises a function only for its
// later calls, so there the batch functions are kept apart, called for
// every batch, so that less of the work runs in the one call of the whole
// loop, unoptimised (a third of the time in Chromium, bench/README.md; see
// BATCH_STEP for what the link does with read_batch).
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
    c->gzip = create_gzip_stage();
    if (HAVE_GZIP && c->gzip == nullptr) {
        delete c;
        return nullptr;
    }
    start_output(&c->warnings, warnings);
    start_output(&c->report, report, &c->warnings);
    c->chosen = chosen;
    c->running = nullptr;
    c->lines_before = 0;
    c->lines_before_known = false;
    start_track_writer(&c->track, chosen.format);
    return c;
}

void parse_gps_longlat::destroy_converter(converter* c)
{
    if (c != nullptr)
        destroy_gzip_stage(c->gzip);
    delete c;
}

bool parse_gps_longlat::format_named(const char* name, output_format* format)
{
    static const struct {
        const char* name;
        output_format format;
    } formats[] = {{"report", output_format::report},
                   {"csv", output_format::csv},
                   {"gpx", output_format::gpx},
                   {"geojson", output_format::geojson},
                   {"kml", output_format::kml}};
    const auto* const found = std::find_if(std::begin(formats), std::end(formats),
                                           [name](const auto& each) { return std::strcmp(name, each.name) == 0; });
    if (found == std::end(formats))
        return false;
    *format = found->format;
    return true;
}

bool parse_gps_longlat::writes_geometry_first(output_format format)
{
    return format == output_format::geojson || format == output_format::kml;
}

void parse_gps_longlat::use_track_spool(converter* c, track_spool spool)
{
    keep_points_in(&c->track, &c->waiting, spool);
}

void parse_gps_longlat::begin_report(converter* c)
{
    if (c->chosen.format == output_format::report)
        write_report_header(&c->report);
    else
        write_document_start(&c->track, &c->report);
}

namespace {

// One pass over the input, from its first byte.
input_result read_through(converter* c, byte_source input, const char* input_name)
{
    // A continuation's bytes are plain text, as its file's first bytes
    // said.
    if (c->chosen.continues != nullptr) {
        start_reading(&c->reader, input, true);
    } else {
        start_decoding(&c->decoding, c->gzip, input);
        start_reading(&c->reader, decoded_source(&c->decoding));
    }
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
    const char* const failure =
        c->reader.failed && c->chosen.continues == nullptr ? decoding_failure(c->decoding) : nullptr;
    return {c->reader.failed, c->reader.read_errno, failure, c->reader.line_count};
}

} // namespace

input_result parse_gps_longlat::convert_input(converter* c, byte_source input, const char* input_name)
{
    const std::size_t name_length = std::strlen(input_name);
    const bool twice = writes_geometry_first(c->chosen.format) && !keeps_points_waiting(c->track);
    if (twice) {
        // A survey first, which writes nothing; then the same bytes again.
        start_survey(&c->track);
        read_through(c, input, input_name);
        end_survey(&c->track);
        if (input.rewind == nullptr || !input.rewind(input.context)) {
            c->track.survey = {0, false, false}; // a track without points
            write_track_start(&c->track, &c->report, input_name, name_length);
            write_track_end(&c->track, &c->report);
            return {true, EIO, "the input cannot be read a second time", 0};
        }
    }
    write_track_start(&c->track, &c->report, input_name, name_length);
    input_result read = read_through(c, input, input_name);
    write_track_end(&c->track, &c->report);
    // A second reading that gave fewer points than the first (a file cut
    // short in between) leaves a track short of what it promised; one that
    // stopped as the output failed is that failure's, reported as such.
    if (twice && !read.read_failed && !c->report.failed && c->track.points < c->track.survey.points)
        read = {true, EIO, "the input changed between its two readings", read.lines};
    return read;
}

between_lines parse_gps_longlat::state_between_lines(const converter* c, std::uint64_t* lines)
{
    *lines = c->reader.line_count;
    const run_state* state = c->running;
    if (state == nullptr)
        return between_lines::holds_a_line_or_run;
    // The decoding decides on the first bytes, and holds them until then.
    bool plain = true;
    if (c->chosen.continues == nullptr) {
        const decompressing_source& bytes = c->decoding.decompressing;
        const utf16_source& text = c->decoding.utf16;
        using bytes_form = decompressing_source::form;
        using text_form = utf16_source::form;
        if ((bytes.kind != bytes_form::undecided && bytes.kind != bytes_form::plain)
            || (text.kind != text_form::undecided && text.kind != text_form::utf8))
            return between_lines::holds_for_good;
        plain = bytes.kind == bytes_form::plain && bytes.start_handed == bytes.start_length
            && text.kind == text_form::utf8 && text.position == text.filled;
    }
    if (state->checksums_seen || state->date.known || state->date_waits)
        return between_lines::holds_for_good;
    const line_reader& reader = c->reader;
    const bool whole_lines = reader.carried_length == 0 && reader.position == reader.filled && reader.line_count > 0;
    if (!plain || !whole_lines || state->run.open || state->untimed.last)
        return between_lines::holds_a_line_or_run;
    return between_lines::rests;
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
    write_document_end(&c->track, &c->report);
    const bool warnings_written = flush_output(&c->warnings);
    const bool report_written = flush_output(&c->report);
    // A failed spool stopped the report too: its failure is the one to say.
    const int spool_errno = c->track.spool_errno;
    return {!report_written && spool_errno == 0, c->report.write_errno, !warnings_written, spool_errno != 0,
            spool_errno};
}
