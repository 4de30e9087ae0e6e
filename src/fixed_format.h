// Formatting a number as printf's "%f" does: fixed point, six decimals.
#pragma once

#include <cstddef>

// The longest "%f" text of a double: a sign, 309 integer digits, a point
// and six decimals.
constexpr std::size_t max_fixed6_length = 1 + 309 + 1 + 6;

// Writes value as "%f" would, correctly rounded, into out (room for
// max_fixed6_length bytes; no terminating zero) and returns the end.
char* format_fixed6(char* out, double value);
