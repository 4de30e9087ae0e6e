// Entry points that the program itself does not use: the other ways to the
// same results, and single steps, for the tests and benchmarks that compare
// them with the program's own way and with the C library.
#pragma once

#include "record_reader.h"
#include "report_writer.h"

// The conversion rule in software and on the x87 unit, side by side; the
// hardware one exists where long double is the 80-bit format.
double degrees_from_packed_in_software(double packed);
double degrees_from_packed_in_hardware(double packed);

// A zero-terminated field of at most max_field_length bytes in decimal
// degrees, through the general path; 0 when it holds no number.
double to_decimal_degrees(const char* field);

// The whole record path reading every field in the portable way (64-bit
// words), with no known line shapes, whatever the processor.
void convert_records_in_words(record_reader* reader, report_writer* writer, const char* input_name,
                              report_writer* warnings);
