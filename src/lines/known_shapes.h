// The known-shape cache: whole fixed-column records read in one pass, both
// fields at once, where the line's shape has been met before. Only for
// processors with SSSE3 (processor_has_vectors); all of its vector code is
// here.
//
// Most files repeat a few line shapes: the same columns hold digits, the
// same bytes hold the points, signs, separators and the line end. Once a
// full line (see fixed_record.h) has been read field by field, both its
// fields were usual and its columns read cleanly, its shape is kept
// (learn_shape):
// the line with every digit made '0' (its pattern), and for each field where
// its digits go. A later line that has a digit wherever the pattern has one
// and the pattern's very bytes elsewhere has fields of the same shapes: its
// digits are read at those places, both fields together, with no search for
// the line end and no look at the fields' parts (take_known_records). That
// reads 188 million lines a second, against 53 million field by field in
// vectors (micro_benchmark), and took the usual track from 0.35 s to 0.25 s
// (bench/README.md).
//
// A shape is learnt only from a line whose columns read cleanly, so the
// bytes after each field's number are neither digits nor signs in the
// pattern, and every line read by its shape reads cleanly too. Nor does the
// pattern hold a '$' that begins a sentence, a '#' or a '!' in front: such a
// line is no record, and a line of its shape would be none either.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>

#include "io/line_reader.h"
#include "lines/fixed_record.h"
#include "lines/line_kind.h"
#include "numbers/usual_field_vectors.h"
#include "row_batch.h"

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
struct known_shapes {
    record_shape slots[1 << record_shape_slot_bits];
};

namespace known_shapes_detail {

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
    const std::uint32_t edges = byte_at(record_latitude.columns.first) | byte_at(record_longitude.columns.first) << 8
        | byte_at(full_line_columns) << 16;
    line.slot = ((points ^ edges * 0x2545F491u) * 0x9E3779B1u) >> (32 - record_shape_slot_bits);
    return line;
}

} // namespace known_shapes_detail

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

// The input a known line is read from must hold a whole full line with CR
// LF, so that its end is never taken from the bytes past the input; the
// reader's room past the input holds the rest of the two 16-byte loads.
constexpr std::size_t known_line_input = longest_full_line;
static_assert(longest_full_line <= 32 && 32 - known_line_input <= room_past_input,
              "the loads stay within the input and the room past it");
static_assert(record_longitude.columns.first <= 16 && record_longitude.columns.width <= 16,
              "the longitude lies within the loads");
static_assert(record_longitude.columns.first + usual_field_load <= room_past_input,
              "a longitude's load from a short line stays within the room past the input");

namespace known_shapes_detail {

// Reads the line at text when its shape is known: both fields' numbers, and
// the line's length, its end included, as what it returns; 0, and nothing
// read, for any other line. text must have known_line_input bytes of input.
VECTOR_CODE inline std::size_t read_known_record(const known_shapes& shapes, const char* text, record_numbers* numbers)
{
    const line_bytes line = load_line(text);
    const record_shape& shape = shapes.slots[line.slot];
    const __m128i low = _mm_xor_si128(line.low, shape.pattern[0]);
    const __m128i high = _mm_xor_si128(line.high, shape.pattern[1]);
    const __m128i excess = _mm_or_si128(_mm_subs_epu8(low, shape.most[0]), _mm_subs_epu8(high, shape.most[1]));
    // A line that matches has the pattern's line end in the same place, so its
    // length is never 0 here.
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(excess, _mm_setzero_si128())) != 0xffff)
        return 0;
    static_assert(record_latitude.columns.first == 0, "the latitude starts the first load");
    // The longitude's columns, from the second field's first byte: the
    // shift is an immediate, whatever the optimisation.
    constexpr int longitude_first = 10;
    static_assert(record_longitude.columns.first == longitude_first, "the longitude's first column");
    numbers->lanes = combined_digits(_mm_shuffle_epi8(low, shape.placing[0]),
                                     _mm_shuffle_epi8(_mm_alignr_epi8(high, low, longitude_first), shape.placing[1]));
    numbers->minus[0] = shape.minus[0];
    numbers->minus[1] = shape.minus[1];
    return line.length;
}

// The row of a known line: both fields rounded at once into a whole row,
// shown by the records' sign rules (Shown::rules, see records_shown); or,
// where either lies halfway or carries a degree, each value added as a
// usual field's.
template <typename Shown>
VECTOR_CODE inline void add_known_row(row_batch* batch, int row, const record_numbers& read)
{
    constexpr record_sign_rules rules = Shown::rules;
    const int zero = _mm_movemask_epi8(_mm_cmpeq_epi32(read.lanes, _mm_setzero_si128()));
    __m128i parts = read.lanes;
    batch->whole_row[row] = round_minutes_in_vectors(&parts);
    if (batch->whole_row[row]) {
        rounded_row* rounded = &batch->rows[row];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(rounded->parts), parts);
        // A usual number's zero is never negative. Bitwise, without a branch
        // to mispredict on a file of mixed signs.
        const bool negative[2] = {(read.minus[0] & ((zero & 0xff) != 0xff)) != 0,
                                  (read.minus[1] & ((zero & 0xff00) != 0xff00)) != 0};
        rounded->minus[0] = shows_minus(rules.latitude, negative[0], (rounded->parts[0] | rounded->parts[1]) == 0);
        rounded->minus[1] = shows_minus(rules.longitude, negative[1], (rounded->parts[2] | rounded->parts[3]) == 0);
        return;
    }
    usual_number latitude, longitude;
    take_numbers(read, &latitude, &longitude);
    add_usual_value(batch, 2 * row, latitude, rules.latitude);
    add_usual_value(batch, 2 * row + 1, longitude, rules.longitude);
}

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
VECTOR_CODE inline record_shape shape_of(const line_bytes& bytes, const usual_field_shape& latitude,
                                         const usual_field_shape& longitude)
{
    using namespace usual_field_detail;
    record_shape shape;
    const __m128i on_line = load_sixteen(tables.first_bytes[bytes.length - 16]);
    const __m128i halves[2] = {bytes.low, _mm_and_si128(bytes.high, on_line)};
    for (int half = 0; half < 2; ++half) {
        const __m128i digits = digit_bytes(_mm_sub_epi8(halves[half], _mm_set1_epi8('0')));
        shape.pattern[half] =
            _mm_or_si128(_mm_andnot_si128(digits, halves[half]), _mm_and_si128(digits, _mm_set1_epi8('0')));
        shape.most[half] = _mm_and_si128(digits, _mm_set1_epi8(9));
    }
    shape.most[1] = _mm_or_si128(shape.most[1], _mm_andnot_si128(on_line, _mm_set1_epi8(-1)));
    shape.placing[0] = placing_of(latitude);
    shape.placing[1] = placing_of(longitude);
    shape.minus[0] = latitude.minus;
    shape.minus[1] = longitude.minus;
    return shape;
}

} // namespace known_shapes_detail

// Fills every slot with the shape of the record layout's own example, so
// that no slot is empty: a line that matches a slot is always read right.
VECTOR_CODE inline void start_known_shapes(known_shapes* shapes)
{
    using namespace known_shapes_detail;
    char text[32 + room_past_input] = "0000.0000,00000.0000\n";
    usual_number number;
    usual_field_shape latitude = {}, longitude = {};
    const bool usual = read_usual_field_in_vectors(text + record_latitude.columns.first, record_latitude.columns.width,
                                                   &number, &latitude)
        && read_usual_field_in_vectors(text + record_longitude.columns.first,
                                       full_line_columns - record_longitude.columns.first, &number, &longitude);
    assert(usual);
    (void)usual;
    const record_shape example = shape_of(load_line(text), latitude, longitude);
    for (record_shape& slot : shapes->slots)
        slot = example;
}

// Reads the records of a known shape at the reader's unread input into the
// batch, as long as they come and the batch has rows to spare, and takes
// them from the reader; returns how many it read. The lines of a sentence
// are never tried. Each row's origin is noted only where notes_origins
// says that the output reads it (the report alone does not: noting it cost
// 4.6 % of the usual track's instructions, and a run-time test of whether
// to note it as much).
template <typename Shown, bool notes_origins>
VECTOR_CODE inline int take_known_records(const known_shapes& shapes, line_reader* reader, row_batch* batch)
{
    using namespace known_shapes_detail;
    std::size_t available;
    const char* const ahead = unread_lines(reader, &available);
    if (!may_begin_record(ahead, available))
        return 0;
    std::size_t taken = 0;
    int row = batch->count;
    while (row < batch_size && available - taken >= known_line_input) {
        record_numbers numbers;
        const std::size_t length = read_known_record(shapes, ahead + taken, &numbers);
        if (length == 0)
            break;
        add_known_row<Shown>(batch, row, numbers);
        if constexpr (notes_origins) {
            batch->origins[row].line = reader->line_count + static_cast<std::uint64_t>(row - batch->count) + 1;
            batch->origins[row].has_values = false;
        }
        ++row;
        taken += length;
    }
    const int rows = row - batch->count;
    batch->count = row;
    skip_lines(reader, taken, static_cast<std::uint64_t>(rows));
    return rows;
}

// Keeps the shape of the line, just read field by field: both its fields
// were usual, of the shapes given, and its columns read cleanly. A line that
// is not a full line, whole in the reader's block, is left alone.
VECTOR_CODE inline void learn_shape(known_shapes* shapes, const input_line& line, const usual_field_shape& latitude,
                                    const usual_field_shape& longitude)
{
    using namespace known_shapes_detail;
    if (!line.in_block || line.length != full_line_columns)
        return;
    const line_bytes bytes = load_line(line.text);
    if (bytes.length == 0)
        return;
    shapes->slots[bytes.slot] = shape_of(bytes, latitude, longitude);
}

#endif
