// Reading the usual field in integers: the record path's fast way, which
// gives the very text of the conversion rule and "%f" (see round_minutes
// for why) from the digits alone.
//
// The usual field is: optional blanks, an optional sign, 1 to 6 digits, a
// point and 1 to 6 digits, then neither a digit nor an exponent ("3351.1234,",
// "-15112.345", " 09613.247"). Any other field, shorter ones and those with
// other white space among them, takes the general path.
//
// Both ways here read field_reach bytes from the field's start, whatever its
// length: they must be readable, whatever they hold past the field. Fields
// are at most max_field_length bytes long, which the loads and tables rely
// on.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "field_conversion.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define HAVE_VECTOR_PATH 1
#include <immintrin.h>
#else
#define HAVE_VECTOR_PATH 0
#endif

constexpr std::size_t field_reach = 16;
static_assert(max_field_length <= field_reach && max_field_length + 5 <= 16,
              "a field fits one 16-byte load, and leaves room in it for the shuffles");

// A usual field's number as its digits give it: the whole degrees (the
// digits before the minutes' two) and the minutes in millionths of a minute.
// A zero is never negative: the rule turns -0 into +0.
struct usual_number {
    bool negative;
    std::uint32_t whole_degrees; // below 10^4
    std::uint32_t minutes_e6;    // below 10^8
};

// Where a usual field's parts lie: its first digit, its point, and the byte
// after its decimals; and whether a minus sign comes before them.
struct usual_field_shape {
    int start;
    int point;
    int end;
    bool minus;
};

// The field's result as "%f" rounds it, the sign aside; false when it lies
// exactly halfway between two millionths.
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
//   rounds the one as the exact value rounds.
// - A negative field mirrors a positive one: every step of the rule rounds
//   to nearest, which is symmetric.
//
// This gives the minutes' share, k / 60 rounded, in millionths of a degree:
// below 1666667, as 60 minutes or more carry a whole degree.
inline bool round_minutes(const usual_number& number, std::uint32_t* millionths)
{
    // k + 30 over 60 is k / 60 rounded half up, and a multiple of 60 exactly
    // at halfway; shorter than a remainder and a comparison (measured in
    // bench/). k is below 10^8, so 32 bits hold it.
    const std::uint32_t half_up = number.minutes_e6 + 30;
    if (half_up % 60 == 0)
        return false;
    *millionths = half_up / 60;
    return true;
}

// The whole result in millionths of a degree.
inline bool round_to_millionths(const usual_number& number, std::uint64_t* millionths)
{
    std::uint32_t minutes_share;
    if (!round_minutes(number, &minutes_share))
        return false;
    *millionths = std::uint64_t{number.whole_degrees} * 1000000 + minutes_share;
    return true;
}

// The field's number as the general path reads it from the text, for the
// fields that lie halfway: I.f is (d 10^8 + k) / 10^6, a whole number below
// 2^53 over an exact power of ten, which one division rounds correctly.
inline double packed_number(const usual_number& number)
{
    const double magnitude = static_cast<double>(std::uint64_t{number.whole_degrees} * 100000000 + number.minutes_e6) / 1e6;
    return number.negative ? -magnitude : magnitude;
}

namespace usual_field_detail {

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

// The byte index of the first non-digit of the eight, or 7 when there is
// none before byte 7.
inline int first_non_digit(std::uint64_t values)
{
    return first_flagged_byte(non_digit_flags(values) | std::uint64_t{1} << 63);
}

// The number whose decimal digits are the eight byte values, the first the
// most significant: neighbours are combined into pairs, pairs into fours and
// fours into eight, and no lane overflows into the next.
inline std::uint64_t eight_digit_value(std::uint64_t values)
{
    values = (values * (10 * 256 + 1)) >> 8;
    values = ((values & 0x00ff00ff00ff00ff) * (100 * 65536 + 1)) >> 16;
    return ((values & 0x0000ffff0000ffff) * (10000 * (std::uint64_t{1} << 32) + 1)) >> 32;
}

} // namespace usual_field_detail

// The usual field read in 64-bit words of eight bytes, the first byte in the
// lowest, with no branch on the digits to mispredict. The bytes are xored
// with '0' first, which turns digits into their values.
inline bool read_usual_field_in_words(const char* text, std::size_t length, usual_number* number)
{
    using namespace usual_field_detail;
    assert(length <= max_field_length);
    // The field's bytes in two words, zeros past its end.
    std::uint64_t head = load_little_endian(text);
    std::uint64_t tail = load_little_endian(text + 8);
    head &= length >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << 8 * length) - 1;
    tail &= length <= 8 ? 0 : (std::uint64_t{1} << 8 * (length - 8)) - 1;

    // The blanks and the sign in front are moved out, so that the digits
    // begin the head. With all eight head bytes blank, what is left is too
    // short to hold a sign as well.
    const std::uint64_t non_blank = non_zero_flags(head ^ repeated(' '));
    const int blanks = non_blank == 0 ? 8 : first_flagged_byte(non_blank);
    const char first = blanks < 8 ? static_cast<char>(head >> (8 * blanks)) : '\0';
    const int skipped = blanks + (first == '-' || first == '+');
    if (skipped == 8) {
        head = tail;
        tail = 0;
    } else if (skipped > 0) {
        head = head >> (8 * skipped) | tail << (64 - 8 * skipped);
        tail >>= 8 * skipped;
    }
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
    number->whole_degrees = static_cast<std::uint32_t>(eight_digit_value(integer_digits << 16));
    number->minutes_e6 = static_cast<std::uint32_t>(eight_digit_value(integer_digits >> 48 | fraction << 16));
    number->negative = first == '-' && (number->whole_degrees | number->minutes_e6) != 0;
    return true;
}

#if HAVE_VECTOR_PATH

namespace usual_field_detail {

// For each place of the point, the byte shuffle that puts the minutes'
// digits in bytes 0 to 7 (the two before the point and six after it) and the
// whole degrees' digits in bytes 8 to 11 (the four before those, zeros where
// the field has none); zeros elsewhere. What is not the number's is zeroed
// before the shuffle.
struct byte_tables {
    unsigned char digit_shuffles[max_field_length - 1][16]; // the point at most at the last byte but one
    unsigned char first_bytes[17][16];                        // n bytes of ones, then zeros
};

constexpr byte_tables make_byte_tables()
{
    byte_tables tables{};
    for (int point = 1; point < static_cast<int>(max_field_length) - 1; ++point) {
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

inline constexpr byte_tables tables = make_byte_tables();

__attribute__((target("ssse3"))) inline __m128i load_sixteen(const void* bytes)
{
    return _mm_loadu_si128(static_cast<const __m128i*>(bytes));
}

__attribute__((target("ssse3"))) inline unsigned bytes_equal(__m128i bytes, char c)
{
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(c))));
}

// Ones in every byte that is a digit, given the bytes less '0'.
__attribute__((target("ssse3"))) inline __m128i digit_bytes(__m128i values)
{
    return _mm_cmpeq_epi8(_mm_min_epu8(values, _mm_set1_epi8(9)), values);
}

} // namespace usual_field_detail

// The bytes of a field of that shape that are its number's digits (a mask),
// and the byte shuffle that puts them in place.
__attribute__((target("ssse3"))) inline __m128i digit_selection(const usual_field_shape& shape)
{
    using namespace usual_field_detail;
    return _mm_andnot_si128(load_sixteen(tables.first_bytes[shape.start]), load_sixteen(tables.first_bytes[shape.end]));
}

__attribute__((target("ssse3"))) inline __m128i digit_placement(const usual_field_shape& shape)
{
    return usual_field_detail::load_sixteen(usual_field_detail::tables.digit_shuffles[shape.point]);
}

// Two fields' digits, each selected and put in place from its bytes less
// '0', combined into their numbers: pairs, fours, and the minutes' two fours
// into one number (the lanes hold at most 9999, 16 bits). Lanes 0 and 1 hold
// the first field's minutes in millionths and whole degrees, lanes 2 and 3
// the second's.
__attribute__((target("ssse3"))) inline __m128i combined_digits(__m128i first, __m128i second)
{
    const __m128i digit_pairs = _mm_set1_epi16(1 << 8 | 10);
    const __m128i pair_pairs = _mm_set1_epi32(1 << 16 | 100);
    const __m128i first_fours = _mm_madd_epi16(_mm_maddubs_epi16(first, digit_pairs), pair_pairs);
    const __m128i second_fours = _mm_madd_epi16(_mm_maddubs_epi16(second, digit_pairs), pair_pairs);
    const __m128i narrowed = _mm_packs_epi32(first_fours, second_fours);
    return _mm_madd_epi16(narrowed, _mm_set_epi16(0, 1, 1, 10000, 0, 1, 1, 10000));
}

// round_minutes for the two fields of combined_digits' lanes at once: lanes
// 0 and 2 become the minutes' shares in millionths, lanes 1 and 3 keep the
// whole degrees. False when either field lies halfway, or carries a whole
// degree (the lanes then hold nothing of use).
__attribute__((target("ssse3"))) inline bool round_minutes_in_vectors(__m128i* lanes)
{
    const __m128i half_up = _mm_add_epi32(*lanes, _mm_set_epi32(0, 30, 0, 30));
    // k + 30 over 60 as the compiler divides a 32-bit number by 60: the
    // product with 0x88888889 shifted right by 37.
    const __m128i shares = _mm_srli_epi64(_mm_mul_epu32(half_up, _mm_set1_epi32(static_cast<int>(0x88888889u))), 37);
    const __m128i halfway = _mm_cmpeq_epi32(_mm_mul_epu32(shares, _mm_set1_epi32(60)), half_up);
    const __m128i carried = _mm_cmpgt_epi32(shares, _mm_set1_epi32(999999));
    const int either = _mm_movemask_epi8(_mm_or_si128(halfway, carried)) & 0x0f0f; // lanes 0 and 2
    *lanes = _mm_or_si128(shares, _mm_and_si128(*lanes, _mm_set_epi32(-1, 0, -1, 0)));
    return either == 0;
}

// The number of a field in two lanes of combined_digits.
inline void take_number(std::uint64_t lanes, bool minus, usual_number* number)
{
    number->whole_degrees = static_cast<std::uint32_t>(lanes >> 32);
    number->minutes_e6 = static_cast<std::uint32_t>(lanes);
    number->negative = minus && lanes != 0;
}

// The same reading with SSSE3, the field's sixteen bytes in one register:
// about 1.6 times the speed of the words (measured in bench/). Only for
// processors that have SSSE3 (processor_has_vectors). Where shape is given,
// it receives the field's shape.
__attribute__((target("ssse3"))) inline bool read_usual_field_in_vectors(const char* text, std::size_t length,
                                                                          usual_number* number,
                                                                          usual_field_shape* shape = nullptr)
{
    using namespace usual_field_detail;
    assert(length <= max_field_length);
    // The field's bytes, zeros past its end (read, but no part of it).
    const __m128i bytes = _mm_and_si128(load_sixteen(text), load_sixteen(tables.first_bytes[length]));

    // One bit a byte; the zeros past the field are no blank, sign, digit,
    // point or e.
    const int blanks = __builtin_ctz(~bytes_equal(bytes, ' '));
    const unsigned minus = bytes_equal(bytes, '-');
    const int start = blanks + static_cast<int>(((minus | bytes_equal(bytes, '+')) >> blanks) & 1);
    const __m128i values = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
    const unsigned non_digits = ~static_cast<unsigned>(_mm_movemask_epi8(digit_bytes(values))) & 0xffff;
    const unsigned exponents = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(bytes, _mm_set1_epi8(0x20)), _mm_set1_epi8('e'))));

    // From the start: 1 to 6 digits, the point, 1 to 6 digits, then no digit
    // and no exponent.
    const unsigned after_start = non_digits >> start << start;
    const usual_field_shape found = {start, __builtin_ctz(after_start), __builtin_ctz(after_start & (after_start - 1)),
                                     (minus >> blanks & 1) != 0};
    const int integer_digits = found.point - start;
    const int decimals = found.end - found.point - 1;
    if (integer_digits < 1 || integer_digits > 6 || decimals < 1 || decimals > 6
        || (bytes_equal(bytes, '.') >> found.point & 1) == 0 || (exponents >> found.end & 1) != 0)
        return false;

    const __m128i placed = _mm_shuffle_epi8(_mm_and_si128(values, digit_selection(found)), digit_placement(found));
    take_number(static_cast<std::uint64_t>(_mm_cvtsi128_si64(combined_digits(placed, placed))), found.minus, number);
    if (shape != nullptr)
        *shape = found;
    return true;
}

inline bool processor_has_vectors()
{
    return __builtin_cpu_supports("ssse3");
}

#else

inline bool processor_has_vectors()
{
    return false;
}

#endif
