#include "output/track_formats.h"

#include <cerrno>
#include <cmath>
#include <cstring>

namespace {

// A point's text is put together here, then appended whole: its two
// numbers, its values and the markup around them.
constexpr std::size_t most_point_text = 2 * max_fixed6_length + 8 * most_value_length + 256;

// The first length bytes of text are filled, with no terminating zero. length must be set to 0
// before the first add.
struct point_text {
    char text[most_point_text];
    std::size_t length;
};

// Checks no bound: the pieces of one point must together fit most_point_text.
void add(point_text* out, const char* piece, std::size_t size)
{
    std::memcpy(out->text + out->length, piece, size);
    out->length += size;
}

// For string literals: size counts the terminating zero, which is not copied.
template <std::size_t size>
void add(point_text* out, const char (&piece)[size])
{
    add(out, piece, size - 1);
}

void add(point_text* out, const value_text& value)
{
    add(out, value.text, value.length);
}

template <std::size_t size>
void append(output_buffer* out, const char (&text)[size])
{
    append_output(out, text, size - 1);
}

// The length of the UTF-8 sequence at text (of length left) that is whole
// and valid, or 0 for a byte that begins none.
std::size_t utf8_sequence(const unsigned char* text, std::size_t left)
{
    const unsigned char first = text[0];
    std::size_t length;
    // The smallest code point that needs this many bytes; a smaller one in this length is an
    // overlong form, which UTF-8 forbids.
    std::uint32_t least;
    if (first < 0x80)
        return 1;
    // 0x80 to 0xbf only continue a sequence, and 0xc0 and 0xc1 could begin only overlong forms, so
    // none of them is accepted as a first byte.
    if (first >= 0xc2 && first <= 0xdf) {
        length = 2;
        least = 0x80;
    } else if (first >= 0xe0 && first <= 0xef) {
        length = 3;
        least = 0x800;
    } else if (first >= 0xf0 && first <= 0xf4) {
        length = 4;
        least = 0x10000;
    } else {
        return 0;
    }
    if (left < length)
        return 0;
    // The mask keeps the first byte's own bits of the code: 0x1f for two bytes, 0x0f for three,
    // 0x07 for four. For c3 a9 this gives 3, and the loop makes it 3 << 6 | 0x29, which is 0xe9.
    std::uint32_t code = first & (0x7f >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((text[i] & 0xc0) != 0x80)
            return 0;
        code = code << 6 | (text[i] & 0x3f);
    }
    // Well-formed bytes can still give a forbidden code: e0 80 80 gives 0, below 0x800; ed a0 80
    // gives 0xd800, a surrogate; f4 90 80 80 gives 0x110000, past the last code point.
    if (code < least || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
        return 0;
    return length;
}

const char replacement_character[] = "\xef\xbf\xbd";

// A name as text of the format: valid UTF-8 (a byte that begins no valid
// sequence becomes U+FFFD), escaped as JSON strings or XML text need.
void append_name(output_buffer* out, const char* name, std::size_t name_length, bool json)
{
    const auto* const text = reinterpret_cast<const unsigned char*>(name);
    for (std::size_t i = 0; i < name_length;) {
        const unsigned char c = text[i];
        const std::size_t sequence = utf8_sequence(text + i, name_length - i);
        if (sequence == 0) {
            append(out, replacement_character);
            ++i;
            continue;
        }
        // XML 1.0 has no U+FFFE and U+FFFF either.
        if (sequence == 3 && !json && c == 0xef && text[i + 1] == 0xbf && text[i + 2] >= 0xbe) {
            append(out, replacement_character);
            i += sequence;
            continue;
        }
        if (sequence > 1) {
            append_output(out, name + i, sequence);
            i += sequence;
            continue;
        }
        ++i;
        if (json) {
            if (c == '"')
                append(out, "\\\"");
            else if (c == '\\')
                append(out, "\\\\");
            else if (c < 0x20) {
                const char hex[] = "0123456789abcdef";
                const char escaped[6] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 15]};
                append_output(out, escaped, sizeof escaped);
            } else {
                append_output(out, name + i - 1, 1);
            }
        } else {
            // XML 1.0 has no place for the control characters but tab, line
            // feed and carriage return, not even escaped.
            if (c == '&')
                append(out, "&amp;");
            else if (c == '<')
                append(out, "&lt;");
            else if (c == '>')
                append(out, "&gt;");
            else if (c == '"')
                append(out, "&quot;");
            else if (c == '\r')
                append(out, "&#13;"); // a reader would make a line feed of it
            else if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
                append(out, replacement_character);
            else
                append_output(out, name + i - 1, 1);
        }
    }
}

// value must be 0 to 99; anything larger would give a character past '9'.
void add_two_digits(point_text* text, int value)
{
    const char digits[2] = {static_cast<char>('0' + value / 10), static_cast<char>('0' + value % 10)};
    add(text, digits, 2);
}

// The time as ISO 8601 in UTC where the fix has a date, 2026-12-24T12:35:19.00Z.
void add_date_and_time(point_text* text, const track_point& point)
{
    // The year goes out in two halves, 2026 as 20 and 26, so it must lie between 0 and 9999.
    add_two_digits(text, point.date.year / 100);
    add_two_digits(text, point.date.year % 100);
    add(text, "-");
    add_two_digits(text, point.date.month);
    add(text, "-");
    add_two_digits(text, point.date.day);
    add(text, "T");
    add(text, point.values->time.text);
    add(text, "Z");
}

bool has_altitude(const track_point& point)
{
    // values is null for a point that has a position alone; an empty altitude counts as none.
    return point.values != nullptr && point.values->altitude.length > 0;
}

// A latitude at the antimeridian, between the point before and this one,
// in six decimals: where the straight line between them, longitudes taken
// across 180 degrees, meets it.
void crossing(const track_writer& writer, const track_point& point, char* latitude, std::size_t* length,
              bool* eastwards)
{
    *eastwards = writer.previous_longitude > 0;
    const double to = *eastwards ? point.longitude_degrees + 360 : point.longitude_degrees - 360;
    const double meridian = *eastwards ? 180 : -180;
    // From 180 to -180, or back, the line runs along the meridian: it is
    // cut at the point before.
    const double span = to - writer.previous_longitude;
    const double share = span == 0 ? 0 : (meridian - writer.previous_longitude) / span;
    double crossed = writer.previous_latitude + share * (point.latitude_degrees - writer.previous_latitude);
    char text[max_fixed6_length];
    const char* end = format_fixed6(text, crossed);
    if (end - text == 9 && std::memcmp(text, "-0.000000", 9) == 0) {
        crossed = 0;
        end = format_fixed6(text, crossed);
    }
    *length = static_cast<std::size_t>(end - text);
    std::memcpy(latitude, text, *length);
}

bool crosses(const track_writer& writer, const track_point& point)
{
    // A step of more than 180 degrees is shorter the other way round, so it is taken to cross the
    // antimeridian: 179 to -179 differ by 358. A step of exactly 180 does not count. With points
    // at 0 the previous longitude is a leftover from another track or the start value, and must
    // not be compared.
    return writer.points > 0 && std::fabs(point.longitude_degrees - writer.previous_longitude) > 180;
}

// A row has eight fields and so seven commas, whatever the point lacks: a missing value leaves its
// field empty and the columns stay in line with the header.
void write_csv_point(output_buffer* out, const track_point& point)
{
    point_text text;
    text.length = 0;
    // A time without a date is still shown here, as the bare time of day.
    if (point.values != nullptr && point.values->has_time) {
        if (point.has_date)
            add_date_and_time(&text, point);
        else
            add(&text, point.values->time.text);
    }
    add(&text, ",");
    add(&text, point.latitude, point.latitude_length);
    add(&text, ",");
    add(&text, point.longitude, point.longitude_length);
    add(&text, ",");
    if (point.values != nullptr) {
        add(&text, point.values->altitude);
        add(&text, ",");
        add(&text, point.values->speed);
        add(&text, ",");
        add(&text, point.values->course);
        add(&text, ",");
        add(&text, point.values->satellites);
        add(&text, ",");
        add(&text, point.values->hdop);
    } else {
        // Four commas part the five empty fields from altitude to hdop.
        add(&text, ",,,,");
    }
    add(&text, "\n");
    append_output(out, text.text, text.length);
}

void write_gpx_point(output_buffer* out, const track_point& point)
{
    point_text text;
    text.length = 0;
    add(&text, "<trkpt lat=\"");
    add(&text, point.latitude, point.latitude_length);
    add(&text, "\" lon=\"");
    // GPX's longitudes end below 180: the same meridian is -180.
    if (point.longitude_length == 10 && std::memcmp(point.longitude, "180.000000", 10) == 0)
        add(&text, "-180.000000");
    else
        add(&text, point.longitude, point.longitude_length);
    add(&text, "\">");
    const fix_values* const values = point.values;
    if (values != nullptr) {
        // In the schema's order: ele, time, sat, hdop.
        if (values->altitude.length > 0) {
            add(&text, "<ele>");
            add(&text, values->altitude);
            add(&text, "</ele>");
        }
        // xs:dateTime has no leap second and no year 0000.
        if (values->has_time && point.has_date && point.date.year != 0 && values->time.text.text[6] != '6') {
            add(&text, "<time>");
            add_date_and_time(&text, point);
            add(&text, "</time>");
        }
        if (values->satellites.length > 0) {
            add(&text, "<sat>");
            add(&text, values->satellites);
            add(&text, "</sat>");
        }
        if (values->hdop.length > 0) {
            add(&text, "<hdop>");
            add(&text, values->hdop);
            add(&text, "</hdop>");
        }
    }
    add(&text, "</trkpt>\n");
    append_output(out, text.text, text.length);
}

// GeoJSON's and KML's geometry, as the survey found it, begins with the
// track's first point (or, with a spool, at the track's end, before its
// points): a track whose second reading gives no point is still whole (a
// null geometry, a Placemark without one).
void write_geometry_start(const track_writer& writer, output_buffer* out)
{
    const track_survey& survey = writer.survey;
    if (writer.format == output_format::geojson) {
        // A line needs at least two positions, so a single point gets a geometry of its own. The
        // brackets opened here, none for a Point, two for a MultiLineString and one for a
        // LineString, must be closed in the same number by write_track_end, which tests the survey
        // in the same order.
        if (survey.points == 1)
            append(out, R"({"type":"Point","coordinates":)");
        else if (survey.crosses_antimeridian)
            append(out, R"({"type":"MultiLineString","coordinates":[[)");
        else
            append(out, R"({"type":"LineString","coordinates":[)");
    } else {
        if (survey.points == 1)
            append(out, "<Point>\n");
        else
            append(out, "<LineString>\n");
        // Without this mode KML clamps the shape to the ground and ignores the altitudes.
        if (survey.altitude_everywhere)
            append(out, "<altitudeMode>absolute</altitudeMode>\n");
        append(out, "<coordinates>\n");
    }
}

// With a spool, out is where the points wait, and the geometry comes at
// the track's end.
void write_geojson_point(track_writer* writer, output_buffer* out, const track_point& point)
{
    point_text text;
    text.length = 0;
    if (writer->points == 0) {
        if (writer->waiting == nullptr)
            write_geometry_start(*writer, out);
    } else {
        // A cut only where the survey found one (with a spool, the survey
        // so far, this point's crossing counted): an input rewritten in
        // between keeps the geometry begun.
        if (writer->survey.crosses_antimeridian && crosses(*writer, point)) {
            char latitude[max_fixed6_length];
            std::size_t latitude_length;
            bool eastwards;
            crossing(*writer, point, latitude, &latitude_length, &eastwards);
            if (eastwards)
                add(&text, ",[180.000000,");
            else
                add(&text, ",[-180.000000,");
            add(&text, latitude, latitude_length);
            if (eastwards)
                add(&text, "]],[[-180.000000,");
            else
                add(&text, "]],[[180.000000,");
            add(&text, latitude, latitude_length);
            add(&text, "]");
        }
        add(&text, ",");
    }
    add(&text, "[");
    add(&text, point.longitude, point.longitude_length);
    add(&text, ",");
    add(&text, point.latitude, point.latitude_length);
    add(&text, "]");
    append_output(out, text.text, text.length);
}

// With a spool, out is where the points wait, each with its altitude while
// every point so far has one, and the altitudes go at the track's end
// unless every point has one.
void write_kml_point(const track_writer& writer, output_buffer* out, const track_point& point)
{
    if (writer.points == 0 && writer.waiting == nullptr)
        write_geometry_start(writer, out);
    point_text text;
    text.length = 0;
    add(&text, point.longitude, point.longitude_length);
    add(&text, ",");
    add(&text, point.latitude, point.latitude_length);
    if (writer.survey.altitude_everywhere && has_altitude(point)) {
        add(&text, ",");
        add(&text, point.values->altitude);
    }
    add(&text, "\n");
    append_output(out, text.text, text.length);
}

// The spool failed with error: the conversion stops, as when the output
// fails, and the failure is the spool's.
void spool_failed(track_writer* writer, output_buffer* out, int error)
{
    if (writer->spool_errno == 0 && !out->failed)
        writer->spool_errno = error;
    out->failed = true;
}

// Drops each line's third value, the altitude, from the bytes of a KML
// track's points as they pass; commas counts the commas of the line so far.
std::size_t without_altitudes(char* bytes, std::size_t length, int* commas)
{
    std::size_t kept = 0;
    for (std::size_t i = 0; i < length; ++i) {
        const char byte = bytes[i];
        if (byte == '\n')
            *commas = 0;
        else if (byte == ',')
            ++*commas;
        if (*commas < 2 || byte == '\n')
            bytes[kept++] = byte;
    }
    return kept;
}

// The geometry's head, then the points that waited in the spool, read back
// straight into the output's buffer.
void write_waiting_points(track_writer* writer, output_buffer* out)
{
    if (!flush_output(writer->waiting)) {
        spool_failed(writer, out, writer->waiting->write_errno);
        return;
    }
    write_geometry_start(*writer, out);
    const bool drops_altitudes = writer->format == output_format::kml && !writer->survey.altitude_everywhere;
    int commas = 0;
    while (!out->failed) {
        if (out->used == sizeof out->buffer)
            hand_on_buffer(out);
        const std::ptrdiff_t count =
            writer->spool.read(writer->spool.context, out->buffer + out->used, sizeof out->buffer - out->used);
        if (count < 0)
            spool_failed(writer, out, errno);
        if (count <= 0)
            break;
        const auto length = static_cast<std::size_t>(count);
        out->used += drops_altitudes ? without_altitudes(out->buffer + out->used, length, &commas) : length;
    }
}

} // namespace

bool writes_fix_values(output_format format)
{
    // KML is here for its altitudes alone; GeoJSON writes positions without any of the values.
    return format == output_format::csv || format == output_format::gpx || format == output_format::kml;
}

bool writes_speed_and_course(output_format format)
{
    return format == output_format::csv;
}

bool on_the_earth(const track_point& point)
{
    // The limits themselves are allowed. A NaN in either coordinate fails its comparison, so such
    // a point gives false.
    return std::fabs(point.latitude_degrees) <= 90 && std::fabs(point.longitude_degrees) <= 180;
}

void start_track_writer(track_writer* writer, output_format format)
{
    writer->format = format;
    writer->surveying = false;
    writer->survey = {0, false, false};
    writer->waiting = nullptr;
    writer->spool = {};
    writer->spool_errno = 0;
    writer->tracks = 0;
    writer->points = 0;
    writer->previous_latitude = 0;
    writer->previous_longitude = 0;
}

void keep_points_in(track_writer* writer, output_buffer* waiting, parse_gps_longlat::track_spool spool)
{
    if (!parse_gps_longlat::writes_geometry_first(writer->format))
        return;
    writer->waiting = waiting;
    writer->spool = spool;
    start_output(waiting, {spool.write, spool.context});
}

bool keeps_points_waiting(const track_writer& writer)
{
    return writer.waiting != nullptr;
}

void start_survey(track_writer* writer)
{
    writer->surveying = true;
    // altitude_everywhere has to begin true, because points can only clear it;
    // crosses_antimeridian begins false, because points can only set it.
    writer->survey = {0, false, true};
    writer->points = 0;
}

void end_survey(track_writer* writer)
{
    writer->surveying = false;
    // The survey's findings are kept for the second reading. The count goes back to 0 so that the
    // first point written opens the geometry and is not compared with the last one surveyed.
    writer->points = 0;
}

void write_document_start(track_writer* writer, output_buffer* out)
{
    switch (writer->format) {
    case output_format::report:
        break;
    case output_format::csv:
        append(out, "time,latitude,longitude,altitude,speed,course,satellites,hdop\n");
        break;
    case output_format::gpx:
        append(out,
               R"(<?xml version="1.0" encoding="UTF-8"?>)"
               "\n"
               R"(<gpx version="1.1" creator="parse_gps_longlat" xmlns="http://www.topografix.com/GPX/1/1" )"
               R"(xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" xsi:schemaLocation=")"
               R"(http://www.topografix.com/GPX/1/1 http://www.topografix.com/GPX/1/1/gpx.xsd">)"
               "\n");
        break;
    case output_format::geojson:
        // The features array stays open until write_document_end.
        append(out, R"({"type":"FeatureCollection","features":[)");
        break;
    case output_format::kml:
        append(out,
               R"(<?xml version="1.0" encoding="UTF-8"?>)"
               "\n"
               R"(<kml xmlns="http://www.opengis.net/kml/2.2">)"
               "\n<Document>\n");
        break;
    }
}

void write_track_start(track_writer* writer, output_buffer* out, const char* name, std::size_t name_length)
{
    writer->points = 0;
    if (writer->surveying)
        return;
    if (writer->waiting != nullptr) {
        writer->survey = {0, false, true};
        start_output(writer->waiting, writer->waiting->sink);
        if (!writer->spool.start(writer->spool.context))
            spool_failed(writer, out, errno);
    }
    switch (writer->format) {
    case output_format::report:
    case output_format::csv:
        break;
    case output_format::gpx:
        append(out, "<trk>\n<name>");
        append_name(out, name, name_length, false);
        append(out, "</name>\n<trkseg>\n");
        break;
    case output_format::geojson:
        if (writer->tracks > 0)
            append(out, ",");
        append(out,
               "\n"
               R"({"type":"Feature","properties":{"name":")");
        append_name(out, name, name_length, true);
        append(out, R"("},"geometry":)");
        break;
    case output_format::kml:
        append(out, "<Placemark>\n<name>");
        append_name(out, name, name_length, false);
        append(out, "</name>\n");
        break;
    }
    ++writer->tracks;
}

void write_track_point(track_writer* writer, output_buffer* out, const track_point& point)
{
    // The geometry written is the survey's: a file that grew between the
    // two readings (a log still being written) gives the points the survey
    // found, and no more.
    if (!writer->surveying && writer->waiting == nullptr && parse_gps_longlat::writes_geometry_first(writer->format)
        && writer->points >= writer->survey.points)
        return;
    if (writer->surveying || writer->waiting != nullptr) {
        writer->survey.crosses_antimeridian = writer->survey.crosses_antimeridian || crosses(*writer, point);
        writer->survey.altitude_everywhere = writer->survey.altitude_everywhere && has_altitude(point);
        ++writer->survey.points;
    }
    if (!writer->surveying) {
        output_buffer* const to = writer->waiting != nullptr ? writer->waiting : out;
        switch (writer->format) {
        case output_format::report:
            break;
        case output_format::csv:
            write_csv_point(out, point);
            break;
        case output_format::gpx:
            write_gpx_point(out, point);
            break;
        case output_format::geojson:
            write_geojson_point(writer, to, point);
            break;
        case output_format::kml:
            write_kml_point(*writer, to, point);
            break;
        }
        if (writer->waiting != nullptr && writer->waiting->failed)
            spool_failed(writer, out, writer->waiting->write_errno);
    }
    ++writer->points;
    writer->previous_latitude = point.latitude_degrees;
    writer->previous_longitude = point.longitude_degrees;
}

void write_track_end(track_writer* writer, output_buffer* out)
{
    if (writer->surveying)
        return;
    if (writer->waiting != nullptr && writer->points > 0)
        write_waiting_points(writer, out);
    const track_survey& survey = writer->survey;
    switch (writer->format) {
    case output_format::report:
    case output_format::csv:
        break;
    case output_format::gpx:
        append(out, "</trkseg>\n</trk>\n");
        break;
    case output_format::geojson:
        if (writer->points == 0)
            append(out, "null}");
        else if (survey.points == 1)
            append(out, "}}");
        else if (survey.crosses_antimeridian)
            append(out, "]]}}");
        else
            append(out, "]}}");
        break;
    case output_format::kml:
        if (writer->points > 0 && survey.points == 1)
            append(out, "</coordinates>\n</Point>\n");
        else if (writer->points > 0)
            append(out, "</coordinates>\n</LineString>\n");
        append(out, "</Placemark>\n");
        break;
    }
}

void write_document_end(track_writer* writer, output_buffer* out)
{
    switch (writer->format) {
    case output_format::report:
    case output_format::csv:
        break;
    case output_format::gpx:
        append(out, "</gpx>\n");
        break;
    case output_format::geojson:
        // Closes the features array and the collection; with no tracks the array is empty, which
        // is still valid JSON.
        append(out, "\n]}\n");
        break;
    case output_format::kml:
        append(out, "</Document>\n</kml>\n");
        break;
    }
}
