
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "reference_rule.h"
#include "usual_field_ways.h"

namespace {

struct taken_case {
    const char* field;
    const char* degrees; // nullptr: only as the oracle gives it
};

TEST(UsualField, TakesTheUsualFieldAndLeavesTheRest)
{
    const taken_case taken[] = {
        {"3351.1234,", "33.852057"},
        {"15112.3456", "151.205760"},
        {"1130.99931", "11.516655"},
        {"3375.0000,", "34.250000"}, // minutes beyond 60 carry, as in the rule
        {"0000.0000,", "0.000000"},
        {"00000.0003", "0.000005"},
        {"99.999999,", "1.666667"},
        {"123456.1234", "1234.935390"},
        {"9.1,,,,,,,", "0.151667"},
        {"3351.1234.5", "33.852057"},
        {"3351.1234", "33.852057"}, // nothing after the digits
        {"33.1", "0.551667"},       // a short field
        {"-3351.1234", "-33.852057"},
        {"+3351.1234", "33.852057"},
        {" 3351.1234", "33.852057"},
        {"   12.5,", "0.208333"},
        {" -3351.123", "-33.852050"},
        {"-2938.8404", nullptr},
        {" 09613.247", nullptr},
        {"-03525.946", nullptr},
        {"        1.5", "0.025000"}, // all blanks but the last three bytes
        {"-0000.0000", "0.000000"},  // the rule turns -0 into +0
        {"-0000.0001", "-0.000002"},
        {"-0000.00001", "-0.000000"}, // below zero, if only just
        // Exactly halfway between two millionths: 3 * 10^-5 minutes is
        // 0.0000005 degrees. The rule settles them, on the number read.
        {"0000.00003,", nullptr},
        {"3351.00003,", nullptr},
        {"-3351.00003", nullptr},
    };
    const char* const left[] = {
        "3351.1234e1", "3351.1234e",  "3351.12E-1", "3351,1234", "1234567.123", "1.1234567", "99.9999999,", "3351.",
        ".12345678",   "3351",        "",           "   ",       "\t3351.1234", "--3351.12", "- 3351.12",   "+-3351.1",
        "3351 .12",    "         .5", "-.5",        "+",         "e1.5",
    };
    for (const auto& way : usual_field_ways) {
        for (const auto& c : taken) {
            usual_number number{};
            int end = -1;
            ASSERT_TRUE(read_with_room(way, c.field, &number, &end)) << way.name << " \"" << c.field << '"';
            if (c.degrees != nullptr) {
                EXPECT_EQ(usual_field_text(number), c.degrees) << way.name << " \"" << c.field << '"';
            }
            EXPECT_EQ(usual_field_text(number), reference_field_text(c.field)) << way.name << " \"" << c.field << '"';
            char* number_end = nullptr;
            EXPECT_EQ(ddmm_value(number), std::strtod(c.field, &number_end)) << way.name << " \"" << c.field << '"';
            EXPECT_EQ(end, number_end - c.field) << way.name << " \"" << c.field << '"';
        }
        for (const char* field : left) {
            usual_number number{};
            int end;
            EXPECT_FALSE(read_with_room(way, field, &number, &end)) << way.name << " \"" << field << '"';
        }
    }
}

TEST(UsualField, LeavesExactlyTheHalfwayFieldsToTheRule)
{
    const char* const halfway[] = {"0000.00003,", "3351.00003,", "-3351.00003", "17959.99991"};
    const char* const not_halfway[] = {"0000.00002,", "3351.00004,", "-3351.1234"};
    for (const auto& way : usual_field_ways) {
        std::uint64_t millionths = 0;
        usual_number number{};
        int end;
        for (const char* field : halfway) {
            ASSERT_TRUE(read_with_room(way, field, &number, &end)) << field;
            EXPECT_FALSE(round_to_millionths(number, &millionths)) << way.name << " \"" << field << '"';
        }
        for (const char* field : not_halfway) {
            ASSERT_TRUE(read_with_room(way, field, &number, &end)) << field;
            EXPECT_TRUE(round_to_millionths(number, &millionths)) << way.name << " \"" << field << '"';
        }
    }
}

// A field of the usual shape, sometimes with blanks and a sign in front and
// with whatever may follow the number; its shape told.
struct generated_field {
    std::string text;
    bool plain_end; // no exponent follows the number's digits
    int fraction_digits;
    int integer_digits;
    bool plain_prefix; // blanks, then at most one sign
    std::size_t number_end;
};

generated_field generate_field(std::mt19937_64& random)
{
    static const char* const prefixes[] = {"", "", "", " ", "  ", "-", "+", " -", "  +", "\t", "--", "- "};
    static const char after[] = ",\n .-+eEx";
    generated_field field;
    const std::size_t prefix = random() % (sizeof prefixes / sizeof prefixes[0]);
    field.text = prefixes[prefix];
    field.plain_prefix = prefix < 9;
    field.integer_digits = 1 + static_cast<int>(random() % 7);
    field.fraction_digits = 1 + static_cast<int>(random() % 8);
    for (int j = 0; j < field.integer_digits; ++j)
        field.text += static_cast<char>('0' + random() % 10);
    field.text += '.';
    for (int j = 0; j < field.fraction_digits; ++j)
        field.text += static_cast<char>('0' + random() % 10);
    field.number_end = field.text.size();
    while (field.text.size() < max_field_length + 1 && random() % 2 != 0)
        field.text += after[random() % (sizeof after - 1)];
    field.plain_end =
        field.text.size() == field.number_end || std::strchr("eE", field.text[field.number_end]) == nullptr;
    return field;
}

// Every shape the integer path takes, and its near misses. With four
// decimals or fewer no field lies halfway: the words and the vectors must
// take every such field, agree on it, and give the rule's text.
TEST(UsualField, AgreesWithTheRuleAndPrintfOnGeneratedFields)
{
    std::mt19937_64 random(2026);
    int taken = 0, always_taken = 0, signed_taken = 0;
    for (int i = 0; i < 2000000; ++i) {
        const generated_field field = generate_field(random);
        if (field.text.size() > max_field_length)
            continue;
        const bool must_take =
            field.plain_prefix && field.plain_end && field.integer_digits <= 6 && field.fraction_digits <= 6;
        always_taken += must_take;
        usual_number by_words{}, by_vectors{};
        int words_end = -1, vectors_end = -2;
        const bool words = read_with_room(usual_field_ways[0], field.text, &by_words, &words_end);
        const bool vectors = read_with_room(usual_field_ways[1], field.text, &by_vectors, &vectors_end);
        ASSERT_EQ(words, vectors) << '"' << field.text << '"';
        ASSERT_EQ(words, must_take) << '"' << field.text << '"';
        if (!words)
            continue;
        ++taken;
        signed_taken += field.text.find_first_of("+-") != std::string::npos;
        ASSERT_EQ(by_words.negative, by_vectors.negative) << '"' << field.text << '"';
        ASSERT_EQ(words_end, vectors_end) << '"' << field.text << '"';
        ASSERT_EQ(words_end, static_cast<int>(field.number_end)) << '"' << field.text << '"';
        ASSERT_EQ(by_words.whole_degrees, by_vectors.whole_degrees) << '"' << field.text << '"';
        ASSERT_EQ(by_words.minutes_e6, by_vectors.minutes_e6) << '"' << field.text << '"';
        ASSERT_EQ(usual_field_text(by_words), reference_field_text(field.text)) << '"' << field.text << '"';
        // The number for the rule, as the general path would read it (but
        // for the sign of a zero, which the rule drops).
        ASSERT_EQ(ddmm_value(by_words), std::strtod(field.text.c_str(), nullptr)) << '"' << field.text << '"';
    }
    EXPECT_GT(always_taken, 300000);
    EXPECT_EQ(taken, always_taken);
    EXPECT_GT(signed_taken, 100000);
}

#if HAVE_VECTOR_PATH
// Both fields of a record rounded at once, against round_minutes field by
// field: on random minutes, halfway ones, and those next to a carried degree.
TEST(UsualField, RoundsTwoFieldsInVectorsAsOneByOne)
{
    if (!processor_has_vectors())
        GTEST_SKIP() << "no SSSE3 here";
    std::mt19937_64 random(60);
    const auto minutes = [&random]() -> std::uint32_t {
        switch (random() % 4) {
        case 0:
            return static_cast<std::uint32_t>(random() % 1666666 * 60 + 30); // halfway
        case 1:
            return static_cast<std::uint32_t>(59999940 + random() % 60); // around 60 minutes
        default:
            return static_cast<std::uint32_t>(random() % 100000000);
        }
    };
    int rounded = 0;
    for (int i = 0; i < 1000000; ++i) {
        const usual_number fields[2] = {{false, static_cast<std::uint32_t>(random() % 10000), minutes()},
                                        {false, static_cast<std::uint32_t>(random() % 10000), minutes()}};
        __m128i lanes =
            _mm_set_epi32(static_cast<int>(fields[1].whole_degrees), static_cast<int>(fields[1].minutes_e6),
                          static_cast<int>(fields[0].whole_degrees), static_cast<int>(fields[0].minutes_e6));
        const bool both = round_minutes_in_vectors(&lanes);
        std::uint32_t shares[2];
        const bool one_by_one = round_minutes(fields[0], &shares[0]) && shares[0] < 1000000
            && round_minutes(fields[1], &shares[1]) && shares[1] < 1000000;
        ASSERT_EQ(both, one_by_one) << fields[0].minutes_e6 << ' ' << fields[1].minutes_e6;
        if (!both)
            continue;
        ++rounded;
        std::uint32_t parts[4];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(parts), lanes);
        ASSERT_EQ(parts[0], shares[0]);
        ASSERT_EQ(parts[1], fields[0].whole_degrees);
        ASSERT_EQ(parts[2], shares[1]);
        ASSERT_EQ(parts[3], fields[1].whole_degrees);
    }
    EXPECT_GT(rounded, 100000);
}
#endif

} // namespace
