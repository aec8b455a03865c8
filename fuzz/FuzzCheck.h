#pragma once

#include <cstdio>
#include <cstdlib>

// A property a fuzz target holds on every input: when it fails the target aborts, and libFuzzer
// keeps the input as a crash.
inline void fuzzCheck(bool holds, const char *property)
{
    if (!holds) {
        std::fprintf(stderr, "property failed: %s\n", property);
        std::abort();
    }
}
