// The record path: every line of the input through to a report row.
#pragma once

#include "record_reader.h"
#include "report_writer.h"

// Reads every line, cuts its two fields, converts them and writes the row.
// Blank lines make no row. A field without a number converts to 0 and gets a
// warning "<input_name>:<line>: no number in the <field> field" on warnings.
// Stops at the end of the input, at a read error or at a failed write of
// the report; the reader and the writers tell which. Neither writer is
// flushed.
// Told of the rows as they are made, a batch at a time, in the report's
// order: for each, whether a warning came with it. For a caller that keeps
// only the rows without a warning (the web page's plot and track).
struct row_listener {
    void (*rows_made)(void* context, const bool* warned, int count);
    void* context;
};

void convert_records(record_reader* reader, report_writer* writer, const char* input_name, report_writer* warnings);

// The same, telling the listener of every batch of rows.
void convert_records_telling(record_reader* reader, report_writer* writer, const char* input_name,
                             report_writer* warnings, const row_listener& listener);

// The same, reading every field in the portable way (64-bit words), with no
// known line shapes, whatever the processor: for tests that compare the ways.
void convert_records_in_words(record_reader* reader, report_writer* writer, const char* input_name,
                              report_writer* warnings);
