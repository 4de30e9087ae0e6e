// Reading the usual field (see usual_number.h) in 64-bit words of eight
// bytes: the portable code, on any processor and either byte order.
//
// It loads usual_field_load bytes from the field's start, whatever the
// field's length: they must be readable, whatever they hold past the field.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "numbers/byte_words.h"
#include "numbers/usual_number.h"

namespace usual_field_detail {

using namespace byte_words;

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
// with '0' first, which turns digits into their values. On success *shape
// receives the field's shape, whose end is where the number ends: the index
// of the byte after its decimals.
inline bool read_usual_field_in_words(const char* text, std::size_t length, usual_number* number,
                                      usual_field_shape* shape)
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
    *shape = {skipped, skipped + point, skipped + point + 1 + fraction_digits, first == '-'};
    return true;
}
