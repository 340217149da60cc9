// Shared fixtures of the image file tests: per-process temporary names, file bytes, running the
// reference tools, reading their PNM/PAM output, and the damage walk that every reader passes.
#pragma once

#include "image/Image.h"

#include "tests/support/LogRecorder.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

using Bytes = std::vector<unsigned char>;

// A file name unique to this process (the test shards run side by side).
inline std::string tempPath(const std::string &name) {
    return testing::TempDir() + "velorin_" + std::to_string(getpid()) + "_" + name;
}

inline Bytes readBytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline void writeBytes(const std::string &path, const Bytes &bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
}

// Loads bytes through a reader that takes a file name: they go to a temporary file NAME first.
inline int loadFileBytes(int (*load)(Image &, const char *), const char *name, Image &image,
                         const Bytes &bytes) {
    std::string path = tempPath(name);
    writeBytes(path, bytes);
    int result = load(image, path.c_str());
    std::remove(path.c_str());
    return result;
}

// Big-endian fields, as the SGI and PSD headers store them.
inline void put16(Bytes &bytes, unsigned value) {
    bytes.push_back((unsigned char)(value >> 8));
    bytes.push_back((unsigned char)value);
}

inline void put32(Bytes &bytes, unsigned value) {
    put16(bytes, value >> 16);
    put16(bytes, value & 0xFFFF);
}

// Runs a tool that must succeed, in DIRECTORY when one is given; its standard output is
// returned.
inline std::string tool(const std::vector<std::string> &args, const std::string &directory = {}) {
    ProcessResult result =
        runProgram(args, {.directory = directory, .timeout_ms = TOOL_TIMEOUT_MS});
    EXPECT_EQ(result.status, 0) << args[0] << " " << (args.size() > 1 ? args[1] : "")
                                << (result.timed_out ? ": still running at the time limit" : "");
    return result.output;
}

// A decoded picture of a reference tool: channels of 8 or 16 bits, rows from the top,
// 16-bit samples as the tools write them (big-endian).
struct Pnm {
    int width = 0;
    int height = 0;
    int channels = 0;
    int maxval = 0;
    Bytes data;

    int sampleBytes() const { return maxval > 255 ? 2 : 1; }
};

// PBM rows are bits, padded to whole bytes, 1 for black; as grey samples of maxval 1.
inline Bytes unpackBits(const Bytes &packed, int width, int height) {
    Bytes grey;
    size_t row = size_t(width + 7) / 8;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            size_t index = row * size_t(y) + size_t(x / 8);
            int bit = index < packed.size() ? (packed[index] >> (7 - x % 8)) & 1 : 0;
            grey.push_back((unsigned char)(1 - bit));
        }
    return grey;
}

// Reads binary PBM/PGM/PPM (P4, P5, P6) and PAM (P7) output.
inline Pnm parsePnm(const std::string &text) {
    Pnm pnm;
    std::istringstream in(text);
    std::string magic;
    in >> magic;
    if (magic == "P7") {
        std::string key;
        while (in >> key && key != "ENDHDR") {
            if (key == "WIDTH")
                in >> pnm.width;
            else if (key == "HEIGHT")
                in >> pnm.height;
            else if (key == "DEPTH")
                in >> pnm.channels;
            else if (key == "MAXVAL")
                in >> pnm.maxval;
            else
                in.ignore(1 << 20, '\n');
        }
    } else if (magic == "P4") {
        pnm.channels = 1;
        pnm.maxval = 1;
        in >> pnm.width >> pnm.height;
    } else {
        pnm.channels = magic == "P5" ? 1 : 3;
        in >> pnm.width >> pnm.height >> pnm.maxval;
    }
    in.get();
    std::streamoff offset = in.tellg();
    EXPECT_TRUE(in && offset > 0 && size_t(offset) <= text.size()) << "bad picture: " << magic;
    if (in && offset > 0 && size_t(offset) <= text.size())
        pnm.data.assign(text.begin() + offset, text.end());
    if (magic == "P4")
        pnm.data = unpackBits(pnm.data, pnm.width, pnm.height);
    return pnm;
}

/* ImageMagick's decoding of a picture file, as PAM. ImageMagick keeps a TGA file's row order
 * as an orientation beside the rows as stored (and writes files of bottom-up order with the
 * top row first); -auto-orient applies it, which gives the rows as the format (and tgatoppm)
 * order them. A PSD file's first image is its merged picture.
 */
inline Pnm magickDecode(const std::string &path, const std::vector<std::string> &options = {}) {
    std::vector<std::string> args = {"convert"};
    args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(), {path, "-auto-orient", "pam:-"});
    return parsePnm(tool(args));
}

// The first count channels of each pixel (ImageMagick decodes grey files as RGB).
inline Pnm firstChannels(const Pnm &pnm, int count) {
    EXPECT_LE(count, pnm.channels);
    if (count > pnm.channels)
        return pnm;
    Pnm out = pnm;
    out.channels = count;
    out.data.clear();
    size_t sample = size_t(pnm.sampleBytes());
    for (size_t i = 0; i + sample * size_t(pnm.channels) <= pnm.data.size();
         i += sample * size_t(pnm.channels))
        out.data.insert(out.data.end(), pnm.data.begin() + std::ptrdiff_t(i),
                        pnm.data.begin() + std::ptrdiff_t(i + sample * size_t(count)));
    return out;
}

// Expects level 0 of the image to hold the picture: same size and channels, 16-bit samples
// little-endian in the image.
inline void expectPixels(const Image &image, const Pnm &pnm) {
    ASSERT_TRUE(image.isLoaded());
    ASSERT_EQ(image.getWidth(), pnm.width);
    ASSERT_EQ(image.getHeight(), pnm.height);
    ASSERT_EQ(size_t(image.getPixelSize()), size_t(pnm.channels * pnm.sampleBytes()));
    size_t size = size_t(pnm.width) * size_t(pnm.height) * size_t(image.getPixelSize());
    ASSERT_EQ(pnm.data.size(), size);
    Bytes expected = pnm.data;
    if (pnm.sampleBytes() == 2)
        for (size_t i = 0; i + 1 < size; i += 2)
            std::swap(expected[i], expected[i + 1]);
    EXPECT_EQ(std::memcmp(image.getPixels(), expected.data(), size), 0);
}

// Feeds every truncation and a spread of single-byte flips of a sample to a loader: each must
// either load or fail with a logged error and a cleared image. The sanitizers catch the rest.
inline void walkDamage(const Bytes &sample,
                       const std::function<int(Image &, const Bytes &)> &load) {
    auto check = [&](const Bytes &bytes, const char *what, size_t where) {
        LogRecorder log;
        Image image;
        if (!load(image, bytes)) {
            EXPECT_FALSE(log.errors.empty()) << what << " at " << where;
            EXPECT_FALSE(image.isLoaded()) << what << " at " << where;
        }
    };
    for (size_t size = 0; size < sample.size(); size++)
        check(Bytes(sample.begin(), sample.begin() + std::ptrdiff_t(size)), "truncation", size);
    const unsigned char flips[] = {0x01, 0x80, 0xFF};
    for (size_t i = 0; i < sample.size(); i++)
        for (unsigned char flip : flips) {
            Bytes bytes = sample;
            bytes[i] ^= flip;
            check(bytes, "flip", i);
        }
}
