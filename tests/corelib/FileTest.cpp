// The four file back ends over the same 100 bytes, and File on top of them.

#include "corelib/File.h"
#include "corelib/Buffer.h"
#include "corelib/FileBuffer.h"
#include "corelib/FileMap.h"
#include "corelib/FileMemory.h"
#include "corelib/FileStdio.h"
#include "tests/support/FileContents.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int SIZE = 100;

// The step of 7 shares no factor with 256, so the 100 bytes all differ and a read from a wrong
// position shows up. Byte 0 is 200, byte 8 wraps to 0 (56 + 200 = 256).
std::vector<unsigned char> content() {
    std::vector<unsigned char> bytes(SIZE);
    for (int i = 0; i < SIZE; i++)
        bytes[i] = static_cast<unsigned char>(i * 7 + 200);
    return bytes;
}

// The stream is a temporary that closes at the end of the statement, so the bytes are in the file
// before a back end opens it.
void writeBytes(const std::string &path, const std::vector<unsigned char> &bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()), static_cast<long>(bytes.size()));
}

// Every back end, opened on the same content.
struct BackEnd {
    const char *name;
    std::function<FileInterface *(const std::string &path, Buffer &buffer)> open;
};

// Order matters: MemoryBackEndTest picks its entries by index, so a new back end must not come
// between "map" and "memory" or before them.
const BackEnd backEnds[] = {
    {"stdio",
     [](const std::string &path, Buffer &) { return FileStdio::open(path.c_str(), "rb"); }},
    {"map", [](const std::string &path, Buffer &) { return FileMap::open(path.c_str()); }},
    {"memory",
     [](const std::string &path, Buffer &) {
         // Each open needs its own block, because the vector that content() returns is gone once
         // the memcpy statement ends.
         unsigned char *data = new unsigned char[SIZE];
         memcpy(data, content().data(), SIZE);
         return new FileMemory(path.c_str(), data, SIZE, 1);
     }},
    {"buffer",
     [](const std::string &path, Buffer &buffer) {
         // The buffer belongs to the fixture and is filled before the back end is built on it, so
         // the tests start reading at position 0.
         buffer.write(content().data(), 1, SIZE);
         return new FileBuffer(path.c_str(), &buffer);
     }},
};

class BackEndTest : public testing::TestWithParam<BackEnd> {
protected:
    void SetUp() override {
        root = makeTempDir("file");
        path = root + "data.bin";
        writeBytes(path, content());
        file.reset(GetParam().open(path, buffer));
        // A fatal failure here keeps the test body from running with a null back end.
        ASSERT_NE(file, nullptr);
    }
    void TearDown() override {
        // The back end goes before the directory that holds its file, and while the buffer it may
        // point to is still alive.
        file.reset();
        fs::remove_all(root);
    }

    std::string root;
    std::string path;
    Buffer buffer;
    std::unique_ptr<FileInterface> file;
};

TEST_P(BackEndTest, ReadsTheContentFromPositionZero) {
    EXPECT_EQ(std::string(file->getName()), path);
    EXPECT_EQ(file->getSize(), SIZE);
    EXPECT_EQ(file->tell(), 0);
    std::vector<unsigned char> bytes(SIZE);
    EXPECT_EQ(file->read(bytes.data(), 1, SIZE), size_t(SIZE));
    EXPECT_EQ(bytes, content());
    // A C stream raises its end flag only once a read runs past the last byte. Reading exactly 100
    // bytes is not enough, so this failing getc has to come before the eof check.
    EXPECT_EQ(file->getc(), -1);
    EXPECT_NE(file->eof(), 0);
}

// seekEnd counts backwards from the end: an offset of 10 gives position 90, and SIZE gives 0. The
// seekCur cases build on the case before them (20 + 30 = 50, then 50 - 10 = 40), so the table
// cannot be reordered freely.
TEST_P(BackEndTest, SeeksAgreeOnEveryBackEnd) {
    struct Case {
        int (FileInterface::*seek)(int);
        int offset;
        int position;
    };
    const Case cases[] = {
        {&FileInterface::seekSet, 50, 50},  {&FileInterface::seekEnd, 0, SIZE},
        {&FileInterface::seekEnd, 10, 90},  {&FileInterface::seekSet, 20, 20},
        {&FileInterface::seekCur, 30, 50},  {&FileInterface::seekCur, -10, 40},
        {&FileInterface::seekEnd, SIZE, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(((*file).*c.seek)(c.offset), 1);
        EXPECT_EQ(file->tell(), c.position);
        // Position 100 is valid to seek to but has no byte, and content()[100] would be out of
        // range.
        if (c.position < SIZE) {
            EXPECT_EQ(file->getc(), content()[c.position]);
        }
        // getc moved the position on by one. Without this step back, the seekCur by 30 would start
        // at 21 and end at 51.
        file->seekSet(c.position);
    }
}

TEST_P(BackEndTest, GetSizeKeepsThePosition) {
    file->seekSet(33);
    EXPECT_EQ(file->getSize(), SIZE);
    EXPECT_EQ(file->tell(), 33);
}

TEST_P(BackEndTest, ShortReadReturnsWholeElementsAndStopsAtTheEnd) {
    file->seekEnd(10);
    unsigned char bytes[12] = {};
    // Ten bytes are left, which is two elements of 4 and a remainder of 2. Only the two whole
    // elements count, yet the position ends at 100 rather than 98.
    EXPECT_EQ(file->read(bytes, 4, 3), size_t(2));
    EXPECT_EQ(0, memcmp(bytes, content().data() + 90, 8));
    EXPECT_EQ(file->tell(), SIZE);
}

INSTANTIATE_TEST_SUITE_P(File, BackEndTest, testing::ValuesIn(backEnds),
                         [](const testing::TestParamInfo<BackEnd> &info) {
                             return std::string(info.param.name);
                         });

// The memory back ends: a mapped file and a plain block behave alike.
class MemoryBackEndTest : public BackEndTest {};

TEST_P(MemoryBackEndTest, SeeksClampToTheBlockAndSucceed) {
    EXPECT_EQ(file->seekSet(-5), 1);
    EXPECT_EQ(file->tell(), 0);
    EXPECT_EQ(file->seekCur(1000), 1);
    EXPECT_EQ(file->tell(), SIZE);
    EXPECT_EQ(file->eof(), 1);
    // A negative offset points past the end (100 + 50 = 150) and is cut to 100; the 1000 below
    // gives -900 and is cut to 0.
    EXPECT_EQ(file->seekEnd(-50), 1);
    EXPECT_EQ(file->tell(), SIZE);
    EXPECT_EQ(file->seekEnd(1000), 1);
    EXPECT_EQ(file->tell(), 0);
    EXPECT_EQ(file->seekCur(0x7fffffff), 1);
    EXPECT_EQ(file->tell(), SIZE);
}

TEST_P(MemoryBackEndTest, ReadOnlyAndQuietAtTheEnd) {
    EXPECT_EQ(file->write("xyz", 1, 3), size_t(0));
    EXPECT_EQ(file->tell(), 0);
    // The refused write left the position at 0. The byte there is 200, so getc has to return it
    // unsigned; as a signed char it would be -56.
    EXPECT_EQ(file->getc(), content()[0]);
    file->seekEnd(0);
    EXPECT_EQ(file->getc(), -1);
    EXPECT_EQ(file->tell(), SIZE);
    EXPECT_EQ(file->flush(), 1);
    unsigned char byte = 0;
    EXPECT_EQ(file->read(&byte, 1, 1), size_t(0));
}

INSTANTIATE_TEST_SUITE_P(File, MemoryBackEndTest, testing::ValuesIn(backEnds + 1, backEnds + 3),
                         [](const testing::TestParamInfo<BackEnd> &info) {
                             return std::string(info.param.name);
                         });

class FileOpenTest : public testing::Test {
protected:
    void SetUp() override { root = makeTempDir("file"); }
    void TearDown() override { fs::remove_all(root); }

    std::string root;
};

TEST_F(FileOpenTest, StdioRefusesDirectoriesAndMissingFiles) {
    // On Linux fopen accepts a directory in a read mode and only the later reads fail, so a null
    // result takes more than a check of fopen's own.
    for (const char *mode : {"rb", "r", "r+", "ab"})
        EXPECT_EQ(FileStdio::open(root.c_str(), mode), nullptr) << mode;
    EXPECT_EQ(FileStdio::open((root + "missing").c_str(), "rb"), nullptr);
}

TEST_F(FileOpenTest, MapRefusesDirectoriesEmptyAndMissingFiles) {
    writeBytes(root + "empty", {});
    for (const std::string &name : {root, root + "empty", root + "missing"})
        EXPECT_EQ(FileMap::open(name.c_str()), nullptr) << name;
}

// A name longer than the system layer takes is refused, never opened or created cut short.
TEST_F(FileOpenTest, OverlongNamesAreRefusedRatherThanCut) {
    std::string path = root;
    // Linux limits a single name to 255 bytes, so the length has to come from nested directories.
    // The loop stops between 799 and 999 characters, leaving 24 to 224 for the file name: a root
    // of 20 grows to 824, and 199 are left.
    while (path.size() + 201 < 1000) {
        path.append(200, 'd').append("/");
        fs::create_directory(path);
    }
    path += std::string(1023 - path.size(), 'f');
    ASSERT_EQ(path.size(), 1023u);
    writeBytes(path, content());
    std::unique_ptr<FileInterface> exact(FileStdio::open(path.c_str(), "rb"));
    EXPECT_NE(exact, nullptr);
    std::unique_ptr<FileInterface> mapped(FileMap::open(path.c_str()));
    EXPECT_NE(mapped, nullptr);
    // Cut to 1023 characters, this name would be that of the existing file: "rb" would open the
    // wrong file and "wb" would empty it.
    std::string longer = path + "x";
    EXPECT_EQ(FileStdio::open(longer.c_str(), "rb"), nullptr);
    EXPECT_EQ(FileMap::open(longer.c_str()), nullptr);
    EXPECT_EQ(FileStdio::open(longer.c_str(), "wb"), nullptr);
    EXPECT_FALSE(fs::exists(longer));
    EXPECT_EQ(FileStdio::open(path.c_str(), std::string(64, 'r').c_str()), nullptr);
}

TEST_F(FileOpenTest, StdioWritesFlushesAndRefusesABadSeek) {
    std::string path = root + "out.bin";
    std::unique_ptr<FileInterface> file(FileStdio::open(path.c_str(), "wb+"));
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->write("abcdef", 2, 3), size_t(3));
    EXPECT_EQ(file->flush(), 0);
    // The file is still open here, so the six bytes are visible only because of the flush.
    EXPECT_EQ(fs::file_size(path), 6u);
    // Unlike the memory back ends, which clamp to 0 and succeed, this one reports a negative
    // position as a failure.
    EXPECT_EQ(file->seekSet(-5), 0);
    // Six bytes less 2 is position 4, the 'e'. C also requires a seek or flush between writing and
    // reading on an update stream.
    EXPECT_EQ(file->seekEnd(2), 1);
    EXPECT_EQ(file->getc(), 'e');
}

// Empty arrays reach the back ends with a null pointer (a mesh surface without vertices).
TEST_F(FileOpenTest, StdioMovesNothingForEmptyArrays) {
    std::string path = root + "empty.bin";
    std::unique_ptr<FileInterface> file(FileStdio::open(path.c_str(), "wb+"));
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->write(nullptr, 4, 0), size_t(0));
    EXPECT_EQ(file->write(nullptr, 0, 4), size_t(0));
    EXPECT_EQ(file->read(nullptr, 4, 0), size_t(0));
    EXPECT_EQ(file->tell(), 0);
    // The file is empty, so a read that tried for even one byte would have raised the end flag.
    EXPECT_EQ(file->eof(), 0);
}

TEST(FileBufferTest, WritesGrowTheBufferAndSurviveTheBackEnd) {
    Buffer buffer;
    {
        FileBuffer file("buffered", &buffer);
        EXPECT_EQ(file.write("hello", 1, 5), size_t(5));
        EXPECT_EQ(file.tell(), 5);
    }
    // The bytes live in the Buffer, not in the back end, so a second one finds them and starts at
    // position 0 again.
    FileBuffer again("buffered", &buffer);
    EXPECT_EQ(again.tell(), 0);
    EXPECT_EQ(again.getSize(), 5);
    char text[6] = {};
    EXPECT_EQ(again.read(text, 1, 5), size_t(5));
    EXPECT_STREQ(text, "hello");
}

// File without a file system opens standard files directly.
TEST_F(FileOpenTest, FileForwardsToItsBackEnd) {
    File file;
    EXPECT_EQ(file.isOpened(), 0);
    EXPECT_EQ(file.close(), 1);
    std::string path = root + "typed.bin";
    ASSERT_EQ(file.open(path.c_str(), "wb"), 1);
    EXPECT_EQ(file.writeInt(0x12345678), 1);
    EXPECT_EQ(file.writeString("text"), 1);
    EXPECT_EQ(file.close(), 1);
    EXPECT_EQ(file.isOpened(), 0);

    ASSERT_EQ(file.open(path.c_str(), "rb"), 1);
    EXPECT_EQ(std::string(file.getName()), path);
    // The int takes 4 bytes and the string 9, which makes 13; seekEnd(5) below therefore lands on
    // 8.
    EXPECT_EQ(file.getSize(), 4 + 4 + 5);
    EXPECT_EQ(file.readInt(), 0x12345678);
    EXPECT_STREQ(file.readString().get(), "text");
    EXPECT_EQ(file.getc(), -1);
    EXPECT_NE(file.eof(), 0);
    EXPECT_EQ(file.seekEnd(5), 1);
    EXPECT_EQ(file.tell(), 8);
    EXPECT_EQ(file.close(), 1);
    EXPECT_EQ(file.open((root + "missing").c_str(), "rb"), 0);
}

// Reopening and assigning close what they replace; the sanitizer's leak check watches that.
TEST_F(FileOpenTest, AssignmentMovesTheBackEnd) {
    std::string path = root + "moved.bin";
    writeBytes(path, content());
    File first;
    File second;
    ASSERT_EQ(first.open(path.c_str(), "rb"), 1);
    // The second open on the same object has to release the back end of the first.
    ASSERT_EQ(first.open(path.c_str(), "rb"), 1);
    ASSERT_EQ(second.open(path.c_str(), "rb"), 1);
    second.seekSet(7);
    // Assignment hands the open back end over and leaves the source closed. Position 7 proves it
    // is the same one, as a reopened file would start at 0.
    first = second;
    EXPECT_EQ(second.isOpened(), 0);
    EXPECT_EQ(first.tell(), 7);
    // Self-assignment must not close the back end it is about to keep.
    first = first;
    EXPECT_EQ(first.tell(), 7);
    // Left open on purpose, like first, so that the destructor has to release the back end.
    File third;
    ASSERT_EQ(third.open(path.c_str(), "rb"), 1);
}

} // namespace
