// What a fix carries beside its position, seen in the CSV format, which
// writes all of it: each value from the first sentence of its fix that has
// it, in its form, and absent (an empty cell) where it is empty or not of
// its form; the dates from RMC, from ZDA, carried, across midnight, and
// their two-digit years. Every expected cell is written out here.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "conversion_run.h"
#include "lines/fix_values.h"
#include "memory_stream.h"
#include "parse_gps_longlat/parse_gps_longlat.h"
#include "sentence_text.h"

namespace {

const char csv_header[] = "time,latitude,longitude,altitude,speed,course,satellites,hdop\n";

std::string csv_of(const std::string& input)
{
    memory_source source{input, {}};
    memory_sink output;
    parse_gps_longlat::options chosen;
    chosen.format = parse_gps_longlat::output_format::csv;
    const run_result result = run_conversion(source, output, "log.nmea", chosen);
    EXPECT_EQ(result.warnings, "");
    return result.report;
}

struct values_case {
    std::string what;
    std::string input;
    std::string rows; // the CSV's rows, without its header
};

// The position of every row here is Munich's; the fields around it vary.
const std::string munich = "48.117300,11.516667";

std::vector<values_case> values_cases()
{
    return {
        {"GGA: altitude, satellites without leading zeros, HDOP",
         sentence("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"),
         "12:35:19," + munich + ",545.4,,,8,0.9\n"},
        {"GNS: the same fields", sentence("GNGNS,123519.00,4807.038,N,01131.000,E,AA,12,1.2,-3.0,47.0,,"),
         "12:35:19.00," + munich + ",-3.0,,,12,1.2\n"},
        {"RMC: speed in metres per second, course, date with a year of 19yy",
         sentence("GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W"),
         "1994-03-23T12:35:19Z," + munich + ",,11.524,084.4,,\n"},
        {"a year below 80 is 20yy", sentence("GPRMC,123519.5,A,4807.038,N,01131.000,E,0,0.0,241226,,"),
         "2026-12-24T12:35:19.5Z," + munich + ",,0.000,0.0,,\n"},
        {"speeds rounded half up: 1 knot is 0.514444 m/s, 9 knots exactly 4.63, 1.35 knots exactly 0.6945",
         sentence("GPRMC,1,A,4807.038,N,01131.000,E,1,,,,") + sentence("GPRMC,2,A,4807.038,N,01131.000,E,9.000,,,,")
             + sentence("GPRMC,3,A,4807.038,N,01131.000,E,0.0027,,,,")
             + sentence("GPRMC,4,A,4807.038,N,01131.000,E,1.35,,,,"),
         "," + munich + ",,0.514,,,\n," + munich + ",,4.630,,,\n," + munich + ",,0.001,,,\n," + munich
             + ",,0.695,,,\n"},
        {"a GGA and an RMC of one fix: the values of both",
         sentence("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,")
             + sentence("GPRMC,123519,A,4807.0380,N,01131.0000,E,022.4,084.4,230394,003.1,W"),
         "1994-03-23T12:35:19Z," + munich + ",545.4,11.524,084.4,8,0.9\n"},
        {"each value from the first sentence of the fix that has it",
         sentence("GPGGA,123519,4807.038,N,01131.000,E,1,08,,545.4,M,46.9,M,,")
             + sentence("GNGNS,123519,4807.038,N,01131.000,E,AA,11,1.5,600.0,47.0,,"),
         "12:35:19," + munich + ",545.4,,,8,1.5\n"},
        {"values not of their form are absent, never zero",
         sentence("GPGGA,123519,4807.038,N,01131.000,E,1,8x,.9,545.,M,46.9,M,,")
             + sentence("GPRMC,123519,A,4807.038,N,01131.000,E,-1,east,320394,,"),
         "12:35:19," + munich + ",,,,,\n"},
        {"a time not of its form is absent",
         sentence("GPGGA,1235,4807.038,N,01131.000,E,1,,,,M,,M,,")
             + sentence("GPGGA,246000,4807.038,N,01131.000,E,1,,,,M,,M,,"),
         "," + munich + ",,,,,\n," + munich + ",,,,,\n"},
        {"a GLL carries its time alone", sentence("GPGLL,4807.038,N,01131.000,E,225444.25,A"),
         "22:54:44.25," + munich + ",,,,,\n"},
        {"a record carries nothing beside its position", "4807.0380,01131.0000\n", ",-48.117300,11.516667,,,,,\n"},

        // Dates carried from an RMC or a ZDA to the fixes after it.
        {"a date carried from an RMC",
         sentence("GPRMC,120000,A,4807.038,N,01131.000,E,,,241226,,")
             + sentence("GPGGA,120001,4807.038,N,01131.000,E,1,,,,M,,M,,"),
         "2026-12-24T12:00:00Z," + munich + ",,,,,\n2026-12-24T12:00:01Z," + munich + ",,,,,\n"},
        {"a date from a ZDA, carried past midnight and on from there",
         sentence("GPZDA,235958.50,31,12,2026,00,00") + sentence("GPGGA,235959.00,4807.038,N,01131.000,E,1,,,,M,,M,,")
             + sentence("GPGGA,000000.00,4807.038,N,01131.000,E,1,,,,M,,M,,")
             + sentence("GPGGA,000001.00,4807.038,N,01131.000,E,1,,,,M,,M,,"),
         "2026-12-31T23:59:59.00Z," + munich + ",,,,,\n2027-01-01T00:00:00.00Z," + munich
             + ",,,,,\n2027-01-01T00:00:01.00Z," + munich + ",,,,,\n"},
        {"a ZDA dates the fixes after it, not the one still open before it",
         sentence("GPGGA,120000,4807.038,N,01131.000,E,1,,,,M,,M,,") + sentence("GPZDA,120001,24,12,2026,00,00")
             + sentence("GPGGA,120002,4807.038,N,01131.000,E,1,,,,M,,M,,"),
         "12:00:00," + munich + ",,,,,\n2026-12-24T12:00:02Z," + munich + ",,,,,\n"},
        {"a ZDA of the open fix's own time dates it",
         sentence("GPGGA,120000.00,4807.038,N,01131.000,E,1,,,,M,,M,,") + sentence("GPZDA,120000,24,12,2026,00,00"),
         "2026-12-24T12:00:00.00Z," + munich + ",,,,,\n"},
        {"a ZDA just past midnight leaves the fix before midnight undated",
         sentence("GPGGA,235959,4807.038,N,01131.000,E,1,,,,M,,M,,") + sentence("GPZDA,000000,01,01,2027,00,00")
             + sentence("GPGGA,000000,4807.038,N,01131.000,E,1,,,,M,,M,,"),
         "23:59:59," + munich + ",,,,,\n2027-01-01T00:00:00Z," + munich + ",,,,,\n"},
        {"a carried date moves on at every midnight, not at the first only",
         sentence("GPRMC,120000,A,4807.038,N,01131.000,E,,,241226,,")
             + sentence("GPGGA,000000,4807.038,N,01131.000,E,1,,,,M,,M,,")
             + sentence("GPGGA,120000,4807.038,N,01131.000,E,1,,,,M,,M,,")
             + sentence("GPGGA,000000,4807.038,N,01131.000,E,1,,,,M,,M,,"),
         "2026-12-24T12:00:00Z," + munich + ",,,,,\n2026-12-25T00:00:00Z," + munich + ",,,,,\n2026-12-25T12:00:00Z,"
             + munich + ",,,,,\n2026-12-26T00:00:00Z," + munich + ",,,,,\n"},
        {"February 28 to 29 in a leap year, and to March 1 in another",
         sentence("GPRMC,230000,A,4807.038,N,01131.000,E,,,280228,,")
             + sentence("GPGGA,000000,4807.038,N,01131.000,E,1,,,,M,,M,,")
             + sentence("GPRMC,230000,A,4807.038,N,01131.000,E,,,280227,,")
             + sentence("GPGGA,000000,4807.038,N,01131.000,E,1,,,,M,,M,,"),
         "2028-02-28T23:00:00Z," + munich + ",,,,,\n2028-02-29T00:00:00Z," + munich + ",,,,,\n2027-02-28T23:00:00Z,"
             + munich + ",,,,,\n2027-03-01T00:00:00Z," + munich + ",,,,,\n"},
        {"a ZDA with a wrong checksum dates nothing",
         "$GPZDA,120000,24,12,2026,00,00*00\r\n" + sentence("GPGGA,120001,4807.038,N,01131.000,E,1,,,,M,,M,,"),
         "12:00:01," + munich + ",,,,,\n"},
        {"an impossible date is none", sentence("GPRMC,120000,A,4807.038,N,01131.000,E,,,310226,,"),
         "12:00:00," + munich + ",,,,,\n"},
        {"a record between carries no date, and the date carries on after it",
         sentence("GPRMC,120000,A,4807.038,N,01131.000,E,,,241226,,") + "4807.0380,01131.0000\n"
             + sentence("GPGGA,120002,4807.038,N,01131.000,E,1,,,,M,,M,,"),
         "2026-12-24T12:00:00Z," + munich + ",,,,,\n,-48.117300,11.516667,,,,,\n2026-12-24T12:00:02Z," + munich
             + ",,,,,\n"},
    };
}

TEST(FixValues, EachValueOfAFixAndItsAbsence)
{
    for (const values_case& c : values_cases()) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(same_lines(csv_of(c.input), csv_header + c.rows));
    }
}

// What a listener that asks for the rows' numbers is given, and the report
// and the CSV of the same input, by the program's own code or the portable
// code alone.
struct numbered_run {
    std::vector<parse_gps_longlat::row_numbers> rows;
    std::uint64_t rows_made = 0;
    bool numbered_late = false; // rows told of before their numbers
    std::string report;
};

numbered_run numbers_of(const std::string& input, parse_gps_longlat::output_format format, bool portable)
{
    using namespace parse_gps_longlat;
    numbered_run heard;
    listener told;
    told.rows_made = [](void* context, int count) {
        auto* run = static_cast<numbered_run*>(context);
        run->rows_made += static_cast<std::uint64_t>(count);
        run->numbered_late = run->numbered_late || run->rows_made > run->rows.size();
    };
    told.warning_made = [](void*, std::uint64_t, const char*, std::size_t) {};
    told.context = &heard;
    told.rows_numbered = [](void* context, const row_numbers* rows, int count) {
        auto* run = static_cast<numbered_run*>(context);
        run->rows.insert(run->rows.end(), rows, rows + count);
    };
    memory_source source{input, {7}};
    memory_sink output;
    options chosen;
    chosen.format = format;
    chosen.told = &told;
    chosen.portable_code_only = portable;
    heard.report = run_conversion(source, output, "log.nmea", chosen).report;
    return heard;
}

// The days from 1970 to each date of the cases, counted by Python's
// datetime.date.
std::int64_t days_to(const std::string& date)
{
    static const std::pair<const char*, std::int64_t> days[] = {
        {"1994-03-23", 8847},  {"2026-12-24", 20811}, {"2026-12-25", 20812}, {"2026-12-26", 20813},
        {"2026-12-31", 20818}, {"2027-01-01", 20819}, {"2027-02-28", 20877}, {"2027-03-01", 20878},
        {"2028-02-28", 21242}, {"2028-02-29", 21243}};
    for (const auto& [text, count] : days) {
        if (date == text)
            return count;
    }
    ADD_FAILURE() << "no day count for " << date;
    return 0;
}

// A CSV time in milliseconds: since 1970 with its date, since midnight
// without; NaN for none.
double csv_milliseconds(const std::string& cell)
{
    if (cell.empty())
        return std::nan("");
    const bool dated = cell.size() > 10 && cell[10] == 'T';
    const std::string time = dated ? cell.substr(11, cell.size() - 12) : cell;
    const double day = dated ? static_cast<double>(days_to(cell.substr(0, 10))) * 86400000.0 : 0;
    return day + std::stoi(time.substr(0, 2)) * 3600000.0 + std::stoi(time.substr(3, 2)) * 60000.0
        + std::strtod(time.c_str() + 6, nullptr) * 1000;
}

double cell_number(const std::string& cell)
{
    return cell.empty() ? std::nan("") : std::strtod(cell.c_str(), nullptr);
}

std::vector<std::string> cells_of(const std::string& row)
{
    std::vector<std::string> cells;
    std::size_t start = 0;
    for (std::size_t comma; (comma = row.find(',', start)) != std::string::npos; start = comma + 1)
        cells.push_back(row.substr(start, comma - start));
    cells.push_back(row.substr(start));
    return cells;
}

bool same_number(double got, double expected)
{
    return (std::isnan(got) && std::isnan(expected)) || std::fabs(got - expected) <= 1e-6 * std::fabs(expected);
}

// A report value's text (six decimals) in millionths of a degree, read by
// strtod and scaled: exact to the last digit below 2147 degrees, where a
// double's error is under 10^-12 of a degree; the library's own number past
// that.
std::int32_t millionths_of(const char* text)
{
    const double degrees = std::strtod(text, nullptr);
    if (std::fabs(degrees) >= 2147)
        return parse_gps_longlat::beyond_millionths;
    return static_cast<std::int32_t>(std::llround(degrees * 1e6));
}

// Each row's numbers are the values the CSV writes for it (the table's
// rows, which the test above holds the CSV to): its time in milliseconds,
// with its date or since midnight, its altitude and speed, NaN where the
// cell is empty; and the position as the report's text, in millionths.
// Every fix of the table is Munich's, north; its only records report their
// latitude south. The report is the same bytes with the numbers asked for.
TEST(FixValues, TheRowsNumbersAreTheValuesTheCsvWrites)
{
    using parse_gps_longlat::output_format;
    for (const values_case& c : values_cases()) {
        SCOPED_TRACE(c.what);
        memory_source plain_source{c.input, {}};
        memory_sink plain_output;
        const std::string plain_report = run_conversion(plain_source, plain_output, "log.nmea").report;
        for (const bool portable : {false, true}) {
            const numbered_run heard = numbers_of(c.input, output_format::report, portable);
            EXPECT_EQ(heard.report, plain_report);
            EXPECT_FALSE(heard.numbered_late);
            const std::vector<std::string> csv_rows = lines_of(c.rows);
            const std::vector<std::string> report_rows = lines_of(heard.report.substr(sizeof report_header - 1));
            ASSERT_EQ(heard.rows.size(), csv_rows.size());
            ASSERT_EQ(heard.rows_made, csv_rows.size());
            for (std::size_t i = 0; i < csv_rows.size(); ++i) {
                const std::vector<std::string> cells = cells_of(csv_rows[i].substr(0, csv_rows[i].size() - 1));
                const parse_gps_longlat::row_numbers& row = heard.rows[i];
                const char* const latitude = report_rows[i].c_str();
                const char* const longitude = latitude + report_rows[i].find(", ") + 2;
                EXPECT_EQ(row.latitude, millionths_of(latitude)) << "row " << i;
                EXPECT_EQ(row.longitude, millionths_of(longitude)) << "row " << i;
                EXPECT_EQ(row.fix, row.latitude > 0) << "row " << i;
                EXPECT_EQ(row.dated, cells[0].find('T') != std::string::npos) << "row " << i;
                EXPECT_TRUE(same_number(row.time, csv_milliseconds(cells[0]))) << "row " << i << ": " << row.time;
                EXPECT_TRUE(same_number(row.altitude, cell_number(cells[3]))) << "row " << i << ": " << row.altitude;
                EXPECT_TRUE(same_number(row.speed, cell_number(cells[4]))) << "row " << i << ": " << row.speed;
            }
            // The CSV's own run tells the same numbers.
            const numbered_run in_csv = numbers_of(c.input, output_format::csv, portable);
            ASSERT_EQ(in_csv.rows.size(), heard.rows.size());
            for (std::size_t i = 0; i < heard.rows.size(); ++i) {
                EXPECT_EQ(in_csv.rows[i].latitude, heard.rows[i].latitude);
                EXPECT_EQ(in_csv.rows[i].fix, heard.rows[i].fix);
                EXPECT_TRUE(same_number(in_csv.rows[i].time, heard.rows[i].time));
            }
        }
    }
}

// A position's numbers are the report's text in millionths, whatever path
// made it: a record's southern zero, the report's -0.000000, is 0; a field
// with an exponent, one with 60 minutes or more, and rows off the Earth
// come by the general path, a known shape's records whole; values of 2147
// degrees or more are the library's number for them, on either path, and
// 2146.999999 its millionths.
TEST(FixValues, APositionsNumbersAreTheReportsText)
{
    std::string input =
        "0000.0000,00000.0000\n3.35112e3,15112.3456\n3375.0000,15112.3456\n"
        "9999.9999,99999.9999\n-3351.1234-15112.345\n214700.0000,214659.9999\n3.35112e6,1e300\n-214659.9999,-214700.0000\n"
        "-214659.99994,00000.0000\n"
        + sentence("GPGGA,123519,0000.0000,S,00000.0000,W,1,08,0.9,545.4,M,46.9,M,,");
    for (int i = 0; i < 300; ++i)
        input += "3351.1234,15112.3456\n4807.0380,01131.0000\n";
    for (const bool portable : {false, true}) {
        const numbered_run heard = numbers_of(input, parse_gps_longlat::output_format::report, portable);
        const std::vector<std::string> rows = lines_of(heard.report.substr(sizeof report_header - 1));
        ASSERT_EQ(heard.rows.size(), rows.size());
        EXPECT_EQ(rows[0], "-0.000000, 0.000000\n");
        EXPECT_EQ(rows[3], "-100.666665, 1000.666665\n");
        EXPECT_EQ(rows[5], "-2147.000000, 2146.999998\n");
        EXPECT_EQ(heard.rows[0].latitude, 0);
        EXPECT_EQ(heard.rows[5].latitude, parse_gps_longlat::beyond_millionths);
        EXPECT_EQ(heard.rows[5].longitude, 2146999998);
        EXPECT_EQ(heard.rows[6].latitude, parse_gps_longlat::beyond_millionths);
        EXPECT_EQ(rows[8], "2146.999999, 0.000000\n");
        EXPECT_EQ(heard.rows[8].latitude, 2146999999);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(heard.rows[i].latitude, millionths_of(rows[i].c_str())) << rows[i];
            EXPECT_EQ(heard.rows[i].longitude, millionths_of(rows[i].c_str() + rows[i].find(", ") + 2)) << rows[i];
        }
    }
}

// The date carried is each input's own: a second file starts without one.
TEST(FixValues, TheCarriedDateStartsAfreshWithEachInput)
{
    using namespace parse_gps_longlat;
    memory_sink output, warnings;
    options chosen;
    chosen.format = output_format::csv;
    converter* c = create_converter(output.sink(), warnings.sink(), chosen);
    begin_report(c);
    memory_source first{sentence("GPRMC,120000,A,4807.038,N,01131.000,E,,,241226,,"), {}};
    memory_source second{sentence("GPGGA,120001,4807.038,N,01131.000,E,1,,,,M,,M,,"), {}};
    convert_input(c, first.source(), "a.nmea");
    convert_input(c, second.source(), "b.nmea");
    finish_report(c);
    destroy_converter(c);
    EXPECT_EQ(output.data,
              std::string(csv_header) + "2026-12-24T12:00:00Z," + munich + ",,,,,\n12:00:01," + munich + ",,,,,\n");
}

#if defined(__SIZEOF_INT128__)
// The speed in thousandths of a metre per second, rounded half up, by the
// compiler's 128-bit integers: knots n / 10^d times 463000 / 900, over
// 10^d * 9 * 100.
std::string reference_speed(std::uint64_t n, int decimals)
{
    __extension__ using wide = unsigned __int128;
    wide divisor = 900;
    for (int i = 0; i < decimals; ++i)
        divisor *= 10;
    const wide scaled = static_cast<wide>(n) * 463000;
    wide thousandths = scaled / divisor;
    if (2 * (scaled % divisor) >= divisor)
        ++thousandths;
    const auto whole = static_cast<unsigned long long>(thousandths / 1000);
    const auto part = static_cast<unsigned>(thousandths % 1000);
    char text[48];
    std::snprintf(text, sizeof text, "%llu.%03u", whole, part);
    return text;
}

// Random knots of every length the conversion takes, up to 16 significant
// digits and 18 decimals, with and without leading zeros, against the
// reference.
TEST(FixValues, SpeedsAgreeWithWideIntegerArithmetic)
{
    std::mt19937_64 random(20261224);
    for (int trial = 0; trial < 200000; ++trial) {
        const int digits = 1 + static_cast<int>(random() % 16);
        const int decimals = static_cast<int>(random() % 19);
        std::uint64_t n = 0;
        std::string text;
        for (int i = 0; i < digits; ++i) {
            const auto digit = static_cast<unsigned>(random() % 10);
            n = n * 10 + digit;
            text += static_cast<char>('0' + digit);
        }
        // Zeros in front: as many as the decimals need, and some more.
        const std::size_t zeros =
            random() % 3 + (decimals >= digits ? static_cast<std::size_t>(decimals - digits) + 1 : 0);
        text.insert(0, zeros, '0');
        if (decimals > 0)
            text.insert(text.size() - static_cast<std::size_t>(decimals), ".");
        value_text speed{};
        ASSERT_TRUE(metres_per_second({text.c_str(), text.size()}, &speed)) << text;
        ASSERT_EQ(std::string(speed.text, speed.length), reference_speed(n, decimals)) << text;
    }
}
#endif

// What the conversion refuses: not a number of its form, or too long.
TEST(FixValues, SpeedsNotOfTheirFormAreNone)
{
    for (const char* text : {"", ".", "1.", ".5", "-1", "+1", "1e3", "1.2.3", " 1", "0x10", "12345678901234567",
                             "0.1234567890123456789"}) {
        value_text speed{};
        EXPECT_FALSE(metres_per_second({text, std::strlen(text)}, &speed)) << text;
    }
}

} // namespace
