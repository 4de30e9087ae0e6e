// Reading a field's number: the longest decimal number at its start, after
// optional white space, as the C library's atof reads one.
#pragma once

#include <cstddef>

// A field is at most this many bytes of text (the longitude's width).
constexpr std::size_t max_field_length = 11;

// Reads the longest leading decimal number of text[0, length) after optional
// white space: an optional sign, digits with an optional decimal point and at
// least one digit, an optional exponent. Hexadecimal, "inf" and "nan" are not
// numbers, and neither is a number too large for a double. On success stores
// the correctly rounded double in *value, and in *end the index of the byte
// after the number, and returns true. Requires length <= max_field_length.
bool read_decimal_prefix(const char* text, std::size_t length, double* value, std::size_t* end);
