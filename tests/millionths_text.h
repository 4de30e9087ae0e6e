// Test helper: a value in whole millionths as printf writes it, the oracle
// for the integer path and its formatting.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

inline std::string millionths_text(std::uint64_t millionths)
{
    char text[32];
    std::snprintf(text, sizeof text, "%llu.%06llu", static_cast<unsigned long long>(millionths / 1000000),
                  static_cast<unsigned long long>(millionths % 1000000));
    return text;
}
