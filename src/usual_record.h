// Reading a whole usual record in one pass: a full line whose shape the run
// has met before.
//
// Most files repeat a few line shapes: the same columns hold digits, the
// same bytes hold the points, signs, separators and the line end. Once a
// full line (see record_layout.h) has been read field by field, both its
// fields were usual and neither warned, its shape is kept: the line with
// every digit made '0' (its pattern), and for each field where its digits
// go. A later line that has a digit wherever the pattern has one and the
// pattern's very bytes elsewhere has fields of the same shapes: its digits
// are read at those places, both fields together, with no search for the
// line end and no look at the fields' parts.
//
// A shape is learnt only from a line without a warning, so the bytes after
// each field's number are no digits in the pattern, and no line read by its
// shape needs a warning either.
//
// Only for processors with SSSE3, as usual_field_vectors.h.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>

#include "read_reach.h"
#include "record_layout.h"
#include "record_reader.h"
#include "usual_field_vectors.h"

#if HAVE_VECTOR_PATH

struct alignas(128) record_shape { // a power of two, for the slot's address
    // The line xored with the pattern must leave at most 9 where a digit
    // goes, 0 elsewhere on the line and anything past its end: at most
    // these bytes.
    __m128i pattern[2];
    __m128i most[2];
    // For each field, the shuffle that puts its digits in place (see
    // digit_placement), from the xored line: what it holds at a digit is the
    // digit's value.
    __m128i placing[2];
    bool minus[2]; // for each field, whether it has a minus sign
};

// The shapes met, each in the slot that the points in its first sixteen
// bytes and the bytes that begin its fields and end it hash to; a later
// shape with the same slot takes it over.
constexpr unsigned record_shape_slot_bits = 6;
struct record_shapes {
    record_shape slots[1 << record_shape_slot_bits];
};

namespace usual_record_detail {

// The line's two loads, its length if it is a full line (its end included;
// 0 if it is none) and its slot.
struct line_bytes {
    __m128i low;
    __m128i high;
    std::size_t length;
    unsigned slot;
};

VECTOR_CODE inline line_bytes load_line(const char* text)
{
    using namespace usual_field_detail;
    line_bytes line;
    line.low = load_sixteen(text);
    line.high = load_sixteen(text + 16);
    line.length = full_line_length(text);
    // The first load's points are enough to tell the shapes of one file
    // apart; a collision costs time, not a result.
    const std::uint32_t points = bytes_equal(line.low, '.');
    const auto byte_at = [text](std::size_t column) { return std::uint32_t{static_cast<unsigned char>(text[column])}; };
    const std::uint32_t edges = byte_at(latitude_columns.first) | byte_at(longitude_columns.first) << 8
                              | byte_at(full_line_columns) << 16;
    line.slot = ((points ^ edges * 0x2545F491u) * 0x9E3779B1u) >> (32 - record_shape_slot_bits);
    return line;
}

} // namespace usual_record_detail

// Both fields' numbers as combined_digits gives them, and whether each has a
// minus sign.
struct record_numbers {
    __m128i lanes;
    bool minus[2];
};

inline void take_numbers(const record_numbers& numbers, usual_number* latitude, usual_number* longitude)
{
    take_number(static_cast<std::uint64_t>(_mm_cvtsi128_si64(numbers.lanes)), numbers.minus[0], latitude);
    take_number(static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(numbers.lanes, numbers.lanes))),
                numbers.minus[1], longitude);
}

// Reads the line at text when its shape is known: both fields' numbers, and
// the line's length, its end included, as what it returns; 0, and nothing
// read, for any other line. text must have known_record_reach readable
// bytes (unread_input).
VECTOR_CODE inline std::size_t read_known_record(const record_shapes& shapes, const char* text,
                                                 record_numbers* numbers)
{
    using namespace usual_record_detail;
    const line_bytes line = load_line(text);
    const record_shape& shape = shapes.slots[line.slot];
    const __m128i low = _mm_xor_si128(line.low, shape.pattern[0]);
    const __m128i high = _mm_xor_si128(line.high, shape.pattern[1]);
    const __m128i excess = _mm_or_si128(_mm_subs_epu8(low, shape.most[0]), _mm_subs_epu8(high, shape.most[1]));
    // A line that matches has the pattern's line end in the same place, so its
    // length is never 0 here.
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(excess, _mm_setzero_si128())) != 0xffff)
        return 0;
    static_assert(latitude_columns.first == 0, "the latitude starts the first load");
    numbers->lanes = combined_digits(_mm_shuffle_epi8(low, shape.placing[0]),
                                     _mm_shuffle_epi8(_mm_alignr_epi8(high, low, longitude_columns.first), shape.placing[1]));
    numbers->minus[0] = shape.minus[0];
    numbers->minus[1] = shape.minus[1];
    return line.length;
}

namespace usual_record_detail {

// digit_placement for the field, taking nothing but its number's digits:
// where the byte it would take lies outside digit_selection, a set high bit,
// which makes a zero.
VECTOR_CODE inline __m128i placing_of(const usual_field_shape& field)
{
    const __m128i placing = digit_placement(field);
    const __m128i selected = _mm_shuffle_epi8(digit_selection(field), placing);
    return _mm_or_si128(placing, _mm_andnot_si128(selected, _mm_set1_epi8(static_cast<char>(0x80))));
}

// The shape of the full line of those bytes, whose fields are usual and of
// the shapes given.
VECTOR_CODE inline record_shape shape_of(const line_bytes& bytes,
                                         const usual_field_shape& latitude,
                                         const usual_field_shape& longitude)
{
    using namespace usual_field_detail;
    record_shape shape;
    const __m128i on_line = load_sixteen(tables.first_bytes[bytes.length - 16]);
    const __m128i halves[2] = {bytes.low, _mm_and_si128(bytes.high, on_line)};
    for (int half = 0; half < 2; ++half) {
        const __m128i digits = digit_bytes(_mm_sub_epi8(halves[half], _mm_set1_epi8('0')));
        shape.pattern[half] = _mm_or_si128(_mm_andnot_si128(digits, halves[half]), _mm_and_si128(digits, _mm_set1_epi8('0')));
        shape.most[half] = _mm_and_si128(digits, _mm_set1_epi8(9));
    }
    shape.most[1] = _mm_or_si128(shape.most[1], _mm_andnot_si128(on_line, _mm_set1_epi8(-1)));
    shape.placing[0] = placing_of(latitude);
    shape.placing[1] = placing_of(longitude);
    shape.minus[0] = latitude.minus;
    shape.minus[1] = longitude.minus;
    return shape;
}

} // namespace usual_record_detail

// Keeps the shape of the line at text, just read field by field as line:
// both its fields were usual, of the shapes given, and neither warned. A line
// that is not a full line in the reader's block is left alone. text must have
// known_record_reach readable bytes (unread_input).
VECTOR_CODE inline void learn_record_shape(record_shapes* shapes, const char* text,
                                           const record_line& line,
                                           const usual_field_shape& latitude,
                                           const usual_field_shape& longitude)
{
    using namespace usual_record_detail;
    if (line.text != text || line.length != full_line_columns)
        return;
    const line_bytes bytes = load_line(text);
    if (bytes.length == 0)
        return;
    shapes->slots[bytes.slot] = shape_of(bytes, latitude, longitude);
}

// Fills every slot with the shape of the record layout's own example, so
// that no slot is empty: a line that matches a slot is always read right.
VECTOR_CODE inline void start_record_shapes(record_shapes* shapes)
{
    using namespace usual_record_detail;
    char text[known_record_reach + read_room] = "0000.0000,00000.0000\n";
    usual_number number;
    usual_field_shape latitude, longitude;
    const bool usual = read_usual_field_in_vectors(text + latitude_columns.first, latitude_columns.width, &number,
                                                   &latitude)
                    && read_usual_field_in_vectors(text + longitude_columns.first,
                                                   full_line_columns - longitude_columns.first, &number, &longitude);
    assert(usual);
    (void)usual;
    const record_shape example = shape_of(load_line(text), latitude, longitude);
    for (record_shape& slot : shapes->slots)
        slot = example;
}

#endif
