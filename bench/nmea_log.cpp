// A receiver's log in NMEA 0183, as a logger in a vehicle writes it once a
// second. Each epoch has a GGA and an RMC sentence of the same time and
// position, then a GSA sentence and two to four GSV sentences about the
// satellites. Every sentence carries its checksum and ends in CR LF.
//
// The log is a series of runs, as when several days' logs are joined into one
// file. Each run starts with a stretch without a fix while the receiver
// searches (its first epochs without even the time), then drives for eight to
// twenty-five minutes, now and then losing the fix for a few seconds as in a
// tunnel. The runs take turns between six places, so that every hemisphere
// comes up; at two of them the track crosses the prime meridian or the
// equator. They also take turns between two kinds of receiver, since real
// logs differ in their talker, their decimals and the order of GGA and RMC.
#include "nmea_log.h"

#include <cmath>
#include <cstdarg>
#include <cstdint>

#include "track_random.h"

namespace {

// Positions are kept in ten-millionths of a minute, north and east positive,
// finer than any receiver writes them.
constexpr long long fine_per_minute = 10000000;

struct receiver {
    char talker[3];       // of the GGA, RMC and GSA sentences
    int decimals;         // of the minutes, in latitudes and longitudes alike
    const char* fraction; // of the seconds in the time, as this receiver writes it
    bool rmc_first;       // RMC before GGA in each epoch, else GGA before RMC
    bool holds_position;  // repeats the last fix's position while it has no fix
    bool multi_system;    // tracks GLONASS as well: GLGSV sentences, counts of two digits
};

// A logger that uses GPS alone, and a receiver of several systems that writes
// five decimals of minutes, as real ones of each kind do.
const receiver receivers[] = {
    {"GP", 4, ".000", false, true, false},
    {"GN", 5, ".00", true, false, true},
};

struct place {
    long long latitude, longitude; // where the run starts, in ten-millionths of a minute
    int east_scale;                // minutes of longitude per minute of latitude over the same distance, in hundredths
    int north_speed, east_speed;   // the velocity the driver heads for at the start, in centimetres a second
    int altitude, geoid;           // above mean sea level, and the geoid above the ellipsoid, in decimetres
};

constexpr long long minutes(long long degrees, double extra_minutes)
{
    return degrees * 60 * fine_per_minute + static_cast<long long>(extra_minutes * fine_per_minute + 0.5);
}

const place places[] = {
    {minutes(48, 7.038), minutes(11, 34.5), 150, 300, 1200, 5200, 476},       // Munich, N E
    {-minutes(33, 51.1234), minutes(151, 12.3456), 120, -800, 900, 300, 220}, // Sydney, S E
    {-minutes(34, 36.22), -minutes(58, 22.94), 122, 1000, -500, 250, 145},    // Buenos Aires, S W
    {minutes(49, 16.92), -minutes(123, 7.2), 153, 0, -1300, 700, -172},       // Vancouver, N W
    {minutes(51, 28.68), -minutes(0, 0.25), 161, 100, 1000, 450, 457},        // Greenwich, W to E
    {-minutes(0, 0.12), -minutes(78, 27.3), 100, 800, 200, 24800, 263},       // the equator near Quito, S to N
};

struct satellite {
    int prn, elevation, azimuth;
    int strength; // signal to noise in dB-Hz; 0 while not tracked, written as an empty field
};

// The satellites of one system in view, each system in GSV sentences of its own talker.
struct constellation {
    char talker[3];
    satellite satellites[16];
    int in_view, fewest, most;
};

struct sky {
    constellation systems[2];
    int system_count;
};

struct utc {
    int year, month, day;
    int second; // of the day
};

struct vehicle {
    long long latitude, longitude; // ten-millionths of a minute
    int north_speed, east_speed;   // centimetres a second
    int north_wanted, east_wanted; // the velocity the driver is heading for
    int altitude;                  // decimetres
};

// One sentence's text between '$' and '*', built in a fixed buffer; a
// sentence is at most 82 bytes.
struct sentence {
    char text[128];
    int length;
};

void add(sentence* s, const char* format, ...) __attribute__((format(printf, 2, 3)));

void add(sentence* s, const char* format, ...)
{
    const int room = static_cast<int>(sizeof s->text) - s->length;
    std::va_list arguments;
    va_start(arguments, format);
    const int written = std::vsnprintf(s->text + s->length, static_cast<std::size_t>(room), format, arguments);
    va_end(arguments);
    if (written > 0)
        s->length += written < room ? written : room - 1;
}

struct log_writer {
    std::FILE* out;
    long long left; // sentences still to write
    bool failed;
};

// Writes '$', the text, '*', the checksum (the xor of the text's bytes) and
// CR LF. True while the log wants more sentences.
bool write_sentence(log_writer* log, const sentence& s)
{
    if (log->left <= 0 || log->failed)
        return false;
    unsigned sum = 0;
    for (int i = 0; i < s.length; ++i)
        sum ^= static_cast<unsigned char>(s.text[i]);
    if (std::fprintf(log->out, "$%.*s*%02X\r\n", s.length, s.text, sum) < 0)
        log->failed = true;
    --log->left;
    return log->left > 0 && !log->failed;
}

bool leap_year(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

void advance(utc* clock, long long seconds)
{
    static const int month_days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    long long second = clock->second + seconds;
    for (; second >= 86400; second -= 86400) {
        const int days = month_days[clock->month - 1] + (clock->month == 2 && leap_year(clock->year) ? 1 : 0);
        if (++clock->day > days) {
            clock->day = 1;
            if (++clock->month > 12) {
                clock->month = 1;
                ++clock->year;
            }
        }
    }
    clock->second = static_cast<int>(second);
}

// The time field: hhmmss and the receiver's fraction, or nothing while the
// receiver does not know the time yet.
void add_time(sentence* s, const utc& clock, bool known, const receiver& model)
{
    if (known)
        add(s, "%02d%02d%02d%s", clock.second / 3600, clock.second / 60 % 60, clock.second % 60, model.fraction);
}

// A latitude (ddmm.mmmm) or longitude (dddmm.mmmm) with the receiver's
// decimals, a comma and its hemisphere letter: "4807.0380,N".
void add_angle(sentence* s, long long fine, int degree_digits, int decimals, char positive, char negative)
{
    const long long size = fine < 0 ? -fine : fine;
    const long long per_minute = decimals == 5 ? 100000 : 10000;
    const long long units = size / (fine_per_minute / per_minute);
    const long long whole_minutes = units / per_minute;
    add(s, "%0*lld%02lld.%0*lld,%c", degree_digits, whole_minutes / 60, whole_minutes % 60, decimals,
        units % per_minute, fine < 0 ? negative : positive);
}

void add_position(sentence* s, long long latitude, long long longitude, const receiver& model)
{
    add_angle(s, latitude, 2, model.decimals, 'N', 'S');
    add(s, ",");
    add_angle(s, longitude, 3, model.decimals, 'E', 'W');
}

void add_tenths(sentence* s, int tenths)
{
    const int size = tenths < 0 ? -tenths : tenths;
    add(s, "%s%d.%d", tenths < 0 ? "-" : "", size / 10, size % 10);
}

// What the receiver knows in one epoch.
struct epoch {
    bool time_known, fix;
    int quality;   // of a fix: 1 alone, 2 with corrections
    int used;      // satellites in the fix
    int dilution;  // horizontal, in hundredths
    bool has_last; // a fix's position to repeat without a fix
    long long last_latitude, last_longitude;
};

void write_gga(log_writer* log, const receiver& model, const utc& clock, const vehicle& car, const epoch& now,
               const place& where)
{
    sentence s{};
    add(&s, "%sGGA,", model.talker);
    add_time(&s, clock, now.time_known, model);
    add(&s, ",");
    if (now.fix) {
        add_position(&s, car.latitude, car.longitude, model);
        add(&s, model.multi_system ? ",%d,%02d,%d.%02d," : ",%d,%d,%d.%02d,", now.quality, now.used, now.dilution / 100,
            now.dilution % 100);
        add_tenths(&s, car.altitude);
        add(&s, ",M,");
        add_tenths(&s, where.geoid);
        add(&s, ",M,,");
    } else {
        if (model.holds_position && now.has_last)
            add_position(&s, now.last_latitude, now.last_longitude, model);
        else
            add(&s, ",,,");
        add(&s, model.multi_system ? ",0,%02d,99.99,,,,,," : ",0,%d,,,M,,M,,", now.used);
    }
    write_sentence(log, s);
}

void write_rmc(log_writer* log, const receiver& model, const utc& clock, const vehicle& car, const epoch& now)
{
    sentence s{};
    add(&s, "%sRMC,", model.talker);
    add_time(&s, clock, now.time_known, model);
    add(&s, now.fix ? ",A," : ",V,");
    if (now.fix) {
        add_position(&s, car.latitude, car.longitude, model);
        const double north = car.north_speed, east = car.east_speed;
        const double knots = std::sqrt(north * north + east * east) * (3600.0 / 185200.0);
        add(&s, model.multi_system ? ",%.3f," : ",%.2f,", knots);
        if (knots >= 0.1) {
            double course = std::atan2(east, north) * (180.0 / 3.14159265358979323846);
            add(&s, "%.2f", course < 0 ? course + 360 : course);
        }
    } else {
        if (model.holds_position && now.has_last)
            add_position(&s, now.last_latitude, now.last_longitude, model);
        else
            add(&s, ",,,");
        add(&s, ",,");
    }
    add(&s, ",");
    if (now.time_known)
        add(&s, "%02d%02d%02d", clock.day, clock.month, clock.year % 100);
    add(&s, ",,,%c", !now.fix ? 'N' : now.quality == 2 ? 'D' : 'A');
    write_sentence(log, s);
}

void write_gsa(log_writer* log, const receiver& model, const sky& heavens, const epoch& now)
{
    sentence s{};
    add(&s, "%sGSA,A,%d,", model.talker, now.fix ? 3 : 1);
    int listed = 0;
    for (int k = 0; k < heavens.system_count; ++k) {
        const constellation& system = heavens.systems[k];
        for (int i = 0; i < system.in_view && listed < 12; ++i) {
            if (now.fix && system.satellites[i].strength > 0) {
                add(&s, "%02d,", system.satellites[i].prn);
                ++listed;
            }
        }
    }
    for (; listed < 12; ++listed)
        add(&s, ",");
    if (now.fix) {
        const int position = now.dilution * 17 / 10, vertical = now.dilution * 14 / 10;
        add(&s, "%d.%02d,%d.%02d,%d.%02d", position / 100, position % 100, now.dilution / 100, now.dilution % 100,
            vertical / 100, vertical % 100);
    } else {
        add(&s, "99.99,99.99,99.99");
    }
    write_sentence(log, s);
}

// The satellites in view, four to a GSV sentence, each system in its own.
void write_gsv(log_writer* log, const sky& heavens)
{
    for (int k = 0; k < heavens.system_count; ++k) {
        const constellation& system = heavens.systems[k];
        const int messages = (system.in_view + 3) / 4;
        for (int m = 0; m < messages; ++m) {
            sentence s{};
            add(&s, "%sGSV,%d,%d,%02d", system.talker, messages, m + 1, system.in_view);
            for (int i = m * 4; i < system.in_view && i < m * 4 + 4; ++i) {
                const satellite& one = system.satellites[i];
                add(&s, ",%02d,%02d,%03d,", one.prn, one.elevation, one.azimuth);
                if (one.strength > 0)
                    add(&s, "%02d", one.strength);
            }
            if (!write_sentence(log, s))
                return;
        }
    }
}

void set_up_system(constellation* system, std::uint64_t* state, const char* talker, int first_prn, int prns, int fewest,
                   int most)
{
    system->talker[0] = talker[0];
    system->talker[1] = talker[1];
    system->talker[2] = '\0';
    system->fewest = fewest;
    system->most = most;
    system->in_view = static_cast<int>(random_between(state, fewest, most));
    // A step of 7 or 5 is prime to the number of satellites, so the PRNs differ.
    const int start = static_cast<int>(random_between(state, 0, prns - 1));
    const int step = prns == 32 ? 7 : 5;
    for (int i = 0; i < most; ++i) {
        satellite& one = system->satellites[i];
        one.prn = first_prn + (start + step * i) % prns;
        one.elevation = static_cast<int>(random_between(state, 5, 85));
        one.azimuth = static_cast<int>(random_between(state, 0, 359));
        one.strength = 0;
    }
}

// The sky drifts slowly: elevations and azimuths change by a degree now and
// then, satellites rise and set, and a tracked signal's strength follows its
// elevation. `tracked` satellites of each system are tracked, the rest not.
void update_sky(sky* heavens, std::uint64_t* state, int tracked)
{
    for (int k = 0; k < heavens->system_count; ++k) {
        constellation& system = heavens->systems[k];
        if (next_random(state) % 120 == 0) {
            const int changed = system.in_view + (next_random(state) % 2 == 0 ? -1 : 1);
            if (changed >= system.fewest && changed <= system.most)
                system.in_view = changed;
        }
        for (int i = 0; i < system.most; ++i) {
            satellite& one = system.satellites[i];
            const std::uint64_t r = next_random(state);
            if (r % 120 == 0 && one.elevation < 88)
                ++one.elevation;
            else if (r % 120 == 1 && one.elevation > 3)
                --one.elevation;
            if (r / 120 % 60 == 0)
                one.azimuth = (one.azimuth + 1) % 360;
            one.strength = i < tracked ? 18 + one.elevation / 3 + static_cast<int>(r / 7200 % 7) : 0;
        }
    }
}

int tracked_count(const sky& heavens, int tracked)
{
    int count = 0;
    for (int k = 0; k < heavens.system_count; ++k) {
        const int in_view = heavens.systems[k].in_view;
        count += tracked < in_view ? tracked : in_view;
    }
    return count < 12 ? count : 12;
}

// One second of driving. The velocity the driver wants wanders, within 30 m/s;
// the vehicle's velocity follows it by an eighth of the difference each
// second, so that it sets off and turns gradually.
void move(vehicle* car, std::uint64_t* state, const place& where)
{
    // A metre north is 1 / 1852 of a minute of latitude.
    car->latitude += car->north_speed * fine_per_minute / 185200;
    car->longitude += car->east_speed * where.east_scale * (fine_per_minute / 100) / 185200;
    car->north_wanted += static_cast<int>(random_between(state, -40, 40));
    car->east_wanted += static_cast<int>(random_between(state, -40, 40));
    const long long wanted_squared =
        1LL * car->north_wanted * car->north_wanted + 1LL * car->east_wanted * car->east_wanted;
    if (wanted_squared > 3000LL * 3000) {
        car->north_wanted = car->north_wanted * 9 / 10;
        car->east_wanted = car->east_wanted * 9 / 10;
    }
    car->north_speed += (car->north_wanted - car->north_speed) / 8;
    car->east_speed += (car->east_wanted - car->east_speed) / 8;
    const int altitude = car->altitude + static_cast<int>(random_between(state, -3, 3));
    if (altitude > where.altitude - 500 && altitude < where.altitude + 500)
        car->altitude = altitude;
}

// One run: the search for a fix, then the drive. Returns false once the log
// has all its sentences.
bool drive(log_writer* log, std::uint64_t* state, int run, utc* clock)
{
    const place& where = places[run % 6];
    const receiver& model = receivers[(run + run / 6) % 2];
    sky heavens{};
    if (model.multi_system) {
        heavens.system_count = 2;
        set_up_system(&heavens.systems[0], state, "GP", 1, 32, 5, 8);
        set_up_system(&heavens.systems[1], state, "GL", 65, 24, 1, 8);
    } else {
        heavens.system_count = 1;
        set_up_system(&heavens.systems[0], state, "GP", 1, 32, 5, 16);
    }
    vehicle car{where.latitude + random_between(state, -1000000, 1000000),
                where.longitude + random_between(state, -1000000, 1000000),
                0,
                0,
                where.north_speed,
                where.east_speed,
                where.altitude};
    const int searching = static_cast<int>(random_between(state, 5, 40));
    const int epochs = searching + static_cast<int>(random_between(state, 500, 1500));
    epoch now{};
    now.quality = next_random(state) % 3 == 0 ? 2 : 1;
    int outage = 0;
    for (int e = 0; e < epochs; ++e) {
        if (e >= searching && outage == 0 && next_random(state) % 1200 == 0)
            outage = static_cast<int>(random_between(state, 3, 15));
        // While searching, the receiver gains a satellite every two seconds.
        const int tracked = e < searching ? e / 2 : outage > 0 ? 0 : 16;
        update_sky(&heavens, state, tracked);
        now.time_known = e >= 2;
        now.fix = e >= searching && outage == 0;
        now.used = tracked_count(heavens, tracked);
        now.dilution = now.used > 0 ? 50 + 600 / now.used + static_cast<int>(random_between(state, 0, 9)) : 9999;
        if (model.rmc_first) {
            write_rmc(log, model, *clock, car, now);
            write_gga(log, model, *clock, car, now, where);
        } else {
            write_gga(log, model, *clock, car, now, where);
            write_rmc(log, model, *clock, car, now);
        }
        write_gsa(log, model, heavens, now);
        write_gsv(log, heavens);
        if (log->left <= 0 || log->failed)
            return false;
        if (now.fix) {
            now.has_last = true;
            now.last_latitude = car.latitude;
            now.last_longitude = car.longitude;
        }
        if (outage > 0)
            --outage;
        // The vehicle waits, at rest, for the first fix before it sets off.
        if (e >= searching)
            move(&car, state, where);
        advance(clock, 1);
    }
    return true;
}

} // namespace

bool write_nmea_log(long long sentences, std::FILE* out)
{
    log_writer log{out, sentences, false};
    std::uint64_t state = 0x9E3779B97F4A7C15ULL;
    utc clock{2024, 3, 15, 8 * 3600 + 54 * 60 + 50};
    for (int run = 0; drive(&log, &state, run, &clock); ++run) {
        // The next log starts some hours later.
        advance(&clock, random_between(&state, 3600, 50 * 3600));
    }
    return !log.failed;
}
