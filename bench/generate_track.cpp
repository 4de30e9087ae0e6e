// Writes a deterministic, realistic track of N records in the 21-character
// form (20 characters and the newline) to standard output: latitudes
// ddmm.mmmm, longitudes dddmm.mmmm, and one longitude in four with five
// decimals of minutes, written without the leading zero of its degrees to
// keep to the form (1131.00005). The track wanders around 48 N 11 E like a
// vehicle logging ten fixes a second.
//
//   generate_track N
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// A small fixed generator, so that the file is the same on every machine.
std::uint64_t next_random(std::uint64_t* state)
{
    *state ^= *state << 13;
    *state ^= *state >> 7;
    *state ^= *state << 17;
    return *state;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: generate_track N\n");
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
        const int ok = next_random(&state) % 4 == 0
            ? std::printf("%02lld%02lld.%04lld,%02lld%02lld.%05lld\n", lat_degrees, lat_minutes / 10000,
                          lat_minutes % 10000, lon_degrees, lon_minutes / 100000, lon_minutes % 100000)
            : std::printf("%02lld%02lld.%04lld,%03lld%02lld.%04lld\n", lat_degrees, lat_minutes / 10000,
                          lat_minutes % 10000, lon_degrees, lon_minutes / 100000, lon_minutes % 100000 / 10);
        if (ok < 0)
            return 1;
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
