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
void convert_records(record_reader* reader, report_writer* writer, const char* input_name, report_writer* warnings);

// The same, reading every field in the portable way (64-bit words), with no
// known line shapes, whatever the processor: for tests that compare the ways.
void convert_records_in_words(record_reader* reader, report_writer* writer, const char* input_name,
                              report_writer* warnings);
