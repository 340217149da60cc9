// CRC32 against the standard check value and Python's zlib.crc32 on seeded random blocks.

#include "corelib/CRC32.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Sample {
    std::vector<unsigned char> bytes;
    unsigned int crc;
};

// Python draws the blocks from a fixed seed and prints each as "hex crc" on its own line, so the
// expected values come from an independent implementation.
std::vector<Sample> pythonSamples() {
    const char *script =
        "import random, zlib\n"
        "random.seed(20240611)\n"
        "sizes = [1, 2, 3, 4, 7, 8, 9, 15, 16, 17, 31, 255, 256, 1000, 4096, 65537]\n"
        "sizes += [random.randrange(1, 20000) for i in range(16)]\n"
        "for n in sizes:\n"
        "    b = random.randbytes(n)\n"
        "    print(b.hex(), zlib.crc32(b))\n";
    ProcessResult python = runProgram({"python3", "-c", script});
    EXPECT_EQ(python.status, 0) << python.output;
    std::vector<Sample> samples;
    std::istringstream lines(python.output);
    for (std::string line; std::getline(lines, line);) {
        size_t space = line.find(' ');
        Sample sample;
        for (size_t i = 0; i + 1 < space; i += 2) {
            sample.bytes.push_back(
                static_cast<unsigned char>(std::stoi(line.substr(i, 2), nullptr, 16)));
        }
        sample.crc = static_cast<unsigned int>(std::stoul(line.substr(space + 1)));
        samples.push_back(sample);
    }
    return samples;
}

// One seeded random buffer and Python's CRC of slices of it: every size up to 300 (below, at and
// past the 64-byte folding threshold, each 16-byte tail) at every start offset mod 16, and a few
// long slices. Each line after the buffer is "offset size crc".
struct Slice {
    size_t offset;
    size_t size;
    unsigned int crc;
};

std::vector<Slice> pythonSlices(std::vector<unsigned char> &buffer) {
    const char *script = "import random, zlib\n"
                         "random.seed(7)\n"
                         "b = random.randbytes(1100000)\n"
                         "print(b.hex())\n"
                         "cases = [(o, n) for n in range(301) for o in range(16)]\n"
                         "cases += [(o, n) for o in (0, 3, 8) for n in (4096, 65536 + 13, 1 << 20)]\n"
                         "for o, n in cases:\n"
                         "    print(o, n, zlib.crc32(b[o:o + n]))\n";
    std::istringstream output(runProgram({"python3", "-c", script}).output);
    std::string hex;
    std::getline(output, hex);
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        buffer.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    std::vector<Slice> slices;
    Slice slice;
    while (output >> slice.offset >> slice.size >> slice.crc)
        slices.push_back(slice);
    return slices;
}

int size(const std::vector<unsigned char> &bytes) {
    return static_cast<int>(bytes.size());
}

TEST(CRC32, StandardCheckValue) {
    EXPECT_EQ(CRC32::calc("123456789", 9), 0xcbf43926u);
}

TEST(CRC32, EmptyBlockIsZero) {
    EXPECT_EQ(CRC32::calc("", 0), 0u);
    CRC32 crc;
    crc.begin();
    EXPECT_EQ(crc.end(), 0u);
}

TEST(CRC32, MatchesPythonZlib) {
    std::vector<Sample> samples = pythonSamples();
    ASSERT_EQ(samples.size(), 32u);
    for (const Sample &sample : samples) {
        EXPECT_EQ(CRC32::calc(sample.bytes.data(), size(sample.bytes)), sample.crc)
            << sample.bytes.size() << " bytes";
    }
}

// Each kernel the processor can run, on its own, over every path through it.
TEST(CRC32, EveryKernelMatchesPythonZlibAtEverySizeAndAlignment) {
    std::vector<unsigned char> buffer;
    const std::vector<Slice> slices = pythonSlices(buffer);
    ASSERT_EQ(buffer.size(), 1100000u);
    ASSERT_EQ(slices.size(), 301u * 16 + 9);

    struct Kernel {
        const char *name;
        unsigned int (*update)(unsigned int, const void *, size_t);
    };
    std::vector<Kernel> kernels = {{"table", CRC32::updateTable}};
    if (CRC32::hasFolding()) {
        kernels.push_back({"folding", CRC32::updateFolding});
    }
    for (const Kernel &kernel : kernels) {
        for (const Slice &slice : slices) {
            EXPECT_EQ(~kernel.update(0xffffffffu, buffer.data() + slice.offset, slice.size),
                      slice.crc)
                << kernel.name << ": " << slice.size << " bytes at offset " << slice.offset;
        }
    }
}

TEST(CRC32, NegativeSizeChecksumsNothing) {
    EXPECT_EQ(CRC32::calc("abc", -1), 0u);
}

// Every split point of a block, including the empty first and last pieces.
TEST(CRC32, PiecesGiveTheSameValueAsOneBlock) {
    const char text[] = "The quick brown fox jumps over the lazy dog";
    const int length = sizeof(text) - 1;
    const unsigned int whole = CRC32::calc(text, length);
    EXPECT_EQ(whole, 0x414fa339u);
    for (int split = 0; split <= length; split++) {
        CRC32 crc;
        crc.begin();
        crc.update(text, split);
        crc.update(text + split, length - split);
        EXPECT_EQ(crc.end(), whole) << "split at " << split;
    }
}

} // namespace
