// The SWF reader: the header and its length checks, bit and byte fields over byte tables,
// reads that would leave the data, the shared records and their operations, the filter list,
// and 10^4 random fields written by the Python writer read back equal.

#include "flash/FlashParser.h"
#include "math/Mat4.h"
#include "tests/flash/SwfFixtures.h"
#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's allocation hooks (GCC ships no header for them).
extern "C" int __sanitizer_install_malloc_and_free_hooks(
    void (*malloc_hook)(const volatile void *, size_t), void (*free_hook)(const volatile void *));
#endif

namespace {

// Bit fields, most significant bit first, as the format writes them.
class BitWriter {
public:
    // Appends the low n bits of v, highest first, and returns the writer so that fields can be
    // chained. Bits of v above n are dropped, and n = 0 writes nothing.
    BitWriter &ub(int n, unsigned long long v) {
        for (int i = n - 1; i >= 0; i--)
            bit((v >> i) & 1);
        return *this;
    }
    // The cast wraps a negative value to two's complement and ub keeps its low n bits: -2 in 10
    // bits becomes 1111111110. The value must fit in n bits including its sign, or it reads back
    // as another number.
    BitWriter &sb(int n, long long v) { return ub(n, static_cast<unsigned long long>(v)); }
    std::vector<uint8_t> bytes() const { return out; }

private:
    // Starts a zero byte at each multiple of eight bits, so an unfinished last byte is already
    // padded with zeros. With count at 3, the bit lands at shift 7 - 3 = 4.
    void bit(int b) {
        if (count % 8 == 0)
            out.push_back(0);
        out.back() |= uint8_t(b << (7 - count % 8));
        count++;
    }
    std::vector<uint8_t> out;
    // Bits written so far; out holds just enough bytes for them, so 66 bits take 9 bytes.
    int count = 0;
};

// The largest block asked of the allocator while watching_blocks is set, as AddressSanitizer's
// hooks see them (the test build's; other builds watch nothing).
size_t largest_block = 0;
// The hooks see the allocations of the whole process, so a test sets this only around the call it
// measures.
bool watching_blocks = false;
#if defined(__SANITIZE_ADDRESS__)
// The constant exists for its initializer, which installs the hooks during static initialization,
// before a test runs.
const int block_hooks = __sanitizer_install_malloc_and_free_hooks(
    [](const volatile void *, size_t size) {
        if (watching_blocks)
            largest_block = std::max(largest_block, size);
    },
    [](const volatile void *) {});
#endif

// The folder is made once for the suite, while gtest builds a new fixture, and so a new parser and
// log, for each test.
class FlashParserTest : public testing::Test {
protected:
    static void SetUpTestSuite() { folder = new SwfFolder("flash_parser"); }
    static void TearDownTestSuite() {
        delete folder;
        folder = nullptr;
    }

    // A parser over the given movie data.
    FlashParser &over(const std::vector<uint8_t> &data) {
        // EXPECT rather than ASSERT, because gtest's fatal assertions need a function returning
        // void. The reference returned is the one parser member: a second call replaces the data
        // under references kept from the first, so records must be read before the next call.
        // Offsets count from the first byte of data, after the file header.
        EXPECT_TRUE(parser.load(folder->writeData("data.swf", data).c_str()));
        return parser;
    }

    static SwfFolder *folder;
    FlashParser parser;
    LogRecorder log;
};

SwfFolder *FlashParserTest::folder = nullptr;

TEST_F(FlashParserTest, BitAndByteFieldsReadAsTheFormatWritesThem) {
    struct Case {
        const char *name;
        std::vector<uint8_t> data;
        std::function<double(FlashParser &)> read;
        double expected;
        int consumed; // bytes
    };
    // Worked values: FB divides a signed field by 65536, so the 17 bits 0x18000 are 0x18000 -
    // 0x20000 = -0x8000, or -0.5. Fixed8 divides a little-endian 16-bit value by 256: 80 0C is
    // 0x0C80 = 3200, or 12.5. The double stores its high 32-bit word first, each word
    // little-endian. An encoded integer takes 7 bits a byte, low ones first: 80 01 is 0 + (1 << 7)
    // = 128. The fifth byte ends it in any case, leaving 0x55 unread.
    const Case cases[] = {
        {"SB[4] of 1111", {0xf0}, [](FlashParser &p) { return p.readSBits(4); }, -1, 1},
        {"FB[18] of 0x10000", {0x40, 0x00, 0x00},
         [](FlashParser &p) { return p.readFBits(18); }, 1.0, 3},
        {"FB[17] of 0x18000", {0xc0, 0x00, 0x00},
         [](FlashParser &p) { return p.readFBits(17); }, -0.5, 3},
        {"UB[32] of ones", {0xff, 0xff, 0xff, 0xff},
         [](FlashParser &p) { return p.readUBits(32); }, 4294967295.0, 4},
        {"SB[32] of ones", {0xff, 0xff, 0xff, 0xff},
         [](FlashParser &p) { return p.readSBits(32); }, -1, 4},
        {"UB[0]", {0xff}, [](FlashParser &p) { return p.readUBits(0); }, 0, 0},
        {"Fixed8 00 18", {0x00, 0x18}, [](FlashParser &p) { return p.readFixed8(); }, 24.0, 2},
        {"Fixed8 80 0C", {0x80, 0x0c}, [](FlashParser &p) { return p.readFixed8(); }, 12.5, 2},
        {"Fixed8 00 FF", {0x00, 0xff}, [](FlashParser &p) { return p.readFixed8(); }, -1.0, 2},
        {"Fixed 0x00018000", {0x00, 0x80, 0x01, 0x00},
         [](FlashParser &p) { return p.readFixed(); }, 1.5, 4},
        {"double 0x3FF00000 0x00000000", {0x00, 0x00, 0xf0, 0x3f, 0, 0, 0, 0},
         [](FlashParser &p) { return p.readDouble(); }, 1.0, 8},
        {"EncodedU32 80 01", {0x80, 0x01}, [](FlashParser &p) { return p.readEncodedU32(); },
         128, 2},
        {"EncodedU32 of five bytes", {0xff, 0xff, 0xff, 0xff, 0x0f, 0x55},
         [](FlashParser &p) { return p.readEncodedU32(); }, 4294967295.0, 5},
        {"S16 FF FF", {0xff, 0xff}, [](FlashParser &p) { return p.readS16(); }, -1, 2},
        {"U32", {0x01, 0x02, 0x03, 0x84}, [](FlashParser &p) { return p.readU32(); },
         double(0x84030201u), 4},
        {"float 1.5", {0x00, 0x00, 0xc0, 0x3f}, [](FlashParser &p) { return p.readFloat(); },
         1.5, 4},
        // A byte read after bit fields starts at the next whole byte.
        {"U8 after UB[3]", {0xff, 0x2a},
         [](FlashParser &p) {
             // Takes three bits of 0xff; the other five are dropped by readU8, which answers the
             // next byte, 0x2a = 42.
             p.readUBits(3);
             return p.readU8();
         },
         42, 2},
        // Bits that straddle four bytes: 4 pending, then 2 whole bytes, then 4 of the next.
        {"UB[4] then UB[24]", {0xa1, 0x23, 0x45, 0x67},
         [](FlashParser &p) {
             // Takes the digit a of a1 23 45 67; the next 24 bits are 1 23 45 6, and the final 7
             // is left for align to drop.
             p.readUBits(4);
             return p.readUBits(24);
         },
         double(0x123456), 4},
    };
    for (const Case &c : cases) {
        std::vector<uint8_t> data = c.data;
        data.push_back(0x99); // a byte after the field, never read
        FlashParser &p = over(data);
        // The readers' different result types are compared as double, which holds every 32-bit
        // integer and float exactly.
        EXPECT_EQ(c.read(p), c.expected) << c.name;
        // Rounds a partly read byte up, so that the offset counts whole bytes: SB[4] consumes 1.
        // With no bits pending it must not move, as UB[0] expects 0.
        p.align();
        EXPECT_EQ(p.getOffset(), c.consumed) << c.name;
        EXPECT_FALSE(p.isFailed()) << c.name;
    }
    // A RECT of zero-bit fields is all zeros and takes 5 bits; the 3 bits after it remain.
    FlashParser &p = over({0x05});
    // 0x05 is 00000 101: the first five bits give a field width of 0, so the four coordinates take
    // no bits, and 101 = 5 is left for the read below.
    FlashRect zero(p);
    EXPECT_EQ(zero, FlashRect(0, 0, 0, 0));
    EXPECT_EQ(p.readUBits(3), 5u);
}

TEST_F(FlashParserTest, TagHeadersShortAndLong) {
    // The header is a little-endian 16-bit value with the code above the low six bits and the
    // length in them: 0x0008 is code 0, length 8. The tag then ends at 2 + 8 = 10.
    std::vector<uint8_t> data = {0x08, 0x00};
    data.resize(2 + 8);
    FlashTag tag;
    EXPECT_TRUE(over(data).readTag(tag));
    EXPECT_EQ(tag.code, 0);
    EXPECT_EQ(tag.length, 8);
    EXPECT_EQ(parser.getTagEnd(), 10);

    // 0x0fbf is code 62 with 63 in the six length bits, which announces a 32-bit length after it:
    // here 16, making the header 6 bytes.
    data = {0xbf, 0x0f, 0x10, 0x00, 0x00, 0x00};
    data.resize(6 + 16);
    EXPECT_TRUE(over(data).readTag(tag));
    EXPECT_EQ(tag.code, 62);
    EXPECT_EQ(tag.length, 16);
    EXPECT_EQ(parser.getOffset(), 6);

    // A body longer than what is left of the data fails the tag.
    EXPECT_FALSE(over({0xbf, 0x0f, 0x11, 0x00, 0x00, 0x00}).readTag(tag));
    EXPECT_TRUE(parser.isFailed());
    // This length is -1 when taken as a signed 32-bit value, and must be refused like one that is
    // merely too large.
    EXPECT_FALSE(over({0xbf, 0x0f, 0xff, 0xff, 0xff, 0xff}).readTag(tag));
    // Here the 16-bit header itself is cut short.
    EXPECT_FALSE(over({0x3f}).readTag(tag));
}

// Every reader stops at the end of the data: the read that would cross it answers 0, reads
// nothing beyond, moves to the end and fails the tag. Bit widths above 32 fail too.
TEST_F(FlashParserTest, ReadsNeverLeaveTheData) {
    struct Case {
        const char *name;
        int available;
        std::function<double(FlashParser &)> read;
    };
    // The plain readers get fewer bytes than they need. The widths 33, 40 and -1 get 8 bytes,
    // enough for 40 bits, so it is the width that must fail them. For RECT and MATRIX the last
    // field is checked: a RECT of 31-bit fields needs 5 + 4 * 31 = 129 bits and has 80, so it
    // fails in its third field and the fourth must still answer 0.
    const Case cases[] = {
        {"U8", 0, [](FlashParser &p) { return p.readU8(); }},
        {"U16", 1, [](FlashParser &p) { return p.readU16(); }},
        {"S16", 1, [](FlashParser &p) { return p.readS16(); }},
        {"U32", 3, [](FlashParser &p) { return p.readU32(); }},
        {"Fixed", 3, [](FlashParser &p) { return p.readFixed(); }},
        {"Fixed8", 1, [](FlashParser &p) { return p.readFixed8(); }},
        {"float", 2, [](FlashParser &p) { return p.readFloat(); }},
        {"double", 7, [](FlashParser &p) { return p.readDouble(); }},
        {"EncodedU32", 2, [](FlashParser &p) { return p.readEncodedU32(); }},
        {"UB[17]", 2, [](FlashParser &p) { return p.readUBits(17); }},
        {"SB[9]", 1, [](FlashParser &p) { return p.readSBits(9); }},
        {"UB[33]", 8, [](FlashParser &p) { return p.readUBits(33); }},
        {"SB[40]", 8, [](FlashParser &p) { return p.readSBits(40); }},
        {"FB[-1]", 8, [](FlashParser &p) { return p.readFBits(-1); }},
        {"RGB", 2, [](FlashParser &p) { return p.readRGB().b; }},
        {"skip", 3, [](FlashParser &p) {
             p.skip(4);
             return 0.0;
         }},
        {"RECT of 31-bit fields", 10, [](FlashParser &p) { return FlashRect(p).ymax; }},
        {"MATRIX", 2, [](FlashParser &p) { return FlashMatrix(p).translate_y; }},
    };
    for (const Case &c : cases) {
        // 0xff bytes: an encoded integer that never ends, the widest RECT and MATRIX fields.
        std::vector<uint8_t> data(size_t(c.available), 0xff);
        FlashParser &p = over(data);
        EXPECT_EQ(c.read(p), 0.0) << c.name;
        EXPECT_TRUE(p.isFailed()) << c.name;
        EXPECT_TRUE(p.isEnd()) << c.name;
        EXPECT_EQ(p.getOffset(), c.available) << c.name;
    }
    // readData reads nothing when the bytes are not all there; readString stops at the end.
    FlashParser &p = over({'a', 'b', 'c'});
    char bytes[4] = {'x', 'x', 'x', 'x'};
    // Four bytes are asked of three; the buffer must keep its x, so a short read is refused whole
    // rather than filled in part.
    EXPECT_FALSE(p.readData(bytes, 4));
    EXPECT_EQ(bytes[0], 'x');
    // Rewinds to the first byte and clears the failure, so that the checks after readString see
    // only what readString did.
    p.setOffset(0);
    p.clearFailed();
    String text;
    p.readString(text);
    EXPECT_STREQ(text.get(), "abc");
    EXPECT_TRUE(p.isEnd());
    EXPECT_FALSE(p.isFailed());
    // Inside a narrower limit (an action's payload) a string must end before the limit.
    p.setOffset(0);
    // setLimit returns the limit it replaces, which the caller hands back to restoreLimit; here
    // that is 3, the length of the data.
    int limit = p.setLimit(2);
    p.readString(text);
    EXPECT_STREQ(text.get(), "ab");
    EXPECT_TRUE(p.isFailed());
    p.restoreLimit(limit);
    EXPECT_EQ(p.getLimit(), 3);
}

// Header lengths are checked before anything is allocated for them; each failed load reports
// exactly one error.
TEST_F(FlashParserTest, HeaderLengthsAreCheckedBeforeAllocating) {
    // The length field counts the 8 header bytes and the uncompressed body, also in packed files.
    // The script prints the body's size, so the expected lengths below follow from the writer
    // instead of being repeated here.
    std::string printed = folder->python(R"(
body = w.rect(0, 2000, 0, 1000) + w.fixed8(12) + w.u16(1) + w.show_frame() + w.end()
def plain(length, version=6, data=body):
    return b'FWS' + w.u8(version) + w.u32(length) + data
def packed(length, data=body):
    return b'CWS' + w.u8(9) + w.u32(length) + w.zlib.compress(data)
files = {
    'plain.swf': plain(8 + len(body)),
    'plain_longer_file.swf': plain(8 + len(body) - 2),
    'plain_short.swf': plain(9 + len(body)),
    'plain_below_header.swf': plain(4),
    'plain_zero.swf': plain(0),
    'plain_empty.swf': plain(8, data=b''),
    'packed.swf': packed(8 + len(body)),
    'packed_longer.swf': packed(9 + len(body)),
    'packed_shorter.swf': packed(7 + len(body)),
    'packed_below_header.swf': packed(3),
    'packed_huge.swf': packed(2 ** 31),
    'packed_32_bits.swf': packed(2 ** 32 - 1),
    'packed_damaged.swf': b'CWS\x09' + w.u32(8 + len(body)) + b'\x78\x9c\xff\xff',
    'magic.swf': b'FWX' + w.u8(8) + w.u32(8 + len(body)) + body,
    'seven_bytes.swf': b'FWS\x08\x0f\x00\x00',
}
for name, data in files.items():
    open(name, 'wb').write(data)
print(len(body))
)");
    const int body = std::stoi(printed);
    const std::string read = "FlashParser::load(): can't read \"%s\" file\n";
    const std::string inflate = "FlashParser::load(): can't decompress \"%s\" file\n";
    struct Case {
        const char *file;
        std::string error; // empty: loads
        // What getLength answers: the data after the header, or 0 when the load fails.
        int length;
        int version;
    };
    // A plain file may be longer than its header says and is cut to the stated length, so two
    // bytes less gives body - 2. A packed body must inflate to exactly the stated size: one byte
    // more or less fails. The unknown magic is printed as a little-endian 32-bit value that
    // includes the version byte: 46 57 58 08 is 0x8585746.
    const Case cases[] = {
        {"plain.swf", "", body, 6},
        {"plain_longer_file.swf", "", body - 2, 6},
        {"plain_short.swf", read, 0, 0},
        {"plain_below_header.swf", read, 0, 0},
        {"plain_zero.swf", read, 0, 0},
        {"plain_empty.swf", "", 0, 6},
        {"packed.swf", "", body, 9},
        {"packed_longer.swf", inflate, 0, 0},
        {"packed_shorter.swf", inflate, 0, 0},
        {"packed_below_header.swf", inflate, 0, 0},
        {"packed_huge.swf", inflate, 0, 0},
        {"packed_32_bits.swf", inflate, 0, 0},
        {"packed_damaged.swf", inflate, 0, 0},
        {"magic.swf", "FlashParser::load(): unknown magic 0x8585746 in \"%s\" file\n", 0, 0},
        {"seven_bytes.swf", read, 0, 0},
        {"missing.swf", "FlashParser::load(): can't open \"%s\" file\n", 0, 0},
    };
    for (const Case &c : cases) {
        std::string path = folder->path(c.file);
        log.clear();
        // A new parser for each file, so that the zero length and version expected after a failure
        // can't be left from, or hidden by, an earlier load.
        FlashParser p;
        largest_block = 0;
        // Set after the path is built and cleared before the checks, so that only the load's own
        // allocations count.
        watching_blocks = true;
        int loaded = p.load(path.c_str());
        watching_blocks = false;
        // The limit is 1 MiB, far below the 2 ** 31 and 2 ** 32 - 1 bytes that two of the packed
        // headers claim. Without the hooks largest_block stays 0 and this holds trivially.
        EXPECT_LT(largest_block, size_t(1) << 20) << c.file;
        EXPECT_EQ(loaded, c.error.empty()) << c.file;
        EXPECT_EQ(p.getLength(), c.length) << c.file;
        EXPECT_EQ(p.getVersion(), c.version) << c.file;
        std::string expected = c.error;
        if (size_t at = expected.find("%s"); at != std::string::npos)
            expected.replace(at, 2, path);
        // Comparing the whole log shows both that the right error came and that no second one
        // followed; a successful load must leave it empty.
        EXPECT_EQ(log.errors, expected) << c.file;
        if (loaded && c.length > 0) {
            // plain_empty.swf loads with nothing to read, hence the length test above. For the
            // others the frame rectangle and rate show that the data is intact, not just its
            // length.
            EXPECT_EQ(FlashRect(p), FlashRect(0, 2000, 0, 1000)) << c.file;
            EXPECT_EQ(p.readFixed8(), 12.0f) << c.file;
        }
    }
}

TEST_F(FlashParserTest, RecordsAndTheirDefaults) {
    // CXFORM without alpha: multiply (256, 128, 0), add (1, -2, 3); alpha untouched.
    BitWriter bits;
    // Two flags for add and multiply terms, a 4-bit field width, then the multiply terms before
    // the add terms. 256 stands for a factor of 1, and needs 10 bits because a signed 9-bit field
    // ends at 255.
    bits.ub(1, 1).ub(1, 1).ub(4, 10).sb(10, 256).sb(10, 128).sb(10, 0);
    bits.sb(10, 1).sb(10, -2).sb(10, 3);
    FlashParser &p = over(bits.bytes());
    // The second argument is the number of components in the record. With 3 no alpha terms are
    // read, so alpha keeps its neutral factor 256 and addend 0.
    FlashCXForm rgb(p, 3);
    EXPECT_EQ(rgb.mult_r, 256);
    EXPECT_EQ(rgb.mult_g, 128);
    EXPECT_EQ(rgb.mult_b, 0);
    EXPECT_EQ(rgb.mult_a, 256);
    EXPECT_EQ(rgb.add_g, -2);
    EXPECT_EQ(rgb.add_a, 0);
    // Without terms: the identity.
    FlashCXForm none(over({0x00}), 4);
    EXPECT_EQ(none, FlashCXForm());
    // MATRIX without scale and rotation keeps them at the identity.
    BitWriter m;
    // Two zero flags for scale and rotation, a 5-bit width of 8, then the translation, which has
    // no flag and is always present.
    m.ub(1, 0).ub(1, 0).ub(5, 8).sb(8, -100).sb(8, 50);
    FlashMatrix translated(over(m.bytes()));
    EXPECT_EQ(translated.scale_x, 1.0f);
    EXPECT_EQ(translated.rotate_skew_1, 0.0f);
    EXPECT_EQ(translated.translate_x, -100.0f);
    EXPECT_EQ(translated.translate_y, 50.0f);
    // Gradient records, the edit-text layout and FileAttributes.
    FlashParser &g = over({7, 1, 2, 3, 9, 4, 5, 6, 128});
    // Both records come from one parser, so their order of declaration matters: this one takes
    // four bytes (ratio and RGB, alpha set to 255), the next five (ratio and RGBA).
    FlashGradientRecord three(g, 3);
    FlashGradientRecord four(g, 4);
    EXPECT_EQ(three.ratio, 7);
    EXPECT_EQ(three.color, FlashColor(1, 2, 3, 255));
    EXPECT_EQ(four.color, FlashColor(4, 5, 6, 128));
    // One alignment byte, then four little-endian 16-bit values; leading is signed, so fe ff is
    // -2.
    FlashEditLayout layout(over({2, 0x10, 0x00, 0x20, 0x00, 0x30, 0x00, 0xfe, 0xff}));
    EXPECT_EQ(layout.align, 2);
    EXPECT_EQ(layout.left_margin, 16);
    EXPECT_EQ(layout.right_margin, 32);
    EXPECT_EQ(layout.indent, 48);
    EXPECT_EQ(layout.leading, -2);
    EXPECT_EQ(FlashFileAttributes(over({0x08, 0, 0, 0})).actionscript3, 1);
    // All bits but 0x08 of the first byte are set, so a reader that tested another bit would
    // answer 1. The offset of 4 below shows that the whole 32-bit record is consumed.
    EXPECT_EQ(FlashFileAttributes(over({0xf7, 0xff, 0xff, 0xff})).actionscript3, 0);
    EXPECT_EQ(parser.getOffset(), 4);
}

TEST_F(FlashParserTest, FilterListsAreSkippedBySize) {
    // A count of 2, then id 1 with a 9-byte body and id 6 with an 80-byte body. A wrong skip would
    // move the offset, or take a filler byte for an id.
    std::vector<uint8_t> blur_and_matrix = {2, 1};
    blur_and_matrix.resize(2 + 9, 0x11);
    blur_and_matrix.push_back(6);
    blur_and_matrix.resize(blur_and_matrix.size() + 80, 0x22);
    blur_and_matrix.push_back(0x99);
    FlashParser &p = over(blur_and_matrix);
    FlashFilterList filters(p);
    // The count, then each id with its body: 1 + 10 + 81 = 92, which leaves the trailing 0x99
    // unread.
    EXPECT_EQ(p.getOffset(), 1 + (1 + 9) + (1 + 80));
    EXPECT_EQ(log.errors, "");

    // Counted bodies: gradient glow with 2 colours, convolution 2 x 3, gradient bevel with 1.
    std::vector<uint8_t> counted = {3, 4, 2};
    // Five bytes for each colour and 19 fixed ones: 10 + 19 = 29 after the colour count.
    counted.resize(counted.size() + 5 * 2 + 19);
    counted.insert(counted.end(), {5, 2, 3});
    // Four bytes for each of the 2 * 3 matrix cells and 13 fixed ones: 24 + 13 = 37 after the two
    // dimensions.
    counted.resize(counted.size() + 4 * 6 + 13);
    counted.insert(counted.end(), {7, 1});
    counted.resize(counted.size() + 5 + 19);
    FlashParser &q = over(counted);
    FlashFilterList more(q);
    // The three bodies fill the data exactly, 98 bytes in all, so a size wrong by one byte shows
    // here or as a failed read.
    EXPECT_EQ(q.getOffset(), int(counted.size()));
    EXPECT_FALSE(q.isFailed());

    // An unknown id skips nothing: the next id is the byte after it.
    FlashParser &u = over({2, 9, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
    FlashFilterList unknown(u);
    EXPECT_EQ(log.errors, "FlashFilterList::FlashFilterList(): unknown filter 9\n");
    // The count and the unknown id, then id 1 with its 9-byte body: the list goes on after the
    // error.
    EXPECT_EQ(u.getOffset(), 2 + 1 + 9);
}

TEST_F(FlashParserTest, RecordOperations) {
    FlashRect r(0, 100, 0, 50);
    r.unite(FlashRect(-20, 40, 10, 80));
    EXPECT_EQ(r, FlashRect(-20, 100, 0, 80));
    FlashRect empty;
    EXPECT_TRUE(empty.isEmpty());
    // Uniting with an empty rectangle must change nothing, whatever coordinates the empty one
    // holds.
    r.unite(empty);
    EXPECT_EQ(r, FlashRect(-20, 100, 0, 80));

    // Half-open containment and overlap.
    FlashRect box(0, 10, 0, 10);
    EXPECT_TRUE(box.inside(0, 0));
    EXPECT_TRUE(box.inside(9, 9));
    EXPECT_FALSE(box.inside(10, 5));
    EXPECT_FALSE(box.inside(5, -1));
    struct Overlap {
        FlashRect other;
        int expected;
    };
    const Overlap overlaps[] = {
        {FlashRect(5, 15, 5, 15), 1},  {FlashRect(10, 20, 0, 10), 0},
        {FlashRect(-10, 0, 0, 10), 1}, {FlashRect(-10, -1, 0, 10), 0},
        {FlashRect(0, 10, 10, 20), 0}, {FlashRect(2, 3, 2, 3), 1},
    };
    for (const Overlap &o : overlaps)
        EXPECT_EQ(box.overlaps(o.other), o.expected) << o.other.xmin << " " << o.other.ymin;

    // Transform: the corners' bounding box, truncated toward zero, saturated.
    FlashMatrix turn;
    // A quarter turn with x doubled maps (x, y) to (0.5 - y, 2x). The corners then span -19.5 to
    // 0.5 and 0 to 20, and truncation gives -19 and 0, where rounding down would give -20.
    turn.setScaleRotation(2.0f, 1.0f, float(M_PI / 2));
    turn.translate_x = 0.5f;
    FlashRect t(0, 10, 0, 20);
    EXPECT_TRUE(t.transform(turn.getMat4()));
    EXPECT_EQ(t, FlashRect(-19, 0, 0, 20));
    FlashMatrix huge;
    // The products, 1e30 and -1e30, are far outside int, where a plain C++ conversion is
    // undefined; the result must stop at INT_MIN and INT_MAX.
    huge.scale_x = 1e30f;
    FlashRect h(-1, 1, 0, 1);
    EXPECT_TRUE(h.transform(huge.getMat4()));
    EXPECT_EQ(h, FlashRect(INT_MIN, INT_MAX, 0, 1));
    FlashRect none;
    // An empty rectangle answers false and stays as it was; its corners are not transformed.
    EXPECT_FALSE(none.transform(turn.getMat4()));
    EXPECT_EQ(none, FlashRect());

    // Scale and rotation: read, set together, set one keeping the others.
    FlashMatrix m;
    m.setScaleRotation(3.0f, 2.0f, 0.5f);
    EXPECT_FLOAT_EQ(m.getScaleX(), 3.0f);
    EXPECT_FLOAT_EQ(m.getScaleY(), 2.0f);
    EXPECT_FLOAT_EQ(m.getRotation(), 0.5f);
    // Scale and rotation share the four matrix terms, so changing one has to rebuild terms that
    // also carry the others. The checks allow gtest's few units of float rounding.
    m.setScaleX(4.0f);
    EXPECT_FLOAT_EQ(m.getScaleX(), 4.0f);
    EXPECT_FLOAT_EQ(m.getScaleY(), 2.0f);
    EXPECT_FLOAT_EQ(m.getRotation(), 0.5f);
    m.setRotation(-1.0f);
    EXPECT_FLOAT_EQ(m.getRotation(), -1.0f);
    EXPECT_FLOAT_EQ(m.getScaleX(), 4.0f);
    FlashMatrix mirror;
    mirror.scale_x = -1.0f;
    mirror.rotate_skew_0 = 0.5f;
    EXPECT_FLOAT_EQ(mirror.getRotation(), -std::atan2(0.5f, -1.0f));
    // Here the terms are only copied, so they compare exactly. rotate_skew_0 is x's share of y
    // (row 1, column 0) and rotate_skew_1 is y's share of x.
    mat4 mm = m.getMat4();
    EXPECT_EQ(mm.m00, m.scale_x);
    EXPECT_EQ(mm.m10, m.rotate_skew_0);
    EXPECT_EQ(mm.m01, m.rotate_skew_1);
    EXPECT_EQ(mm.m22, 1.0f);

    // Colour transforms: clamped channels and the tint of white.
    FlashCXForm c;
    c.mult_r = 128;
    c.mult_g = 512;
    c.mult_b = -256;
    c.add_b = 300;
    c.add_a = -10;
    // Each channel is value * mult / 256 + add, clamped to 0..255: 200 * 128 / 256 = 100; 200 * 2
    // = 400, clamped to 255; -100 + 300 = 200; 5 - 10 = -5, clamped to 0.
    EXPECT_EQ(c.apply(FlashColor(200, 200, 100, 5)), FlashColor(100, 255, 200, 0));
    // White counts as 256 here, so each channel is mult + add, clamped: 128, 512 to 255, -256 +
    // 300 = 44, 256 - 10 = 246. Applying the transform to 255 would give 45 and 245 for the last
    // two.
    EXPECT_EQ(c.getWhite(), FlashColor(128, 255, 44, 246));
}

// 10^4 random RECT, MATRIX, CXFORM (with and without alpha), EncodedU32, Fixed8, Fixed and
// double fields, written by the Python writer and read back equal.
TEST_F(FlashParserTest, RandomFieldsReadBackAsWritten) {
    // The fixed seed repeats the same fields on every run. Values the parser returns as float are
    // narrowed by f32 first, so that equality can be exact, and 17 significant digits carry a
    // double through text unchanged. NaN is drawn again because it never equals itself.
    folder->python(R"(
import random, struct
random.seed(2026)
f32 = lambda v: struct.unpack('<f', struct.pack('<f', v))[0]
data, expected = b'', []
def signed(n):
    return random.randint(-(1 << (n - 1)), (1 << (n - 1)) - 1) if n else 0
for i in range(10000):
    n = random.randint(0, 31)
    r = [signed(n) for _ in range(4)]
    data += w.rect(*r, nbits=n)
    expected += r
    scale = rotate = None
    nbits = [random.randint(1, 31), random.randint(1, 31), random.randint(0, 31)]
    if random.random() < 0.7:
        scale = [signed(nbits[0]) / 65536 for _ in range(2)]
    if random.random() < 0.5:
        rotate = [signed(nbits[1]) / 65536 for _ in range(2)]
    translate = [signed(nbits[2]) for _ in range(2)]
    data += w.matrix(scale, rotate, translate, nbits)
    expected += [f32(v) for v in (scale or [1, 1]) + (rotate or [0, 0]) + translate]
    alpha = random.random() < 0.5
    k, n = (4 if alpha else 3), random.randint(0, 15)
    mult = [signed(n) for _ in range(k)] if random.random() < 0.6 else None
    add = [signed(n) for _ in range(k)] if random.random() < 0.6 else None
    data += w.cxform(mult, add, alpha, nbits=n)
    expected += (mult or [256] * k)[:3] + ([(mult or [256] * k)[3]] if alpha else [256])
    expected += (add or [0] * k)[:3] + ([(add or [0] * k)[3]] if alpha else [0])
    expected.append(alpha)
    e = random.getrandbits(random.choice([7, 14, 21, 28, 32]))
    data += w.encoded_u32(e)
    expected.append(e)
    v8 = random.randint(-32768, 32767)
    data += w.s16(v8)
    expected.append(v8 / 256)
    v = random.randint(-2 ** 31, 2 ** 31 - 1)
    data += w.s32(v)
    expected.append(f32(v / 65536))
    d = struct.unpack('<d', struct.pack('<Q', random.getrandbits(64)))[0]
    while d != d or abs(d) == float('inf'):
        d = struct.unpack('<d', struct.pack('<Q', random.getrandbits(64)))[0]
    data += w.double(d)
    expected.append(d)
open('fields.swf', 'wb').write(b'FWS\x08' + w.u32(8 + len(data)) + data)
open('fields.txt', 'w').write('\n'.join('%.17g' % float(x) for x in expected))
)");
    // Fatal, because without the data each of the comparisons below would fail for the same
    // reason.
    ASSERT_TRUE(parser.load(folder->path("fields.swf").c_str()));
    std::istringstream expected(folder->read("fields.txt"));
    auto next = [&] {
        std::string token;
        expected >> token;
        return std::strtod(token.c_str(), nullptr);
    };
    int mismatches = 0;
    // Takes one expected value per call, so calls must follow the order in which the script
    // appended them. The counter rises on each mismatch, but only the first ten are printed: one
    // misread field can throw off everything after it.
    auto check = [&](double ours, const char *what, int i) {
        double theirs = next();
        if (ours != theirs && mismatches++ < 10)
            ADD_FAILURE() << what << " " << i << ": " << ours << " != " << theirs;
    };
    for (int i = 0; i < 10000; i++) {
        FlashRect r(parser);
        for (int v : {r.xmin, r.xmax, r.ymin, r.ymax})
            check(v, "RECT", i);
        FlashMatrix m(parser);
        for (float v : {m.scale_x, m.scale_y, m.rotate_skew_0, m.rotate_skew_1, m.translate_x,
                        m.translate_y})
            check(v, "MATRIX", i);
        // The component count comes after the record in the expectations.
        int offset = parser.getOffset();
        // Whether this record has alpha is known only from the ninth expected value, so it is read
        // both ways from the same offset and the fitting result is chosen afterwards.
        FlashCXForm c3(parser, 3);
        int after3 = parser.getOffset();
        parser.setOffset(offset);
        FlashCXForm c4(parser, 4);
        std::vector<double> values;
        for (int k = 0; k < 9; k++)
            values.push_back(next());
        bool alpha = values[8] != 0.0;
        // The reading with alpha has taken up to 30 bits too many, so the parser goes back to
        // where the shorter record ended. At least 15 bytes of other fields follow each CXFORM, so
        // even in the last round the longer reading stays within the data.
        if (!alpha)
            parser.setOffset(after3);
        const FlashCXForm &c = alpha ? c4 : c3;
        const int ours[8] = {c.mult_r, c.mult_g, c.mult_b, c.mult_a,
                             c.add_r,  c.add_g,  c.add_b,  c.add_a};
        for (int k = 0; k < 8; k++) {
            if (ours[k] != values[size_t(k)] && mismatches++ < 10)
                ADD_FAILURE() << "CXFORM " << i << " term " << k << ": " << ours[k];
        }
        check(parser.readEncodedU32(), "EncodedU32", i);
        check(parser.readFixed8(), "Fixed8", i);
        check(parser.readFixed(), "Fixed", i);
        check(parser.readDouble(), "double", i);
    }
    // Reaching the end exactly, without a failed read, shows that the fields' sizes added up as
    // well as their values.
    EXPECT_TRUE(parser.isEnd());
    EXPECT_FALSE(parser.isFailed());
    // The full count, including the mismatches past the tenth that were not printed.
    EXPECT_EQ(mismatches, 0);
}

} // namespace
