// The record path: every line of the input through to a report row.
#pragma once

#include <cstddef>
#include <cstdint>

#include "record_reader.h"
#include "report_writer.h"

// Reads every line, recognises its kind and makes its row:
// - a fixed-column record (see record_layout.h): its two fields converted,
//   the latitude reported south of the equator, the longitude as converted;
//   a field without a number converts to 0. A field whose columns hold more
//   digits after its number, and a longitude cut at the last column, warn;
// - an NMEA 0183 position sentence with a fix (see nmea_sentence.h): its
//   position with its true signs, one row a fix;
// - blank lines, other sentences and sentences without a fix make no row.
// Warnings, "<input_name>:<line>: <what>", go to warnings, before the rows
// that follow them. Stops at the end of the input, at a read error or at a
// failed write of the report; the reader and the writers tell which.
// Neither writer is flushed.
void convert_records(record_reader* reader, report_writer* writer, const char* input_name, report_writer* warnings);

// Told of the rows as they are made, a batch at a time, in the report's
// order: for each, whether a warning came with it. For a caller that keeps
// only the rows without a warning (the web page's plot and track). Told
// too of each warning just after it is written to the warnings: its line
// and its text (what follows "<input_name>:<line>: "), so that such a
// caller counts them without reading the warnings' text back.
struct row_listener {
    void (*rows_made)(void* context, const bool* warned, int count);
    void (*warning_made)(void* context, std::uint64_t line_number, const char* text, std::size_t length);
    void* context;
};

// The same, telling the listener of every batch of rows.
void convert_records_telling(record_reader* reader, report_writer* writer, const char* input_name,
                             report_writer* warnings, const row_listener& listener);
