#include "output/warnings.h"

#include <charconv>
#include <cstring>

namespace {

template <std::size_t size>
constexpr warning_text text(const char (&text)[size])
{
    return {text, size - 1};
}

// In the order of the enumeration.
constexpr warning_text warning_texts[] = {
    text("not a record: no number in the latitude field"),
    text("not a record: no number in the longitude field"),
    text("not a record: more digits after the number in the latitude field"),
    text("not a record: more digits after the number in the longitude field"),
    text("not a record: the longitude runs past column 20"),
    text("left out of the track: a latitude outside -90..90"),
    text("left out of the track: a longitude outside -180..180"),
    text("wrong checksum"),
    text("no checksum"),
    text("sentence cut short"),
    text("malformed GGA sentence"),
    text("malformed RMC sentence"),
    text("malformed GLL sentence"),
    text("malformed GNS sentence"),
};
static_assert(sizeof warning_texts / sizeof warning_texts[0] == warning_count, "a text for every warning");

} // namespace

warning_text text_of(warning what)
{
    return warning_texts[static_cast<int>(what)];
}

void write_warning(output_buffer* warnings, const char* input_name, std::size_t name_length, std::uint64_t line_number,
                   warning_text what)
{
    constexpr std::size_t most_digits = 20; // of a 64-bit number
    const std::size_t longest = name_length + 1 + most_digits + 2 + what.length + 1;
    // Straight into the buffer, whole, as a million warnings from a file in
    // another format want; and a reader of the warnings' blocks never sees
    // one cut. Only a name as long as the buffer goes in pieces.
    if (longest > sizeof warnings->buffer) {
        char number[1 + most_digits + 2];
        char* end = number;
        *end++ = ':';
        end = std::to_chars(end, end + most_digits, line_number).ptr;
        *end++ = ':';
        *end++ = ' ';
        append_output(warnings, input_name, name_length);
        append_output(warnings, number, static_cast<std::size_t>(end - number));
        append_output(warnings, what.text, what.length);
        append_output(warnings, "\n", 1);
        return;
    }
    make_room(warnings, longest);
    char* out = warnings->buffer + warnings->used;
    std::memcpy(out, input_name, name_length);
    out += name_length;
    *out++ = ':';
    out = std::to_chars(out, out + most_digits, line_number).ptr;
    *out++ = ':';
    *out++ = ' ';
    std::memcpy(out, what.text, what.length);
    out += what.length;
    *out++ = '\n';
    warnings->used = static_cast<std::size_t>(out - warnings->buffer);
}
