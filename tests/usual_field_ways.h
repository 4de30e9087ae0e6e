// Test helper: the two ways of reading the usual field side by side, each
// called as the record path calls it, and the text a row gets from a field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "field_conversion.h"
#include "fixed_format.h"
#include "processor_features.h"
#include "read_reach.h"
#include "usual_field_vectors.h"
#include "usual_field_words.h"
#include "usual_number.h"
#include "ways_for_tests.h"

// The vectors where the processor has them; the words stand in elsewhere.
inline bool read_usual_field_in_vectors_here(const char* text, std::size_t length, usual_number* number, int* end)
{
#if HAVE_VECTOR_PATH
    if (processor_has_vectors())
        return read_usual_field_in_vectors_ending(text, length, number, end);
#endif
    return read_usual_field_in_words(text, length, number, end);
}

struct usual_field_way {
    const char* name;
    bool (*read)(const char* text, std::size_t length, usual_number* number, int* end);
};
inline const usual_field_way usual_field_ways[] = {
    {"words", read_usual_field_in_words},
    {"vectors", read_usual_field_in_vectors_here},
};

// The field followed by bytes the way may read but must ignore (digits,
// which it would take if it did not), to its whole reach.
inline bool read_with_room(const usual_field_way& way, const std::string& field, usual_number* number, int* end)
{
    const std::string text = field + std::string(field_reach, '7');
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
    return std::string(text, format_fixed6(text, degrees_from_packed(packed_number(number))));
}
