// The formats beside the report: CSV, GPX, GeoJSON and KML, each written as
// its points come, into the report's buffer. Every text of every format is
// here, once; the web page's downloads are these same bytes.
//
// GeoJSON and KML must know a track's geometry before its first point (a
// Point for one point, a line, a line cut where it crosses the
// antimeridian; whether every point has an altitude). With a spool, their
// points wait there while the very code that writes them counts what the
// geometry is, and at the track's end the geometry's head is written and
// the points after it. Without one, their inputs are read twice: a survey
// first, which writes nothing and counts, then the writing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lines/fix_values.h"
#include "output/fixed_format.h"
#include "output/output_buffer.h"
#include "parse_gps_longlat/parse_gps_longlat.h"

using parse_gps_longlat::output_format;

// A point of a track: its latitude and longitude as the report shows them,
// but a zero as 0.000000, and what its fix carries (null for a record's
// row, which carries nothing beside its position).
struct track_point {
    char latitude[max_fixed6_length];
    std::size_t latitude_length;
    char longitude[max_fixed6_length];
    std::size_t longitude_length;
    double latitude_degrees; // the same, as doubles of their texts
    double longitude_degrees;
    const fix_values* values;
    bool has_date;
    calendar_date date;
};

// What each format writes of what a fix carries beside its position: CSV
// all of it, GPX all but speed and course, KML the altitude, GeoJSON and
// the report nothing. The reading takes only what is written.
bool writes_fix_values(output_format format);
bool writes_speed_and_course(output_format format);

// Whether the point lies on the Earth: a latitude within -90..90 and a
// longitude within -180..180. GPX, GeoJSON and KML have no place for
// others.
bool on_the_earth(const track_point& point);

// What a survey learns of a track.
struct track_survey {
    std::uint64_t points;
    bool crosses_antimeridian; // consecutive points more than 180 degrees of longitude apart
    bool altitude_everywhere;  // every point has an altitude
};

struct track_writer {
    output_format format;
    bool surveying; // counting into survey, writing nothing
    track_survey survey;
    // Where GeoJSON's and KML's points wait for their track's end, its
    // survey taken as they are written; null without a spool.
    output_buffer* waiting;
    parse_gps_longlat::track_spool spool;
    int spool_errno;      // the spool's failure, which stopped the output; 0 for none
    std::uint64_t tracks; // begun in the output so far
    // The open track.
    std::uint64_t points;
    double previous_latitude;
    double previous_longitude;
};

void start_track_writer(track_writer* writer, output_format format);

void write_document_start(track_writer* writer, output_buffer* out);
// name: the input's, for the track's name.
void write_track_start(track_writer* writer, output_buffer* out, const char* name, std::size_t name_length);
void write_track_point(track_writer* writer, output_buffer* out, const track_point& point);
void write_track_end(track_writer* writer, output_buffer* out);
void write_document_end(track_writer* writer, output_buffer* out);

// From now on, GeoJSON's and KML's points wait in the spool, through the
// buffer waiting, until their track's end.
void keep_points_in(track_writer* writer, output_buffer* waiting, parse_gps_longlat::track_spool spool);
bool keeps_points_waiting(const track_writer& writer);

// A survey of the next track: its points are counted, and nothing written.
void start_survey(track_writer* writer);
// The survey done, the track is written as it found.
void end_survey(track_writer* writer);
