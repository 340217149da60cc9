/* What the package fuzz targets share: the first input byte chooses the password ("" or
 * "password"), the rest is the archive, written to a file and opened by the package type;
 * every entry is then read the way the file system does: select, allocate the size that was
 * announced, read.
 */

#pragma once

#include "corelib/Package.h"
#include "fuzz/FuzzInput.h"

#include <vector>

template <class Type>
int fuzzPackage(const uint8_t *data, size_t size, const char *extension) {
    FuzzInput input(data, size);
    const char *password = input.byte() & 1 ? "password" : "";
    TempFile file(input.remaining(), input.left(), extension);
    Type package(password);
    if (!package.load(file.get())) {
        return 0;
    }
    for (int i = 0; i < package.getNumFiles(); i++) {
        int entry = 0;
        if (!package.selectFile(package.getFileName(i), entry)) {
            continue;
        }
        FUZZ_CHECK(entry >= 0);
        std::vector<unsigned char> bytes(static_cast<size_t>(entry) + 1);
        package.readFile(bytes.data(), entry);
    }
    return 0;
}
