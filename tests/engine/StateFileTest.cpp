// The saved-state file: its layout (checked against Python's zlib and struct), the backup of the
// previous file, the refusal of damaged files before the reader sees them, and state names.

#include "engine/StateFile.h"

#include "corelib/Stream.h"
#include "engine/Engine.h"
#include "engine/Game.h"
#include "tests/support/FileContents.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

// Saves and restores real files through one StateFile in a per-process folder, made before a test
// and removed with its contents afterwards. Python reads or builds some of the files on its own,
// so an error made alike in saving and restoring still shows. The body is written and read by
// callbacks, which lets a test pass plain text, a Game, or a function that fails or counts its
// calls.
class StateFileTest : public testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run side by side out of each other's folder.
        folder = testing::TempDir() + "state_file_" + std::to_string(getpid()) + "/";
        std::filesystem::create_directories(folder);
        path = folder + "quicksave.save";
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // A file that cannot be opened reads as an empty string, so a missing backup shows up as a
    // failed comparison.
    static std::string read(const std::string &name) {
        std::ifstream file(name, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    }
    static void write(const std::string &name, const std::string &bytes) {
        std::ofstream(name, std::ios::binary) << bytes;
    }

    std::string folder;
    std::string path;
    StateFile file;
};

// The returned body keeps the pointer, not a copy, so the text must outlive it; string literals
// do.
StateFile::Body writeText(const char *text) {
    return [text](Stream *stream) { return stream->puts(text); };
}

TEST_F(StateFileTest, TheFileHoldsTheVersionTheBodyAndTheirCrc) {
    ASSERT_EQ(file.save(path.c_str(), writeText("world state")), StateFile::DONE);
    // Four bytes of length, the version with its closing zero, the body, then a little-endian CRC
    // over everything before it. For this body that is 4 + 4 + 11 + 4 = 23 bytes.
    std::string check = "import struct, sys, zlib\n"
                        "data = open(sys.argv[1], 'rb').read()\n"
                        "assert data[:8] == struct.pack('<i', 4) + b'0.4\\0', data[:8]\n"
                        "assert data[8:-4] == b'world state', data[8:-4]\n"
                        "assert struct.unpack('<I', data[-4:])[0] == zlib.crc32(data[:-4])\n";
    ProcessResult result = runProgram({"/usr/bin/python3", "-c", check, path}, {.errors_too = true});
    EXPECT_EQ(result.status, 0) << result.output;

    std::string body;
    ASSERT_EQ(file.restore(path.c_str(),
                           [&](Stream *stream) {
                               // Asks for 32 bytes where the body has 11. The match below
                               // therefore also shows that the four CRC bytes behind the body
                               // never reach the reader.
                               char text[32] = {};
                               int size = int(stream->read(text, 1, sizeof(text)));
                               body.assign(text, size);
                               return 1;
                           }),
              StateFile::DONE);
    EXPECT_EQ(body, "world state");
}

TEST_F(StateFileTest, TheGameStateRoundTrips) {
    engine_globals = {};
    Game saved;
    saved.setSeed(99);
    saved.setTime(2.5f);
    ASSERT_EQ(file.save(path.c_str(), [&](Stream *stream) { return saved.saveState(stream); }),
              StateFile::DONE);
    Game restored;
    ASSERT_EQ(file.restore(path.c_str(),
                           [&](Stream *stream) { return restored.restoreState(stream); }),
              StateFile::DONE);
    EXPECT_EQ(restored.getSeed(), 99u);
    EXPECT_EQ(restored.getTime(), 2.5f);
}

// A short game state with a valid CRC: enabled, a frame time of 0 and a NaN scale, nothing
// after them. The NaN must not reach the frame times.
TEST_F(StateFileTest, ANaNScaleInAShortStateIsClamped) {
    std::string make =
        "import struct, sys, zlib\n"
        "data = struct.pack('<i', 4) + b'0.4\\0' + b'\\1' + "
        "struct.pack('<f', 0.0) + struct.pack('<f', float('nan'))\n"
        "open(sys.argv[1], 'wb').write(data + struct.pack('<I', zlib.crc32(data)))\n";
    ASSERT_EQ(runProgram({"/usr/bin/python3", "-c", make, path}).status, 0);
    // 4 + 4 for the version, 1 for the flag, 4 + 4 for the two floats and 4 for the CRC make 21.
    ASSERT_EQ(std::filesystem::file_size(path), 21u);
    engine_globals = {};
    // Not zero, so the 0 expected from getIFps() below cannot be this value handed back.
    engine_globals.ifps = 0.02f;
    Game restored;
    ASSERT_EQ(
        file.restore(path.c_str(), [&](Stream *stream) { return restored.restoreState(stream); }),
        StateFile::DONE);
    EXPECT_EQ(restored.isEnabled(), 1);
    EXPECT_EQ(restored.getScale(), 0.0f);
    EXPECT_EQ(restored.getIFps(), 0.0f);
    // Keeps the 0.02 from reaching later tests.
    engine_globals = {};
}

TEST_F(StateFileTest, ASaveKeepsThePreviousFileAndAFailedOnePutsItBack) {
    ASSERT_EQ(file.save(path.c_str(), writeText("first")), StateFile::DONE);
    std::string first = read(path);
    ASSERT_EQ(file.save(path.c_str(), writeText("second")), StateFile::DONE);
    std::string second = read(path);
    EXPECT_EQ(read(path + "_"), first);
    // The text goes out first and only then does "&& 0" report failure, so the save has to give up
    // with a file already partly written.
    EXPECT_EQ(file.save(path.c_str(), [](Stream *stream) { return stream->puts("part") && 0; }),
              StateFile::CANT_WRITE);
    // The backup was moved back rather than copied: the second file is in place again and no file
    // with the "_" ending remains.
    EXPECT_EQ(read(path), second);
    EXPECT_FALSE(std::filesystem::exists(path + "_"));
    EXPECT_EQ(file.save((folder + "missing/state.save").c_str(), writeText("x")),
              StateFile::CANT_CREATE);
}

TEST_F(StateFileTest, DamagedFilesAreRefusedBeforeTheReaderRuns) {
    ASSERT_EQ(file.save(path.c_str(), writeText("world state")), StateFile::DONE);
    std::string good = read(path);
    int calls = 0;
    // Reports success and counts, so a count of 0 proves that the refusal came before the reader.
    auto reader = [&](Stream *) {
        calls++;
        return 1;
    };
    // Flips one bit in each byte in turn, the length, the version and the CRC itself included. A
    // damaged version must still give CRC_ERROR, so the CRC is judged before the version is.
    for (size_t at = 0; at < good.size(); at++) {
        std::string damaged = good;
        damaged[at] ^= 0x10;
        write(path, damaged);
        EXPECT_EQ(file.restore(path.c_str(), reader), StateFile::CRC_ERROR) << at;
    }
    // Three bytes cannot even hold a CRC.
    write(path, good.substr(0, 3));
    EXPECT_EQ(file.restore(path.c_str(), reader), StateFile::CRC_ERROR);
    EXPECT_EQ(file.restore((folder + "none.save").c_str(), reader), StateFile::CANT_OPEN);
    EXPECT_EQ(calls, 0);

    // The right CRC over another version.
    std::string make = "import struct, sys, zlib\n"
                       "data = struct.pack('<i', 4) + b'0.3\\0' + b'body'\n"
                       "open(sys.argv[1], 'wb').write(data + struct.pack('<I', zlib.crc32(data)))\n";
    ASSERT_EQ(runProgram({"/usr/bin/python3", "-c", make, path}).status, 0);
    EXPECT_EQ(file.restore(path.c_str(), reader), StateFile::BAD_VERSION);
    // The version found in a refused file stays available to the caller.
    EXPECT_STREQ(file.getVersion(), "0.3");
    EXPECT_EQ(calls, 0);
    write(path, good);
    // With an intact file, a reader that returns 0 gets its own result, distinct from damage.
    EXPECT_EQ(file.restore(path.c_str(), [](Stream *) { return 0; }), StateFile::CANT_READ);
}

// Leading dots alone do no harm: "..save" passes, while exactly "." or "..", an empty name and
// names with either kind of slash are refused.
TEST(StateFileNames, OnlyPlainNamesStayInTheSaveFolder) {
    struct Case {
        const char *name;
        int accepted;
    } cases[] = {{"quicksave", 1}, {"level 2.old", 1}, {"..save", 1}, {"", 0},
                 {".", 0},          {"..", 0},          {"../x", 0},   {"a/b", 0},
                 {"/etc/passwd", 0}, {"..\\x", 0}};
    for (const Case &c : cases)
        EXPECT_EQ(StateFile::isName(c.name), c.accepted) << c.name;
}

} // namespace
