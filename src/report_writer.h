// Writing the program's output: the report's header and its rows, and the
// warnings, each gathered in a fixed buffer of its own and handed on in
// large writes.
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
    // A writer whose buffer is handed on first whenever this one's is: the
    // warnings' before the report's, so that a warning never comes after the
    // rows that follow its own. Null for none.
    report_writer* handed_on_first;
};

void start_writing(report_writer* writer, byte_sink sink, report_writer* handed_on_first = nullptr);

// Appends the bytes, handing on the buffer as it fills.
void write_text(report_writer* writer, const char* text, std::size_t size);

// The warning "<input_name>:<line_number>: <message>" and a newline, the
// name and the message given with their lengths. A warning is handed on
// whole, in one block, unless it is longer than a block.
void write_warning(report_writer* warnings, const char* input_name, std::size_t name_length,
                   std::uint64_t line_number, const char* message, std::size_t message_length);

void write_header(report_writer* writer);

// A value of a row, as it is shown: a double, or, where the conversion has
// already rounded it to six decimals, its whole degrees, its millionths
// (below 10^6) and whether a minus sign goes before them.
struct row_value {
    bool rounded;
    bool minus;
    std::uint32_t whole;
    std::uint32_t millionths;
    double degrees;
};

// A row whose two values were rounded as its record was read: for each, its
// millionths and its whole degrees, and whether it shows a minus sign.
struct rounded_row {
    std::uint32_t parts[4]; // latitude millionths, whole degrees, then the longitude's
    bool minus[2];
};

void write_row(report_writer* writer, const row_value& latitude, const row_value& longitude);

void write_rounded_row(report_writer* writer, const rounded_row& row);

// Hands on what the buffer holds. Returns false when any write has failed.
bool flush_report(report_writer* writer);
