// Reading a whole usual record in one pass: a line of the record layout's
// columns whose shape the run has met before.
//
// Most files repeat a few line shapes: the same columns hold digits, the
// same bytes hold the points, signs, separators and the line end. Once a
// full line (full_line_columns columns and its end) has been read field by field
// and both its fields were usual, its shape is kept: the line's bytes with
// every digit made '0' (its key), and for each field which bytes are its
// digits and where they go. A later line with the same key has fields of the
// very same shapes, so its digits are read at those places, both fields
// together, with no search for the line end and no look at the fields' parts.
//
// Only for processors with SSSE3, as the vector way of usual_field.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "record_reader.h"
#include "usual_field.h"

// The line is read in two 16-byte loads; the reader's input must hold this
// much of it, the line end and what may follow included.
constexpr std::size_t known_record_reach = 32 - field_overread;
static_assert(full_line_columns + 2 <= known_record_reach, "a full line and its CR LF fit the loads");
static_assert(longitude_column <= 16 && longitude_width <= 16, "the longitude lies within the loads");

#if HAVE_VECTOR_PATH

struct record_shape {
    __m128i key[2];     // the line's bytes, each digit made '0', zeros past the line end
    __m128i select[2];  // for each field, the bytes of its digits (digit_selection)
    __m128i placing[2]; // and where they go (digit_placement)
    bool minus[2];      // for each field, whether it has a minus sign
    std::uint8_t length; // the line's bytes, its end included; 0 in a slot not yet filled
};

// The shapes met, each in the slot its key hashes to; a later shape with the
// same slot takes it over.
constexpr unsigned record_shape_slot_bits = 6;
struct record_shapes {
    record_shape slots[1 << record_shape_slot_bits];
};

inline void forget_record_shapes(record_shapes* shapes)
{
    for (record_shape& slot : shapes->slots)
        slot.length = 0;
}

namespace usual_record_detail {

// A line's key, its slot and its bytes less '0'.
struct line_key {
    __m128i key[2];
    __m128i values[2];
    unsigned slot;
    std::uint8_t length;
};

__attribute__((target("ssse3"))) inline line_key key_of(const char* text)
{
    using namespace usual_field_detail;
    line_key line;
    // Where the line ends if it is a full line: the key shows whether it
    // does (a kept shape has its line end there and no newline before).
    line.length = static_cast<std::uint8_t>(full_line_columns + (text[full_line_columns] == '\r' ? 2 : 1));
    const __m128i low = load_sixteen(text);
    const __m128i high = _mm_and_si128(load_sixteen(text + 16), load_sixteen(tables.first_bytes[line.length - 16]));
    line.values[0] = _mm_sub_epi8(low, _mm_set1_epi8('0'));
    line.values[1] = _mm_sub_epi8(high, _mm_set1_epi8('0'));
    const __m128i low_digits = digit_bytes(line.values[0]);
    const __m128i high_digits = digit_bytes(line.values[1]);
    line.key[0] = _mm_sub_epi8(low, _mm_and_si128(line.values[0], low_digits));
    line.key[1] = _mm_sub_epi8(high, _mm_and_si128(line.values[1], high_digits));
    // The slot from where the digits and the signs are, which tell the
    // shapes of one file apart.
    const std::uint32_t digits = static_cast<std::uint32_t>(_mm_movemask_epi8(low_digits))
                               | static_cast<std::uint32_t>(_mm_movemask_epi8(high_digits)) << 16;
    const std::uint32_t signs = bytes_equal(low, '-') | bytes_equal(low, '+') << 16;
    line.slot = ((digits ^ signs * 0x2545u) * 0x9E3779B1u) >> (32 - record_shape_slot_bits);
    return line;
}

} // namespace usual_record_detail

// Reads the line at text when its shape is known: both fields' numbers, and
// the line's length, its end included, as what it returns; 0, and nothing
// read, for any other line. text must have known_record_reach readable
// bytes (unread_input).
__attribute__((target("ssse3"))) inline std::size_t read_known_record(const record_shapes& shapes, const char* text,
                                                                       usual_number* latitude,
                                                                       usual_number* longitude)
{
    using namespace usual_record_detail;
    const line_key line = key_of(text);
    const record_shape& shape = shapes.slots[line.slot];
    const __m128i same = _mm_and_si128(_mm_cmpeq_epi8(line.key[0], shape.key[0]), _mm_cmpeq_epi8(line.key[1], shape.key[1]));
    if (_mm_movemask_epi8(same) != 0xffff)
        return 0;
    static_assert(latitude_column == 0, "the latitude starts the first load");
    const __m128i longitude_values = _mm_alignr_epi8(line.values[1], line.values[0], longitude_column);
    const __m128i numbers = combined_digits(
        _mm_shuffle_epi8(_mm_and_si128(line.values[0], shape.select[0]), shape.placing[0]),
        _mm_shuffle_epi8(_mm_and_si128(longitude_values, shape.select[1]), shape.placing[1]));
    take_number(static_cast<std::uint64_t>(_mm_cvtsi128_si64(numbers)), shape.minus[0], latitude);
    take_number(static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(numbers, numbers))), shape.minus[1],
                longitude);
    return shape.length; // 0 in a slot not yet filled, whose key no line has
}

// Keeps the shape of the line at text, just read field by field: a full line
// (its columns read as line) whose two fields were usual, of the shapes
// given. Other lines are left alone. text must have known_record_reach
// readable bytes (unread_input).
__attribute__((target("ssse3"))) inline void learn_record_shape(record_shapes* shapes, const char* text,
                                                                 const record_line& line,
                                                                 const usual_field_shape& latitude,
                                                                 const usual_field_shape& longitude)
{
    using namespace usual_record_detail;
    const char* const end = text + full_line_columns;
    const bool full = line.text == text && line.length == full_line_columns
                   && (end[0] == '\n' || (end[0] == '\r' && end[1] == '\n'));
    if (!full)
        return;
    const line_key key = key_of(text);
    record_shape* shape = &shapes->slots[key.slot];
    shape->key[0] = key.key[0];
    shape->key[1] = key.key[1];
    shape->select[0] = digit_selection(latitude);
    shape->placing[0] = digit_placement(latitude);
    shape->select[1] = digit_selection(longitude);
    shape->placing[1] = digit_placement(longitude);
    shape->minus[0] = latitude.minus;
    shape->minus[1] = longitude.minus;
    shape->length = key.length;
}

#endif
