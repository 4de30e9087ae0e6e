#include "lines/line_kind.h"

#include "io/byte_search.h"
#include "lines/fixed_record.h"
#include "lines/nmea_sentence.h"

line_class classify(const input_line& line)
{
    line_class found = {line_kind::record, 0, sentence_type::gga};
    if (line.length > 0 && line.text[0] == '#') {
        found.kind = line_kind::comment;
        return found;
    }
    if (line.length > 0 && line.text[0] == '!') {
        found.kind = line_kind::encapsulated;
        return found;
    }

    // Every '$' of the head in turn, until one begins a position head that
    // lies whole within the head. Most sentences begin their line, and are
    // found without a search.
    const std::size_t head = line.length < longest_line_head ? line.length : longest_line_head;
    bool other_sentence = head > 0 && line.text[0] == '$';
    bool date_sentence = false;
    std::size_t from = 0;
    if (other_sentence) {
        if (head >= position_head_length && is_position_head(line.text, &found.type)) {
            found.kind = line_kind::position_sentence;
            return found;
        }
        date_sentence = head >= position_head_length && is_zda_head(line.text);
        from = 1;
    }
    for (const char* dollar = find_byte(line.text + from, '$', head - from);
         dollar != nullptr;) {
        const std::size_t at = static_cast<std::size_t>(dollar - line.text);
        if (at + position_head_length <= head && is_position_head(dollar, &found.type)) {
            found.kind = line_kind::position_sentence;
            found.sentence_start = at;
            return found;
        }
        if (at + position_head_length <= head && !date_sentence && is_zda_head(dollar)) {
            date_sentence = true;
            found.sentence_start = at;
        }
        if (at + 1 < head && dollar[1] >= 'A' && dollar[1] <= 'Z')
            other_sentence = true;
        dollar = find_byte(dollar + 1, '$', head - at - 1);
    }
    if (date_sentence)
        found.kind = line_kind::date_sentence;
    else if (other_sentence)
        found.kind = line_kind::other_sentence;
    else if (is_blank(line))
        found.kind = line_kind::blank;
    return found;
}
