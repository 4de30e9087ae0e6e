// Test helper: an NMEA sentence from its body, with the checksum worked out
// here byte by byte and CR LF, as a receiver writes it.
#pragma once

#include <cstdio>
#include <string>

inline std::string sentence(const std::string& body)
{
    unsigned sum = 0;
    for (const char c : body)
        sum ^= static_cast<unsigned char>(c);
    char checksum[4];
    std::snprintf(checksum, sizeof checksum, "*%02X", sum);
    return "$" + body + checksum + "\r\n";
}
