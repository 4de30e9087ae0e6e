// Converting one field: the degrees-and-decimal-minutes number of a GPS
// receiver (ddmm.mmmm, dddmm.mmmm) to signed decimal degrees.
#pragma once

#include <cstddef>
#include <cstdint>

// A field is at most this many bytes of text (the longitude's width).
constexpr std::size_t max_field_length = 11;

// White space as the C locale's isspace has it, without a locale lookup.
inline bool is_white_space(char c)
{
    static_assert('\t' + 1 == '\n' && '\n' + 1 == '\v' && '\v' + 1 == '\f' && '\f' + 1 == '\r', "one range");
    return c == ' ' || static_cast<unsigned char>(c - '\t') <= '\r' - '\t';
}

inline bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// Reads the longest leading decimal number of text[0, length) after optional
// white space: an optional sign, digits with an optional decimal point and at
// least one digit, an optional exponent. Hexadecimal, "inf" and "nan" are not
// numbers, and neither is a number too large for a double. On success stores
// the correctly rounded double in *value, and in *end the index of the byte
// after the number, and returns true. Requires length <= max_field_length.
bool read_decimal_prefix(const char* text, std::size_t length, double* value, std::size_t* end);

// The conversion rule of the notation, applied to the number read from a
// field, in extended precision: on the x87 unit's long double, or in software
// where the build selects SOFTWARE_EXTENDED_PRECISION.
double degrees_from_packed(double packed);

// The x87 unit rounds to the precision its control word says, and a runtime
// or a loaded library (on Windows) may have left it at 53 bits. This sets 64
// bits and rounding to nearest for the run, and returns the state to restore.
// The double steps (reading a field's number, the whole-degree count) round
// in the SSE unit, whose rounding mode is to nearest from the program's start
// (C11 7.6) and which nothing here changes; the compiler relies on that too.
unsigned use_extended_precision();
void restore_precision(unsigned saved);

