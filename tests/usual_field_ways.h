// Test helper: the two readers of the usual field side by side, each called
// as the conversion calls it, and the text a row gets from a field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "numbers/degrees.h"
#include "numbers/processor_features.h"
#include "numbers/usual_field_vectors.h"
#include "numbers/usual_field_words.h"
#include "numbers/usual_number.h"
#include "output/fixed_format.h"

// Each reader, giving where the number ends.
inline bool read_usual_field_in_words_ending(const char* text, std::size_t length, usual_number* number, int* end)
{
    usual_field_shape shape;
    if (!read_usual_field_in_words(text, length, number, &shape))
        return false;
    *end = shape.end;
    return true;
}

// The vectors where the processor has them; the words stand in elsewhere.
inline bool read_usual_field_in_vectors_here(const char* text, std::size_t length, usual_number* number, int* end)
{
#if HAVE_VECTOR_PATH
    if (processor_has_vectors()) {
        usual_field_shape shape;
        if (!read_usual_field_in_vectors(text, length, number, &shape))
            return false;
        *end = shape.end;
        return true;
    }
#endif
    return read_usual_field_in_words_ending(text, length, number, end);
}

struct usual_field_way {
    const char* name;
    bool (*read)(const char* text, std::size_t length, usual_number* number, int* end);
};
inline const usual_field_way usual_field_ways[] = {
    {"words", read_usual_field_in_words_ending},
    {"vectors", read_usual_field_in_vectors_here},
};

// A usual field's whole result in millionths of a degree; false, as
// round_minutes, for one that lies halfway.
inline bool round_to_millionths(const usual_number& number, std::uint64_t* millionths)
{
    std::uint32_t minutes_share;
    if (!round_minutes(number, &minutes_share))
        return false;
    *millionths = std::uint64_t{number.whole_degrees} * 1000000 + minutes_share;
    return true;
}

// The field followed by bytes the way may read but must ignore (digits,
// which it would take if it did not), to its whole reach.
inline bool read_with_room(const usual_field_way& way, const std::string& field, usual_number* number, int* end)
{
    const std::string text = field + std::string(usual_field_load, '7');
    return way.read(text.data(), field.size(), number, end);
}

// What a row shows for a usual field: its rounded millionths, or for one
// that lies halfway, the rule on its number, as the record path does.
inline std::string usual_field_text(const usual_number& number)
{
    char text[max_fixed6_length];
    std::uint64_t millionths = 0;
    if (round_to_millionths(number, &millionths)) {
        // The program's formatting of millionths, checked against printf on
        // its own (FormatMillionths), and much faster under emulators.
        char* out = text;
        if (number.negative)
            *out++ = '-';
        return std::string(text, format_millionths(out, millionths));
    }
    return std::string(text, format_fixed6(text, degrees_from_ddmm(ddmm_value(number))));
}
