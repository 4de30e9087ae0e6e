// Microbenchmarks of the steps of the record path, each beside the standard
// library's way of doing the same, so that the hand-written code shows what it
// pays for itself:
//   reading a field's number: read_decimal_prefix against strtod;
//   converting a field: to_decimal_degrees as a whole, and the integer path
//   of the usual field, in vectors and in words;
//   reading a whole line of a known shape, both fields at once, against
//   reading its two fields one by one, and rounding the two at once;
//   formatting a value: format_fixed6 against to_chars and snprintf, and
//   format_millionths;
//   writing a row and a warning, against snprintf.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "io/line_reader.h"
#include "lines/fixed_record.h"
#include "lines/known_shapes.h"
#include "numbers/decimal_number.h"
#include "numbers/degrees.h"
#include "numbers/processor_features.h"
#include "numbers/usual_field_vectors.h"
#include "numbers/usual_field_words.h"
#include "numbers/usual_number.h"
#include "output/fixed_format.h"
#include "output/output_buffer.h"
#include "output/report_rows.h"
#include "output/warnings.h"
#include "parse_gps_longlat/parse_gps_longlat.h"

using parse_gps_longlat::to_decimal_degrees;

namespace {

// A usual field's whole result in millionths of a degree, where it does not
// lie halfway.
bool round_to_millionths(const usual_number& number, std::uint64_t* millionths)
{
    // Stays unset when round_minutes refuses the number, and the early return then leaves
    // *millionths untouched too. Otherwise the two parts join into one integer: 48 degrees with a
    // share of 117300 gives 48117300.
    std::uint32_t minutes_share;
    if (!round_minutes(number, &minutes_share))
        return false;
    *millionths = std::uint64_t{number.whole_degrees} * 1000000 + minutes_share;
    return true;
}

// Fields as the benchmark's track has them, latitudes and longitudes mixed.
const std::vector<std::string>& sample_fields()
{
    // Built once, on the first call, and shared by the benchmarks from then on, so that they are
    // measured on the same fields. The fixed seed makes those fields the same in each run.
    static const std::vector<std::string> fields = [] {
        std::vector<std::string> made;
        unsigned state = 12345;
        for (int i = 0; i < 4096; ++i) {
            state = state * 1103515245u + 12345u;
            // The longest text is a longitude of ten characters and its newline, 12 bytes with the
            // terminating NUL.
            char text[16];
            // The low bits of a generator with a power-of-two modulus repeat after short periods,
            // so the lowest eight are dropped.
            const unsigned r = state >> 8;
            // Even entries are latitudes ending in a comma, odd ones longitudes ending in a
            // newline; sample_lines and write_rows rely on this pairing. Of the odd entries, i =
            // 1, 9, 17 and so on get five decimals, which is one longitude in four.
            if (i % 2 == 0)
                std::snprintf(text, sizeof text, "48%02u.%04u,", r % 60, r % 10000);
            else if (i % 8 == 1)
                std::snprintf(text, sizeof text, "11%02u.%05u\n", r % 60, r % 100000);
            else
                std::snprintf(text, sizeof text, "011%02u.%04u\n", r % 60, r % 10000);
            made.push_back(text);
        }
        return made;
    }();
    return fields;
}

// Keeps the order of sample_fields, so latitudes stay at even indices and longitudes at odd ones.
const std::vector<double>& sample_degrees()
{
    static const std::vector<double> values = [] {
        std::vector<double> made;
        for (const auto& field : sample_fields())
            made.push_back(to_decimal_degrees(field.c_str()));
        return made;
    }();
    return values;
}

void read_number_hand_written(benchmark::State& state)
{
    const auto& fields = sample_fields();
    std::size_t i = 0;
    for (auto _ : state) {
        const std::string& field = fields[i++ % fields.size()];
        double value;
        std::size_t end;
        // Both the return value and the number stored through the pointer are marked as used;
        // otherwise the compiler could drop the work of an inlined call.
        benchmark::DoNotOptimize(read_decimal_prefix(field.data(), field.size(), &value, &end));
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(read_number_hand_written);

// strtod finds the end of the number by itself, at the comma or newline, and is not asked to
// report it, while read_decimal_prefix is given the length and returns the end.
void read_number_strtod(benchmark::State& state)
{
    const auto& fields = sample_fields();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::strtod(fields[i++ % fields.size()].c_str(), nullptr));
    }
}
BENCHMARK(read_number_strtod);

void convert_field(benchmark::State& state)
{
    const auto& fields = sample_fields();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(to_decimal_degrees(fields[i++ % fields.size()].c_str()));
    }
}
BENCHMARK(convert_field);

// The whole sample an iteration, fields independent of each other, as the
// record path converts them: each field read in the given way and rounded,
// with room to be read past, as in the record reader.
struct field_sample {
    // Each text is a field followed by usual_field_load blanks, which a reader may load but which
    // do not count towards its length.
    std::vector<std::string> texts;
    // One result for each text, at the same index. It starts at zero and stays so if the field is
    // not read or not rounded.
    std::vector<std::uint64_t> millionths;
};

field_sample usual_field_sample()
{
    field_sample sample;
    for (const auto& field : sample_fields())
        sample.texts.push_back(field + std::string(usual_field_load, ' '));
    sample.millionths.resize(sample.texts.size());
    return sample;
}

// The reader is a template parameter so that it can be inlined into the loop. The length passed to
// it leaves out the blanks added by usual_field_sample, so the two must use the same
// usual_field_load.
template <typename Read>
inline void convert_sample(field_sample* sample, Read read)
{
    for (std::size_t i = 0; i < sample->texts.size(); ++i) {
        usual_number number;
        usual_field_shape shape;
        if (read(sample->texts[i].data(), sample->texts[i].size() - usual_field_load, &number, &shape))
            round_to_millionths(number, &sample->millionths[i]);
    }
}

void convert_sample_in_words(field_sample* sample)
{
    convert_sample(sample, read_usual_field_in_words);
}

#if HAVE_VECTOR_PATH
// The attribute allows SSSE3 instructions in this function alone, whatever the file is built for.
// Call it only after processor_has_vectors() has returned true; elsewhere its instructions may not
// exist.
__attribute__((target("ssse3"))) void convert_sample_in_vectors(field_sample* sample)
{
    convert_sample(sample, read_usual_field_in_vectors);
}
#endif

// The function pointer is called once for a pass over the whole sample, so the cost of the
// indirect call is spread over 4096 fields.
void convert_fields_to_millionths(benchmark::State& state, void (*convert)(field_sample*))
{
    field_sample sample = usual_field_sample();
    for (auto _ : state) {
        convert(&sample);
        benchmark::ClobberMemory();
    }
    // Counts fields, not passes, so the reported rate compares with that of benchmarks with
    // samples of another size.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * sample.texts.size()));
}

#if HAVE_VECTOR_PATH
void convert_field_to_millionths(benchmark::State& state)
{
    if (!processor_has_vectors()) {
        // SkipWithError does not leave the function, so the return is needed to keep the SSSE3
        // code from running.
        state.SkipWithError("no SSSE3 here");
        return;
    }
    convert_fields_to_millionths(state, convert_sample_in_vectors);
}
BENCHMARK(convert_field_to_millionths);
#endif

void convert_field_to_millionths_in_words(benchmark::State& state)
{
    convert_fields_to_millionths(state, convert_sample_in_words);
}
BENCHMARK(convert_field_to_millionths_in_words);

#if HAVE_VECTOR_PATH
// Full lines of the benchmark track's two shapes (four- and five-decimal
// longitudes), one after another as in a file, their shapes known.
struct line_sample {
    std::string text;
    // Offsets into the text, not pointers, because the text may move in memory while it grows and
    // when the sample is returned.
    std::vector<std::size_t> starts;
    known_shapes shapes;
};

// Runs once the text is complete, its trailing blanks included. It reads both fields of each line
// with the vector reader and passes their shapes to learn_shape, so that read_sample_lines_whole
// finds them known.
__attribute__((target("ssse3"))) void learn_sample_shapes(line_sample* sample)
{
    start_known_shapes(&sample->shapes);
    for (const std::size_t start : sample->starts) {
        const char* const text = sample->text.data() + start;
        // Takes the numbers of both fields in turn and is not read: the shapes are what is wanted
        // here.
        usual_number number;
        usual_field_shape latitude, longitude;
        read_usual_field_in_vectors(text, record_latitude.columns.width, &number, &latitude);
        read_usual_field_in_vectors(text + record_longitude.columns.first,
                                    full_line_columns - record_longitude.columns.first, &number, &longitude);
        learn_shape(&sample->shapes, {text, full_line_columns, full_line_columns, 1, true, true}, latitude, longitude);
    }
}

line_sample& sample_lines()
{
    static line_sample sample = [] {
        line_sample made;
        const auto& fields = sample_fields();
        for (std::size_t i = 0; i + 1 < fields.size(); i += 2) {
            // A copy, since the newline is removed from it and the shared sample must keep its
            // own.
            std::string longitude = fields[i + 1];
            longitude.pop_back(); // its newline
            // Keeps just the pairs whose longitude fills the line exactly to full_line_columns, as
            // the reading functions pass that fixed width without looking at the line's length.
            if (longitude.size() != full_line_columns - record_longitude.columns.first)
                continue;
            made.starts.push_back(made.text.size());
            made.text += fields[i] + longitude + "\n";
        }
        // The blanks give a load that runs past the last line's end room within the string. They
        // have to be there before the shapes are learned, which already reads this way.
        made.text += std::string(32, ' ');
        learn_sample_shapes(&made);
        return made;
    }();
    return sample;
}

__attribute__((target("ssse3"))) void read_sample_lines_whole(const line_sample& sample, std::uint64_t* sum)
{
    for (const std::size_t start : sample.starts) {
        record_numbers numbers;
        *sum += known_shapes_detail::read_known_record(sample.shapes, sample.text.data() + start, &numbers);
        // A copy, because the rounding works in place through the pointer. The sum then takes the
        // low 64 bits of the result, which is enough to make the work needed.
        __m128i lanes = numbers.lanes;
        *sum += round_minutes_in_vectors(&lanes);
        *sum += static_cast<std::uint64_t>(_mm_cvtsi128_si64(lanes));
    }
}

__attribute__((target("ssse3"))) void read_sample_lines_by_field(const line_sample& sample, std::uint64_t* sum)
{
    for (const std::size_t start : sample.starts) {
        const char* const text = sample.text.data() + start;
        usual_number latitude, longitude;
        // Read only where round_to_millionths returns true; a field it refuses adds 0 to the sum.
        std::uint64_t millionths;
        usual_field_shape shape;
        *sum += read_usual_field_in_vectors(text, record_latitude.columns.width, &latitude, &shape);
        *sum += read_usual_field_in_vectors(text + record_longitude.columns.first,
                                            full_line_columns - record_longitude.columns.first, &longitude, &shape);
        *sum += round_to_millionths(latitude, &millionths) ? millionths : 0;
        *sum += round_to_millionths(longitude, &millionths) ? millionths : 0;
    }
}

void read_lines(benchmark::State& state, void (*read)(const line_sample&, std::uint64_t*))
{
    // Has to come before sample_lines(), whose first call already runs SSSE3 code to learn the
    // shapes.
    if (!processor_has_vectors()) {
        state.SkipWithError("no SSSE3 here");
        return;
    }
    const line_sample& sample = sample_lines();
    std::uint64_t sum = 0;
    for (auto _ : state)
        read(sample, &sum);
    // The sum gathered over all passes is used here, so the compiler cannot discard the reading as
    // having no effect.
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * sample.starts.size()));
}

BENCHMARK_CAPTURE(read_lines, known_line_whole, read_sample_lines_whole);
BENCHMARK_CAPTURE(read_lines, known_line_by_field, read_sample_lines_by_field);
#endif

void convert_ddmm_number(benchmark::State& state)
{
    // The texts are parsed before the timed loop, which leaves the conversion from ddmm to degrees
    // as the thing measured: "4807.0380," is stored as 4807.038.
    std::vector<double> ddmm;
    for (const auto& field : sample_fields())
        ddmm.push_back(std::strtod(field.c_str(), nullptr));
    std::size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(degrees_from_ddmm(ddmm[i++ % ddmm.size()]));
}
BENCHMARK(convert_ddmm_number);

// Formats the sample values in turn with format(text, capacity, value).
template <typename Format>
void format_values(benchmark::State& state, Format format)
{
    const auto& values = sample_degrees();
    // The extra byte is for the NUL that snprintf writes after the digits.
    char text[max_fixed6_length + 1];
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(format(text, sizeof text, values[i++ % values.size()]));
        benchmark::ClobberMemory();
    }
}

void format_hand_written(benchmark::State& state)
{
    format_values(state, [](char* text, std::size_t, double value) { return format_fixed6(text, value); });
}
BENCHMARK(format_hand_written);

void format_rounded_millionths(benchmark::State& state)
{
    // Adding 0.5 before the cast, which truncates, rounds to the nearest millionth. This holds for
    // values that are not negative, as those of the sample are.
    std::vector<std::uint64_t> millionths;
    for (double value : sample_degrees())
        millionths.push_back(static_cast<std::uint64_t>(value * 1e6 + 0.5));
    std::vector<char> text(millionths.size() * 16 + max_fixed6_length);
    for (auto _ : state) {
        // Each pass writes its values one behind the other, continuing from the pointer
        // format_millionths returns, and starts again at the front of the same buffer.
        char* out = text.data();
        for (const std::uint64_t value : millionths)
            out = format_millionths(out, value);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * millionths.size()));
}
BENCHMARK(format_rounded_millionths);

// to_chars writes no terminating NUL and returns the end of the text, whereas snprintf returns a
// length.
void format_to_chars(benchmark::State& state)
{
    format_values(state, [](char* text, std::size_t capacity, double value) {
        return std::to_chars(text, text + capacity, value, std::chars_format::fixed, 6).ptr;
    });
}
BENCHMARK(format_to_chars);

void format_snprintf(benchmark::State& state)
{
    format_values(state, [](char* text, std::size_t capacity, double value) {
        return std::snprintf(text, capacity, "%f", value);
    });
}
BENCHMARK(format_snprintf);

// Reports success for whatever it is given, so the benchmarks measure the building of the text
// without any writing to a file.
bool discard(void*, const char*, std::size_t)
{
    return true;
}

// Rows and warnings into an output buffer whose sink drops them.
void write_rows(benchmark::State& state, bool whole)
{
    const auto& values = sample_degrees();
    auto writer = std::make_unique<output_buffer>();
    start_output(writer.get(), {discard, nullptr});
    for (auto _ : state) {
        for (std::size_t i = 0; i + 1 < values.size(); i += 2) {
            // Splits a value into whole degrees, stored through the pointer, and the remaining
            // millionths, returned: 48.1173 becomes 48117300, then 48 and 117300.
            const auto parts = [](double value, std::uint32_t* whole_degrees) {
                const auto millionths = static_cast<std::uint64_t>(value * 1e6 + 0.5);
                *whole_degrees = static_cast<std::uint32_t>(millionths / 1000000);
                return static_cast<std::uint32_t>(millionths % 1000000);
            };
            if (whole) {
                // For each value the millionths come first and the whole degrees second: parts 0
                // and 1 for the latitude, 2 and 3 for the longitude.
                rounded_row row;
                row.parts[0] = parts(values[i], &row.parts[1]);
                row.parts[2] = parts(values[i + 1], &row.parts[3]);
                row.minus[0] = true;
                row.minus[1] = false;
                write_rounded_row(writer.get(), row);
            } else {
                row_value latitude{true, false, 0, 0, 0}, longitude{true, false, 0, 0, 0};
                latitude.millionths = parts(values[i], &latitude.whole);
                longitude.millionths = parts(values[i + 1], &longitude.whole);
                write_row(writer.get(), latitude, longitude);
            }
        }
    }
    // An item is a row of two values, so a pass over 4096 values counts as 2048.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * (values.size() / 2)));
}

BENCHMARK_CAPTURE(write_rows, of_two_values, false);
BENCHMARK_CAPTURE(write_rows, rounded_row_whole, true);

void write_warning_hand_written(benchmark::State& state)
{
    auto warnings = std::make_unique<output_buffer>();
    start_output(warnings.get(), {discard, nullptr});
    // Counts on through the whole run, so the line numbers to be written gain digits as it goes
    // on.
    std::uint64_t line = 1;
    for (auto _ : state)
        write_warning(warnings.get(), "input.txt", 9, line++, text_of(warning::latitude_without_number));
}
BENCHMARK(write_warning_hand_written);

void write_warning_snprintf(benchmark::State& state)
{
    // Even a line number of 20 digits gives 64 characters and the NUL, so the text is not cut
    // short.
    char text[128];
    unsigned long long line = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            std::snprintf(text, sizeof text, "%s:%llu: no number in the %s field\n", "input.txt", line++, "latitude"));
    }
}
BENCHMARK(write_warning_snprintf);

} // namespace

// Defines main, so it stands outside the unnamed namespace. The benchmarks have been registered by
// static initialisers by the time it runs them.
BENCHMARK_MAIN();
