// Writes a deterministic, realistic input of N lines to standard output, in
// one of the shapes users have:
//   usual   N records of the 21-character form (20 characters and the
//           newline): latitudes ddmm.mmmm, longitudes dddmm.mmmm, and one
//           longitude in four with five decimals of minutes, written without
//           the leading zero of its degrees to keep to the form (1131.00005);
//   signed  N records of the same columns with a sign or a blank in front of
//           each field: latitudes ±ddmm.mmmm, longitudes ±dddmm.mmm
//           ("-2938.8404 09613.247", " 0508.9323-03525.946"), the sign one of
//           '-', '+' and ' ';
//   nmea    N sentences of a receiver's log in NMEA 0183: GGA and RMC for
//           each fix, GSA and GSV between them, CR LF (see nmea_log.cpp);
//   junk    N lines of random printable text, 10 to 120 characters: a file of
//           the wrong format.
// The records wander like a vehicle logging ten fixes a second.
//
//   generate_track N [--shape usual|signed|nmea|junk]
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "nmea_log.h"
#include "track_random.h"

namespace {

enum class shape { usual, signed_fields, nmea, junk };

char sign(std::uint64_t* state)
{
    static const char signs[] = {'-', '+', ' '};
    return signs[next_random(state) % 3];
}

// Lines of printable ASCII, blank to tilde, ending in LF.
bool write_junk(long long count, std::FILE* out)
{
    std::uint64_t state = 0x9E3779B97F4A7C15ULL;
    char line[128];
    for (long long i = 0; i < count; ++i) {
        const int length = static_cast<int>(random_between(&state, 10, 120));
        for (int k = 0; k < length; ++k)
            line[k] = static_cast<char>(random_between(&state, ' ', '~'));
        line[length] = '\n';
        if (std::fwrite(line, 1, static_cast<std::size_t>(length) + 1, out) != static_cast<std::size_t>(length) + 1)
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    shape wanted = shape::usual;
    if (argc == 4 && std::strcmp(argv[2], "--shape") == 0) {
        if (std::strcmp(argv[3], "signed") == 0)
            wanted = shape::signed_fields;
        else if (std::strcmp(argv[3], "nmea") == 0)
            wanted = shape::nmea;
        else if (std::strcmp(argv[3], "junk") == 0)
            wanted = shape::junk;
        else if (std::strcmp(argv[3], "usual") != 0)
            argc = 0;
    } else if (argc != 2) {
        argc = 0;
    }
    if (argc == 0) {
        std::fprintf(stderr,
                     "usage: generate_track N [--shape usual|signed|nmea|junk]\n"
                     "  N lines: records (usual, signed), sentences (nmea) or lines of text (junk)\n");
        return 2;
    }
    const long long count = std::atoll(argv[1]);
    static char buffer[1 << 16];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    if (wanted == shape::nmea || wanted == shape::junk) {
        const bool written = wanted == shape::nmea ? write_nmea_log(count, stdout) : write_junk(count, stdout);
        return written && std::fflush(stdout) == 0 ? 0 : 1;
    }
    std::uint64_t state = 0x9E3779B97F4A7C15ULL;
    // Positions in ten-thousandths (or hundred-thousandths) of a minute.
    long long latitude = 48 * 600000LL + 70380; // 48 degrees 07.0380 minutes
    long long longitude = 11 * 6000000LL + 3100000;
    for (long long i = 0; i < count; ++i) {
        latitude += static_cast<long long>(next_random(&state) % 41) - 20;
        longitude += static_cast<long long>(next_random(&state) % 401) - 200;
        const long long lat_degrees = latitude / 600000, lat_minutes = latitude % 600000;
        const long long lon_degrees = longitude / 6000000, lon_minutes = longitude % 6000000;
        int ok = 0;
        if (wanted == shape::usual) {
            ok = next_random(&state) % 4 == 0
                ? std::printf("%02lld%02lld.%04lld,%02lld%02lld.%05lld\n", lat_degrees, lat_minutes / 10000,
                              lat_minutes % 10000, lon_degrees, lon_minutes / 100000, lon_minutes % 100000)
                : std::printf("%02lld%02lld.%04lld,%03lld%02lld.%04lld\n", lat_degrees, lat_minutes / 10000,
                              lat_minutes % 10000, lon_degrees, lon_minutes / 100000, lon_minutes % 100000 / 10);
        } else {
            const char lat_sign = sign(&state), lon_sign = sign(&state);
            ok = std::printf("%c%02lld%02lld.%04lld%c%03lld%02lld.%03lld\n", lat_sign, lat_degrees, lat_minutes / 10000,
                             lat_minutes % 10000, lon_sign, lon_degrees, lon_minutes / 100000,
                             lon_minutes % 100000 / 100);
        }
        if (ok < 0)
            return 1;
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
