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

// The same from the value's binary digits alone, where the library has no
// floating-point to_chars with a precision (libc++ before LLVM 14); here on
// its own so that it is tested everywhere.
char* format_fixed6_portably(char* out, double value);

// The numbers 0 to 999 four bytes apart: as three digits ("007"), the same
// after a point (".007"), and without leading zeros ("7"), with their digit
// count in the fourth byte. A number's text is then one load and one store.
struct digit_tables {
    char triples[1000 * 4];
    char decimal_triples[1000 * 4];
    char numbers[1000 * 4];
};

constexpr digit_tables make_digit_tables()
{
    digit_tables tables{};
    for (int n = 0; n < 1000; ++n) {
        const char digits[3] = {static_cast<char>('0' + n / 100), static_cast<char>('0' + n / 10 % 10),
                                static_cast<char>('0' + n % 10)};
        const int count = 1 + (n >= 10) + (n >= 100);
        tables.decimal_triples[4 * n] = '.';
        for (int i = 0; i < 3; ++i) {
            tables.triples[4 * n + i] = digits[i];
            tables.decimal_triples[4 * n + 1 + i] = digits[i];
        }
        for (int i = 0; i < count; ++i)
            tables.numbers[4 * n + i] = digits[3 - count + i];
        tables.numbers[4 * n + 3] = static_cast<char>(count);
    }
    return tables;
}

inline constexpr digit_tables digit_text = make_digit_tables();

// Writes a value given as its whole part and its millionths (below 10^6),
// as "%f" writes it ("33.852057" for 33 and 852057), and returns the end; it
// may write a byte past the end. Here in the header so that the row writer
// has it inline (3% of the whole run, bench/README.md).
inline char* format_whole_and_millionths(char* out, std::uint64_t whole, std::uint32_t fraction)
{
    if (whole < 1000) {
        std::memcpy(out, digit_text.numbers + 4 * whole, 4);
        out += digit_text.numbers[4 * whole + 3];
    } else {
        char reversed[20];
        int count = 0;
        for (; whole != 0; whole /= 10)
            reversed[count++] = static_cast<char>('0' + whole % 10);
        while (count > 0)
            *out++ = reversed[--count];
    }
    // Each store writes four bytes; the next write covers the extra ones.
    std::memcpy(out, digit_text.decimal_triples + 4 * (fraction / 1000), 4);
    std::memcpy(out + 4, digit_text.triples + 4 * (fraction % 1000), 4);
    return out + 7;
}

// The same for a value given in whole millionths ("33.852057" for 33852057).
inline char* format_millionths(char* out, std::uint64_t millionths)
{
    return format_whole_and_millionths(out, millionths / 1000000, static_cast<std::uint32_t>(millionths % 1000000));
}
