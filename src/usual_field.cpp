// Converting the usual field straight to its six decimals, in integers: the
// record path's fast way, which gives the very text of the conversion rule
// and "%f" (see rounded_millionths for why).
#include "field_conversion.h"

#include <cstdint>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define HAVE_VECTOR_PATH 1
#include <immintrin.h>
#endif

namespace {

// Eight bytes as a word, the first byte in the lowest, on either byte order.
std::uint64_t load_little_endian(const char* bytes)
{
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    word = __builtin_bswap64(word);
#endif
    return word;
}

// The field's sixteen bytes in two words: its 8 to 11 bytes, then zeros.
// The loads read past the field's end (field_overread).
void load_field(const char* text, std::size_t length, std::uint64_t* head, std::uint64_t* tail)
{
    *head = load_little_endian(text);
    *tail = load_little_endian(text + 8) & ((std::uint64_t{1} << 8 * (length - 8)) - 1);
}

// The field's result, given its whole degrees and its minutes in millionths
// of a minute; false when it lies exactly halfway between two millionths.
//
// For the field I.f, f of j digits (j at most 6), this gives what the rule
// and "%f" give, without their floating-point steps:
// - The rule reads the double nearest I.f. That lies in [I, I + 1), as I.f
//   is 10^-6 or more below I + 1 and the double (below 10^6 < 2^20) within
//   2^-34 of it; so the rule takes d = I / 100 whole degrees, and as minutes
//   the double less 100 d.
// - Its result is within 2^-38.9 degrees of the exact d + M / 60, M the
//   minutes I % 100 + f / 10^j: 2^-34 / 60 from reading the field, 2^-64 and
//   2^-51 from the extended quotient and sum, 2^-40 from rounding to a
//   double (the result is below 2^14).
// - In millionths of a degree the exact value is d 10^6 + k / 60, k being M
//   in millionths of a minute. Unless k % 60 is 30 (exactly halfway between
//   two millionths), it is at least 1/60 of a millionth from halfway, far
//   more than the 2 10^-6 millionths between it and the rule's result: "%f"
//   rounds the one as the exact value rounds. The halfway fields are left to
//   the general path.
bool round_to_millionths(std::uint64_t whole_degrees, std::uint64_t minutes_e6, std::uint64_t* millionths)
{
    // k + 30 over 60 is k / 60 rounded half up, and a multiple of 60 exactly
    // at halfway; shorter than a remainder and a comparison (measured in
    // bench/). k is below 10^8, so 32 bits hold it.
    const std::uint32_t half_up = static_cast<std::uint32_t>(minutes_e6) + 30;
    if (half_up % 60 == 0)
        return false;
    *millionths = whole_degrees * 1000000 + half_up / 60;
    return true;
}

// The usual field read in 64-bit words of eight bytes, the first byte in the
// lowest, with no branch on the digits to mispredict. The bytes are xored
// with '0' first, which turns digits into their values.

constexpr std::uint64_t repeated(unsigned char byte)
{
    return 0x0101010101010101u * byte;
}

// The high bit of every byte of values (bytes xored with '0') that is not a
// digit. Adding 0x76 to a byte's low seven bits sets its high bit exactly
// when they are 10 or more, and cannot carry into the next byte.
std::uint64_t non_digit_flags(std::uint64_t values)
{
    const std::uint64_t ten_or_more = (values & repeated(0x7f)) + repeated(0x76);
    return (ten_or_more | values) & repeated(0x80);
}

// The number whose decimal digits are the eight byte values, the first the
// most significant: neighbours are combined into pairs, pairs into fours and
// fours into eight, and no lane overflows into the next.
std::uint64_t eight_digit_value(std::uint64_t values)
{
    values = (values * (10 * 256 + 1)) >> 8;
    values = ((values & 0x00ff00ff00ff00ff) * (100 * 65536 + 1)) >> 16;
    return ((values & 0x0000ffff0000ffff) * (10000 * (std::uint64_t{1} << 32) + 1)) >> 32;
}

// The byte index of the first non-digit of the eight, or 7 when there is
// none before byte 7.
int first_non_digit(std::uint64_t values)
{
    const std::uint64_t flags = non_digit_flags(values) | std::uint64_t{1} << 63;
#if defined(__GNUC__) || defined(__clang__)
    return __builtin_ctzll(flags) / 8;
#else
    int index = 0;
    while ((flags >> (8 * index + 7) & 1) == 0)
        ++index;
    return index;
#endif
}

bool millionths_in_words(const char* text, std::size_t length, std::uint64_t* millionths)
{
    if (length < 8) // too short for the usual field
        return false;
    std::uint64_t head, tail;
    load_field(text, length, &head, &tail);
    head ^= repeated('0');
    tail ^= repeated('0');

    // 1 to 6 digits, the point, 1 to 6 digits, then no digit and no exponent.
    const int point = first_non_digit(head);
    if (point == 0 || point > 6 || (head >> (8 * point) & 0xff) != ('.' ^ '0'))
        return false;
    // The field as if moved up to put its point in byte 8: the integer digits
    // end the low word, behind zeros, and the seven bytes after the point
    // follow.
    const int shift = 8 * (8 - point); // 16 to 56
    const std::uint64_t integer_digits = head << shift;
    const std::uint64_t after_point = (tail << shift | head >> (64 - shift)) >> 8;
    const int fraction_digits = first_non_digit(after_point);
    const std::uint64_t after = after_point >> (8 * fraction_digits) & 0xff;
    if (fraction_digits == 0 || fraction_digits > 6 || after == ('e' ^ '0') || after == ('E' ^ '0'))
        return false;

    // The minutes in millionths of a minute have the eight digits of the two
    // before the point and the fraction, padded with zeros; the whole degrees
    // are the digits before those two.
    const std::uint64_t fraction = after_point & ((std::uint64_t{1} << (8 * fraction_digits)) - 1);
    return round_to_millionths(eight_digit_value(integer_digits << 16),
                               eight_digit_value(integer_digits >> 48 | fraction << 16), millionths);
}

#if HAVE_VECTOR_PATH

// The same reading with SSSE3, the field's sixteen bytes in one register:
// about 1.6 times the speed of the words (measured in bench/).

// For each place of the point (1 to 6), the byte shuffle that puts the
// minutes' digits in bytes 0 to 7 (the two before the point and six after
// it) and the whole degrees' digits in bytes 8 to 11 (the four before
// those, zeros where the field has none); zeros elsewhere. What follows the
// decimals is zeroed before the shuffle.
struct byte_tables {
    unsigned char digit_shuffles[7][16];
    unsigned char first_bytes[17][16]; // n bytes of ones, then zeros
};

constexpr byte_tables make_byte_tables()
{
    byte_tables tables{};
    for (int point = 1; point <= 6; ++point) {
        int source[16] = {};
        for (int i = 0; i < 16; ++i)
            source[i] = -1;
        source[0] = point - 2;
        source[1] = point - 1;
        for (int i = 0; i < 6; ++i)
            source[2 + i] = point + 1 + i;
        for (int i = 0; i < 4; ++i)
            source[8 + i] = point - 6 + i;
        for (int i = 0; i < 16; ++i) // a set high bit makes a zero
            tables.digit_shuffles[point][i] = static_cast<unsigned char>(source[i] >= 0 ? source[i] : 0x80);
    }
    for (int n = 0; n <= 16; ++n) {
        for (int i = 0; i < 16; ++i)
            tables.first_bytes[n][i] = i < n ? 0xff : 0;
    }
    return tables;
}

constexpr byte_tables tables = make_byte_tables();

__m128i load_table_row(const unsigned char* row)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(row));
}

__attribute__((target("ssse3"))) bool millionths_in_vectors(const char* text, std::size_t length,
                                                            std::uint64_t* millionths)
{
    if (length < 8) // too short for the usual field
        return false;
    // The field's bytes, zeros past its end (read, but no part of it).
    const __m128i bytes = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text)),
                                        load_table_row(tables.first_bytes[length]));

    // One bit a byte; the zeros past the field are no digit, point or e.
    const __m128i values = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
    const __m128i digits = _mm_cmpeq_epi8(_mm_min_epu8(values, _mm_set1_epi8(9)), values);
    const unsigned non_digits = ~static_cast<unsigned>(_mm_movemask_epi8(digits)) & 0xffff;
    const unsigned points = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('.'))));
    const unsigned exponents = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(bytes, _mm_set1_epi8(0x20)), _mm_set1_epi8('e'))));

    // 1 to 6 digits, the point, 1 to 6 digits, then no digit and no exponent.
    const int point = __builtin_ctz(non_digits);
    const int end = __builtin_ctz(non_digits & (non_digits - 1));
    const int decimals = end - point - 1;
    if (point < 1 || point > 6 || decimals < 1 || decimals > 6 || (points >> point & 1) == 0
        || (exponents >> end & 1) != 0)
        return false;

    // The digits in place, then combined: pairs, fours, and the minutes'
    // two fours into one number (the lanes hold at most 9999, 16 bits).
    const __m128i number = _mm_and_si128(values, load_table_row(tables.first_bytes[end]));
    const __m128i placed = _mm_shuffle_epi8(number, load_table_row(tables.digit_shuffles[point]));
    const __m128i pairs = _mm_maddubs_epi16(placed, _mm_set1_epi16(1 << 8 | 10));
    const __m128i fours = _mm_madd_epi16(pairs, _mm_set1_epi32(1 << 16 | 100));
    const __m128i narrowed = _mm_packs_epi32(fours, fours);
    const __m128i joined = _mm_madd_epi16(narrowed, _mm_set_epi16(0, 0, 0, 0, 0, 1, 1, 10000));
    const std::uint64_t both = static_cast<std::uint64_t>(_mm_cvtsi128_si64(joined));
    return round_to_millionths(both >> 32, both & 0xffffffff, millionths);
}

#endif

} // namespace

bool rounded_millionths(const char* text, std::size_t length, std::uint64_t* millionths)
{
#if HAVE_VECTOR_PATH
    if (__builtin_cpu_supports("ssse3"))
        return millionths_in_vectors(text, length, millionths);
#endif
    return millionths_in_words(text, length, millionths);
}

bool rounded_millionths_in_words(const char* text, std::size_t length, std::uint64_t* millionths)
{
    return millionths_in_words(text, length, millionths);
}

bool rounded_millionths_in_vectors(const char* text, std::size_t length, std::uint64_t* millionths)
{
#if HAVE_VECTOR_PATH
    if (__builtin_cpu_supports("ssse3"))
        return millionths_in_vectors(text, length, millionths);
#endif
    return rounded_millionths(text, length, millionths);
}
