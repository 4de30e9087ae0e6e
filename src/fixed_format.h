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

// "000" to "999", four bytes apart (the fourth unused), so that three digits
// are one load and one store.
struct digit_triple_table {
    char text[1000 * 4 + 4];
};

constexpr digit_triple_table make_digit_triples()
{
    digit_triple_table table{};
    for (int n = 0; n < 1000; ++n) {
        table.text[4 * n] = static_cast<char>('0' + n / 100);
        table.text[4 * n + 1] = static_cast<char>('0' + n / 10 % 10);
        table.text[4 * n + 2] = static_cast<char>('0' + n % 10);
    }
    return table;
}

inline constexpr digit_triple_table digit_triples = make_digit_triples();

// Writes the three digits of n (below 1000), and a byte after them that the
// next write covers.
inline void write_triple(char* out, std::uint32_t n)
{
    std::memcpy(out, digit_triples.text + 4 * n, 4);
}

// Writes a value given in whole millionths, as "%f" writes it ("33.852057"
// for 33852057), and returns the end; writes a byte past the end. Here in
// the header so that the row writer has it inline (3% of the whole run,
// measured in bench/).
inline char* format_millionths(char* out, std::uint64_t millionths)
{
    std::uint64_t whole = millionths / 1000000;
    const std::uint32_t fraction = static_cast<std::uint32_t>(millionths % 1000000);
    if (whole < 1000) {
        // The triple of the whole degrees without its leading zeros.
        const int digits = 1 + (whole >= 10) + (whole >= 100);
        std::memcpy(out, digit_triples.text + 4 * whole + (3 - digits), 4);
        out += digits;
    } else {
        char reversed[20];
        int count = 0;
        for (; whole != 0; whole /= 10)
            reversed[count++] = static_cast<char>('0' + whole % 10);
        while (count > 0)
            *out++ = reversed[--count];
    }
    *out = '.';
    write_triple(out + 1, fraction / 1000);
    write_triple(out + 4, fraction % 1000);
    return out + 7;
}
