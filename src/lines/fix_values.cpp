#include "lines/fix_values.h"

#include <cstring>

#include "numbers/characters.h"
#include "numbers/wide_product.h"

namespace {

// An empty field is refused, so callers need no emptiness check of their own.
bool all_digits(field_text field)
{
    for (std::size_t i = 0; i < field.length; ++i) {
        if (!is_digit(field.text[i]))
            return false;
    }
    return field.length > 0;
}

// The caller must have checked that both characters are digits; nothing is checked here.
int two_digits(const char* text)
{
    return (text[0] - '0') * 10 + (text[1] - '0');
}

void set_text(value_text* value, const char* text, std::size_t length)
{
    // A text that is too long makes the value absent instead of cutting it, since a cut number
    // would be a different number.
    if (length > most_value_length) {
        value->length = 0;
        return;
    }
    std::memcpy(value->text, text, length);
    value->length = static_cast<std::uint8_t>(length);
}

// A number as written: an optional sign, digits, and optionally a point and
// decimals.
bool is_written_number(field_text field)
{
    std::size_t i = 0;
    if (i < field.length && (field.text[i] == '+' || field.text[i] == '-'))
        ++i;
    const std::size_t digits = i;
    while (i < field.length && is_digit(field.text[i]))
        ++i;
    // A digit is needed before the point, and below after it too: "-12.0" passes, while "-", ".5"
    // and "12." do not.
    if (i == digits)
        return false;
    if (i < field.length && field.text[i] == '.') {
        const std::size_t decimals = ++i;
        while (i < field.length && is_digit(field.text[i]))
            ++i;
        if (i == decimals)
            return false;
    }
    return i == field.length;
}

void take_number(value_text* value, field_text field)
{
    // Length 0 doubles as the mark for "not taken yet", so a value once set is not replaced by a
    // later sentence.
    if (value->length == 0 && is_written_number(field))
        set_text(value, field.text, field.length);
}

// A count without its leading zeros: "08" is 8.
void take_count(value_text* value, field_text field)
{
    if (value->length != 0 || !all_digits(field))
        return;
    std::size_t first = 0;
    // Stops before the last digit, so "00" gives "0" and not an empty text, which would read as
    // absent.
    while (first + 1 < field.length && field.text[first] == '0')
        ++first;
    set_text(value, field.text + first, field.length - first);
}

void take_speed(value_text* value, field_text field)
{
    if (value->length == 0)
        metres_per_second(field, value);
}

// The month must be 1 to 12, as it indexes the table.
int days_in_month(int year, int month)
{
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

bool make_date(int year, int month, int day, calendar_date* date)
{
    // The month is tested before days_in_month is called, which keeps the table index in range. On
    // failure the date is left as it was.
    if (month < 1 || month > 12 || day < 1 || day > days_in_month(year, month))
        return false;
    *date = {year, month, day};
    return true;
}

// RMC's ddmmyy; a two-digit year is 19yy from 80 to 99, else 20yy.
bool read_rmc_date(field_text field, calendar_date* date)
{
    if (field.length != 6 || !all_digits(field))
        return false;
    // "230394" is read as day 23, month 03, yy 94, and so 1994.
    const int yy = two_digits(field.text + 4);
    return make_date(yy >= 80 ? 1900 + yy : 2000 + yy, two_digits(field.text + 2), two_digits(field.text), date);
}

} // namespace

// Resetting the flags and lengths is enough. Old characters and numbers stay behind them, so a
// reader must look at the flag or length first.
void clear_values(fix_values* values)
{
    values->has_time = false;
    values->has_date = false;
    values->altitude.length = 0;
    values->satellites.length = 0;
    values->hdop.length = 0;
    values->speed.length = 0;
    values->course.length = 0;
}

bool read_time_of_day(field_text field, time_of_day* time)
{
    // hhmmss, then optionally a point and digits.
    if (field.length < 6 || !all_digits({field.text, 6}))
        return false;
    // A point must be followed by at least one digit: "123519." is refused.
    if (field.length > 6 && (field.text[6] != '.' || !all_digits({field.text + 7, field.length - 7})))
        return false;
    const int hours = two_digits(field.text), minutes = two_digits(field.text + 2),
              seconds = two_digits(field.text + 4);
    // Second 60 is let through, as a leap second is written that way.
    if (hours > 23 || minutes > 59 || seconds > 60)
        return false;
    char text[most_value_length];
    // Two colons are added to the six digits, and the rest, point included, keeps its length.
    // Checking this before the copy keeps it within the local array.
    const std::size_t length = 8 + (field.length - 6);
    if (length > most_value_length)
        return false;
    const char* const f = field.text;
    const char hh_mm_ss[8] = {f[0], f[1], ':', f[2], f[3], ':', f[4], f[5]};
    std::memcpy(text, hh_mm_ss, 8);
    std::memcpy(text + 8, field.text + 6, field.length - 6);
    set_text(&time->text, text, length);
    // The fraction to the nanosecond, enough to tell which of two times
    // of day is the earlier.
    long nanoseconds = 0;
    // Indexes 7 to 15 are the first nine decimals; missing ones count as 0 and further ones are
    // dropped. "123519.5" gives 500000000, and so 45319.5 seconds.
    for (std::size_t i = 7; i < 16; ++i)
        nanoseconds = nanoseconds * 10 + (i < field.length ? field.text[i] - '0' : 0);
    time->seconds = hours * 3600.0 + minutes * 60.0 + seconds + static_cast<double>(nanoseconds) / 1e9;
    return true;
}

void take_values(fix_values* values, const sentence_position& sentence, bool with_speed_and_course)
{
    if (!values->has_time)
        values->has_time = read_time_of_day(sentence.time, &values->time);
    if (!values->has_date)
        values->has_date = read_rmc_date(sentence.date, &values->date);
    take_number(&values->altitude, sentence.altitude);
    take_count(&values->satellites, sentence.satellites);
    take_number(&values->hdop, sentence.hdop);
    if (with_speed_and_course) {
        take_speed(&values->speed, sentence.speed);
        take_number(&values->course, sentence.course);
    }
}

// Knots to metres per second, knots * 1852 / 3600 = knots * 463 / 900,
// rounded to three decimals, half up, from the decimal digits exactly: the
// knots are n / 10^d, and the metres per second in thousandths are
// n * 463000 / (9 * 10^(d + 2)), in 128-bit integers. Speeds of more than
// 16 significant digits or 18 decimals are taken for none: the quotient
// then stays below 10^16 * 515, within 64 bits.
bool metres_per_second(field_text knots, value_text* speed)
{
    std::uint64_t n = 0;
    int significant = 0;
    int decimals = 0;
    bool point = false;
    std::size_t digits = 0;
    for (std::size_t i = 0; i < knots.length; ++i) {
        const char c = knots.text[i];
        if (c == '.' && !point && digits > 0) {
            point = true;
            continue;
        }
        if (!is_digit(c))
            return false;
        ++digits;
        if (point)
            ++decimals;
        // Leading zeros do not count as significant, on either side of the point: "000.05" has one
        // significant digit and two decimals.
        if (n != 0 || c != '0')
            ++significant;
        if (significant > 16 || decimals > 18)
            return false;
        n = n * 10 + static_cast<unsigned>(c - '0');
    }
    if (digits == 0 || (point && decimals == 0))
        return false;
    // n * 463000 < 2^64 * 2^19; the divisor 9 * 10^(d + 2) <= 9 * 10^20.
    // Where both fit in 64 bits, as for every speed a receiver writes, the
    // machine's division gives quotient and remainder.
    const wide_product scaled = multiply_wide(n, 463000);
    // Builds 9 * 10^(d + 2) in two halves, carrying the overflow of the low half into the high
    // one. The high half becomes nonzero from 17 decimals on.
    std::uint64_t divisor_high = 0, divisor_low = 9;
    for (int i = 0; i < decimals + 2; ++i) {
        const wide_product times_ten = multiply_wide(divisor_low, 10);
        divisor_high = divisor_high * 10 + times_ten.high;
        divisor_low = times_ten.low;
    }
    std::uint64_t quotient = 0, remainder_high = 0, remainder_low = 0;
    if (scaled.high == 0 && divisor_high == 0) {
        quotient = scaled.low / divisor_low;
        remainder_low = scaled.low % divisor_low;
    }
    // Else long division of the 128-bit product by the divisor, a bit at a
    // time.
    for (int bit = scaled.high == 0 && divisor_high == 0 ? -1 : 127; bit >= 0; --bit) {
        // The remainder stays below the divisor, which is under 2^70, so doubling it cannot
        // overflow the two halves.
        remainder_high = remainder_high << 1 | remainder_low >> 63;
        remainder_low = remainder_low << 1 | ((bit >= 64 ? scaled.high >> (bit - 64) : scaled.low >> bit) & 1);
        const bool fits =
            remainder_high > divisor_high || (remainder_high == divisor_high && remainder_low >= divisor_low);
        if (fits) {
            // The borrow has to be taken before remainder_low is changed, as it compares the old
            // value.
            const std::uint64_t borrow = remainder_low < divisor_low;
            remainder_low -= divisor_low;
            remainder_high -= divisor_high + borrow;
        }
        quotient = quotient << 1 | (fits ? 1 : 0);
    }
    // Half up: twice the remainder against the divisor.
    const std::uint64_t twice_high = remainder_high << 1 | remainder_low >> 63, twice_low = remainder_low << 1;
    if (twice_high > divisor_high || (twice_high == divisor_high && twice_low >= divisor_low))
        ++quotient;
    char text[24];
    int length = 0;
    char reversed[24];
    std::uint64_t whole = quotient / 1000;
    // Digits come out lowest first and are turned round below. The loop runs at least once, so a
    // speed of zero is written "0.000", distinct from an absent one. The whole part has at most 16
    // digits, so the text with its point and decimals fits in 24 characters.
    do {
        reversed[length++] = static_cast<char>('0' + whole % 10);
        whole /= 10;
    } while (whole != 0);
    int out = 0;
    while (length > 0)
        text[out++] = reversed[--length];
    const unsigned thousandths = static_cast<unsigned>(quotient % 1000);
    text[out++] = '.';
    text[out++] = static_cast<char>('0' + thousandths / 100);
    text[out++] = static_cast<char>('0' + thousandths / 10 % 10);
    text[out++] = static_cast<char>('0' + thousandths % 10);
    set_text(speed, text, static_cast<std::size_t>(out));
    return true;
}

bool read_zda_date(const sentence_zda& zda, calendar_date* date)
{
    // The lengths are checked first because two_digits reads fixed positions; "5" for a day is
    // refused, "05" is taken.
    if (zda.day.length != 2 || zda.month.length != 2 || zda.year.length != 4 || !all_digits(zda.day)
        || !all_digits(zda.month) || !all_digits(zda.year))
        return false;
    const int year = two_digits(zda.year.text) * 100 + two_digits(zda.year.text + 2);
    return make_date(year, two_digits(zda.month.text), two_digits(zda.day.text), date);
}

// Expects a valid date. 28 February 2024 gives the 29th, and 31 December gives 1 January of the
// next year.
calendar_date next_day(calendar_date date)
{
    if (date.day < days_in_month(date.year, date.month))
        return {date.year, date.month, date.day + 1};
    if (date.month < 12)
        return {date.year, date.month + 1, 1};
    return {date.year + 1, 1, 1};
}

// The proleptic Gregorian calendar counted in eras of 400 years, each of
// 146,097 days, its years starting in March so that a leap day comes last.
std::int64_t days_since_1970(calendar_date date)
{
    const std::int64_t year = date.year - (date.month <= 2 ? 1 : 0);
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t year_of_era = year - era * 400;
    const std::int64_t day_of_year = (153 * (date.month + (date.month > 2 ? -3 : 9)) + 2) / 5 + date.day - 1;
    const std::int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    return era * 146097 + day_of_era - 719468;
}

bool date_of_fix(const fix_values& values, carried_date* carried, calendar_date* date)
{
    if (values.has_date) {
        *date = values.date;
        carried->known = true;
        carried->date = values.date;
        carried->seconds = values.has_time ? values.time.seconds : 0;
        return true;
    }
    if (!carried->known)
        return false;
    *date = carried->date;
    if (values.has_time) {
        // Each fix's time is the one the next is compared with, so that
        // every midnight is seen, not the first only.
        if (values.time.seconds < carried->seconds) {
            *date = next_day(carried->date);
            carried->date = *date;
        }
        carried->seconds = values.time.seconds;
    }
    return true;
}
