#include "lines/line_kind.h"

#include <cstring>

#include "lines/fixed_record.h"
#include "lines/nmea_sentence.h"

line_class classify(const input_line& line)
{
    if (line.length > 0 && line.text[0] == '#')
        return {line_kind::comment, 0};
    if (line.length > 0 && line.text[0] == '!')
        return {line_kind::encapsulated, 0};

    // Every '$' of the head in turn, until one begins a position head that
    // lies whole within the head.
    const std::size_t head = line.length < longest_line_head ? line.length : longest_line_head;
    bool other_sentence = head > 0 && line.text[0] == '$';
    for (const char* dollar = static_cast<const char*>(std::memchr(line.text, '$', head)); dollar != nullptr;) {
        const std::size_t at = static_cast<std::size_t>(dollar - line.text);
        if (at + position_head_length <= head && is_position_head(dollar))
            return {line_kind::position_sentence, at};
        if (at + 1 < head && dollar[1] >= 'A' && dollar[1] <= 'Z')
            other_sentence = true;
        dollar = static_cast<const char*>(std::memchr(dollar + 1, '$', head - at - 1));
    }
    if (other_sentence)
        return {line_kind::other_sentence, 0};
    return {is_blank(line) ? line_kind::blank : line_kind::record, 0};
}
