// A receiver's log in NMEA 0183 sentences, for the benchmark's nmea shape.
#ifndef NMEA_LOG_H
#define NMEA_LOG_H

#include <cstdio>

// Writes the first `sentences` lines of the log to out, each one sentence
// ending in CR LF. False when writing failed.
bool write_nmea_log(long long sentences, std::FILE* out);

#endif
