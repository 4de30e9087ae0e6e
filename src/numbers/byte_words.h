// Eight bytes at a time in a 64-bit word, the first byte in the lowest on
// either byte order, with a flag (the high bit) for each byte that passes a
// test: no branch for each byte, and no carry from one byte into the next.
#pragma once

#include <cstdint>
#include <cstring>

namespace byte_words {

// Eight bytes as a word, the first byte in the lowest, on either byte order.
inline std::uint64_t load_little_endian(const char* bytes)
{
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    word = __builtin_bswap64(word);
#endif
    return word;
}

constexpr std::uint64_t repeated(unsigned char byte)
{
    return 0x0101010101010101u * byte;
}

// The index of the lowest byte whose high bit is set in flags, which must
// have one.
inline int first_flagged_byte(std::uint64_t flags)
{
#if defined(__GNUC__) || defined(__clang__)
    return __builtin_ctzll(flags) / 8;
#else
    int index = 0;
    while ((flags >> (8 * index + 7) & 1) == 0)
        ++index;
    return index;
#endif
}

// The high bit of every byte of values (bytes xored with '0') that is not a
// digit. Adding 0x76 to a byte's low seven bits sets its high bit exactly
// when they are 10 or more, and cannot carry into the next byte.
inline std::uint64_t non_digit_flags(std::uint64_t values)
{
    const std::uint64_t ten_or_more = (values & repeated(0x7f)) + repeated(0x76);
    return (ten_or_more | values) & repeated(0x80);
}

// The high bit of every byte of word that is not zero.
inline std::uint64_t non_zero_flags(std::uint64_t word)
{
    return (((word & repeated(0x7f)) + repeated(0x7f)) | word) & repeated(0x80);
}

// The high bit of every byte of word that is zero.
inline std::uint64_t zero_flags(std::uint64_t word)
{
    return ~non_zero_flags(word) & repeated(0x80);
}

} // namespace byte_words
