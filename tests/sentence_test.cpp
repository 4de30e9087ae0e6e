// NMEA 0183 sentences through the whole conversion: one table of inputs,
// each with the rows and warnings it must give, run whole and again handed
// over in small pieces, so that every sentence straddles the reader's block
// ends.
// The expected degrees come from the plain rule of reference_rule.h where
// the values are not the known examples.
#include "parse_gps_longlat/parse_gps_longlat.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "conversion_run.h"
#include "memory_stream.h"
#include "reference_rule.h"

namespace {

// The exclusive or of every byte between '$' and '*', as a receiver
// computes it.
unsigned checksum_of(const std::string& body)
{
    // Starts from zero, so an empty body gives 0 and "AB" gives 0x41 ^ 0x42 = 0x03. The cast to
    // unsigned char matters where char is signed: a byte of 0xff would otherwise widen to all ones
    // and set bits above the low eight.
    unsigned value = 0;
    for (const char c : body)
        value ^= static_cast<unsigned char>(c);
    return value;
}

// Two upper-case digits with a leading zero, so 3 becomes "03"; a single digit would itself be a
// wrong checksum.
std::string hex(unsigned value)
{
    // Room for two digits and the terminating null; the mask below keeps the value to one byte so
    // that it fits.
    char text[3];
    std::snprintf(text, sizeof text, "%02X", value & 0xffu);
    return text;
}

// A sentence as receivers write it, without its line end.
std::string sentence(const std::string& body)
{
    // The body goes in without '$' or '*', since neither counts towards the checksum.
    return "$" + body + "*" + hex(checksum_of(body));
}

// The same with a checksum one off.
std::string wrong_sentence(const std::string& body)
{
    // Flipping the lowest bit changes the value whatever it was, while the digits stay valid hex:
    // 47 becomes 46. The sentence is thus refused for its value and not for its form.
    return "$" + body + "*" + hex(checksum_of(body) ^ 1u);
}

// A sentence field's degrees as its row shows them: negated for S and W, and
// a value that prints as zero without a sign.
std::string degrees(const std::string& field, const char* hemisphere)
{
    // Looks at the first letter alone, so callers pass plain "N", "S", "E" or "W"; wrong
    // hemispheres appear in inputs and never here.
    const bool negative = hemisphere[0] == 'S' || hemisphere[0] == 'W';
    const std::string text = reference_field_text(field, negative);
    // printf keeps the sign of a negative number that rounds to zero. 0000.000018 S is 0.000018 /
    // 60 = 0.0000003 degrees, which "%f" writes as "-0.000000", while the row must show
    // "0.000000".
    return text == "-0.000000" ? "0.000000" : text;
}

// The expected row for a position, computed from the field texts as they stand in the sentence.
// 3751.65 S and 14507.36 W give 37 + 51.65 / 60 and 145 + 7.36 / 60, hence "-37.860833,
// -145.122667".
std::string row(const std::string& latitude, const char* ns, const std::string& longitude, const char* ew)
{
    return degrees(latitude, ns) + ", " + degrees(longitude, ew) + "\n";
}

// One line of expected warning text. The name in it has to be the input name the tests pass to
// run, and lines are counted from 1.
std::string warning(int line, const std::string& what)
{
    return "track.nmea:" + std::to_string(line) + ": " + what + "\n";
}

// Used for inputs and their expected rows alike, so that the same count keeps the two in step. A
// count of zero gives an empty string.
std::string repeated(const std::string& text, int count)
{
    std::string all;
    for (int i = 0; i < count; ++i)
        all += text;
    return all;
}

// The log line every receiver manual shows, and its position.
const std::string gga_body = "GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,";
// Written out in full and not built by sentence(), so that the checksum helpers can be tested
// against it.
const std::string gga_line = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47";
// Has the time and position of gga_body, so the two following one another make one row, not two.
const std::string rmc_body = "GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W";
// 48 + 7.038 / 60 and 11 + 31 / 60 degrees.
const std::string munich = "48.117300, 11.516667\n";
// 33 + 51.1234 / 60 and 151 + 12.3456 / 60 degrees. The latitude is negative both for a sentence
// with S and for a fixed-column record, whose latitude is reported south without any letter.
const std::string sydney = "-33.852057, 151.205760\n";
// Exactly 20 columns, so that with its newline it takes 21 bytes, which the case across the
// block's end relies on.
const std::string sydney_record = "3351.1234,15112.3456";

// The log line's fields with its last one padded with zeros, so that "$" and
// the body are length bytes long; another time, so that it never merges
// with the log line.
std::string long_body(std::size_t length)
{
    // 61 bytes, so length must be at least 62: below that the unsigned subtraction would wrap
    // round to a huge count of zeros.
    const std::string body = "GPGGA,235959,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,";
    // For a length of 4093 this appends 4031 zeros. With '$' in front, the star sentence() adds is
    // byte 4094 and the checksum's digits are bytes 4095 and 4096.
    return body + std::string(length - 1 - body.size(), '0');
}

// One input with everything it must produce. Both tests run the same cases, so an expectation may
// not depend on how the bytes are handed over.
struct sentence_case {
    // Shown when a check fails, which is the way to find the case in the table.
    std::string what;
    // Complete bytes, line ends included, because LF, CR LF and no line end lead to different
    // results: a position sentence without a checksum makes a row if its line is ended, and is cut
    // short if it is not.
    std::string input;
    // Without the header, which the tests put in front. Sentences of one fix count once here:
    // times 123519 and 123519.00 are the same, 130710 and 13071 are not. Where their values
    // differ, the GGA's is expected before the RMC's, and the GNS's before the RMC's and GLL's,
    // even if it comes later in the input.
    std::string rows;
    std::string warnings;
};

// Returns a new table on each call: the cases written out first, then those the loops below derive
// from lists of wrong fields, and last the one whose size depends on input_block_size.
std::vector<sentence_case> sentence_cases()
{
    // The cases also fix the order of the checks, which shows where a sentence fails several. The
    // checksum comes first, so a short sentence with a wrong one gives "wrong checksum"; then the
    // number of fields, so a GGA of five is malformed; then the fix, so quality 0 silences a badly
    // written latitude; and last the form of the fields. A change to that order alters which
    // warning appears, or whether there is one.
    std::vector<sentence_case> cases = {
        // Each type, several talkers, every hemisphere.
        {"GGA from GP, north and east", gga_line + "\r\n", munich, ""},
        {"RMC from GN, south and east",
         sentence("GNRMC,081836,A,3351.1234,S,15112.3456,E,000.0,360.0,130998,011.3,E") + "\r\n", sydney, ""},
        {"GLL with time and status from GL, north and west", sentence("GLGLL,4916.45,N,12311.12,W,225444,A") + "\r\n",
         row("4916.45", "N", "12311.12", "W"), ""},
        {"GLL without time or status from BD, south and west", sentence("BDGLL,3751.65,S,14507.36,W") + "\n",
         row("3751.65", "S", "14507.36", "W"), ""},
        {"GLL with a time and no status from GA", sentence("GAGLL,3751.65,S,14507.36,E,092750.000") + "\r\n",
         row("3751.65", "S", "14507.36", "E"), ""},
        {"GNS from GN, south and west",
         sentence("GNGNS,014035.00,4332.69262,S,17235.48549,W,RR,13,0.9,25.63,11.24,,") + "\r\n",
         row("4332.69262", "S", "17235.48549", "W"), ""},
        {"GNS from GB whose mode has an N among other letters",
         sentence("GBGNS,235959.99,0100.0000,N,00100.0000,E,AN") + "\r\n", row("0100.0000", "N", "00100.0000", "E"),
         ""},
        {"GGA from QZ with quality 6, west", sentence("QZGGA,000001,0000.5000,N,00000.5000,W,6,,,,,,,,") + "\r\n",
         row("0000.5000", "N", "00000.5000", "W"), ""},
        {"RMC from a talker of any two bytes", sentence("x1RMC,1,A,1234.5,N,12345.6,E") + "\r\n",
         row("1234.5", "N", "12345.6", "E"), ""},
        {"whole degrees and minutes, and a bare point", sentence("GPGGA,2,4807,N,01131.,E,1") + "\r\n",
         row("4807", "N", "01131.", "E"), ""},
        {"many leading zeros and a long fraction",
         sentence("GPRMC,3,A," + std::string(3000, '0') + "4807.038,N,01131.0000000000000000000000000000001,E")
             + "\r\n",
         row(std::string(3000, '0') + "4807.038", "N", "01131.0000000000000000000000000000001", "E"), ""},
        {"308 digits before the point are a number",
         sentence("GPGLL,1" + std::string(307, '0') + ",N,00000.000,E") + "\r\n",
         row("1" + std::string(307, '0'), "N", "00000.000", "E"), ""},
        {"a fraction too small for a double reads as zero",
         sentence("GPGLL,0." + std::string(400, '0') + "1,S,00000.000,W") + "\r\n", "0.000000, 0.000000\n", ""},
        {"a value that prints as zero has no sign", sentence("GPGGA,4,0000.000018,S,00000.000018,W,1") + "\r\n",
         "0.000000, 0.000000\n", ""},

        // No fix: no row, no warning.
        {"GGA of quality 0", sentence("GPGGA,123519,4807.038,N,01131.000,E,0,00,99.9,,M,,M,,") + "\r\n", "", ""},
        {"GGA of quality 7, manual input",
         sentence("GPGGA,123519,4807.038,N,01131.000,E,7,08,0.9,545.4,M,,M,,") + "\r\n", "", ""},
        {"GGA of quality 8, the simulator",
         sentence("GPGGA,123519,4807.038,N,01131.000,E,8,08,0.9,545.4,M,,M,,") + "\r\n", "", ""},
        {"GGA of quality 12", sentence("GPGGA,123519,4807.038,N,01131.000,E,12,08,0.9,545.4,M,,M,,") + "\r\n", "", ""},
        {"RMC of status A and mode A", sentence("GPRMC,123519,A,4807.038,N,01131.000,E,,,230394,,,A") + "\r\n", munich,
         ""},
        {"RMC of mode S, the simulator", sentence("GPRMC,123519,A,4807.038,N,01131.000,E,,,230394,,,S") + "\r\n", "",
         ""},
        {"RMC of mode N, not valid", sentence("GPRMC,123519,A,4807.038,N,01131.000,E,,,230394,,,N") + "\r\n", "", ""},
        {"RMC of mode M, manual", sentence("GPRMC,123519,A,4807.038,N,01131.000,E,,,230394,,,M,V") + "\r\n", "", ""},
        {"RMC of an empty mode", sentence("GPRMC,123519,A,4807.038,N,01131.000,E,,,230394,,,") + "\r\n", munich, ""},
        {"RMC of an empty status", sentence("GPRMC,123519,,4807.038,N,01131.000,E,,,230394,,") + "\r\n", "", ""},
        {"GLL of status N", sentence("GPGLL,4916.45,N,12311.12,W,014413.076,N,V") + "\r\n", "", ""},
        {"GLL of mode S", sentence("GPGLL,4916.45,N,12311.12,W,225444,A,S") + "\r\n", "", ""},
        {"GLL of mode D", sentence("GPGLL,4916.45,N,12311.12,W,225444,A,D") + "\r\n",
         row("4916.45", "N", "12311.12", "W"), ""},
        {"GNS of modes N and S only", sentence("GNGNS,014035.00,4332.69262,S,17235.48549,E,NS,00") + "\r\n", "", ""},
        {"GNS of mode E, dead reckoning", sentence("GNGNS,014035.00,4332.69262,S,17235.48549,E,NE,00") + "\r\n",
         row("4332.69262", "S", "17235.48549", "E"), ""},
        {"GGA of empty quality", sentence("GPGGA,123519,4807.038,N,01131.000,E,,,,,,,,,") + "\r\n", "", ""},
        {"GGA of six fields, the quality empty", sentence("GPGGA,123519,4807.038,N,01131.000,E,") + "\r\n", "", ""},
        {"GGA before the first fix", sentence("GPGGA,,,,,,0,00,99.99,,,,,,") + "\r\n", "", ""},
        {"RMC void", sentence("GPRMC,123519,V,4807.038,N,01131.000,E,,,230394,,") + "\r\n", "", ""},
        {"GLL void", sentence("GPGLL,4916.45,N,12311.12,W,225444,V") + "\r\n", "", ""},
        {"GNS of empty mode", sentence("GNGNS,014035.00,4332.69262,S,17235.48549,E,,13") + "\r\n", "", ""},
        {"GNS of mode NN", sentence("GNGNS,014035.00,4332.69262,S,17235.48549,E,NN,00") + "\r\n", "", ""},
        {"empty latitude", sentence("GPGGA,123519,,N,01131.000,E,1,08") + "\r\n", "", ""},
        {"empty longitude", sentence("GPRMC,123519,A,4807.038,N,,E") + "\r\n", "", ""},
        {"no fix is decided before the fields' form", sentence("GPGGA,123519,-4807.038,n,0113x,E,0") + "\r\n", "", ""},

        // Malformed: too few fields, checked before the fix.
        {"GGA of five fields, which would have no fix", sentence("GPGGA,123519,4807.038,N,01131.000,E") + "\r\n", "",
         warning(1, "malformed GGA sentence")},
        {"RMC of two fields, void", sentence("GPRMC,123519,V") + "\r\n", "", warning(1, "malformed RMC sentence")},
        {"GLL of three fields", sentence("GPGLL,4916.45,N,12311.12") + "\r\n", "",
         warning(1, "malformed GLL sentence")},
        {"GNS of five fields", sentence("GNGNS,014035.00,4332.69262,S,17235.48549,E") + "\r\n", "",
         warning(1, "malformed GNS sentence")},
        {"GGA with no field at all", sentence("GPGGA,") + "\r\n", "", warning(1, "malformed GGA sentence")},

        // Checksums.
        {"a wrong checksum", "$" + gga_body + "*48\r\n", "", warning(1, "wrong checksum")},
        {"a wrong checksum on a sentence without a fix",
         wrong_sentence("GPGGA,123519,4807.038,N,01131.000,E,0,00,99.9,,M,,M,,") + "\r\n", "",
         warning(1, "wrong checksum")},
        {"a wrong checksum on a sentence too short", wrong_sentence("GPRMC,123519,V") + "\r\n", "",
         warning(1, "wrong checksum")},
        {"one checksum digit", "$" + gga_body + "*4\r\n", "", warning(1, "wrong checksum")},
        {"one checksum digit at the end of the input", "$" + gga_body + "*4", "", warning(1, "wrong checksum")},
        {"a checksum digit that is no hex digit", "$" + gga_body + "*G1\r\n", "", warning(1, "wrong checksum")},
        {"a checksum's second byte no hex digit", "$" + gga_body + "*4 7\r\n", "", warning(1, "wrong checksum")},
        {"a star alone", "$" + gga_body + "*\r\n", "", warning(1, "wrong checksum")},
        {"lower-case hex digits", "$" + rmc_body + "*6a\r\n", munich, ""},
        {"no star on a line that ends with CR LF", "$" + gga_body + "\r\n", munich, ""},
        {"no star on a line that ends with LF", "$BDGLL,3751.65,S,14507.36,W\n", row("3751.65", "S", "14507.36", "W"),
         ""},
        {"a last line with a checksum and no newline", gga_line, munich, ""},
        {"a last line cut short", sydney_record + "\n$GPGGA,123519,48", sydney, warning(2, "sentence cut short")},
        {"a whole last line without a checksum or newline", "$" + gga_body, "", warning(1, "sentence cut short")},
        {"text after the checksum is ignored", gga_line + ",9999.9,X*00 more\r\n", munich, ""},
        {"the first star counts",
         [] {
             // Six fields after the type, enough for a GGA, so that nothing but the checksum can
             // be at fault.
             const std::string fields = "GPGGA,123519,4807.038,N,01131.000,E,1";
             // The first checksum is one bit off, and more text follows it, as if the sentence
             // went on.
             const std::string to_second = fields + "*" + hex(checksum_of(fields) ^ 0x10u) + ",08";
             // The second checksum is right for everything between '$' and the second star, the
             // first star included. Taking the last star would therefore accept the line, and the
             // warning expected shows that the first was used.
             return "$" + to_second + "*" + hex(checksum_of(to_second)) + "\r\n";
         }(),
         "", warning(1, "wrong checksum")},

        // Lines that make nothing, and lines beginning with '$' or '!' are
        // never records.
        {"sentences that are not position sentences",
         sentence("GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1") + "\r\n"
             + sentence("GPGSV,2,1,08,01,40,083,46,02,17,308,41,12,07,344,39,14,22,228,45") + "\r\n"
             + sentence("GPVTG,054.7,T,034.4,M,005.5,N,010.2,K") + "\r\n" + sentence("GPZDA,201530.00,04,07,2002,00,00")
             + "\r\n" + sentence("PGRME,15.0,M,45.0,M,25.0,M") + "\r\n"
             + sentence("PAGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,") + "\r\n"
             + sentence("GPGGAX,123519,4807.038,N,01131.000,E,1") + "\r\n"
             + sentence("GPgga,123519,4807.038,N,01131.000,E,1") + "\r\n" + sentence("GPGGA") + "\r\n"
             + wrong_sentence("GPGSV,3,1,11") + "\r\n" + "!AIVDM,1,1,,B,177KQJ5000G?tO`K>RA1wUbN0TKH,0*5C\r\n" + "!"
             + sydney_record + "\r\n" + "$" + sydney_record + "\r\n" + "$\r\n" + "$GPGSV,3,1,1",
         "", ""},
        {"a comment line", "# Name: a receiver\r\n# " + gga_line + "\r\n" + gga_line + "\r\n", munich, ""},

        // Where a sentence starts: at the first '$' of a position head in the
        // line's first 4096 bytes, whatever comes before it.
        {"a blank before '$'", " " + gga_line + "\r\n", munich, ""},
        {"binary bytes before '$'", std::string("\xb5\x62\x01\x07\x00", 5) + "\x92\xff" + gga_line + "\r\n", munich,
         ""},
        {"a doubled '$'", "$" + gga_line + "\r\n$" + sentence(rmc_body) + "\r\n", munich, ""},
        {"a sentence after another type on one line", sentence("GPGSV,2,1,08,01,40,083,46") + gga_line + "\r\n", munich,
         ""},
        {"a position head that ends past the first 4096 bytes is another sentence",
         std::string(4092, 'x') + gga_line + "\r\n", "", ""},
        {"a '$' at the head's last byte is a record's text", std::string(4095, 'x') + gga_line + "\r\n", "",
         warning(1, "not a record: no number in the latitude field")},
        {"a position head that ends at byte 4096", std::string(4089, 'x') + gga_line + "\r\n", "",
         warning(1, "malformed GGA sentence")},
        {"another type after text", "3351.1234$GPGSV,2,1,08\r\n", "", ""},
        // A date sentence is found as a position head is, its talker any
        // two bytes.
        {"a ZDA after binary bytes, of a talker of binary bytes", "3351.1234\x07$\xfe\xffZDA,235958.00,31,12,2026\r\n",
         "", ""},
        {"a '$' and a digit is a record's text", "3351.1234$15112.3456\r\n", record_row("3351.1234$15112.3456"), ""},
        {"a fragment of a split sentence", "4.4343,N,01025.5386,E,200002,A,D*48\r\n", "",
         warning(1, "not a record: more digits after the number in the latitude field")},

        // Without a checksum once one has been seen.
        {"a log that loses its checksums", gga_line + "\r\n" + "$GPRMC,123520,A,4807.038,N,01131.000,E,,,230394,,\r\n",
         munich, warning(2, "no checksum")},
        {"a wrong checksum is a checksum seen", "$" + gga_body + "*48\r\n$GPGLL,4916.45,N,12311.12,W,225444,A\r\n", "",
         warning(1, "wrong checksum") + warning(2, "no checksum")},
        {"cut short, whatever came before", gga_line + "\r\n$GPRMC,123520,A,4807.038,N", munich,
         warning(2, "sentence cut short")},
        {"no checksum anywhere", "$GPGGA,123519,4807.038,N,01131.000,E,1\r\n$GPGLL,4916.45,N,12311.12,W,225444,A\r\n",
         munich + row("4916.45", "N", "12311.12", "W"), ""},

        // One row per fix.
        {"GGA and RMC of one fix", gga_line + "\r\n" + sentence(rmc_body) + "\r\n", munich, ""},
        {"GGA, RMC and GLL of one fix",
         gga_line + "\r\n" + sentence(rmc_body) + "\r\n" + sentence("GPGLL,4807.038,N,01131.000,E,123519,A") + "\r\n",
         munich, ""},
        {"equal values written otherwise, by another talker",
         gga_line + "\r\n" + sentence("GNRMC,123519,A,4807.0380,N,1131.0,E,,,230394,,") + "\r\n", munich, ""},
        {"another time", gga_line + "\r\n" + sentence("GPRMC,123520,A,4807.038,N,01131.000,E,,,,,") + "\r\n",
         munich + munich, ""},
        {"the same time written otherwise",
         gga_line + "\r\n" + sentence("GPRMC,123519.00,A,4807.038,N,01131.000,E,,,,,") + "\r\n", munich, ""},
        {"times with more decimals and zeros",
         sentence("GPRMC,130712.50,A,3351.1234,S,15112.3456,E,,,,,") + "\r\n"
             + sentence("GPGGA,130712.5,3351.12345,S,15112.34561,E,1") + "\r\n"
             + sentence("GPGLL,3351.1234,S,15112.3456,E,130712.500,A") + "\r\n"
             + sentence("GPGGA,130713,3351.1234,S,15112.3456,E,1") + "\r\n"
             + sentence("GPRMC,130713.0,A,3351.12,S,15112.34,E,,,,,") + "\r\n",
         row("3351.12345", "S", "15112.34561", "E") + sydney, ""},
        {"a time's zeros before the point are its own",
         sentence("GPGGA,130710,3351.1234,S,15112.3456,E,1") + "\r\n"
             + sentence("GPGGA,13071,3351.1234,S,15112.3456,E,1") + "\r\n",
         sydney + sydney, ""},
        {"another value, one fix: its GGA's",
         sentence("GPRMC,123519,A,4807.038,N,01131.001,E,,,,,") + "\r\n" + gga_line + "\r\n", munich, ""},
        {"GNS before RMC and GLL, the first of each type",
         sentence("GPGLL,4807.001,N,01131.000,E,123519,A") + "\r\n"
             + sentence("GPRMC,123519,A,4807.002,N,01131.000,E,,,,,") + "\r\n"
             + sentence("GNGNS,123519,4807.003,N,01131.000,E,AA") + "\r\n"
             + sentence("GNGNS,123519,4807.004,N,01131.000,E,AA") + "\r\n",
         row("4807.003", "N", "01131.000", "E"), ""},
        {"values that differ in their sign only, one fix",
         sentence("GPGGA,5,0000.000018,N,00001.000,E,1") + "\r\n" + sentence("GPRMC,5,A,0000.000018,S,00001.000,E")
             + "\r\n",
         row("0000.000018", "N", "00001.000", "E"), ""},
        {"values that differ in their sign only, without times",
         sentence("GPGGA,,0000.000018,N,00001.000,E,1") + "\r\n" + sentence("GPRMC,,A,0000.000018,S,00001.000,E")
             + "\r\n",
         row("0000.000018", "N", "00001.000", "E") + row("0000.000018", "S", "00001.000", "E"), ""},
        {"a fixed-column row between", gga_line + "\r\n" + "4807.0380,01131.0000\r\n" + sentence(rmc_body) + "\r\n",
         munich + record_row("4807.0380,01131.0000") + munich, ""},
        {"a record of a known shape between",
         "4807.0380,01131.0000\n4807.0380,01131.0000\n" + gga_line + "\n4807.0380,01131.0000\n" + sentence(rmc_body)
             + "\n",
         record_row("4807.0380,01131.0000") + record_row("4807.0380,01131.0000") + munich
             + record_row("4807.0380,01131.0000") + munich,
         ""},
        {"one value in other digits: 48 degrees as 4800.000 and as 4760.000",
         sentence("GPGLL,4800.000,N,01131.000,E,123519,A") + "\r\n" + sentence("GPGLL,4760.000,N,01131.000,E,123519,A")
             + "\r\n",
         "48.000000, 11.516667\n", ""},
        {"one value in other digits: GGA 4807.038 and RMC 4767.038",
         gga_line + "\r\n" + sentence("GPRMC,123519,A,4767.038,N,01131.000,E,022.4,084.4,230394,003.1,W") + "\r\n",
         munich, ""},
        {"lines without a row between",
         gga_line + "\r\n\r\n   \r\n" + sentence("GPGSV,2,1,08,01,40,083,46,02,17,308,41,12,07,344,39,14,22,228,45")
             + "\r\n" + sentence("GPRMC,123519,V,,,,,,,230394,,") + "\r\n" + wrong_sentence(rmc_body) + "\r\n"
             + sentence("GPGGA,123519") + "\r\n" + "!AIVDM,1,1,,B,177KQJ5000G?tO`K>RA1wUbN0TKH,0*5C\r\n"
             + sentence(rmc_body) + "\r\n",
         munich, warning(6, "wrong checksum") + warning(7, "malformed GGA sentence")},
        {"GLL without a time after GGA with an empty one",
         sentence("GPGGA,,4807.038,N,01131.000,E,1") + "\r\n" + sentence("GPGLL,4807.038,N,01131.000,E") + "\r\n",
         munich, ""},
        {"GLL without a time after GGA with one", gga_line + "\r\n" + sentence("GPGLL,4807.038,N,01131.000,E") + "\r\n",
         munich + munich, ""},
        {"only the row before counts",
         gga_line + "\r\n" + sentence("GPGGA,123520,4807.039,N,01131.000,E,1") + "\r\n" + gga_line + "\r\n",
         munich + row("4807.039", "N", "01131.000", "E") + munich, ""},

        // Sentences among records, the byte-order mark.
        {"records and sentences in input order",
         sydney_record + "\n" + sentence("GNRMC,081836,A,3351.1234,S,15112.3456,E,000.0,360.0,130998,011.3,E") + "\r\n"
             + sydney_record + "\r\n" + gga_line + "\r\n" + "4807.0380,01131.0000\n",
         sydney + sydney + sydney + munich + "-48.117300, 11.516667\n", ""},
        {"a byte-order mark before a sentence", "\xEF\xBB\xBF" + gga_line + "\r\n", munich, ""},
        {"a byte-order mark before a record", "\xEF\xBB\xBF" + sydney_record + "\r\n", sydney, ""},
        {"a byte-order mark on the second line is text before a sentence",
         gga_line + "\r\n\xEF\xBB\xBF" + sentence("GPGGA,123520,4807.038,N,01131.000,E,1") + "\r\n", munich + munich,
         ""},

        // Long lines: the checksum must lie in the first 4096 bytes.
        {"a checksum ending at byte 4096 of a longer line", sentence(long_body(4093)) + std::string(1000, 'x') + "\r\n",
         munich, ""},
        {"a star at byte 4095 of a longer line", sentence(long_body(4094)) + std::string(1000, 'x') + "\r\n", "",
         warning(1, "malformed GGA sentence")},
        {"4096 bytes without a star", "$" + long_body(4096) + "\n", munich, ""},
        {"4096 bytes without a star and CR LF", "$" + long_body(4096) + "\r\n", munich, ""},
        {"4097 bytes without a star", "$" + long_body(4097) + "\r\n", "", warning(1, "malformed GGA sentence")},
        {"a wrong checksum early in a long line", "$" + gga_body + "*48" + std::string(5000, 'x') + "\n", "",
         warning(1, "wrong checksum")},
        {"long lines of other kinds are counted",
         sentence("GPGSV,2,1,08," + std::string(10000, '1')) + "\r\n" + sydney_record + std::string(6000, 'x') + "\n"
             + sentence("GPGGA,1,2") + "\r\n",
         sydney, warning(3, "malformed GGA sentence")},
    };

    // Latitude and longitude fields and hemispheres of every wrong form.
    const std::string too_large = "1" + std::string(399, '0');
    // 309 nines are too large for a double, as 308 digits never are.
    const std::string nines(309, '9');
    // Signs, blanks, exponents, a letter O among digits, hex, a missing whole part, two points,
    // and numbers no double can hold. strtod would take several of these, such as "-4807.038",
    // "0x12" and "inf", so the sentence's own number form has to be stricter than strtod.
    for (const std::string& latitude :
         {std::string("-4807.038"), std::string("+4807.038"), std::string(" 4807.038"), std::string("4807.038 "),
          std::string("4.807038e3"), std::string("48O7.038"), std::string("0x12"), std::string(".5"),
          std::string("4807.0.38"), too_large, nines, std::string("inf")}) {
        // Names the very long numbers in words, so that a failure's trace stays readable.
        const std::string shown = latitude == too_large ? "1 and 399 zeros"
            : latitude == nines                         ? "309 nines"
                                                        : latitude;
        // Quality 1 and a correct checksum leave the latitude as the single thing wrong. Without a
        // fix the sentence would be dropped silently, before its fields' form is looked at.
        cases.push_back({"latitude '" + shown + "'", sentence("GPGGA,123519," + latitude + ",N,01131.000,E,1") + "\r\n",
                         "", warning(1, "malformed GGA sentence")});
    }
    // The same for the second number, through RMC instead of GGA, so that the warning's sentence
    // type is checked as well.
    for (const std::string& longitude : {std::string("-01131.000"), std::string("1131.000E"), std::string("11 31"),
                                         std::string("1131e1"), too_large}) {
        // Status A is needed here for the same reason as quality 1 above: a void sentence would
        // give no warning.
        cases.push_back({"longitude '" + (longitude == too_large ? "1 and 399 zeros" : longitude) + "'",
                         sentence("GPRMC,123519,A,4807.038,N," + longitude + ",E") + "\r\n", "",
                         warning(1, "malformed RMC sentence")});
    }
    // Lower case, two letters, nothing, a longitude's letter and a leading blank. An empty
    // hemisphere beside a number is malformed, whereas an empty latitude or longitude number
    // counts as no fix and stays silent.
    for (const char* hemisphere : {"n", "NS", "", "E", " N"}) {
        // The leading std::string makes the additions join text; two plain character pointers
        // cannot be added.
        cases.push_back({std::string("latitude hemisphere '") + hemisphere + "'",
                         sentence(std::string("GPGLL,4916.45,") + hemisphere + ",12311.12,W,225444,A") + "\r\n", "",
                         warning(1, "malformed GLL sentence")});
    }
    // "N" is a valid letter in the wrong place: each hemisphere field accepts just its own pair.
    for (const char* hemisphere : {"w", "EW", "", "N"}) {
        // The mode "A" gives the GNS a fix, so the hemisphere gets as far as being checked.
        cases.push_back(
            {std::string("longitude hemisphere '") + hemisphere + "'",
             sentence(std::string("GNGNS,014035.00,4332.69262,S,17235.48549,") + hemisphere + ",A") + "\r\n", "",
             warning(1, "malformed GNS sentence")});
    }

    // Across the reader's whole block: a merged pair, a long sentence and a
    // cut-short one straddle its end.
    const int records = static_cast<int>(input_block_size / 21) - 1;
    // After the records, 21 to 41 bytes are left of a block's worth of input, fewer than the 65 of
    // gga_line, so that line crosses the boundary. It merges with the RMC into one row, and the
    // long sentence, having another time, makes the second. These are lines records + 1 to records
    // + 3, which puts the sentence cut short on line records + 4.
    cases.push_back({"sentences across the block's end",
                     repeated(sydney_record + "\n", records) + gga_line + "\r\n" + sentence(rmc_body) + "\r\n"
                         + sentence(long_body(4093)) + std::string(200000, 'x') + "\r\n" + "$" + gga_body,
                     repeated(sydney, records) + munich + munich, warning(records + 4, "sentence cut short")});
    return cases;
}

// The helper's checksums are those that receivers write.
TEST(Sentences, TheTestsChecksumsAreThoseOfKnownSentences)
{
    // Compares the helper with checksums written out by hand. Were the helper wrong, the cases
    // built with it would fail together, and this test would point to the cause.
    EXPECT_EQ(sentence(gga_body), gga_line);
    EXPECT_EQ(sentence(rmc_body), "$" + rmc_body + "*6A");
    EXPECT_EQ(sentence("GPGLL,4916.45,N,12311.12,W,225444,A"), "$GPGLL,4916.45,N,12311.12,W,225444,A*31");
    // The index of the star counts from 0, so the two digits after it end at index 4095, the last
    // of the first 4096 bytes. The long-line cases depend on that exact place.
    EXPECT_EQ(sentence(long_body(4093)).find('*'), 4093u);
}

// Runs each case with the source giving as much as the reader asks for. run converts the input a
// second time by the portable way and expects the same bytes, so a failure may come from either
// way.
TEST(Sentences, EachCaseGivesItsRowsAndWarnings)
{
    for (const sentence_case& c : sentence_cases()) {
        // Adds the case's description to failures inside run too, not just to those of the checks
        // below.
        SCOPED_TRACE(c.what);
        // The name must be the one warning() writes, or the expected warnings could not match.
        const run_result result = run(c.input, {}, "track.nmea");
        // The header is expected even where a case gives no rows.
        EXPECT_TRUE(same_lines(result.report, report_header + c.rows));
        // Report and warnings are gathered apart, so the order of a warning relative to the rows
        // is not checked.
        EXPECT_TRUE(same_lines(result.warnings, c.warnings));
    }
}

// Repeats the table with sentences, checksums and line ends split between reads, which must change
// neither rows nor warnings.
TEST(Sentences, TheSameInSmallPieces)
{
    // The sizes of a plan are used in turn, and a read that offers less room gets less. The last
    // plan suits the 4096-byte limit: if the reads have room for it, a line made with
    // long_body(4093) at the start of the input is split just before its star, then between the
    // star and its two digits.
    const std::vector<std::vector<std::size_t>> piece_sizes = {{1}, {3}, {7}, {64}, {4093, 1, 2, 5}};
    for (const sentence_case& c : sentence_cases()) {
        for (const std::vector<std::size_t>& pieces : piece_sizes) {
            // Names the plan by its first size, so "4093" stands for the mixed one. No plan in
            // this list is empty, which pieces[0] requires.
            SCOPED_TRACE(c.what + " in pieces of " + std::to_string(pieces[0]));
            const run_result result = run(c.input, pieces, "track.nmea");
            // The expectations are those of the whole run, so a failure here alone points to how
            // lines are joined across reads and not to the conversion rule.
            EXPECT_TRUE(same_lines(result.report, report_header + c.rows));
            EXPECT_TRUE(same_lines(result.warnings, c.warnings));
        }
    }
}

} // namespace
