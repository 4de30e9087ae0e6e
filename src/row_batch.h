// Rows on their way to the report, gathered in batches. Each field is read
// as its line comes, the usual ones straight to their rounded degrees; the
// others wait, and are converted together when the batch is full, before all
// its rows and warnings are written. Their conversion is a long chain of
// dependent extended-precision operations; run back to back for many fields
// the chains overlap, where one field at a time stalls on each: the whole run
// takes about 30% less time (bench/README.md).
#pragma once

#include <cstdint>

#include "lines/fix_values.h"
#include "numbers/degrees.h"
#include "numbers/usual_number.h"
#include "output/report_rows.h"
#include "output/shown_value.h"
#include "output/warnings.h"

constexpr int batch_size = 64;
// A batch ends early when its warnings fill up: lines that make no row warn.
// No line warns more than once, and none makes more than two rows (a record
// or a sentence ends the open run, whose row comes before its own).
constexpr int most_batch_warnings = 2 * batch_size;
constexpr int most_line_warnings = 1;
constexpr int most_line_rows = 2;

// A value that waits for the general path: where it goes among the batch's
// values, its ddmm number and how it is to be shown.
struct unrounded_value {
    int index;
    sign_rule shown;
    double ddmm;
};

struct line_warning {
    std::uint64_t line_number;
    warning what;
};

// A row's line (of the sentence whose position it has), and, for a fix's
// row where its values are wanted, its date.
struct row_origin {
    std::uint64_t line;
    bool has_values; // in the batch's carried, at the row's place
    bool has_date;
    calendar_date date;
};

struct row_batch {
    int count;
    // Latitude and longitude of each row, side by side.
    row_value values[2 * batch_size];
    int unrounded_count;
    unrounded_value unrounded[2 * batch_size];
    int warning_count;
    line_warning warnings[most_batch_warnings];
    // The rows of records of a known shape whose fields both rounded, as
    // most do, are kept whole instead (see lines/known_shapes.h).
    bool whole_row[batch_size];
    rounded_row rows[batch_size];
    // Where each row came from, and for the formats beside the report what
    // a fix's row carries beside its position.
    row_origin origins[batch_size];
    fix_values carried[batch_size];
};

inline void start_batch(row_batch* batch)
{
    batch->count = 0;
    batch->unrounded_count = 0;
    batch->warning_count = 0;
}

// Whether the batch has room for another line: a row, and its warnings.
inline bool has_room(const row_batch& batch)
{
    return batch.count + most_line_rows <= batch_size
        && batch.warning_count + most_line_warnings <= most_batch_warnings;
}

// A new row of that line, its values yet to be added; its index.
inline int start_row(row_batch* batch, std::uint64_t line)
{
    const int row = batch->count++;
    batch->whole_row[row] = false;
    batch->origins[row].line = line;
    batch->origins[row].has_values = false;
    return row;
}

inline void add_warning(row_batch* batch, std::uint64_t line_number, warning what)
{
    batch->warnings[batch->warning_count++] = {line_number, what};
}

// A value for the general path, converted with the batch.
inline void add_unrounded(row_batch* batch, int index, double ddmm, sign_rule shown)
{
    batch->values[index].rounded = false;
    batch->unrounded[batch->unrounded_count++] = {index, shown, ddmm};
}

// A usual field's value: rounded to six decimals by the integer path, or,
// where it lies halfway or carries a whole degree (60 minutes or more), its
// number for the general path, so that the row takes the two parts as they
// are.
inline void add_usual_value(row_batch* batch, int index, const usual_number& number, sign_rule shown)
{
    // Stored part by part: the row's writer reads them so, and a whole
    // struct stored at once and read back in parts stalls (the portable
    // code was 10% slower so).
    row_value* value = &batch->values[index];
    value->whole = number.whole_degrees;
    value->rounded = round_minutes(number, &value->millionths) && value->millionths < 1000000;
    if (!value->rounded) {
        add_unrounded(batch, index, ddmm_value(number), shown);
        return;
    }
    value->minus = shows_minus(shown, number.negative, (value->whole | value->millionths) == 0);
}

// The values that waited, converted by the rule.
inline void convert_unrounded(row_batch* batch)
{
    for (int i = 0; i < batch->unrounded_count; ++i) {
        const unrounded_value& field = batch->unrounded[i];
        batch->values[field.index].degrees = shown_degrees(degrees_from_ddmm(field.ddmm), field.shown);
    }
}
