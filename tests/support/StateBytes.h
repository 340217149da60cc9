/* Byte streams of the saved-state tests: what an object saves, a stream to restore from, and
 * the bytes that Python's struct module packs for a format and its values (the oracle of the
 * saved layouts).
 */

#pragma once

#include "corelib/Buffer.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

template <class Saver>
std::string savedBytes(Saver save) {
    Buffer buffer;
    EXPECT_EQ(save(buffer), 1);
    return std::string(reinterpret_cast<const char *>(buffer.getData()), size_t(buffer.getSize()));
}

inline std::unique_ptr<Buffer> bytesStream(const std::string &bytes) {
    auto buffer = std::make_unique<Buffer>();
    buffer->write(bytes.data(), 1, bytes.size());
    buffer->seekSet(0);
    return buffer;
}

// struct.pack (format, values...), values given as Python source ("1, 2.5, float('nan')").
inline std::string structBytes(const std::string &format, const std::string &values) {
    std::string script = "import struct\nprint(struct.pack('" + format + "', " + values +
                         ").hex())\n";
    ProcessResult result = runProgram({"/usr/bin/python3", "-c", script}, {.errors_too = true});
    EXPECT_EQ(result.status, 0) << result.output;
    std::string bytes;
    for (size_t i = 0; i + 1 < result.output.size() && result.output[i] != '\n'; i += 2)
        bytes.push_back(char(std::stoi(result.output.substr(i, 2), nullptr, 16)));
    return bytes;
}
