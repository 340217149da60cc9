// The shader cache file: round trips, the layout as Python's struct and zlib read it, and
// damaged files (missing, too short, truncated, flipped, absurd values), each a miss that the
// next lookup recovers from once the file is sound again.
#include "render/resources/Shader.h"

#include "tests/render/resources/MeshTestUtil.h"
#include "tests/render/resources/ResourceTestUtil.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

namespace {

// A cache file of this test, removed and turned off at the end.
class CacheFile {
public:
    explicit CacheFile(const std::string &name) : path(tempPath(name)) {
        std::remove(path.c_str());
        Shader::setCacheName(path.c_str());
    }
    ~CacheFile() {
        Shader::setCacheName(nullptr);
        std::remove(path.c_str());
    }

    std::vector<unsigned char> bytes() const { return readBytes(path); }
    // New contents; the name is set again so that the index is read anew.
    void write(const std::vector<unsigned char> &bytes) const {
        writeBytes(path, bytes);
        Shader::setCacheName(path.c_str());
    }

    std::string path;
};

void store(const char *key, const std::string &code) {
    Shader::save_cache(key, code.data(), int(code.size()));
}

// The code stored for key, or "<miss>".
std::string lookup(const char *key) {
    int size = -1;
    void *data = Shader::load_cache(key, size);
    if (!data)
        return "<miss>";
    std::string ret(static_cast<const char *>(data), size_t(size));
    ::operator delete(data);
    return ret;
}

void putInt(std::vector<unsigned char> &bytes, size_t offset, unsigned int value) {
    for (int i = 0; i < 4; i++)
        bytes[offset + i] = (unsigned char)(value >> (8 * i));
}

// The file of the damage tests: "vs_5_0 a" and "ps_5_0 b" over two blocks, 58 bytes.
std::vector<unsigned char> twoEntries(const CacheFile &file) {
    store("vs_5_0 a", "vertex");
    store("ps_5_0 b", "pixel!");
    std::vector<unsigned char> bytes = file.bytes();
    EXPECT_EQ(bytes.size(), 2 * 14 + 2 * 12 + 4u);
    return bytes;
}

} // namespace

TEST(ShaderCache, StoresAndFindsCodeByKey) {
    CacheFile file("roundtrip.cache");
    EXPECT_STREQ(Shader::getCacheName(), file.path.c_str());
    LogRecorder log;
    EXPECT_EQ(lookup("vs_5_0 main"), "<miss>");
    store("vs_5_0 main", "code one");
    store("ps_5_0 main", "code two");
    store("vs_4_0 main", std::string("\0\1\2", 3));
    store("empty", "");
    EXPECT_EQ(lookup("vs_5_0 main"), "code one");
    EXPECT_EQ(lookup("ps_5_0 main"), "code two");
    EXPECT_EQ(lookup("vs_4_0 main"), std::string("\0\1\2", 3));
    EXPECT_EQ(lookup("empty"), "");
    EXPECT_EQ(lookup("vs_5_0 other"), "<miss>");
    EXPECT_EQ(log.errors, "");
}

TEST(ShaderCache, LayoutReadsAsPythonStructAndZlibExpect) {
    CacheFile file("layout.cache");
    store("vs_5_0 a", "first");
    store("ps_5_0 a", "second block");
    store("cs_5_0 a", "3");
    ProcessResult python = runProgram({"python3", scriptPath("shader_cache.py"), file.path,
                                       "vs_5_0 a", "ps_5_0 a", "cs_5_0 a"},
                                      {.errors_too = true});
    EXPECT_EQ(python.output, "True True 0 sc01 5 first\n"
                             "True True 13 sc01 12 second block\n"
                             "True True 33 sc01 1 3\n"
                             "tiled True\n");
}

TEST(ShaderCache, OffAndMissingFilesMissQuietly) {
    LogRecorder log;
    Shader::setCacheName(nullptr);
    EXPECT_STREQ(Shader::getCacheName(), "");
    store("key", "code");
    EXPECT_EQ(lookup("key"), "<miss>");
    CacheFile file("missing.cache");
    EXPECT_EQ(lookup("key"), "<miss>");
    EXPECT_EQ(log.errors, "");
    // The first save creates the file; its one entry starts at offset 0.
    store("key", "code");
    std::vector<unsigned char> bytes = file.bytes();
    ASSERT_EQ(bytes.size(), 8 + 4 + 12 + 4u);
    EXPECT_EQ(bytes[12 + 8], 0);
    EXPECT_EQ(lookup("key"), "code");
}

TEST(ShaderCache, NameIsCutAt1024Characters) {
    std::string name(1500, 'n');
    Shader::setCacheName(name.c_str());
    EXPECT_EQ(strlen(Shader::getCacheName()), 1024u);
    Shader::setCacheName(nullptr);
}

TEST(ShaderCache, KeysDifferingInLengthOrTextAreDifferentEntries) {
    CacheFile file("keys.cache");
    store("vs_5_0 x", "five");
    store("vs_4_0 x", "four");
    EXPECT_EQ(lookup("vs_5_0 x"), "five");
    EXPECT_EQ(lookup("vs_4_0 x"), "four");
    // An entry whose CRC is the key's but whose length is not is another key.
    std::vector<unsigned char> bytes = file.bytes();
    size_t index = bytes.size() - 4 - 24;
    putInt(bytes, index + 4, 9);
    file.write(bytes);
    EXPECT_EQ(lookup("vs_5_0 x"), "<miss>");
    EXPECT_EQ(lookup("vs_4_0 x"), "four");
}

TEST(ShaderCache, SixteenByteFileWithCountZeroIsAnError) {
    CacheFile file("sixteen.cache");
    file.write(std::vector<unsigned char>(16, 0));
    LogRecorder log;
    EXPECT_EQ(lookup("key"), "<miss>");
    EXPECT_EQ(log.errors,
              "Shader::load_cache(): can't read indices from \"" + file.path + "\" file\n");
    // Fifteen bytes hold no index and say nothing.
    file.write(std::vector<unsigned char>(15, 0xff));
    log.clear();
    EXPECT_EQ(lookup("key"), "<miss>");
    EXPECT_EQ(log.errors, "");
}

TEST(ShaderCache, AbsurdValuesAreRefusedBeforeUse) {
    CacheFile file("absurd.cache");
    std::vector<unsigned char> good = twoEntries(file);
    size_t index = good.size() - 4 - 24;
    struct Case {
        const char *what;
        size_t offset;
        unsigned int value;
        const char *error;
    } cases[] = {
        {"huge count", good.size() - 4, 0x7fffffff, "can't read indices from"},
        {"count past the file", good.size() - 4, 5, "can't read indices from"},
        {"negative count", good.size() - 4, 0xffffffff, "can't read indices from"},
        {"huge offset", index + 8, 0x7ffffff0, "can't read cache from"},
        {"negative offset", index + 8, 0xfffffff0, "can't read cache from"},
        {"offset into the index", index + 8, unsigned(index - 4), "can't read cache from"},
        {"huge size", 4, 0x7fffffff, "can't read cache from"},
        {"negative size", 4, 0x80000000, "can't read cache from"},
        {"size past the blocks", 4, 21, "can't read cache from"},
        {"wrong magic", 0, 0x32306373, "wrong magic 0x32306373 in"},
    };
    for (const Case &c : cases) {
        std::vector<unsigned char> bytes = good;
        putInt(bytes, c.offset, c.value);
        file.write(bytes);
        LogRecorder log;
        EXPECT_EQ(lookup("vs_5_0 a"), "<miss>") << c.what;
        EXPECT_TRUE(log.has(std::string(c.error) + " \"" + file.path + "\" file\n"))
            << c.what << ": " << log.errors;
        // The index was dropped: the sound file is read again.
        writeBytes(file.path, good);
        EXPECT_EQ(lookup("vs_5_0 a"), "vertex") << c.what;
    }
}

TEST(ShaderCache, TruncatedAndFlippedFilesMissOrReadExactly) {
    CacheFile file("damaged.cache");
    std::vector<unsigned char> good = twoEntries(file);
    std::vector<std::vector<unsigned char>> damaged;
    for (size_t size = 0; size < good.size(); size++)
        damaged.emplace_back(good.begin(), good.begin() + long(size));
    for (size_t i = 0; i < good.size(); i++) {
        for (unsigned char bits : {0x01, 0x80, 0xff}) {
            damaged.push_back(good);
            damaged.back()[i] ^= bits;
        }
    }
    for (const std::vector<unsigned char> &bytes : damaged) {
        file.write(bytes);
        LogRecorder log;
        for (const char *key : {"vs_5_0 a", "ps_5_0 b"}) {
            std::string code = lookup(key);
            // Flips inside the code or of a size that stays within the blocks cannot be
            // seen; whatever is read comes from the blocks.
            if (code != "<miss>") {
                EXPECT_LE(code.size(), 2 * 14 - 8u);
            }
        }
        if (bytes.size() < good.size() && bytes.size() > 15) {
            EXPECT_FALSE(log.errors.empty()) << "truncated to " << bytes.size();
        }
    }
}

TEST(ShaderCache, SaveAfterABadFileStartsItAfresh) {
    CacheFile file("afresh.cache");
    std::vector<unsigned char> junk(100, 0xee);
    file.write(junk);
    LogRecorder log;
    store("key", "code");
    EXPECT_TRUE(log.has("can't read indices")) << log.errors;
    EXPECT_EQ(file.bytes().size(), 8 + 4 + 12 + 4u);
    EXPECT_EQ(lookup("key"), "code");
}

TEST(ShaderCache, UnwritableFileIsReported) {
    std::string path = tempPath("no_folder/shader.cache");
    Shader::setCacheName(path.c_str());
    LogRecorder log;
    store("key", "code");
    EXPECT_EQ(log.errors, "Shader::save_cache(): can't open \"" + path + "\" file\n");
    EXPECT_EQ(lookup("key"), "<miss>");
    Shader::setCacheName(nullptr);
}
