// The position sentences of NMEA 0183: which lines are sentences, which of
// them carry a position, and where its fields are. Every rule about
// sentences is here; converting their numbers is the record path's, by the
// same rule as a fixed-column field.
#pragma once

#include <cstddef>

#include "record_reader.h"

// A line that begins with this is a sentence, never a fixed-column record.
constexpr char sentence_start = '$';
// A line that begins with this is an encapsulated sentence (AIS): no
// position, and nothing to say about it.
constexpr char encapsulated_start = '!';

enum class sentence_type { gga, rmc, gll, gns };
constexpr int sentence_type_count = 4;

// The type's name, as warnings give it: "GGA".
const char* sentence_type_name(sentence_type type);

enum class sentence_verdict {
    no_position,    // not a position sentence, or one without a fix: no row and no warning
    position,       // a fix: the fields are in the sentence_position
    wrong_checksum, // a checksum that is wrong or cannot be read
    cut_short,      // a last line without a newline and without a checksum
    malformed,      // too few fields, or a position field of the wrong form
};

// Where a fix's fields lie in the line. The numbers are digits, optionally a
// point and more digits, never empty, and followed by a comma; their values
// are finite as doubles.
struct sentence_position {
    sentence_type type;
    field_text latitude;
    field_text longitude;
    bool south;
    bool west;
    field_text time; // empty where the sentence has none
};

// Reads the line, which begins with sentence_start. position->type is set
// for every verdict but no_position.
sentence_verdict read_sentence(const record_line& line, sentence_position* position);
