// Extended-precision arithmetic in software: the 80-bit format's 64-bit
// significand, every operation rounded to nearest, ties to even, as the x87
// unit rounds at its default precision. It gives the same results where long
// double is not that format (MSVC, ARM64) or its precision can't be trusted.
#pragma once

#include <cstdint>

// ±significand * 2^(exponent - 63); the significand has its top bit set,
// or is zero for a zero. The exponent is wider than the format's, which no
// value here comes near.
struct soft_extended {
    bool negative;
    int exponent;
    std::uint64_t significand;
};

soft_extended soft_from_double(double value);
soft_extended soft_from_int(std::int32_t value);
soft_extended soft_add(soft_extended a, soft_extended b);
soft_extended soft_subtract(soft_extended a, soft_extended b);
soft_extended soft_multiply(soft_extended a, soft_extended b);
soft_extended soft_divide(soft_extended a, soft_extended b); // b not zero
soft_extended soft_truncate(soft_extended a);                // toward zero
double soft_to_double(soft_extended a);                      // rounded to nearest, ties to even
