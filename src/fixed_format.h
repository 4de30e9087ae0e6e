// Formatting a number as printf's "%f" does: fixed point, six decimals.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// The longest "%f" text of a double: a sign, 309 integer digits, a point
// and six decimals.
constexpr std::size_t max_fixed6_length = 1 + 309 + 1 + 6;

// Writes value as "%f" would, correctly rounded, into out (room for
// max_fixed6_length bytes; no terminating zero) and returns the end.
char* format_fixed6(char* out, double value);

inline constexpr char digit_pairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

inline char* write_pair(char* out, std::uint32_t pair)
{
    std::memcpy(out, digit_pairs + 2 * pair, 2);
    return out + 2;
}

// Writes a value given in whole millionths, as "%f" writes it ("33.852057"
// for 33852057), and returns the end. Here in the header so that the row
// writer has it inline (3% of the whole run, measured in bench/).
inline char* format_millionths(char* out, std::uint64_t millionths)
{
    std::uint64_t whole = millionths / 1000000;
    const std::uint32_t fraction = static_cast<std::uint32_t>(millionths % 1000000);
    if (whole < 10) {
        *out++ = static_cast<char>('0' + whole);
    } else if (whole < 100) {
        out = write_pair(out, static_cast<std::uint32_t>(whole));
    } else if (whole < 1000) { // longitudes of 100 degrees and more
        *out++ = static_cast<char>('0' + whole / 100);
        out = write_pair(out, static_cast<std::uint32_t>(whole % 100));
    } else {
        char reversed[20];
        int count = 0;
        for (; whole != 0; whole /= 10)
            reversed[count++] = static_cast<char>('0' + whole % 10);
        while (count > 0)
            *out++ = reversed[--count];
    }
    *out++ = '.';
    out = write_pair(out, fraction / 10000);
    out = write_pair(out, fraction / 100 % 100);
    return write_pair(out, fraction % 100);
}
