/* The fuzz targets of the replay program, by name. The test build compiles every target into one
 * program, each entry point renamed to fuzz_target_NAME, and generates this table from the list
 * in fuzz/CMakeLists.txt; it ends with a null entry.
 */

#pragma once

#include <cstddef>
#include <cstdint>

struct FuzzTarget {
    const char *name;
    int (*run)(const uint8_t *data, size_t size);
};

extern const FuzzTarget fuzz_targets[];
