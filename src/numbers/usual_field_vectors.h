// Reading the usual field (see usual_number.h) with SSSE3, its sixteen
// bytes in one register, and the vector steps that the known-shape cache
// (lines/known_shapes.h) shares: 86 million fields a second against 75
// million in words (micro_benchmark in bench/). Only for processors that have
// SSSE3 (processor_has_vectors).
//
// It loads usual_field_load bytes from the field's start, whatever the
// field's length: they must be readable, whatever they hold past the field.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>

#include "numbers/processor_features.h"
#include "numbers/usual_number.h"

#if HAVE_VECTOR_PATH

namespace usual_field_detail {

// For each place of the point, the byte shuffle that puts the minutes'
// digits in bytes 0 to 7 (the two before the point and six after it) and the
// whole degrees' digits in bytes 8 to 11 (the four before those, zeros where
// the field has none); zeros elsewhere. What is not the number's is zeroed
// before the shuffle.
struct byte_tables {
    unsigned char digit_shuffles[max_field_length - 1][16]; // the point at most at the last byte but one
    unsigned char first_bytes[17][16];                      // n bytes of ones, then zeros
};

constexpr byte_tables make_byte_tables()
{
    byte_tables tables{};
    for (int point = 1; point < static_cast<int>(max_field_length) - 1; ++point) {
        int source[16] = {};
        for (int& byte : source)
            byte = -1;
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

VECTOR_CODE inline __m128i load_sixteen(const void* bytes)
{
    return _mm_loadu_si128(static_cast<const __m128i*>(bytes));
}

VECTOR_CODE inline unsigned bytes_equal(__m128i bytes, char c)
{
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(c))));
}

// Ones in every byte that is a digit, given the bytes less '0'.
VECTOR_CODE inline __m128i digit_bytes(__m128i values)
{
    return _mm_cmpeq_epi8(_mm_min_epu8(values, _mm_set1_epi8(9)), values);
}

} // namespace usual_field_detail

// The bytes of a field of that shape that are its number's digits (a mask),
// and the byte shuffle that puts them in place.
VECTOR_CODE inline __m128i digit_selection(const usual_field_shape& shape)
{
    using namespace usual_field_detail;
    return _mm_andnot_si128(load_sixteen(tables.first_bytes[shape.start]), load_sixteen(tables.first_bytes[shape.end]));
}

VECTOR_CODE inline __m128i digit_placement(const usual_field_shape& shape)
{
    return usual_field_detail::load_sixteen(usual_field_detail::tables.digit_shuffles[shape.point]);
}

// Two fields' digits, each selected and put in place from its bytes less
// '0', combined into their numbers: pairs, fours, and the minutes' two fours
// into one number (the lanes hold at most 9999, 16 bits). Lanes 0 and 1 hold
// the first field's minutes in millionths and whole degrees, lanes 2 and 3
// the second's.
VECTOR_CODE inline __m128i combined_digits(__m128i first, __m128i second)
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
VECTOR_CODE inline bool round_minutes_in_vectors(__m128i* lanes)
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

// The usual field read with SSSE3, the field's sixteen bytes in one
// register. On success *shape receives the field's shape, whose end is where
// the number ends; on failure neither *number nor *shape is set.
VECTOR_CODE inline bool read_usual_field_in_vectors(const char* text, std::size_t length, usual_number* number,
                                                    usual_field_shape* shape)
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
    *shape = found;
    return true;
}

#endif
