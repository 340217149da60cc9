/* Ogg pages carry a checksum that nearly every mutation breaks, so the decoders behind libogg
 * would only ever see the seeds' packets. A fuzz target of an Ogg reader may seal its input
 * first: every whole page found in the bytes gets the checksum of its new contents.
 *
 * Rules of use: for the sound_vorbis and video_theora targets; sealing is one of the input's
 * choices, so that broken checksums are fuzzed too.
 */

#pragma once

#include "fuzz/FuzzInput.h"

#include <cstdint>
#include <cstring>
#include <string>

// Ogg's CRC-32: polynomial 0x04c11db7, not reflected, initial value 0.
inline uint32_t fuzzOggChecksum(const unsigned char *data, size_t size) {
    uint32_t value = 0;
    for (size_t i = 0; i < size; i++) {
        value ^= uint32_t(data[i]) << 24;
        for (int bit = 0; bit < 8; bit++)
            value = value & 0x80000000u ? (value << 1) ^ 0x04c11db7u : value << 1;
    }
    return value;
}

inline void fuzzSealOggPages(std::string &bytes) {
    unsigned char *data = reinterpret_cast<unsigned char *>(bytes.data());
    size_t size = bytes.size(), at = 0;
    while (at + 27 <= size) {
        if (memcmp(data + at, "OggS", 4) != 0) {
            at++;
            continue;
        }
        size_t count = data[at + 26];
        if (at + 27 + count > size)
            return;
        size_t page = 27 + count;
        for (size_t i = 0; i < count; i++)
            page += data[at + 27 + i];
        if (at + page > size)
            return;
        memset(data + at + 22, 0, 4);
        uint32_t checksum = fuzzOggChecksum(data + at, page);
        for (int i = 0; i < 4; i++)
            data[at + 22 + i] = static_cast<unsigned char>(checksum >> (8 * i));
        at += page;
    }
}

// The rest of the input as an Ogg file, sealed when the next byte is odd.
inline std::string fuzzOggFile(FuzzInput &input) {
    unsigned char seal = input.byte();
    std::string bytes = input.rest();
    if (seal & 1)
        fuzzSealOggPages(bytes);
    return bytes;
}
