/* What the Flash fuzz targets share: a plain movie file around the fuzz input, which is the
 * movie's data after its 8-byte header.
 */

#pragma once

#include "fuzz/FuzzInput.h"

#include <cstdint>
#include <string>

// "FWS", the version and the length, then the data, written to a file of its own.
class FuzzMovie : public TempFile {
public:
    FuzzMovie(const uint8_t *data, size_t size, int version)
        : TempFile(movie(data, size, version).data(), 8 + size, "swf") {}

private:
    static std::string movie(const uint8_t *data, size_t size, int version) {
        std::string bytes = "FWS";
        bytes += char(version);
        uint32_t length = uint32_t(8 + size);
        for (int i = 0; i < 4; i++)
            bytes += char(length >> (8 * i));
        return bytes.append(reinterpret_cast<const char *>(data), size);
    }
};
