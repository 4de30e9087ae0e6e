// Converts positions held in memory with the parse_gps_longlat library and
// prints the report and the warnings, each after a heading; the exit status
// is 1 where the report differs from the one expected here.
#include <cstdio>
#include <cstring>
#include <string>

#include <parse_gps_longlat/parse_gps_longlat.h>

namespace {

struct text_source {
    const char* text;
    std::size_t left;
};

std::ptrdiff_t read_text(void* context, char* buffer, std::size_t capacity)
{
    auto* source = static_cast<text_source*>(context);
    const std::size_t count = source->left < capacity ? source->left : capacity;
    std::memcpy(buffer, source->text, count);
    source->text += count;
    source->left -= count;
    return static_cast<std::ptrdiff_t>(count);
}

bool append(void* context, const char* data, std::size_t size)
{
    static_cast<std::string*>(context)->append(data, size);
    return true;
}

} // namespace

int main()
{
    using namespace parse_gps_longlat;
    const char input[] =
        "3351.1234,15112.3456\n"
        "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\n"
        "3351.12,15112.34\n";
    std::string report, warnings;
    converter* c = create_converter({append, &report}, {append, &warnings}, {});
    if (c == nullptr)
        return 1;
    text_source source = {input, sizeof input - 1};
    begin_report(c);
    convert_input(c, {read_text, &source}, "memory");
    const output_result written = finish_report(c);
    destroy_converter(c);
    std::printf("report:\n%swarnings:\n%s", report.c_str(), warnings.c_str());
    const char expected[] = "latitude, longitude\n-33.852057, 151.205760\n48.117300, 11.516667\n-33.852000, 151.205667\n";
    return written.report_failed || report != expected ? 1 : 0;
}
