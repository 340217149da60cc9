/* FuzzInput: what the fuzz targets share, so that each target is only the calls it makes.
 *
 * A fuzz target is a function LLVMFuzzerTestOneInput(data, size) that hands outside bytes to one
 * reader of the engine. libFuzzer drives it in the fuzz build; in the test build a replay
 * program feeds it every saved input, so the corpora and each reproducer stay regression tests.
 *
 * Rules of use:
 * - A target never fails on bad input: readers answer with errors. It aborts (FUZZ_CHECK) only
 *   where a property of the engine itself is broken.
 * - Inputs are split with FuzzInput: a few leading bytes choose options, the rest is text or data.
 * - Readers that take a file name get a TempFile, unique to the process, removed afterwards.
 */

#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

// Aborts with the broken property; libFuzzer and the replay then report the input.
#define FUZZ_CHECK(condition)                                                                  \
    do {                                                                                       \
        if (!(condition)) {                                                                    \
            fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);     \
            abort();                                                                           \
        }                                                                                      \
    } while (0)

// Whether each of the values is finite; their sum is no test, as finite values may add up to
// more than the float range.
inline bool fuzzFinite(const float *values, int count) {
    for (int i = 0; i < count; i++) {
        if (!std::isfinite(values[i]))
            return false;
    }
    return true;
}

class FuzzInput {
public:
    FuzzInput(const uint8_t *data, size_t size) : data(data), size(size) {}

    // One byte, 0 once the input is used up.
    unsigned char byte() {
        if (size == 0) {
            return 0;
        }
        size--;
        return *data++;
    }

    // Bytes up to the next `separator` (dropped) or the end, as a zero-terminated text that may
    // hold other zero bytes only when the separator is not zero.
    std::string text(char separator) {
        const void *found = memchr(data, separator, size);
        size_t length = found ? static_cast<size_t>(static_cast<const uint8_t *>(found) - data)
                              : size;
        std::string result(reinterpret_cast<const char *>(data), length);
        skip(found ? length + 1 : length);
        return result;
    }

    // Everything left; as a C text it ends at the first zero byte.
    std::string rest() {
        std::string result(reinterpret_cast<const char *>(data), size);
        skip(size);
        return result;
    }

    const uint8_t *remaining() const { return data; }
    size_t left() const { return size; }
    void skip(size_t count) {
        data += count;
        size -= count;
    }

private:
    const uint8_t *data;
    size_t size;
};

// A file that holds the given bytes for as long as the object lives.
class TempFile {
public:
    TempFile(const void *bytes, size_t size, const char *extension) {
        const char *dir = getenv("TMPDIR");
        name = std::string(dir && *dir ? dir : "/tmp") + "/velorin-fuzz-" +
               std::to_string(getpid()) + "." + extension;
        FILE *file = fopen(name.c_str(), "wb");
        FUZZ_CHECK(file != nullptr);
        FUZZ_CHECK(fwrite(bytes, 1, size, file) == size || size == 0);
        FUZZ_CHECK(fclose(file) == 0);
    }
    ~TempFile() { remove(name.c_str()); }
    TempFile(const TempFile &) = delete;
    TempFile &operator=(const TempFile &) = delete;

    const char *get() const { return name.c_str(); }

private:
    std::string name;
};
