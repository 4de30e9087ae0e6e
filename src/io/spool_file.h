// The temporary file where GeoJSON's and KML's points wait for their
// track's end (see track_spool). It is removed when it is closed, or when
// the program ends however it ends.
#pragma once

#include <cstdint>

#include "parse_gps_longlat/parse_gps_longlat.h"

using parse_gps_longlat::track_spool;

struct spool_file {
    int descriptor;
    std::int64_t written; // bytes written since the track's start
    std::int64_t read;    // of those, read back
};

// Where the file is made: $TMPDIR, else /tmp, as sort and the other tools
// that spool have it (on Windows TMP). Emscripten's Node.js runs see no
// environment of the host's: /tmp there.
const char* spool_folder();

// Makes the file, empty, in spool_folder(). False, with errno set, when it
// cannot be made.
bool open_spool(spool_file* spool);

track_spool spool_of(spool_file* spool);

void close_spool(spool_file* spool);
