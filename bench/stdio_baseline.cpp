// The straightforward converter a C programmer would write, as the baseline
// the benchmark measures the program against: fgets into a 22-byte buffer,
// atof, the same extended-precision steps, printf.
#include <cstdio>
#include <cstdlib>
#include <cstring>

static double to_degrees(const char* field)
{
    const long double v = std::atof(field);
    const int d = static_cast<int>(v / 100.0L);
    return static_cast<double>((v - static_cast<long double>(d) * 100) / 60 + d);
}

int main()
{
    std::FILE* input = std::fopen("input.txt", "r");
    if (input == nullptr) {
        std::perror("Error opening file");
        return 1;
    }
    std::puts("latitude, longitude");
    char line[22];
    char field[12];
    while (std::fgets(line, sizeof line, input) != nullptr) {
        std::memcpy(field, line, 10);
        field[10] = '\0';
        std::printf("-%f", to_degrees(field));
        std::memcpy(field, line + 10, 11);
        field[11] = '\0';
        std::printf(", %f\n", to_degrees(field));
    }
    std::fclose(input);
    return 0;
}
