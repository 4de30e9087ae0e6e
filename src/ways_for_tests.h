// Entry points that the program itself does not use: the other ways to the
// same results, and single steps, for the tests and benchmarks that compare
// them with the program's own way and with the C library.
#pragma once

#include <cstddef>
#include <cstdint>

#include "record_reader.h"
#include "report_writer.h"
#include "usual_field_vectors.h"
#include "usual_number.h"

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

// A usual field's whole result in millionths of a degree; false, as
// round_minutes, for one that lies halfway.
inline bool round_to_millionths(const usual_number& number, std::uint64_t* millionths)
{
    std::uint32_t minutes_share;
    if (!round_minutes(number, &minutes_share))
        return false;
    *millionths = std::uint64_t{number.whole_degrees} * 1000000 + minutes_share;
    return true;
}

#if HAVE_VECTOR_PATH
// The vector way of reading the usual field, giving where its number ends
// as the word way does.
VECTOR_CODE inline bool read_usual_field_in_vectors_ending(const char* text, std::size_t length, usual_number* number,
                                                           int* end)
{
    usual_field_shape shape;
    const bool usual = read_usual_field_in_vectors(text, length, number, &shape);
    *end = shape.end;
    return usual;
}
#endif
