// Formatting a number as printf's "%f" does: fixed point, six decimals.
#pragma once

#include <cstddef>
#include <cstdint>

// The longest "%f" text of a double: a sign, 309 integer digits, a point
// and six decimals.
constexpr std::size_t max_fixed6_length = 1 + 309 + 1 + 6;

// Writes value as "%f" would, correctly rounded, into out (room for
// max_fixed6_length bytes; no terminating zero) and returns the end.
char* format_fixed6(char* out, double value);

// Writes a value given in whole millionths, as "%f" writes it ("33.852057"
// for 33852057), and returns the end.
char* format_millionths(char* out, std::uint64_t millionths);
