// Embedded resources: round trips through save and load, the layout of the declaration, the
// same text from Python's zlib and base64, and damaged arrays.

#include "corelib/Log.h"
#include "corelib/Resource.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/Process.h"
#include "tests/support/RandomBytes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>
#include <zlib.h>

namespace {

// Hands the data to save and copies the declaration it returns into a string, freeing the new[]
// array that the caller owns. The tests push that string on through quotedLines, Array and loaded,
// which stand in for compiling the declaration and loading it at run time. A null answer is
// recorded as a failure and becomes an empty string.
std::string saved(const char *name, const std::string &data) {
    char *text = Resource::save(name, data.data(), static_cast<int>(data.size()));
    EXPECT_NE(text, nullptr);
    std::string result = text ? text : "";
    delete[] text;
    return result;
}

// The quoted lines of a declaration, as the compiler would make them into an array.
std::vector<std::string> quotedLines(const std::string &declaration) {
    std::vector<std::string> lines;
    // Quotes are taken in pairs, and the search resumes behind the closing one. Escapes need no
    // handling, because a declaration's lines hold only two numbers or base64 text.
    for (size_t open = declaration.find('"'); open != std::string::npos;) {
        size_t close = declaration.find('"', open + 1);
        lines.push_back(declaration.substr(open + 1, close - open - 1));
        open = declaration.find('"', close + 1);
    }
    return lines;
}

// Owns a copy of the lines and the pointer table that load takes. The pointers refer to the
// strings of this very object, so lines must not change after construction, and the object must
// outlive the call to load.
struct Array {
    explicit Array(const std::vector<std::string> &texts) : lines(texts) {
        for (const std::string &line : lines)
            pointers.push_back(line.c_str());
    }
    const char **get() { return pointers.data(); }
    std::vector<std::string> lines;
    std::vector<const char *> pointers;
};

// Loads an array and returns its bytes; failed tells whether load answered null.
std::string loaded(const std::vector<std::string> &lines, bool &failed) {
    Array array(lines);
    // Starts at a value that load should never leave behind, so a call that forgets to set the
    // size shows up on success and on failure alike.
    int size = -1;
    char *data = Resource::load(array.get(), size);
    failed = data == nullptr;
    std::string bytes = data ? std::string(data, size) : std::string();
    // The terminator lies one past the reported size and is not counted in it, which lets text
    // resources be used as C strings.
    if (data)
        EXPECT_EQ(data[size], '\0');
    else
        EXPECT_EQ(size, 0);
    delete[] data;
    return bytes;
}

int compressedSize(const std::string &data) {
    // compress needs the buffer's capacity in size and overwrites it with the length really
    // written; compressBound gives a capacity that suffices for any input of this length.
    uLongf size = compressBound(data.size());
    std::vector<Bytef> stream(size);
    compress(stream.data(), &size, reinterpret_cast<const Bytef *>(data.data()), data.size());
    return static_cast<int>(size);
}

TEST(Resource, RoundTripGivesTheSameBytes) {
    std::string text(5000, 'x');
    for (size_t i = 0; i < text.size(); i += 7)
        text[i] = 'a' + i % 26;
    // With 11 bytes of framing the random inputs of 117, 118 and 119 bytes become streams of 128,
    // 129 and 130. After a full line of 120 bytes that leaves 8, 9 and 10, so the last line ends
    // with one, no and two padding characters.
    const std::string inputs[] = {
        "",
        "a",
        "ab",
        "abc",
        text,
        randomBytes(117, 1),
        randomBytes(118, 2),
        randomBytes(119, 3),
        randomBytes(1 << 20, 4),
    };
    for (const std::string &data : inputs) {
        SCOPED_TRACE(data.size());
        bool failed = true;
        EXPECT_EQ(loaded(quotedLines(saved("data", data)), failed), data);
        EXPECT_FALSE(failed);
    }
    // Null means failure, so a resource of zero bytes must still come back as an array of its own,
    // holding just the terminator.
    const char *lines[] = {"8 0", "eJwDAAAAAAE="};
    int size = -1;
    char *empty = Resource::load(lines, size);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(empty[0], '\0');
    delete[] empty;
    Array array(quotedLines(saved("t", "text")));
    // This overload reports no size, so the caller depends on the terminator to find the end.
    char *textResource = Resource::load(array.get());
    EXPECT_STREQ(textResource, "text");
    delete[] textResource;
}

TEST(Resource, DeclarationLayout) {
    std::string data = randomBytes(3000, 5);
    std::string text = saved("icon.small.png", data);
    std::string head = "static const char *icon_small_png[] = { \"";
    EXPECT_EQ(text.compare(0, head.size(), head), 0);
    EXPECT_EQ(text.substr(text.size() - 4), "\"};\n");
    std::vector<std::string> lines = quotedLines(text);
    int compressed = compressedSize(data);
    EXPECT_EQ(lines[0], std::to_string(compressed) + " " + std::to_string(data.size()));
    size_t chars = 0;
    for (size_t i = 1; i < lines.size(); i++) {
        // The first occurrence of the line's text must sit right behind a comma, a newline and a
        // quote, which are the three characters subtracted.
        EXPECT_EQ(text.find(",\n\"" + lines[i] + "\""), text.find(lines[i]) - 3);
        bool last = i + 1 == lines.size();
        if (!last) {
            EXPECT_EQ(lines[i].size(), 160u);
        }
        EXPECT_EQ(lines[i].size() % 4, 0u);
        size_t padding = lines[i].find('=');
        EXPECT_TRUE(padding == std::string::npos || (last && padding >= lines[i].size() - 2));
        chars += lines[i].size();
    }
    // Full lines carry 120 bytes, a multiple of three, so only the last one pads and the total
    // equals that of one unbroken encoding. A stream of 3011 bytes gives 3013 / 3 = 1004 groups,
    // or 4016 characters: 25 lines of 160 and one of 16.
    EXPECT_EQ(chars, (compressed + 2u) / 3 * 4);
}

// Incompressible data is stored: 11 bytes of zlib framing around it.
TEST(Resource, StreamOf121BytesTakesTwoLines) {
    std::string data = randomBytes(110, 6);
    // The line counts below hold only for this stream length: 120 bytes fill the first line and
    // the one left over becomes two characters and "==".
    ASSERT_EQ(compressedSize(data), 121);
    std::vector<std::string> lines = quotedLines(saved("x", data));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1].size(), 160u);
    EXPECT_EQ(lines[2].size(), 4u);
    EXPECT_EQ(lines[2].substr(2), "==");
}

// Python's zlib (default level) and base64 give the same declaration, byte for byte.
TEST(Resource, MatchesPythonZlibAndBase64) {
    // Each declaration is followed by a zero byte, since it contains newlines itself and could not
    // be split at them.
    const char *script =
        "import sys, zlib, base64\n"
        "for path in sys.argv[1:]:\n"
        "    data = open(path, 'rb').read()\n"
        "    z = zlib.compress(data)\n"
        "    text = 'static const char *shader_frag[] = { \"%d %d\"' % (len(z), len(data))\n"
        "    for i in range(0, len(z), 120):\n"
        "        text += ',\\n\"' + base64.b64encode(z[i:i + 120]).decode() + '\"'\n"
        "    sys.stdout.write(text + '};\\n\\0')\n";
    // mkdtemp writes the final name over the X's, so this has to be a writable array.
    char directory[] = "/tmp/velorin-resource-XXXXXX";
    ASSERT_NE(mkdtemp(directory), nullptr);
    std::vector<std::string> command = {"python3", "-c", script};
    std::string text(20000, 'v');
    for (size_t i = 0; i < text.size(); i += 3)
        text[i] = 'A' + (i * i) % 50;
    const std::string inputs[] = {"", "a", randomBytes(121, 7), randomBytes(4000, 8), text};
    for (size_t i = 0; i < std::size(inputs); i++) {
        std::string path = std::string(directory) + "/data" + std::to_string(i);
        // The temporary stream is destroyed at the end of the statement, which flushes and closes
        // the file before Python reads it.
        std::ofstream(path, std::ios::binary) << inputs[i];
        command.push_back(path);
    }
    ProcessResult python = runProgram(command);
    EXPECT_EQ(python.status, 0) << python.output;
    const std::string &output = python.output;
    // Removed before the loop, whose ASSERT_NE may leave the test early.
    std::filesystem::remove_all(directory);
    size_t begin = 0;
    for (const std::string &data : inputs) {
        size_t end = output.find('\0', begin);
        ASSERT_NE(end, std::string::npos);
        EXPECT_EQ(saved("shader.frag", data), output.substr(begin, end - begin)) << data.size();
        begin = end + 1;
    }
}

TEST(Resource, DamagedArraysFailCleanly) {
    std::string data = randomBytes(300, 9) + std::string(300, 'z');
    std::vector<std::string> good = quotedLines(saved("d", data));
    ASSERT_GE(good.size(), 4u);
    int compressed = 0, size = 0;
    ASSERT_EQ(sscanf(good[0].c_str(), "%d %d", &compressed, &size), 2);
    // Works on a fresh copy, so each case carries exactly one damaged line.
    auto changed = [&](size_t line, const std::string &text) {
        std::vector<std::string> lines = good;
        lines[line] = text;
        return lines;
    };
    std::string flipped = good[2];
    // Swaps one base64 letter for a different one. The line still decodes, so the damage can only
    // be noticed when the stream is inflated and its checksum compared.
    flipped[10] = flipped[10] == 'A' ? 'B' : 'A';
    const char *SIZE = "Resource::load(): can't get resource size\n";
    const char *DECOMPRESS = "Resource::load(): can't decompress resource\n";
    // An unusable first line gives the SIZE error, and anything wrong beyond that gives
    // DECOMPRESS. Some damaged lines are valid base64 by themselves: 80 characters are whole
    // groups, but an inner line must have 160.
    struct Case {
        const char *what;
        std::vector<std::string> lines;
        const char *error;
    } cases[] = {
        {"one number", changed(0, std::to_string(compressed)), SIZE},
        {"not numbers", changed(0, "a b"), SIZE},
        {"negative size", changed(0, std::to_string(compressed) + " -1"), SIZE},
        {"larger data", changed(0, std::to_string(compressed) + " " + std::to_string(size + 1)),
         DECOMPRESS},
        {"smaller data", changed(0, std::to_string(compressed) + " " + std::to_string(size - 1)),
         DECOMPRESS},
        {"shorter stream", changed(0, std::to_string(compressed - 5) + " " + std::to_string(size)),
         DECOMPRESS},
        {"flipped byte", changed(2, flipped), DECOMPRESS},
        {"foreign character", changed(1, "*" + good[1].substr(1)), DECOMPRESS},
        {"short inner line", changed(1, good[1].substr(0, 80)), DECOMPRESS},
        {"broken group", changed(good.size() - 1, good.back().substr(0, good.back().size() - 2)),
         DECOMPRESS},
        {"early padding", changed(1, "AA==" + good[1].substr(4)), DECOMPRESS},
        // Sizes are checked against the lines and the inflate ratio before any allocation.
        {"sizes beyond the data", changed(0, "2000000000 2000000000"), DECOMPRESS},
        {"size beyond the ratio", changed(0, std::to_string(compressed) + " 2000000000"),
         DECOMPRESS},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A recorder for each case keeps earlier messages out, so the comparison also proves that
        // load logged its error just once.
        LogRecorder log;
        bool failed = false;
        loaded(c.lines, failed);
        EXPECT_TRUE(failed);
        EXPECT_EQ(log.errors, c.error);
    }
    LogRecorder log;
    int nullSize = -1;
    EXPECT_EQ(Resource::load(nullptr, nullSize), nullptr);
    EXPECT_EQ(nullSize, 0);
    EXPECT_EQ(log.errors, "Resource::load(): resource is NULL\n");
}

// The data pointer is valid, so the negative size alone causes the refusal.
TEST(Resource, SaveRefusesANegativeSize) {
    LogRecorder log;
    EXPECT_EQ(Resource::save("x", "", -1), nullptr);
    EXPECT_EQ(log.errors, "Resource::save(): can't compress data\n");
}

} // namespace
