// Character classes as the C locale has them, without a locale lookup.
#pragma once

inline bool is_white_space(char c)
{
    static_assert('\t' + 1 == '\n' && '\n' + 1 == '\v' && '\v' + 1 == '\f' && '\f' + 1 == '\r', "one range");
    return c == ' ' || static_cast<unsigned char>(c - '\t') <= '\r' - '\t';
}

inline bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}
