// How far past a line's last byte the record path's readers may load. They
// read in whole words and vectors, whatever the line's length, so the
// reader keeps this much room after the input it holds; what lies there is
// never part of a line.
#pragma once

#include <cstddef>

#include "field_conversion.h"
#include "record_layout.h"

// A field is read in one 16-byte load from its first byte.
constexpr std::size_t field_reach = 16;
static_assert(max_field_length <= field_reach && max_field_length + 5 <= 16,
              "a field fits one 16-byte load, and leaves room in it for the shuffles");

// The longitude starts longitude_columns.first bytes into the line, however
// short the line, and its field_reach bytes are read from there.
constexpr std::size_t read_room = longitude_columns.first + field_reach;

// A line of a known shape is read in two 16-byte loads: the input must hold
// a whole full line with CR LF (known_record_reach), and the room the rest
// of the loads.
constexpr std::size_t known_record_reach = longest_full_line;
static_assert(known_record_reach + read_room >= 32, "the loads stay within the input and its room");
static_assert(longitude_columns.first <= 16 && longitude_columns.width <= 16, "the longitude lies within the loads");
