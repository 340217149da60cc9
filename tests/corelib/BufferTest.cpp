// Buffer as a stream, and its compressed blocks checked against Python's zlib both ways.

#include "corelib/Buffer.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

Bytes contents(const Buffer &buffer) {
    const unsigned char *data = buffer.getData();
    return Bytes(data, data + buffer.getSize());
}

Buffer *filled(Buffer &buffer, const Bytes &bytes) {
    buffer.write(bytes.data(), 1, bytes.size());
    buffer.seekSet(0);
    return &buffer;
}

// Seeded content that compresses well (repeats), badly (noise) or not at all (empty).
Bytes sample(int size, unsigned int seed) {
    Bytes bytes(size);
    for (int i = 0; i < size; i++) {
        seed = seed * 1103515245u + 12345u;
        bytes[i] = static_cast<unsigned char>(seed & 1 ? (seed >> 16) : "velorin"[i % 7]);
    }
    return bytes;
}

/******************************************************************************\
*
* Stream
*
\******************************************************************************/

TEST(Buffer, ReadCountsWholeElementsOnly) {
    Buffer buffer;
    filled(buffer, sample(10, 1));
    unsigned char out[12] = {};
    EXPECT_EQ(buffer.read(out, 4, 3), 2u);
    EXPECT_EQ(Bytes(out, out + 10), sample(10, 1));
    EXPECT_TRUE(buffer.eof());
    EXPECT_EQ(buffer.read(out, 1, 1), 0u);
    EXPECT_EQ(buffer.getc(), -1);
}

TEST(Buffer, WriteOverwritesAtThePositionAndExtends) {
    Buffer buffer;
    filled(buffer, Bytes{1, 2, 3, 4});
    buffer.seekSet(2);
    const unsigned char more[4] = {7, 8, 9, 10};
    EXPECT_EQ(buffer.write(more, 2, 2), 2u);
    EXPECT_EQ(contents(buffer), (Bytes{1, 2, 7, 8, 9, 10}));
    EXPECT_EQ(buffer.tell(), 6);
    buffer.seekSet(1);
    EXPECT_EQ(buffer.getc(), 2);
    EXPECT_EQ(buffer.tell(), 2);
}

// Seeks keep the position inside the content, so no read or write can leave the block.
TEST(Buffer, SeeksStayInsideTheContent) {
    struct Case {
        int (Buffer::*seek)(int);
        int start;
        int offset;
        int position;
    };
    const Case cases[] = {
        {&Buffer::seekSet, 5, 3, 3},  {&Buffer::seekEnd, 5, 2, 8},   {&Buffer::seekCur, 5, -2, 3},
        {&Buffer::seekSet, 5, -1, 0}, {&Buffer::seekSet, 5, 11, 10}, {&Buffer::seekEnd, 5, -4, 10},
        {&Buffer::seekEnd, 5, 20, 0}, {&Buffer::seekCur, 5, 6, 10},  {&Buffer::seekCur, 5, -6, 0},
    };
    for (const Case &c : cases) {
        Buffer buffer;
        filled(buffer, sample(10, 2));
        buffer.seekSet(c.start);
        EXPECT_EQ((buffer.*c.seek)(c.offset), 1);
        EXPECT_EQ(buffer.tell(), c.position) << "offset " << c.offset;
    }
}

TEST(Buffer, StorageKeepsContentAndPosition) {
    Buffer buffer;
    EXPECT_EQ(buffer.getData(), nullptr);
    filled(buffer, Bytes{1, 2, 3});
    buffer.seekSet(2);
    buffer.allocate(1000);
    buffer.reserve(2000);
    EXPECT_EQ(contents(buffer), (Bytes{1, 2, 3}));
    EXPECT_EQ(buffer.tell(), 2);
    buffer.resize(1);
    EXPECT_EQ(buffer.getSize(), 1);
    EXPECT_EQ(buffer.tell(), 1);
    unsigned char *data = buffer.getData();
    buffer.clear();
    EXPECT_EQ(buffer.getSize(), 0);
    EXPECT_EQ(buffer.tell(), 0);
    EXPECT_EQ(buffer.getData(), data);
}

/******************************************************************************\
*
* Compressed blocks
*
\******************************************************************************/

const int SIZES[] = {0, 1, 100, 4000, 5000, 300000};

TEST(Buffer, CompressedBlockRoundTrip) {
    for (int size : SIZES) {
        Buffer source;
        filled(source, sample(size, 3));
        source.seekSet(size / 2);
        Buffer block;
        ASSERT_EQ(source.compress(block), 1);
        block.seekSet(0);
        EXPECT_EQ(block.readInt(), size);
        EXPECT_EQ(block.readInt(), block.getSize() - 8);
        block.seekSet(0);
        Buffer unpacked;
        unpacked.writeInt(99);
        ASSERT_EQ(unpacked.decompress(block), 1);
        EXPECT_EQ(contents(unpacked), sample(size, 3)) << size << " bytes";
        EXPECT_EQ(unpacked.tell(), 0);
    }
}

class TempFile {
public:
    TempFile() : path(testing::TempDir() + "velorin_buffer_XXXXXX") {
        int fd = mkstemp(path.data());
        if (fd >= 0) {
            close(fd);
        }
    }
    ~TempFile() { remove(path.c_str()); }

    void save(const Bytes &bytes) const {
        FILE *file = fopen(path.c_str(), "wb");
        if (!bytes.empty()) {
            fwrite(bytes.data(), 1, bytes.size(), file);
        }
        fclose(file);
    }
    Bytes load() const {
        Bytes bytes;
        FILE *file = fopen(path.c_str(), "rb");
        for (int c; file && (c = fgetc(file)) != EOF;) {
            bytes.push_back(static_cast<unsigned char>(c));
        }
        if (file) {
            fclose(file);
        }
        return bytes;
    }

    std::string path;
};

// Runs a Python program over two files and returns its exit status.
int python(const char *program, const TempFile &a, const TempFile &b) {
    return runProgram({"python3", "-c", program, a.path, b.path}).status;
}

// One Python run checks every block: the first file holds the blocks one after another, the
// second each original content behind its 32-bit size.
TEST(Buffer, PythonInflatesCompressedBlocks) {
    const char *check = "import sys, struct, zlib\n"
                        "blocks = open(sys.argv[1], \"rb\").read()\n"
                        "raws = open(sys.argv[2], \"rb\").read()\n"
                        "while raws:\n"
                        "    n, = struct.unpack(\"<i\", raws[:4])\n"
                        "    raw, raws = raws[4:4 + n], raws[4 + n:]\n"
                        "    u, c = struct.unpack(\"<ii\", blocks[:8])\n"
                        "    z, blocks = blocks[8:8 + c], blocks[8 + c:]\n"
                        "    assert len(z) == c and u == n and zlib.decompress(z) == raw\n"
                        "sys.exit(1 if blocks else 0)\n";
    Buffer blocks, raws;
    for (int size : SIZES) {
        Buffer source;
        filled(source, sample(size, 4));
        ASSERT_EQ(source.compress(blocks), 1);
        raws.writeInt(size);
        raws.write(sample(size, 4).data(), 1, size);
    }
    TempFile block_file, raw_file;
    block_file.save(contents(blocks));
    raw_file.save(contents(raws));
    EXPECT_EQ(python(check, block_file, raw_file), 0);
}

TEST(Buffer, DecompressesBlocksFromPython) {
    const char *pack =
        "import sys, struct, zlib, random\n"
        "random.seed(7)\n"
        "for level, n in ((9, 200000), (1, 3000), (0, 70000), (6, 0)):\n"
        "    raw = bytes(random.choice(b\"abc\") for i in range(n // 2)) + random.randbytes(n - n "
        "// 2)\n"
        "    z = zlib.compress(raw, level)\n"
        "    open(sys.argv[1], \"ab\").write(struct.pack(\"<ii\", len(raw), len(z)) + z)\n"
        "    open(sys.argv[2], \"ab\").write(struct.pack(\"<i\", len(raw)) + raw)\n";
    TempFile block_file, raw_file;
    ASSERT_EQ(python(pack, block_file, raw_file), 0);
    Buffer blocks, raws;
    filled(blocks, block_file.load());
    filled(raws, raw_file.load());
    for (int i = 0; i < 4; i++) {
        Buffer unpacked;
        ASSERT_EQ(unpacked.decompress(blocks), 1) << "block " << i;
        Bytes raw(raws.readInt());
        raws.read(raw.data(), 1, raw.size());
        EXPECT_EQ(contents(unpacked), raw) << "block " << i;
    }
    EXPECT_TRUE(blocks.eof());
}

struct Damage {
    const char *name;
    void (*apply)(Bytes &block);
    const char *error;
};

void setInt(Bytes &block, int offset, int value) {
    for (int i = 0; i < 4; i++) {
        block[offset + i] = static_cast<unsigned char>(static_cast<unsigned int>(value) >> (8 * i));
    }
}

int getInt(const Bytes &block, int offset) {
    return block[offset] | block[offset + 1] << 8 | block[offset + 2] << 16 |
           block[offset + 3] << 24;
}

const char *const READ_ERROR = "Buffer::decompress(): can't read data\n";
const char *const INFLATE_ERROR = "Buffer::decompress(): can't decompress data\n";

// Each damage hits a block of 5000 sample bytes. Missing sizes read as 0, so an empty block is
// an empty zlib stream, which does not inflate. Huge stored sizes must be refused before
// anything is sized for them.
const Damage DAMAGES[] = {
    {"Empty", [](Bytes &b) { b.clear(); }, INFLATE_ERROR},
    {"HeaderOnly", [](Bytes &b) { b.resize(8); }, READ_ERROR},
    {"CutInTheStream", [](Bytes &b) { b.erase(b.end() - 10, b.end()); }, READ_ERROR},
    {"CutAfterCompressedSize", [](Bytes &b) { b.resize(6); }, READ_ERROR},
    {"NegativeCompressedSize", [](Bytes &b) { setInt(b, 4, -5); }, READ_ERROR},
    {"HugeCompressedSize", [](Bytes &b) { setInt(b, 4, 0x7fffffff); }, READ_ERROR},
    {"ShorterCompressedSize", [](Bytes &b) { setInt(b, 4, getInt(b, 4) - 10); }, INFLATE_ERROR},
    {"LargerSize", [](Bytes &b) { setInt(b, 0, 5001); }, INFLATE_ERROR},
    {"SmallerSize", [](Bytes &b) { setInt(b, 0, 4999); }, INFLATE_ERROR},
    {"NegativeSize", [](Bytes &b) { setInt(b, 0, -1); }, INFLATE_ERROR},
    {"HugeSize", [](Bytes &b) { setInt(b, 0, 0x7fffffff); }, INFLATE_ERROR},
    {"BadHeader", [](Bytes &b) { b[8] ^= 0xff; }, INFLATE_ERROR},
    {"BadData", [](Bytes &b) { b[b.size() / 2] ^= 0x55; }, INFLATE_ERROR},
    {"BadChecksum", [](Bytes &b) { b.back() ^= 1; }, INFLATE_ERROR},
};

class BufferDamaged : public testing::TestWithParam<Damage> {};

TEST_P(BufferDamaged, FailsCleanly) {
    Buffer source;
    filled(source, sample(5000, 5));
    Buffer packed;
    ASSERT_EQ(source.compress(packed), 1);
    Bytes bytes = contents(packed);
    GetParam().apply(bytes);
    Buffer block;
    filled(block, bytes);

    Buffer unpacked;
    testing::internal::CaptureStderr();
    EXPECT_EQ(unpacked.decompress(block), 0);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find(GetParam().error), std::string::npos) << log;
    EXPECT_EQ(unpacked.getSize(), 0);
    EXPECT_EQ(unpacked.tell(), 0);
    if (getInt(bytes.size() >= 4 ? bytes : Bytes(4), 0) == 0x7fffffff) {
        EXPECT_EQ(unpacked.getData(), nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(Blocks, BufferDamaged, testing::ValuesIn(DAMAGES),
                         [](const testing::TestParamInfo<Damage> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
