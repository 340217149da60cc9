// The typed readers and writers of Stream, byte by byte, over the in-memory Buffer.

#include "corelib/Stream.h"
#include "corelib/Buffer.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

Bytes bufferBytes(const Buffer &buffer) {
    const unsigned char *data = buffer.getData();
    return Bytes(data, data + buffer.getSize());
}

void load(Buffer &buffer, const Bytes &bytes) {
    buffer.write(bytes.data(), 1, bytes.size());
    buffer.seekSet(0);
}

void load(Buffer &buffer, const std::string &text) {
    load(buffer, Bytes(text.begin(), text.end()));
}

// One typed form: how it writes its value, the exact bytes that must result, and whether
// reading those bytes back gives the value again.
struct TypedCase {
    const char *name;
    std::function<int(Stream &)> write;
    std::function<bool(Stream &)> readsBack;
    Bytes bytes;
};

template <class Type>
TypedCase single(const char *name, Type value, int (Stream::*write)(Type), Type (Stream::*read)(),
                 Bytes bytes) {
    return {name, [=](Stream &s) { return (s.*write)(value); },
            [=](Stream &s) {
                Type back = (s.*read)();
                return memcmp(&back, &value, sizeof(Type)) == 0;
            },
            bytes};
}

template <class Type>
TypedCase array(const char *name, std::vector<Type> values, int (Stream::*write)(const Type *, int),
                int (Stream::*read)(Type *, int), Bytes bytes) {
    int n = static_cast<int>(values.size());
    return {name, [=](Stream &s) { return (s.*write)(values.data(), n); },
            [=](Stream &s) {
                std::vector<Type> back(values.size());
                return (s.*read)(back.data(), n) == 1 &&
                       memcmp(back.data(), values.data(), n * sizeof(Type)) == 0;
            },
            bytes};
}

const std::vector<TypedCase> &typedCases() {
    using S = Stream;
    using ULL = unsigned long long;
    static const std::vector<TypedCase> cases = {
        single<char>("Char", 'A', &S::writeChar, &S::readChar, {0x41}),
        single<unsigned char>("UChar", 0xfe, &S::writeUChar, &S::readUChar, {0xfe}),
        single<short>("Short", -2, &S::writeShort, &S::readShort, {0xfe, 0xff}),
        single<short>("ShortBig", 0x0102, &S::writeShortBig, &S::readShortBig, {0x01, 0x02}),
        single<unsigned short>("UShort", 0xa1b2, &S::writeUShort, &S::readUShort, {0xb2, 0xa1}),
        single<unsigned short>("UShortBig", 0xa1b2, &S::writeUShortBig, &S::readUShortBig,
                               {0xa1, 0xb2}),
        single<int>("Int", 0x01020304, &S::writeInt, &S::readInt, {0x04, 0x03, 0x02, 0x01}),
        single<int>("IntBig", 0x01020304, &S::writeIntBig, &S::readIntBig, {1, 2, 3, 4}),
        single<unsigned int>("UInt", 0xf1e2d3c4, &S::writeUInt, &S::readUInt,
                             {0xc4, 0xd3, 0xe2, 0xf1}),
        single<unsigned int>("UIntBig", 0xf1e2d3c4, &S::writeUIntBig, &S::readUIntBig,
                             {0xf1, 0xe2, 0xd3, 0xc4}),
        single<long long>("Long", static_cast<long long>(0x0102030405060708ULL), &S::writeLong,
                          &S::readLong, {8, 7, 6, 5, 4, 3, 2, 1}),
        single<long long>("LongBig", static_cast<long long>(ULL(0xf102030405060708)),
                          &S::writeLongBig, &S::readLongBig, {0xf1, 2, 3, 4, 5, 6, 7, 8}),
        single<float>("Float", 1.0f, &S::writeFloat, &S::readFloat, {0, 0, 0x80, 0x3f}),
        single<float>("FloatBig", 1.1f, &S::writeFloatBig, &S::readFloatBig,
                      {0x3f, 0x8c, 0xcc, 0xcd}),
        single<double>("Double", 1.0, &S::writeDouble, &S::readDouble,
                       {0, 0, 0, 0, 0, 0, 0xf0, 0x3f}),
        single<double>("DoubleBig", 1.1, &S::writeDoubleBig, &S::readDoubleBig,
                       {0x3f, 0xf1, 0x99, 0x99, 0x99, 0x99, 0x99, 0x9a}),
        array<short>("ShortArray", {0x0102, -2}, &S::writeShortArray, &S::readShortArray,
                     {0x02, 0x01, 0xfe, 0xff}),
        array<short>("ShortArrayBig", {0x0102, -2}, &S::writeShortArrayBig, &S::readShortArrayBig,
                     {0x01, 0x02, 0xff, 0xfe}),
        array<unsigned short>("UShortArray", {0xa1b2, 3}, &S::writeUShortArray, &S::readUShortArray,
                              {0xb2, 0xa1, 3, 0}),
        array<unsigned short>("UShortArrayBig", {0xa1b2, 3}, &S::writeUShortArrayBig,
                              &S::readUShortArrayBig, {0xa1, 0xb2, 0, 3}),
        array<int>("IntArray", {0x01020304, -1}, &S::writeIntArray, &S::readIntArray,
                   {4, 3, 2, 1, 0xff, 0xff, 0xff, 0xff}),
        array<int>("IntArrayBig", {0x01020304, 5}, &S::writeIntArrayBig, &S::readIntArrayBig,
                   {1, 2, 3, 4, 0, 0, 0, 5}),
        array<unsigned int>("UIntArray", {0xf1e2d3c4}, &S::writeUIntArray, &S::readUIntArray,
                            {0xc4, 0xd3, 0xe2, 0xf1}),
        array<unsigned int>("UIntArrayBig", {0xf1e2d3c4}, &S::writeUIntArrayBig,
                            &S::readUIntArrayBig, {0xf1, 0xe2, 0xd3, 0xc4}),
        array<long long>("LongArrayBig", {0x0102030405060708LL, -2}, &S::writeLongArrayBig,
                         &S::readLongArrayBig,
                         {1, 2, 3, 4, 5, 6, 7, 8, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xfe}),
        array<float>("FloatArray", {1.0f, -2.5f}, &S::writeFloatArray, &S::readFloatArray,
                     {0, 0, 0x80, 0x3f, 0, 0, 0x20, 0xc0}),
        array<float>("FloatArrayBig", {1.0f, -2.5f}, &S::writeFloatArrayBig, &S::readFloatArrayBig,
                     {0x3f, 0x80, 0, 0, 0xc0, 0x20, 0, 0}),
        array<double>("DoubleArray", {1.0}, &S::writeDoubleArray, &S::readDoubleArray,
                      {0, 0, 0, 0, 0, 0, 0xf0, 0x3f}),
        array<double>("DoubleArrayBig", {1.0, -2.5}, &S::writeDoubleArrayBig,
                      &S::readDoubleArrayBig,
                      {0x3f, 0xf0, 0, 0, 0, 0, 0, 0, 0xc0, 0x04, 0, 0, 0, 0, 0, 0}),
    };
    return cases;
}

class StreamTyped : public testing::TestWithParam<TypedCase> {};

TEST_P(StreamTyped, WritesExactBytesAndReadsThemBack) {
    const TypedCase &c = GetParam();
    Buffer buffer;
    ASSERT_EQ(c.write(buffer), 1);
    EXPECT_EQ(bufferBytes(buffer), c.bytes);
    buffer.seekSet(0);
    EXPECT_TRUE(c.readsBack(buffer));
    EXPECT_TRUE(buffer.eof());
}

// Cut one byte short, every form must fail: single values come back different (each case's last
// byte is not 0), arrays return 0.
TEST_P(StreamTyped, FailsOnTruncatedData) {
    const TypedCase &c = GetParam();
    Buffer buffer;
    load(buffer, Bytes(c.bytes.begin(), c.bytes.end() - 1));
    EXPECT_FALSE(c.readsBack(buffer));
}

INSTANTIATE_TEST_SUITE_P(Forms, StreamTyped, testing::ValuesIn(typedCases()),
                         [](const testing::TestParamInfo<TypedCase> &info) {
                             return std::string(info.param.name);
                         });

TEST(Stream, MissingBytesReadAsZero) {
    Buffer empty, plain, big;
    EXPECT_EQ(empty.readInt(), 0);
    load(plain, Bytes{0x01, 0x02});
    EXPECT_EQ(plain.readInt(), 0x0201);
    load(big, Bytes{0x01, 0x02});
    EXPECT_EQ(big.readIntBig(), 0x01020000);
}

// A stream that accepts a fixed number of bytes and then refuses every write.
class FullStream : public Stream {
public:
    explicit FullStream(size_t room) : room(room) {}
    int isOpened() override { return 1; }
    size_t read(void *, size_t, size_t) override { return 0; }
    size_t write(const void *, size_t size, size_t nmemb) override {
        size_t count = std::min(nmemb, room / size);
        room -= count * size;
        written += count * size;
        return count;
    }
    size_t room;
    size_t written = 0;
};

TEST(Stream, BigEndianArrayWriterStopsAtTheFirstFailure) {
    const int values[3] = {1, 2, 3};
    FullStream stream(6);
    EXPECT_EQ(stream.writeIntArrayBig(values, 3), 0);
    EXPECT_EQ(stream.written, 4u);
    EXPECT_EQ(stream.writeIntArrayBig(values, 0), 1);
    EXPECT_EQ(stream.writeIntArray(values, 3), 0);
}

/******************************************************************************\
*
* Strings
*
\******************************************************************************/

TEST(Stream, WriteStringCountsTheTerminator) {
    Buffer empty;
    EXPECT_EQ(empty.writeString(""), 1);
    EXPECT_EQ(bufferBytes(empty), (Bytes{1, 0, 0, 0, 0}));
    Buffer ab;
    EXPECT_EQ(ab.writeString("ab"), 1);
    EXPECT_EQ(bufferBytes(ab), (Bytes{3, 0, 0, 0, 'a', 'b', 0}));
    FullStream full(5);
    EXPECT_EQ(full.writeString("ab"), 0);
}

TEST(Stream, ReadStringReturnsTheText) {
    Buffer buffer;
    load(buffer, Bytes{3, 0, 0, 0, 'a', 'b', 0});
    StreamString s = buffer.readString();
    EXPECT_STREQ(s.get(), "ab");
    EXPECT_EQ(s.size(), 2);
}

struct BadString {
    const char *name;
    Bytes bytes;
};

class StreamBadString : public testing::TestWithParam<BadString> {};

TEST_P(StreamBadString, Throws) {
    Buffer buffer;
    load(buffer, GetParam().bytes);
    try {
        buffer.readString();
        FAIL() << "no exception";
    } catch (const char *message) {
        EXPECT_STREQ(message, "Stream::readString(): can't read string\n");
    }
}

// The huge length must fail at the end of the data, without first sizing a 2 GB text.
INSTANTIATE_TEST_SUITE_P(Cases, StreamBadString,
                         testing::Values(BadString{"NoTerminator", {3, 0, 0, 0, 'a', 'b', 'c'}},
                                         BadString{"ZeroLength", {0, 0, 0, 0}},
                                         BadString{"NegativeLength", {0xff, 0xff, 0xff, 0xff}},
                                         BadString{"NoLength", {3, 0}},
                                         BadString{"Truncated", {3, 0, 0, 0, 'a', 0}},
                                         BadString{"HugeLength", {0xff, 0xff, 0xff, 0x7f, 'a', 0}}),
                         [](const testing::TestParamInfo<BadString> &info) {
                             return std::string(info.param.name);
                         });

// Texts up to 1023 bytes stay in the inline store; longer ones end in storage of exact size.
TEST(Stream, ReadStringOfLongTexts) {
    for (int length : {1023, 1024, 5000, 70000}) {
        std::string text(length, 'x');
        text[length / 2] = 'y';
        Buffer buffer;
        buffer.writeString(text.c_str());
        buffer.seekSet(0);
        StreamString s = buffer.readString();
        EXPECT_EQ(s.size(), length);
        EXPECT_EQ(s.get(), text);
        EXPECT_EQ(s.getCapacity(), length < 1024 ? 1024 : length + 1);
        EXPECT_TRUE(buffer.eof());
    }
}

TEST(Stream, ReadStringIntoABoundedBuffer) {
    struct Case {
        Bytes bytes;
        int size;
        int result;
    };
    const Case cases[] = {
        {{3, 0, 0, 0, 'a', 'b', 0}, 3, 1},   {{3, 0, 0, 0, 'a', 'b', 0}, 2, 0},
        {{3, 0, 0, 0, 'a', 'b', 'c'}, 8, 0}, {{0, 0, 0, 0}, 8, 0},
        {{3, 0, 0, 0, 'a', 'b'}, 8, 0},      {{0xff, 0xff, 0xff, 0xff}, 8, 0},
    };
    for (const Case &c : cases) {
        Buffer buffer;
        load(buffer, c.bytes);
        char str[8] = "-------";
        EXPECT_EQ(buffer.readString(str, c.size), c.result);
        if (c.result) {
            EXPECT_STREQ(str, "ab");
        }
    }
}

/******************************************************************************\
*
* Text
*
\******************************************************************************/

TEST(Stream, ReadTokenKeepsEscapedQuotes) {
    Buffer buffer;
    load(buffer, std::string("  \"a b\\\"c\" d"));
    char token[16];
    EXPECT_EQ(buffer.readToken(token, sizeof(token)), 6);
    EXPECT_STREQ(token, "a b\\\"c");
    EXPECT_EQ(buffer.readToken(token, sizeof(token)), 1);
    EXPECT_STREQ(token, "d");
    EXPECT_EQ(buffer.readToken(token, sizeof(token)), 0);
    EXPECT_STREQ(token, "");
}

TEST(Stream, ReadTokenSplitsOnEveryWhitespaceByte) {
    Buffer buffer;
    load(buffer, std::string("one\ttwo\r\nthree \"\" four"));
    for (const char *expected : {"one", "two", "three", "", "four", ""}) {
        EXPECT_STREQ(buffer.readToken().get(), expected);
    }
}

TEST(Stream, ReadTokenStoresAtMostSizeMinusOneBytes) {
    Buffer buffer;
    load(buffer, std::string("abcdef"));
    char token[4] = "xxx";
    EXPECT_EQ(buffer.readToken(token, 1), 0);
    EXPECT_STREQ(token, "");
    EXPECT_EQ(buffer.tell(), 0);
    EXPECT_EQ(buffer.readToken(token, 4), 3);
    EXPECT_STREQ(token, "abc");
}

TEST(Stream, ReadTokenGrowsPastTheInlineStore) {
    std::string text(3000, 'q');
    Buffer buffer;
    load(buffer, "  " + text + " tail");
    StreamString token = buffer.readToken();
    EXPECT_EQ(token.get(), text);
    // 1024, then 2 x (1023 + 2) = 2050, then 2 x (2049 + 2).
    EXPECT_EQ(token.getCapacity(), 4102);
    EXPECT_STREQ(buffer.readToken().get(), "tail");
}

TEST(Stream, GetsDropsCarriageReturnsAndKeepsTheNewline) {
    Buffer buffer;
    load(buffer, std::string("ab\r\ncdefgh\nlast"));
    char line[8];
    EXPECT_EQ(buffer.gets(line, sizeof(line)), 3);
    EXPECT_STREQ(line, "ab\n");
    EXPECT_EQ(buffer.gets(line, 4), 3);
    EXPECT_STREQ(line, "cde");
    EXPECT_STREQ(buffer.readLine().get(), "fgh\n");
    EXPECT_STREQ(buffer.readLine().get(), "last");
    EXPECT_EQ(buffer.gets(line, sizeof(line)), 0);
}

TEST(Stream, ReadAllReturnsTheRest) {
    std::string text(10000, 'r');
    Buffer buffer;
    load(buffer, "skip " + text);
    buffer.seekSet(5);
    StreamString rest = buffer.readAll();
    EXPECT_EQ(rest.size(), 10000);
    EXPECT_EQ(rest.get(), text);
}

// A text whose terminator would not fit an int size is refused before its storage is sized.
TEST(Stream, TextsPastTheLargestSizeAreRefused) {
    StreamString text(5);
    for (int size : {StreamString::MAX_SIZE + 1, INT_MAX}) {
        try {
            text.resize(size);
            ADD_FAILURE() << size << " was accepted";
        } catch (const char *message) {
            EXPECT_STREQ(message, "StreamString::resize(): string is too long\n");
        }
    }
    EXPECT_EQ(text.size(), 5);
    EXPECT_THROW(StreamString{INT_MAX}, const char *);
}

TEST(Stream, PrintfCutsAt4095Bytes) {
    Buffer buffer;
    EXPECT_EQ(buffer.printf("%d-%s", 42, "x"), 1);
    EXPECT_EQ(bufferBytes(buffer), (Bytes{'4', '2', '-', 'x'}));
    std::string text(5000, 'p');
    Buffer cut;
    cut.printf("%s", text.c_str());
    EXPECT_EQ(cut.getSize(), 4095);
}

/******************************************************************************\
*
* Copies
*
\******************************************************************************/

TEST(Stream, CopiesWholeElementsBetweenStreams) {
    for (int size : {10, 4096, 4097, 100000}) {
        Bytes bytes(size);
        for (int i = 0; i < size; i++) {
            bytes[i] = static_cast<unsigned char>(i * 7);
        }
        Buffer src;
        load(src, bytes);
        Buffer dest;
        EXPECT_EQ(src.readStream(dest, 4, size), static_cast<size_t>(size / 4));
        EXPECT_EQ(dest.getSize(), size / 4 * 4);
        EXPECT_TRUE(std::equal(dest.getData(), dest.getData() + dest.getSize(), bytes.begin()));
        src.seekSet(0);
        Buffer back;
        EXPECT_EQ(back.writeStream(src, 1, size), static_cast<size_t>(size));
        EXPECT_EQ(bufferBytes(back), bytes);
    }
}

} // namespace
