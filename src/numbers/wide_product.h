// The whole 128-bit product of two 64-bit numbers, in plain 64-bit
// arithmetic, for code that must build where there is no __int128 (MSVC).
#pragma once

#include <cstdint>

struct wide_product {
    std::uint64_t high;
    std::uint64_t low;
};

inline wide_product multiply_wide(std::uint64_t a, std::uint64_t b)
{
    const std::uint64_t a_low = a & 0xffffffff, a_high = a >> 32;
    const std::uint64_t b_low = b & 0xffffffff, b_high = b >> 32;
    const std::uint64_t low_low = a_low * b_low;
    const std::uint64_t high_low = a_high * b_low;
    const std::uint64_t low_high = a_low * b_high;
    const std::uint64_t middle = (low_low >> 32) + (high_low & 0xffffffff) + (low_high & 0xffffffff);
    return {a_high * b_high + (high_low >> 32) + (low_high >> 32) + (middle >> 32),
            (middle << 32) | (low_low & 0xffffffff)};
}
