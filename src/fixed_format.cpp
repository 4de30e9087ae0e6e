#include "fixed_format.h"

#include <charconv>

char* format_fixed6(char* out, double value)
{
    // to_chars with a precision is exact: the decimal digits of the binary
    // value, rounded half to even, as glibc's printf rounds them.
    return std::to_chars(out, out + max_fixed6_length, value, std::chars_format::fixed, 6).ptr;
}
