// Writing the program's output: the report's header and its rows, and the
// warnings about fields without a number, each gathered in a fixed buffer of
// its own and handed on in large writes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fixed_format.h"

// Where the report or the warnings go. write hands on all size bytes and
// returns true, or returns false on an error, with errno set.
struct byte_sink {
    bool (*write)(void* context, const char* data, std::size_t size);
    void* context;
};

constexpr std::size_t output_buffer_size = 64 * 1024;
// A row: the latitude, ", ", the longitude and the line end.
constexpr std::size_t max_row_length = 2 * max_fixed6_length + 3;
static_assert(output_buffer_size > max_row_length, "a row must fit the buffer");

// One for the report, one for the warnings.
struct report_writer {
    byte_sink sink;
    char buffer[output_buffer_size];
    std::size_t used;
    bool failed; // once a write fails, nothing more is handed on
    int write_errno;
    // A writer handed on first whenever this one is: the warnings' before
    // the report's, so that a warning never comes after the rows that
    // follow its own. Null for none.
    report_writer* before;
};

void start_writing(report_writer* writer, byte_sink sink, report_writer* before = nullptr);

// Appends the bytes, handing on the buffer as it fills.
void write_text(report_writer* writer, const char* text, std::size_t size);

// The warning for a field without a number:
// "<input_name>:<line_number>: no number in the <field_name> field".
void write_warning(report_writer* warnings, const char* input_name, std::uint64_t line_number,
                   const char* field_name);

void write_header(report_writer* writer);

// A field's degrees as the row gets them: a double, or, where the conversion
// has already rounded them to six decimals, a sign, the whole degrees and
// the millionths (below 10^6). Negative means any value below zero, even one
// that rounds to 0, as "%f" writes -0.000000 for it.
struct row_value {
    bool rounded;
    bool negative;
    std::uint32_t whole;
    std::uint32_t millionths;
    double degrees;
};

// A record whose two values were rounded as it was read: for each, its
// millionths (below 10^6) and its whole degrees, and its sign as in
// row_value.
struct rounded_row {
    std::uint32_t parts[4]; // latitude millionths, whole degrees, then the longitude's
    bool negative[2];
};

// Every latitude is reported south of the equator: the row shows its negated
// value, so that 33.85 prints as -33.85 and -33.85 as 33.85.
void write_row(report_writer* writer, const row_value& latitude, const row_value& longitude);

void write_rounded_row(report_writer* writer, const rounded_row& row);

// Hands on what the buffer holds. Returns false when any write has failed.
bool flush_report(report_writer* writer);
