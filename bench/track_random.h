// The small fixed generator behind every generated track, so that a track is
// the same on every machine and in every run.
#ifndef TRACK_RANDOM_H
#define TRACK_RANDOM_H

#include <cstdint>

// One xorshift step: the next number of the sequence that *state carries.
inline std::uint64_t next_random(std::uint64_t* state)
{
    *state ^= *state << 13;
    *state ^= *state >> 7;
    *state ^= *state << 17;
    return *state;
}

// A number from low to high, both included.
inline long long random_between(std::uint64_t* state, long long low, long long high)
{
    return low + static_cast<long long>(next_random(state) % static_cast<std::uint64_t>(high - low + 1));
}

#endif
