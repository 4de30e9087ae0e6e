// On every latitude field ddmm.mmmm, unsigned and negative, every longitude
// field dddmm.mmmm and dddmm.mmmmm, and every signed dddmm.mmm: the integer
// path of the usual field, in words and in vectors, against the rule and
// "%f"; and on every latitude field and millions of five-decimal longitudes,
// the software extended-precision path against the x87 unit.
// Labelled "exhaustive": CI runs it once. EXHAUSTIVE_STRIDE=N in the
// environment takes every N-th field of each range instead, a slice for slow
// machines and emulators (N prime to 10 visits every last digit, so that
// halfway fields come up too); the counts printed say how many were compared.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "numbers/characters.h"
#include "numbers/decimal_number.h"
#include "numbers/degrees.h"
#include "output/fixed_format.h"
#include "parse_gps_longlat/parse_gps_longlat.h"
#include "usual_field_ways.h"

namespace {

struct comparison {
    std::atomic<std::uint64_t> different{0};
    std::atomic<std::uint64_t> first_different{~std::uint64_t{0}};
};

void count(bool same, std::uint64_t index, comparison* result)
{
    if (!same) {
        ++result->different;
        std::uint64_t first = result->first_different.load();
        while (index < first && !result->first_different.compare_exchange_weak(first, index)) { }
    }
}

std::uint64_t stride()
{
    const char* setting = std::getenv("EXHAUSTIVE_STRIDE");
    const unsigned long long value = setting == nullptr ? 1 : std::strtoull(setting, nullptr, 10);
    return value == 0 ? 1 : value;
}

// Calls work(i) for i from 0 to count - 1 (every stride-th one), spread over
// the cores; returns how many it called.
template <typename Work>
std::uint64_t on_all_cores(std::uint64_t count, Work work)
{
    const std::uint64_t step = stride();
    const std::uint64_t calls = (count + step - 1) / step;
    const unsigned cores = std::thread::hardware_concurrency() == 0 ? 2 : std::thread::hardware_concurrency();
    std::vector<std::thread> threads;
    for (unsigned core = 0; core < cores; ++core) {
        threads.emplace_back([=] {
            for (std::uint64_t call = calls * core / cores; call < calls * (core + 1) / cores; ++call)
                work(call * step);
        });
    }
    for (auto& thread : threads)
        thread.join();
    return calls;
}

// The field's text: the prefix (blanks or a sign), the digits of n with a
// point after the first integer_digits, then a separator where the columns
// leave room for one.
std::string field_text(const std::string& prefix, std::uint64_t n, int integer_digits, int fraction_digits)
{
    std::string digits(static_cast<std::size_t>(integer_digits + 1 + fraction_digits), '.');
    for (int i = integer_digits + fraction_digits; i >= 0; --i) {
        if (i == integer_digits)
            continue;
        digits[static_cast<std::size_t>(i)] = static_cast<char>('0' + n % 10);
        n /= 10;
    }
    const std::string text = prefix + digits;
    return text.size() < max_field_length ? text + "," : text;
}

struct field_shape {
    const char* name;
    const char* prefix;
    int integer_digits;
    int fraction_digits;
};

// Both ways of the integer path take the field, agree, and give the text
// the rule and "%f" give: the rounded millionths, or for a field that lies
// halfway, the rule on the number they read. The text has room past the
// field, as the record reader's buffers have, filled with digits that must
// not be read as its.
void compare_integer_path(const field_shape& shape, std::uint64_t n, double power, comparison* halfway,
                          comparison* result)
{
    const std::string field = field_text(shape.prefix, n, shape.integer_digits, shape.fraction_digits);
    const std::string text = field + std::string(usual_field_load, '7');
    usual_number by_words{}, by_vectors{};
    int words_end = -1, vectors_end = -2;
    const bool words = read_usual_field_in_words_ending(text.data(), field.size(), &by_words, &words_end);
    const bool vectors = read_usual_field_in_vectors_here(text.data(), field.size(), &by_vectors, &vectors_end);
    const int number_end =
        static_cast<int>(std::strlen(shape.prefix)) + shape.integer_digits + 1 + shape.fraction_digits;
    if (!words || !vectors || words_end != number_end || vectors_end != words_end
        || by_words.negative != by_vectors.negative || by_words.whole_degrees != by_vectors.whole_degrees
        || by_words.minutes_e6 != by_vectors.minutes_e6) {
        count(false, n, result);
        return;
    }
    const double number = (shape.prefix[0] == '-' ? -1.0 : 1.0) * (static_cast<double>(n) / power);
    std::uint64_t millionths;
    const bool rounded = round_to_millionths(by_words, &millionths);
    count(rounded, n, halfway);
    if (!rounded) { // the rule gets the very number the field reads as
        count(ddmm_value(by_words) == number, n, result);
        return;
    }
    char by_rule[max_fixed6_length];
    const std::string rule(by_rule, format_fixed6(by_rule, degrees_from_ddmm(number)));
    count(usual_field_text(by_words) == rule, n, result);
}

// Every field of the given shape, n from 0 to fields - 1; returns how many
// lie halfway, left to the rule.
std::uint64_t compare_integer_path_on_every(const field_shape& shape, std::uint64_t fields)
{
    double power = 1;
    for (int i = 0; i < shape.fraction_digits; ++i)
        power *= 10;
    comparison halfway, result;
    const std::uint64_t compared =
        on_all_cores(fields, [&](std::uint64_t n) { compare_integer_path(shape, n, power, &halfway, &result); });
    std::printf("%s: %llu fields, %llu halfway, %llu different\n", shape.name,
                static_cast<unsigned long long>(compared), static_cast<unsigned long long>(halfway.different.load()),
                static_cast<unsigned long long>(result.different.load()));
    EXPECT_EQ(result.different.load(), 0u) << shape.name << ": first at field " << result.first_different.load();
    return halfway.different.load();
}

// With four decimals no field lies halfway. Signs and blanks in front
// change nothing but the sign.
TEST(Exhaustive, IntegerPathMatchesTheRuleOnEveryFourDecimalField)
{
    const field_shape shapes[] = {
        {"latitude fields dddd.dddd", "", 4, 4},
        {"latitude fields -dddd.dddd", "-", 4, 4},
        {"longitude fields ddddd.dddd to 18000", "", 5, 4},
    };
    const std::uint64_t fields[] = {100000000, 100000000, 180000001};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(compare_integer_path_on_every(shapes[i], fields[i]), 0u);
}

// One five-decimal field in six lies halfway.
TEST(Exhaustive, IntegerPathMatchesTheRuleOnEveryFiveDecimalLongitudeField)
{
    const std::uint64_t fields = 1800000001;
    const std::uint64_t halfway =
        compare_integer_path_on_every({"longitude fields ddddd.ddddd to 18000", "", 5, 5}, fields);
    EXPECT_GT(halfway, fields / stride() / 7);
    EXPECT_LT(halfway, fields / stride() / 5);
}

// The signed shape of 21-column lines: a sign or a blank, then three
// decimals of minutes.
TEST(Exhaustive, IntegerPathMatchesTheRuleOnEverySignedThreeDecimalLongitudeField)
{
    for (const char* prefix : {"-", " ", "+"}) {
        const std::string name = std::string("longitude fields \"") + prefix + "ddddd.ddd\" to 18000";
        EXPECT_EQ(compare_integer_path_on_every({name.c_str(), prefix, 5, 3}, 18000001), 0u);
    }
}

// Whole lines of one shape, each with one field running through every
// value: the record path's two ways must give the same report. The vectors
// read these lines whole, by their known shape, the words field by field;
// the words' fields are checked against the rule above.
struct line_sweep {
    const char* name;
    const char* before; // the line up to the running field
    int integer_digits;
    int fraction_digits;
    const char* after; // the rest of the line, its end included
    std::uint64_t count;
};

// Generates the sweep's lines first to last, in whatever pieces are asked.
struct sweep_source {
    const line_sweep* sweep;
    std::uint64_t next;
    std::uint64_t end;
    std::string pending;
    std::size_t pending_at = 0;

    static std::ptrdiff_t read(void* context, char* buffer, std::size_t capacity)
    {
        auto* self = static_cast<sweep_source*>(context);
        std::size_t filled = 0;
        while (filled < capacity) {
            if (self->pending_at == self->pending.size()) {
                if (self->next == self->end)
                    break;
                std::string field =
                    field_text("", self->next++, self->sweep->integer_digits, self->sweep->fraction_digits);
                if (field.back() == ',')
                    field.pop_back();
                self->pending = self->sweep->before + field + self->sweep->after;
                self->pending_at = 0;
            }
            const std::size_t piece = std::min(capacity - filled, self->pending.size() - self->pending_at);
            std::memcpy(buffer + filled, self->pending.data() + self->pending_at, piece);
            self->pending_at += piece;
            filled += piece;
        }
        return static_cast<std::ptrdiff_t>(filled);
    }
};

bool append_text(void* context, const char* data, std::size_t size)
{
    static_cast<std::string*>(context)->append(data, size);
    return true;
}

std::string report_of(const line_sweep& sweep, std::uint64_t first, std::uint64_t end, bool in_words)
{
    using namespace parse_gps_longlat;
    std::string report, warning_text;
    sweep_source source{&sweep, first, end, {}};
    options chosen;
    chosen.portable_code_only = in_words;
    converter* c = create_converter({append_text, &report}, {append_text, &warning_text}, chosen);
    convert_input(c, {sweep_source::read, &source}, "input.txt");
    finish_report(c);
    destroy_converter(c);
    return warning_text + report;
}

TEST(Exhaustive, RecordPathReadsWholeLinesAsFieldByField)
{
    const line_sweep sweeps[] = {
        {"every latitude dddd.dddd", "", 4, 4, ",15112.3456\n", 100000000},
        {"every longitude ddddd.dddd to 18000, CR LF", "3351.1234,", 5, 4, "\r\n", 180000001},
        {"every signed latitude -dddd.dddd", "-", 4, 4, " 09613.247\n", 100000000},
    };
    constexpr std::uint64_t lines_a_piece = 1000000;
    for (const auto& sweep : sweeps) {
        comparison result;
        const std::uint64_t pieces = (sweep.count + lines_a_piece - 1) / lines_a_piece;
        const std::uint64_t compared = on_all_cores(pieces, [&](std::uint64_t piece) {
            const std::uint64_t first = piece * lines_a_piece;
            const std::uint64_t end = std::min(first + lines_a_piece, sweep.count);
            count(report_of(sweep, first, end, false) == report_of(sweep, first, end, true), piece, &result);
        });
        std::printf("%s: %llu pieces of %llu lines, %llu different\n", sweep.name,
                    static_cast<unsigned long long>(compared), static_cast<unsigned long long>(lines_a_piece),
                    static_cast<unsigned long long>(result.different.load()));
        EXPECT_EQ(result.different.load(), 0u) << sweep.name << ": first in piece " << result.first_different.load();
    }
}

#if LDBL_MANT_DIG == 64

// The digits of the i-th random longitude field, 00000.00000 to 17999.99999:
// splitmix64 of i, so that cores share no state and need no seeding.
std::uint64_t random_five_decimal_longitude(std::uint64_t i)
{
    std::uint64_t z = (i + 1) * 0x9e3779b97f4a7c15u;
    z = (z ^ z >> 30) * 0xbf58476d1ce4e5b9u;
    z = (z ^ z >> 27) * 0x94d049bb133111ebu;
    return (z ^ z >> 31) % 1800000000u;
}

void compare(double packed, std::uint64_t index, comparison* result)
{
    const double hardware = degrees_from_ddmm_in_hardware(packed);
    const double software = degrees_from_ddmm_in_software(packed);
    count(std::memcmp(&hardware, &software, sizeof packed) == 0, index, result);
}

TEST(Exhaustive, SoftwareMatchesHardwareOnEveryLatitudeField)
{
    // The field ddmm.mmmm reads as the correctly rounded n / 10^4, which one
    // division of exact doubles gives (as the field reader computes it).
    constexpr std::uint64_t fields = 100000000;
    comparison result;
    const std::uint64_t compared = on_all_cores(fields, [&](std::uint64_t n) {
        compare(static_cast<double>(n) / 1e4, n, &result);
        compare(-static_cast<double>(n) / 1e4, n, &result);
    });
    std::printf("latitude fields: %llu values compared, %llu different\n",
                static_cast<unsigned long long>(2 * compared),
                static_cast<unsigned long long>(result.different.load()));
    EXPECT_EQ(result.different.load(), 0u) << "first at field " << result.first_different.load();
}

TEST(Exhaustive, SoftwareMatchesHardwareOnRandomFiveDecimalLongitudes)
{
    constexpr std::uint64_t fields = 20000000;
    comparison result;
    const std::uint64_t compared = on_all_cores(fields, [&](std::uint64_t i) {
        const std::uint64_t n = random_five_decimal_longitude(i);
        compare(static_cast<double>(n) / 1e5, n, &result);
    });
    std::printf("five-decimal longitude fields: %llu values compared, %llu different\n",
                static_cast<unsigned long long>(compared), static_cast<unsigned long long>(result.different.load()));
    EXPECT_EQ(result.different.load(), 0u) << "first at field " << result.first_different.load();
}

#endif

} // namespace
