// Test helper: finite doubles spread over the whole range, most of them of
// moderate size.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>

inline double random_double(std::mt19937_64& random)
{
    for (;;) {
        std::uint64_t bits = random();
        if (random() % 2 != 0) // mostly moderate exponents, sometimes any
            bits = (bits & 0x800fffffffffffffu)
                | static_cast<std::uint64_t>(1023 + static_cast<int>(random() % 80) - 40) << 52;
        double value;
        std::memcpy(&value, &bits, sizeof value);
        if (std::isfinite(value))
            return value;
    }
}
