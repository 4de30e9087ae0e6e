// The formats beside the report, byte for byte, on small inputs: a track of
// three fixes, a file of one row, a file of none, a track across the
// antimeridian, a row off the Earth, a name to escape. The expected texts
// are written out here; tests/formats_check.py has real readers read the
// program's output besides.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "memory_stream.h"
#include "parse_gps_longlat/parse_gps_longlat.h"
#include "sentence_text.h"

namespace {

using parse_gps_longlat::output_format;

// A spool in memory, which can be made to fail as a full disk does; its
// reads hand back at most piece bytes at a time, so that a track's points
// come back in many pieces.
struct memory_spool {
    memory_sink written; // full: every write fails as on a full disk
    std::size_t position = 0;
    std::size_t piece = 1000;

    parse_gps_longlat::track_spool spool() { return {start, write, read, this}; }

    static bool start(void* context)
    {
        auto* self = static_cast<memory_spool*>(context);
        self->written.data.clear();
        self->position = 0;
        return true;
    }
    static bool write(void* context, const char* bytes, std::size_t size)
    {
        return memory_sink::write(&static_cast<memory_spool*>(context)->written, bytes, size);
    }
    static std::ptrdiff_t read(void* context, char* buffer, std::size_t capacity)
    {
        auto* self = static_cast<memory_spool*>(context);
        const std::string& data = self->written.data;
        const std::size_t count = std::min({capacity, self->piece, data.size() - self->position});
        std::memcpy(buffer, data.data() + self->position, count);
        self->position += count;
        return static_cast<std::ptrdiff_t>(count);
    }
};

// Inputs by name, converted in turn into one output; the warnings beside.
struct converted {
    std::string output;
    std::string warnings;
};

converted convert_one_way(output_format format, const std::vector<std::pair<std::string, std::string>>& inputs,
                          memory_spool* spool)
{
    using namespace parse_gps_longlat;
    memory_sink output, warnings;
    options chosen;
    chosen.format = format;
    converter* c = create_converter(output.sink(), warnings.sink(), chosen);
    if (spool != nullptr)
        use_track_spool(c, spool->spool());
    begin_report(c);
    std::vector<memory_source> sources;
    sources.reserve(inputs.size());
    for (const auto& input : inputs) {
        sources.push_back({input.second, {}});
        // Without a spool, GeoJSON and KML rewind the source to its start.
        const byte_source source = {memory_source::read, &sources.back(), [](void* context) {
                                        auto* self = static_cast<memory_source*>(context);
                                        self->position = 0;
                                        return true;
                                    }};
        const input_result read = convert_input(c, source, input.first.c_str());
        EXPECT_FALSE(read.read_failed);
    }
    const output_result written = finish_report(c);
    destroy_converter(c);
    EXPECT_FALSE(written.report_failed);
    return {output.data, warnings.data};
}

// GeoJSON and KML either keep their points in a spool or read each input
// twice, as the converter has a spool or not: both ways give the same
// bytes.
converted convert(output_format format, const std::vector<std::pair<std::string, std::string>>& inputs)
{
    memory_spool spool;
    const converted spooled = convert_one_way(format, inputs, &spool);
    const converted twice = convert_one_way(format, inputs, nullptr);
    EXPECT_EQ(spooled.output, twice.output) << "the spool's output differs";
    EXPECT_EQ(spooled.warnings, twice.warnings) << "the spool's warnings differ";
    return spooled;
}

// Three fixes of one receiver: a GGA and an RMC each.
const std::string three_fixes = sentence("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,")
    + sentence("GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W")
    + sentence("GPGGA,123520,4807.040,N,01131.004,E,1,09,1.0,546.0,M,46.9,M,,")
    + sentence("GPRMC,123520,A,4807.040,N,01131.004,E,021.0,085.0,230394,003.1,W")
    + sentence("GPGGA,123521,4807.042,N,01131.008,E,1,09,1.0,546.6,M,46.9,M,,")
    + sentence("GPRMC,123521,A,4807.042,N,01131.008,E,020.0,086.0,230394,003.1,W");
const std::vector<std::pair<std::string, std::string>> three_inputs = {
    {"drive.nmea", three_fixes}, {"one.txt", "3351.1234,15112.3456\n"}, {"none.txt", "# nothing here\n"}};

TEST(TrackFormats, CsvOfThreeFixesAndARecord)
{
    const converted result = convert(output_format::csv, three_inputs);
    EXPECT_EQ(result.output,
              "time,latitude,longitude,altitude,speed,course,satellites,hdop\n"
              "1994-03-23T12:35:19Z,48.117300,11.516667,545.4,11.524,084.4,8,0.9\n"
              "1994-03-23T12:35:20Z,48.117333,11.516733,546.0,10.803,085.0,9,1.0\n"
              "1994-03-23T12:35:21Z,48.117367,11.516800,546.6,10.289,086.0,9,1.0\n"
              ",-33.852057,151.205760,,,,,\n");
    EXPECT_EQ(result.warnings, "");
}

TEST(TrackFormats, GpxATrackForEachInput)
{
    const converted result = convert(output_format::gpx, three_inputs);
    EXPECT_EQ(result.output,
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<gpx version=\"1.1\" creator=\"parse_gps_longlat\" xmlns=\"http://www.topografix.com/GPX/1/1\" "
              "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
              "xsi:schemaLocation=\"http://www.topografix.com/GPX/1/1 "
              "http://www.topografix.com/GPX/1/1/gpx.xsd\">\n"
              "<trk>\n<name>drive.nmea</name>\n<trkseg>\n"
              "<trkpt lat=\"48.117300\" lon=\"11.516667\"><ele>545.4</ele><time>1994-03-23T12:35:19Z</time>"
              "<sat>8</sat><hdop>0.9</hdop></trkpt>\n"
              "<trkpt lat=\"48.117333\" lon=\"11.516733\"><ele>546.0</ele><time>1994-03-23T12:35:20Z</time>"
              "<sat>9</sat><hdop>1.0</hdop></trkpt>\n"
              "<trkpt lat=\"48.117367\" lon=\"11.516800\"><ele>546.6</ele><time>1994-03-23T12:35:21Z</time>"
              "<sat>9</sat><hdop>1.0</hdop></trkpt>\n"
              "</trkseg>\n</trk>\n"
              "<trk>\n<name>one.txt</name>\n<trkseg>\n"
              "<trkpt lat=\"-33.852057\" lon=\"151.205760\"></trkpt>\n"
              "</trkseg>\n</trk>\n"
              "<trk>\n<name>none.txt</name>\n<trkseg>\n</trkseg>\n</trk>\n"
              "</gpx>\n");
}

TEST(TrackFormats, GeoJsonALineAPointAndNone)
{
    const converted result = convert(output_format::geojson, three_inputs);
    EXPECT_EQ(result.output,
              "{\"type\":\"FeatureCollection\",\"features\":[\n"
              "{\"type\":\"Feature\",\"properties\":{\"name\":\"drive.nmea\"},\"geometry\":{\"type\":\"LineString\","
              "\"coordinates\":[[11.516667,48.117300],[11.516733,48.117333],[11.516800,48.117367]]}},\n"
              "{\"type\":\"Feature\",\"properties\":{\"name\":\"one.txt\"},\"geometry\":{\"type\":\"Point\","
              "\"coordinates\":[151.205760,-33.852057]}},\n"
              "{\"type\":\"Feature\",\"properties\":{\"name\":\"none.txt\"},\"geometry\":null}\n"
              "]}\n");
}

TEST(TrackFormats, KmlAltitudesOnlyWhereEveryPointHasOne)
{
    const converted result = convert(output_format::kml, three_inputs);
    EXPECT_EQ(result.output,
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<kml xmlns=\"http://www.opengis.net/kml/2.2\">\n<Document>\n"
              "<Placemark>\n<name>drive.nmea</name>\n<LineString>\n"
              "<altitudeMode>absolute</altitudeMode>\n<coordinates>\n"
              "11.516667,48.117300,545.4\n11.516733,48.117333,546.0\n11.516800,48.117367,546.6\n"
              "</coordinates>\n</LineString>\n</Placemark>\n"
              "<Placemark>\n<name>one.txt</name>\n<Point>\n<coordinates>\n"
              "151.205760,-33.852057\n</coordinates>\n</Point>\n</Placemark>\n"
              "<Placemark>\n<name>none.txt</name>\n</Placemark>\n"
              "</Document>\n</kml>\n");
    // One point without an altitude: none is written for any.
    const converted mixed = convert(output_format::kml, {{"mixed.nmea", three_fixes + "4807.0420,01131.0080\n"}});
    EXPECT_NE(mixed.output.find("<LineString>\n<coordinates>\n11.516667,48.117300\n"), std::string::npos);
    EXPECT_EQ(mixed.output.find("altitudeMode"), std::string::npos);
}

// A boat near Fiji, from 179.995 E to 179.995 W: the line is cut at 180
// degrees, the crossing's latitude where the straight line meets it, on both
// sides; and back again westwards.
TEST(TrackFormats, GeoJsonCutsALineAtTheAntimeridian)
{
    const std::string across = sentence("GPGLL,1800.000,S,17959.700,E,000001,A")
        + sentence("GPGLL,1800.600,S,17959.700,W,000002,A") + sentence("GPGLL,1800.900,S,17959.400,E,000003,A");
    const converted result = convert(output_format::geojson, {{"fiji.nmea", across}});
    EXPECT_EQ(result.output,
              "{\"type\":\"FeatureCollection\",\"features\":[\n"
              "{\"type\":\"Feature\",\"properties\":{\"name\":\"fiji.nmea\"},\"geometry\":"
              "{\"type\":\"MultiLineString\",\"coordinates\":[[[179.995000,-18.000000],"
              "[180.000000,-18.005000]],[[-180.000000,-18.005000],[-179.995000,-18.010000],"
              "[-180.000000,-18.011667]],[[180.000000,-18.011667],[179.990000,-18.015000]]]}}\n"
              "]}\n");
}

// From 180 E to 180 W, the same meridian: the line is cut there, at the
// point before it, each part a line along 180 degrees; and back from -180.
TEST(TrackFormats, GeoJsonCutsALineAlongTheAntimeridian)
{
    const std::string along = sentence("GPGLL,1000.000,S,18000.000,E,000001,A")
        + sentence("GPGLL,1100.000,S,18000.000,W,000002,A") + sentence("GPGLL,1200.000,S,18000.000,E,000003,A");
    const converted result = convert(output_format::geojson, {{"along.nmea", along}});
    EXPECT_EQ(result.output,
              "{\"type\":\"FeatureCollection\",\"features\":[\n"
              "{\"type\":\"Feature\",\"properties\":{\"name\":\"along.nmea\"},\"geometry\":"
              "{\"type\":\"MultiLineString\",\"coordinates\":[[[180.000000,-10.000000],"
              "[180.000000,-10.000000]],[[-180.000000,-10.000000],[-180.000000,-11.000000],"
              "[-180.000000,-11.000000]],[[180.000000,-11.000000],[180.000000,-12.000000]]]}}\n"
              "]}\n");
}

// A row whose latitude or longitude is off the Earth stays in the report and
// the CSV, but a track has no place for it: left out, with a warning in its
// line's place.
TEST(TrackFormats, ARowOffTheEarthIsLeftOutOfATrack)
{
    const std::string input = "9500.0000,01131.0000\nY\n4807.0380,19000.0000\n4807.0380,01131.0000\n";
    const converted gpx = convert(output_format::gpx, {{"odd.txt", input}});
    EXPECT_EQ(gpx.warnings,
              "odd.txt:1: left out of the track: a latitude outside -90..90\n"
              "odd.txt:2: not a record: no number in the latitude field\n"
              "odd.txt:3: left out of the track: a longitude outside -180..180\n");
    EXPECT_NE(gpx.output.find("<trkseg>\n<trkpt lat=\"-48.117300\" lon=\"11.516667\"></trkpt>\n</trkseg>"),
              std::string::npos);
    const converted csv = convert(output_format::csv, {{"odd.txt", input}});
    EXPECT_EQ(csv.warnings, "odd.txt:2: not a record: no number in the latitude field\n");
    EXPECT_NE(csv.output.find(",-95.000000,11.516667,,,,,\n"), std::string::npos);
}

// Whether a row is on the Earth is decided from the text it shows, whatever
// its digits: a latitude of 9000.0000001 shows 90.000000, as 9000.000001
// does, and a longitude of 18000.0000001 shows 180.000000; all are kept.
TEST(TrackFormats, ARowThatShowsOnTheEarthIsKept)
{
    const std::string input = sentence("GPGLL,9000.000001,N,00000.000,E,000001,A")
        + sentence("GPGLL,9000.0000001,N,00000.000,E,000002,A") + sentence("GPGLL,0000.000,N,18000.0000001,E,000003,A");
    const converted gpx = convert(output_format::gpx, {{"pole.nmea", input}});
    EXPECT_EQ(gpx.warnings, "");
    EXPECT_NE(gpx.output.find("<trkseg>\n"
                              "<trkpt lat=\"90.000000\" lon=\"0.000000\"></trkpt>\n"
                              "<trkpt lat=\"90.000000\" lon=\"0.000000\"></trkpt>\n"
                              "<trkpt lat=\"0.000000\" lon=\"-180.000000\"></trkpt>\n"
                              "</trkseg>"),
              std::string::npos)
        << gpx.output;
}

// GPX's longitudes end below 180: the meridian there is -180.
TEST(TrackFormats, GpxWritesTheAntimeridianAsMinus180)
{
    const converted result = convert(output_format::gpx, {{"edge.txt", "0000.0000,18000.0000\n"}});
    EXPECT_NE(result.output.find("<trkpt lat=\"0.000000\" lon=\"-180.000000\">"), std::string::npos);
}

// GPX's time is an xs:dateTime, which has no leap second and no year 0000:
// such a time is left out of the GPX, and the CSV keeps it as written.
TEST(TrackFormats, GpxTimeOnlyWhereTheSchemaHoldsIt)
{
    const std::string input = sentence("GPRMC,235960,A,4807.038,N,01131.000,E,,,311216,,")
        + sentence("GPZDA,000000,01,01,0000,00,00") + sentence("GPGGA,000001,4807.038,N,01131.000,E,1,,,,M,,M,,")
        + sentence("GPRMC,000002,A,4807.038,N,01131.000,E,,,010117,,");
    const converted gpx = convert(output_format::gpx, {{"leap.nmea", input}});
    EXPECT_NE(gpx.output.find("<trkseg>\n"
                              "<trkpt lat=\"48.117300\" lon=\"11.516667\"></trkpt>\n"
                              "<trkpt lat=\"48.117300\" lon=\"11.516667\"></trkpt>\n"
                              "<trkpt lat=\"48.117300\" lon=\"11.516667\"><time>2017-01-01T00:00:02Z</time></trkpt>\n"
                              "</trkseg>"),
              std::string::npos)
        << gpx.output;
    const converted csv = convert(output_format::csv, {{"leap.nmea", input}});
    EXPECT_EQ(csv.output,
              "time,latitude,longitude,altitude,speed,course,satellites,hdop\n"
              "2016-12-31T23:59:60Z,48.117300,11.516667,,,,,\n"
              "0000-01-01T00:00:01Z,48.117300,11.516667,,,,,\n"
              "2017-01-01T00:00:02Z,48.117300,11.516667,,,,,\n");
}

// Names as the formats' texts: escaped for XML and JSON, and valid UTF-8.
TEST(TrackFormats, NamesAreEscaped)
{
    const std::string name = "a&b<c>\"d\\e\x01\xff.nmea";
    const converted gpx = convert(output_format::gpx, {{name, ""}});
    EXPECT_NE(gpx.output.find("<name>a&amp;b&lt;c&gt;&quot;d\\e\xef\xbf\xbd\xef\xbf\xbd.nmea</name>"),
              std::string::npos);
    const converted geojson = convert(output_format::geojson, {{name, ""}});
    EXPECT_NE(geojson.output.find("\"name\":\"a&b<c>\\\"d\\\\e\\u0001\xef\xbf\xbd.nmea\""), std::string::npos);
}

// XML 1.0 has no U+FFFE or U+FFFF, valid UTF-8 though they are: each becomes
// U+FFFD there; a carriage return, which an XML reader would turn into a line
// feed, is written as a reference. JSON holds both as they are.
TEST(TrackFormats, XmlNamesHoldOnlyXmlCharacters)
{
    const std::string name = "a\xef\xbf\xbf\xef\xbf\xbe\rb.nmea";
    for (const output_format format : {output_format::gpx, output_format::kml}) {
        const converted xml = convert(format, {{name, ""}});
        EXPECT_NE(xml.output.find("<name>a\xef\xbf\xbd\xef\xbf\xbd&#13;b.nmea</name>"), std::string::npos)
            << xml.output;
    }
    const converted geojson = convert(output_format::geojson, {{name, ""}});
    EXPECT_NE(geojson.output.find("\"name\":\"a\xef\xbf\xbf\xef\xbf\xbe\\u000db.nmea\""), std::string::npos);
}

// The report keeps its own form; --north and --west apply to records only.
TEST(TrackFormats, NorthAndWestTurnRecordsAlone)
{
    using namespace parse_gps_longlat;
    memory_sink output, warnings;
    options chosen;
    chosen.records_north = true;
    chosen.records_west = true;
    converter* c = create_converter(output.sink(), warnings.sink(), chosen);
    begin_report(c);
    memory_source input{"4807.0380,01131.0000\n-4807.0380,-01131.0000\n0000.0000,00000.0000\n"
                            + sentence("GPGLL,3351.1234,S,07012.3456,W,123522,A"),
                        {}};
    convert_input(c, input.source(), "mixed.txt");
    finish_report(c);
    destroy_converter(c);
    EXPECT_EQ(output.data,
              "latitude, longitude\n"
              "48.117300, -11.516667\n"
              "-48.117300, 11.516667\n"
              "0.000000, 0.000000\n"
              "-33.852057, -70.205760\n");
}

// Tracks far longer than a buffer, their points read back from the spool in
// many pieces: the same bytes as read twice. In KML, the altitudes dropped
// as they come back, where a last point has none, or across the ends of
// pieces.
TEST(TrackFormats, LongTracksThroughTheSpool)
{
    std::string fixes;
    for (int i = 0; i < 10000; ++i) {
        const std::string minutes = std::to_string(1000 + i % 9000);
        const std::string altitude = std::to_string(i % 1000) + "." + std::to_string(i % 10);
        fixes += sentence("GPGGA,1235" + std::to_string(10 + i % 50) + ",48" + minutes.substr(0, 2) + "."
                          + minutes.substr(2) + "0,N,01131.000,E,1,08,0.9," + altitude + ",M,46.9,M,,");
    }
    for (const output_format format : {output_format::geojson, output_format::kml}) {
        const converted all = convert(format, {{"all.nmea", fixes}});
        const converted last_without = convert(format, {{"last.nmea", fixes + "4807.0420,01131.0080\n"}});
        EXPECT_GT(all.output.size(), 3 * parse_gps_longlat::output_block_size);
        if (format == output_format::kml) {
            EXPECT_NE(all.output.find("altitudeMode"), std::string::npos);
            EXPECT_EQ(last_without.output.find("altitudeMode"), std::string::npos);
            EXPECT_NE(last_without.output.find("<coordinates>\n11.516667,48.166667\n"), std::string::npos);
        }
    }
}

// A spool that fails, as a full disk does: the conversion stops there, as
// for a failed report (no warning about the line at the end), and the
// failure is the spool's, with its errno.
TEST(TrackFormats, ASpoolThatFailsStopsTheConversion)
{
    using namespace parse_gps_longlat;
    std::string records;
    for (int i = 0; i < 10000; ++i)
        records += "3351.1234,15112.3456\n";
    for (const output_format format : {output_format::geojson, output_format::kml}) {
        memory_sink output, warnings;
        memory_spool spool;
        spool.written.full = true;
        options chosen;
        chosen.format = format;
        converter* c = create_converter(output.sink(), warnings.sink(), chosen);
        use_track_spool(c, spool.spool());
        begin_report(c);
        memory_source input{records + "not a record\n", {}};
        convert_input(c, input.source(), "long.txt");
        const output_result written = finish_report(c);
        destroy_converter(c);
        EXPECT_TRUE(written.spool_failed);
        EXPECT_EQ(written.spool_errno, ENOSPC);
        EXPECT_FALSE(written.report_failed);
        EXPECT_EQ(warnings.data, "");
    }
}

// Without a spool, GeoJSON reads its input twice. A file that grows in between (a log
// still being written) gives the points of the first reading, and stays a
// LineString; one that shrinks, and a source that cannot start again,
// fail, and the document is whole.
TEST(TrackFormats, ReadTwiceFromASourceThatGrowsOrCannotRewind)
{
    using namespace parse_gps_longlat;
    memory_sink output, warnings;
    options chosen;
    chosen.format = output_format::geojson;
    converter* c = create_converter(output.sink(), warnings.sink(), chosen);
    begin_report(c);
    memory_source growing{"3351.1234,15112.3456\n3351.1235,15112.3457\n", {}};
    const byte_source grows = {memory_source::read, &growing, [](void* context) {
                                   auto* self = static_cast<memory_source*>(context);
                                   self->data += "3351.1236,15112.3458\n";
                                   self->position = 0;
                                   return true;
                               }};
    EXPECT_FALSE(convert_input(c, grows, "growing.txt").read_failed);
    memory_source shrinking{"3351.1234,15112.3456\n", {}};
    const byte_source shrinks = {memory_source::read, &shrinking, [](void* context) {
                                     auto* self = static_cast<memory_source*>(context);
                                     self->data.clear();
                                     self->position = 0;
                                     return true;
                                 }};
    const input_result shrunk = convert_input(c, shrinks, "shrinking.txt");
    EXPECT_TRUE(shrunk.read_failed);
    EXPECT_STREQ(shrunk.failure, "the input changed between its two readings");
    memory_source once{"3351.1234,15112.3456\n", {}};
    const input_result read = convert_input(c, once.source(), "pipe");
    EXPECT_TRUE(read.read_failed);
    EXPECT_STREQ(read.failure, "the input cannot be read a second time");
    finish_report(c);
    destroy_converter(c);
    EXPECT_EQ(output.data,
              "{\"type\":\"FeatureCollection\",\"features\":[\n"
              "{\"type\":\"Feature\",\"properties\":{\"name\":\"growing.txt\"},\"geometry\":{\"type\":\"LineString\","
              "\"coordinates\":[[151.205760,-33.852057],[151.205762,-33.852058]]}},\n"
              "{\"type\":\"Feature\",\"properties\":{\"name\":\"shrinking.txt\"},\"geometry\":null},\n"
              "{\"type\":\"Feature\",\"properties\":{\"name\":\"pipe\"},\"geometry\":null}\n"
              "]}\n");
}

// A file rewritten between the two readings, to as many points of another
// track: the document stays whole, in the geometry the survey found. Here
// the first reading had altitudes and no crossing of the antimeridian, the
// second has neither altitudes nor a line that is not across it.
TEST(TrackFormats, ReadTwiceFromASourceRewrittenInBetween)
{
    using namespace parse_gps_longlat;
    const std::string first = sentence("GPGGA,000001,0000.000,N,17900.000,E,1,08,0.9,545.4,M,46.9,M,,")
        + sentence("GPGGA,000002,0000.000,N,17800.000,E,1,08,0.9,545.4,M,46.9,M,,");
    const std::pair<output_format, std::string> cases[] = {
        {output_format::kml,
         "<LineString>\n<altitudeMode>absolute</altitudeMode>\n<coordinates>\n"
         "179.000000,0.000000\n-179.000000,0.000000\n</coordinates>\n</LineString>\n"},
        {output_format::geojson,
         "{\"type\":\"LineString\",\"coordinates\":[[179.000000,0.000000],"
         "[-179.000000,0.000000]]}}"},
    };
    for (const auto& each : cases) {
        memory_sink output, warnings;
        options chosen;
        chosen.format = each.first;
        converter* c = create_converter(output.sink(), warnings.sink(), chosen);
        begin_report(c);
        memory_source rewritten{first, {}};
        // The second reading: two records, without altitudes, across 180 degrees.
        const byte_source source = {memory_source::read, &rewritten, [](void* context) {
                                        auto* self = static_cast<memory_source*>(context);
                                        self->data = "0000.0000,17900.0000\n0000.0000,-17900.000\n";
                                        self->position = 0;
                                        return true;
                                    }};
        convert_input(c, source, "rewritten.txt");
        finish_report(c);
        destroy_converter(c);
        EXPECT_NE(output.data.find(each.second), std::string::npos) << output.data;
    }
}

} // namespace
