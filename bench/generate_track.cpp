// Writes a deterministic, realistic track of N records to standard output,
// in one of the shapes users have:
//   usual   the 21-character form (20 characters and the newline): latitudes
//           ddmm.mmmm, longitudes dddmm.mmmm, and one longitude in four with
//           five decimals of minutes, written without the leading zero of its
//           degrees to keep to the form (1131.00005);
//   signed  the same columns with a sign or a blank in front of each field:
//           latitudes ±ddmm.mmmm, longitudes ±dddmm.mmm ("-2938.8404 09613.247",
//           " 0508.9323-03525.946"), the sign one of '-', '+' and ' ';
//   nmea    a file of the wrong format: NMEA GGA sentences, whose columns are
//           no record ("$GPGGA,085450,5752.6222,N,12058.9327,W,1,08,...*47").
// The track wanders like a vehicle logging ten fixes a second.
//
//   generate_track N [--shape usual|signed|nmea]
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// A small fixed generator, so that the file is the same on every machine.
std::uint64_t next_random(std::uint64_t* state)
{
    *state ^= *state << 13;
    *state ^= *state >> 7;
    *state ^= *state << 17;
    return *state;
}

enum class shape { usual, signed_fields, nmea };

char sign(std::uint64_t* state)
{
    static const char signs[] = {'-', '+', ' '};
    return signs[next_random(state) % 3];
}

// The NMEA checksum: the xor of every character between '$' and '*'.
unsigned checksum(const char* sentence)
{
    unsigned sum = 0;
    for (const char* c = sentence + 1; *c != '\0'; ++c)
        sum ^= static_cast<unsigned char>(*c);
    return sum;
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
        else if (std::strcmp(argv[3], "usual") != 0)
            argc = 0;
    } else if (argc != 2) {
        argc = 0;
    }
    if (argc == 0) {
        std::fprintf(stderr, "usage: generate_track N [--shape usual|signed|nmea]\n");
        return 2;
    }
    const long long count = std::atoll(argv[1]);
    std::uint64_t state = 0x9E3779B97F4A7C15ULL;
    // Positions in ten-thousandths (or hundred-thousandths) of a minute.
    long long latitude = 48 * 600000LL + 70380; // 48 degrees 07.0380 minutes
    long long longitude = 11 * 6000000LL + 3100000;
    static char buffer[1 << 16];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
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
        } else if (wanted == shape::signed_fields) {
            const char lat_sign = sign(&state), lon_sign = sign(&state);
            ok = std::printf("%c%02lld%02lld.%04lld%c%03lld%02lld.%03lld\n", lat_sign, lat_degrees,
                             lat_minutes / 10000, lat_minutes % 10000, lon_sign, lon_degrees, lon_minutes / 100000,
                             lon_minutes % 100000 / 100);
        } else {
            const long long seconds = 8 * 3600 + 54 * 60 + 50 + i / 10;
            char sentence[128];
            std::snprintf(sentence, sizeof sentence,
                          "$GPGGA,%02lld%02lld%02lld,%02lld%02lld.%04lld,N,%03lld%02lld.%04lld,E,1,08,0.9,%lld.%lld,M,46.9,M,,",
                          seconds / 3600 % 24, seconds / 60 % 60, seconds % 60, lat_degrees, lat_minutes / 10000,
                          lat_minutes % 10000, lon_degrees, lon_minutes / 100000, lon_minutes % 100000 / 10,
                          500 + i % 100, i % 10);
            ok = std::printf("%s*%02X\n", sentence, checksum(sentence));
        }
        if (ok < 0)
            return 1;
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
