// The software extended-precision path against the x87 unit on every
// latitude field ddmm.mmmm and on millions of five-decimal longitudes.
// Labelled "exhaustive": CI runs it once.
#include <gtest/gtest.h>

#include <atomic>
#include <cfloat>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "field_conversion.h"

namespace {

#if LDBL_MANT_DIG == 64

struct comparison {
    std::atomic<std::uint64_t> compared{0};
    std::atomic<std::uint64_t> different{0};
    std::atomic<std::uint64_t> first_different{~std::uint64_t{0}};
};

void compare(double packed, std::uint64_t index, comparison* result)
{
    const double hardware = degrees_from_packed_in_hardware(packed);
    const double software = degrees_from_packed_in_software(packed);
    if (std::memcmp(&hardware, &software, sizeof packed) != 0) {
        ++result->different;
        std::uint64_t first = result->first_different.load();
        while (index < first && !result->first_different.compare_exchange_weak(first, index)) {
        }
    }
}

template <typename Work>
void on_all_cores(std::uint64_t count, Work work)
{
    const unsigned cores = std::thread::hardware_concurrency() == 0 ? 2 : std::thread::hardware_concurrency();
    std::vector<std::thread> threads;
    for (unsigned core = 0; core < cores; ++core) {
        threads.emplace_back([=] {
            for (std::uint64_t i = count * core / cores; i < count * (core + 1) / cores; ++i)
                work(i);
        });
    }
    for (auto& thread : threads)
        thread.join();
}

TEST(Exhaustive, SoftwareMatchesHardwareOnEveryLatitudeField)
{
    // The field ddmm.mmmm reads as the correctly rounded n / 10^4, which one
    // division of exact doubles gives (as the field reader computes it).
    constexpr std::uint64_t fields = 100000000;
    comparison result;
    on_all_cores(fields, [&](std::uint64_t n) {
        compare(static_cast<double>(n) / 1e4, n, &result);
        compare(-static_cast<double>(n) / 1e4, n, &result);
    });
    std::printf("latitude fields: %llu values compared, %llu different\n",
                static_cast<unsigned long long>(2 * fields), static_cast<unsigned long long>(result.different.load()));
    EXPECT_EQ(result.different.load(), 0u) << "first at field " << result.first_different.load();
}

TEST(Exhaustive, SoftwareMatchesHardwareOnRandomFiveDecimalLongitudes)
{
    constexpr std::uint64_t fields = 20000000;
    comparison result;
    on_all_cores(fields, [&](std::uint64_t i) {
        std::mt19937_64 random(i); // one seed a field, so cores share no state
        const std::uint64_t n = random() % 18000000000u; // 00000.00000 to 17999.99999
        compare(static_cast<double>(n) / 1e5, n, &result);
    });
    std::printf("five-decimal longitude fields: %llu values compared, %llu different\n",
                static_cast<unsigned long long>(fields), static_cast<unsigned long long>(result.different.load()));
    EXPECT_EQ(result.different.load(), 0u) << "first at field " << result.first_different.load();
}

#endif

} // namespace
