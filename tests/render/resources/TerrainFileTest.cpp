/*
 * Saves terrains, loads them back and checks both the heights and the bytes on disk. A main file
 * holds the header, the node records and the corner heights; numbered surface files hold the
 * samples as 15-bit fractions of the scale, with a hole flag in the top bit. A save drops the
 * samples from memory, so a later getHeight() reads the file and returns the rounded value, which
 * is why many comparisons can be exact. Other tests damage, remove or block files to check what is
 * refused, logged and kept, and Python scripts read the files independently.
 */
#include "render/resources/Terrain.h"

#include "image/Image.h"
#include "image/ImageFilePNG.h"
#include "render/resources/TerrainNode.h"
#include "render/resources/TerrainSurface.h"

#include "tests/render/resources/MeshTestUtil.h"
#include "tests/render/resources/ResourceTestUtil.h"
#include "tests/render/resources/TerrainTestUtil.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// One surface in a surface file: 257 * 257 samples of 2 bytes (132098), then a 17 x 17 grid of
// every 16th sample (578 bytes).
constexpr int RECORD = 132676;
constexpr int SAMPLES_BYTES = 132098;

// The number is written as at least four hex digits, so file 17 ends in "0011". The buffer fits
// the eight digits of a full 32-bit value and the terminator.
std::string surfaceFile(const std::string &name, int n) {
    char digits[9];
    std::snprintf(digits, sizeof(digits), "%04x", n);
    return name + digits;
}

void removeTerrain(const std::string &name, int files) {
    std::remove(name.c_str());
    for (int n = 0; n < files; n++)
        std::remove(surfaceFile(name, n).c_str());
}

long long fileSize(const std::string &path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? (long long)info.st_size : -1;
}

// A file replaced by a new one gets another inode, while an untouched file keeps its own. This
// tells a rewrite from a skip even when the bytes are equal.
ino_t inode(const std::string &path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

unsigned short sampleAt(const std::vector<unsigned char> &bytes, size_t offset) {
    return (unsigned short)(bytes[offset] | bytes[offset + 1] << 8);
}

// Stored heights keep 15 bits of the scale.
constexpr float QUANTUM = SCALE / 32767.0f;

// Runs from 0 to 99.9, below the scale of 100, so nothing is clamped: (256, 0) gives 1792 % 1000 =
// 792 and a height of 79.2.
float fillHeight(int x, int y) {
    return float((x * 7 + y * 13) % 1000) * 0.1f;
}

// A small terrain with many different samples, a few holes and settings off their defaults.
void fillTerrain(Terrain &terrain) {
    for (int y = 0; y < terrain.getSizeY(); y++) {
        for (int x = 0; x < terrain.getSizeX(); x++)
            terrain.setHeight(x, y, fillHeight(x, y));
    }
    // Column 256 is the border of two surfaces, so this hole belongs to both; the next one lies
    // inside a single surface.
    terrain.setHole(256, 3, 1);
    terrain.setHole(17, 200, 1);
    terrain.setLodDistance(12.5f);
    terrain.setFlatnessThreshold(3);
}

// python's struct reads the terrain file: header, one pre-order record per node, coarse heights.
TEST(TerrainFileTest, TerrainFileLayoutReadByPythonStruct) {
    std::string name = tempPath("layout.terrain");
    Terrain terrain(513, 257, 2.0f, SCALE);
    fillTerrain(terrain);
    terrain.setSurfaceEnabled(1, 0, 0);
    terrain.setSurfaceFlatnessThreshold(0, 0, 6);
    ASSERT_EQ(terrain.save(name.c_str()), 1);
    // The "<" in the formats means little-endian values without padding. The header is 4 + 24 = 28
    // bytes, the root has six bound floats (24), and each of the two leaves adds an enabled byte
    // and a threshold (29). With six corner heights of 2 bytes the file has 28 + 24 + 58 + 12 =
    // 122 bytes.
    const char *script = R"(
import struct, sys
b = open(sys.argv[1], 'rb').read()
print(len(b), b[:4].decode(), *struct.unpack_from('<iifffi', b, 4))
o = 28
print(*struct.unpack_from('<6f', b, o)); o += 24
for leaf in range(2):
    print(*struct.unpack_from('<6fBi', b, o)); o += 29
print(*struct.unpack_from('<6H', b, o))
)";
    ProcessResult result = runProgram({"/usr/bin/python3", "-c", script, name});
    std::string coarse;
    for (int y = 0; y <= 256; y += 256) {
        // Corner heights use all 16 bits, unlike the samples: 79.2 at scale 100 gives 51903.
        for (int x = 0; x <= 512; x += 256)
            coarse += " " + std::to_string(int(fillHeight(x, y) * 65535.0f / SCALE));
    }
    // The disabled surface shows 0, and -1 is the threshold of a surface that was never given one
    // of its own.
    std::string expected =
        "122 tr07 513 257 2.0 100.0 12.5 3\n0.0 0.0 0.0 1024.0 512.0 99.9000015258789\n"
        "0.0 0.0 0.0 512.0 512.0 99.9000015258789 1 6\n"
        "512.0 0.0 0.0 1024.0 512.0 99.9000015258789 0 -1\n" +
        coarse.substr(1) + "\n";
    EXPECT_EQ(result.output, expected);
    EXPECT_EQ(fileSize(surfaceFile(name, 0)), 2 * RECORD);
    removeTerrain(name, 1);
}

// A 257 x 257 terrain: one surface file "name0000" of one record; 0.5 of the scale is 16383
// and a hole sets bit 15 on top of its height.
TEST(TerrainFileTest, SmallestTerrainAndSampleEncoding) {
    std::string name = tempPath("small.terrain");
    Terrain terrain(257, 257, 1.0f, SCALE);
    terrain.setHeight(3, 2, SCALE * 0.5f);
    terrain.setHeight(4, 2, SCALE * 0.5f);
    terrain.setHole(4, 2, 1);
    terrain.setHeight(32, 16, SCALE);
    ASSERT_EQ(terrain.save(name.c_str()), 1);
    // Header, one leaf and four corners. With a single surface the root is itself the leaf, so no
    // inner record comes before it.
    EXPECT_EQ(fileSize(name), 28 + 29 + 8);
    std::vector<unsigned char> bytes = readBytes(surfaceFile(name, 0));
    ASSERT_EQ(bytes.size(), size_t(RECORD));
    // Samples lie row by row, 257 to a row, so (3, 2) is sample 517 at byte 1034.
    EXPECT_EQ(sampleAt(bytes, (2 * 257 + 3) * 2), 16383);
    EXPECT_EQ(sampleAt(bytes, (2 * 257 + 4) * 2), 0x8000 | 16383);
    EXPECT_EQ(sampleAt(bytes, (16 * 257 + 32) * 2), 32767);
    EXPECT_EQ(sampleAt(bytes, 0), 0);  // never set: height 0
    // The coarse part: sample (32, 16) is value (i = 1, j = 2).
    EXPECT_EQ(sampleAt(bytes, 132098 + (1 * 17 + 2) * 2), 32767);
    EXPECT_EQ(fileSize(surfaceFile(name, 1)), -1);

    Terrain loaded(name.c_str());
    ASSERT_TRUE(loaded.isLoaded());
    // The factor is one over 32767. The comparison is exact, so even the last bit of the decoded
    // height is fixed.
    EXPECT_EQ(loaded.getHeight(3, 2), SCALE * 16383.0f * 3.0518509e-05f);
    EXPECT_EQ(loaded.getHole(4, 2), 1);
    EXPECT_EQ(loaded.getHole(3, 2), 0);
    EXPECT_EQ(loaded.getHeight(32, 16), SCALE);
    EXPECT_EQ(loaded.getHeight(0, 0), 0.0f);
    removeTerrain(name, 1);
}

// 16 x 4 surfaces: two surface files of 8 x 4 records; surface (9, 2) is record 17 of file 1.
TEST(TerrainFileTest, RecordPlacementInSurfaceFiles) {
    std::string name = tempPath("wide.terrain");
    Terrain terrain(4097, 1025, 1.0f, SCALE);
    terrain.setHeight(9 * 256 + 5, 2 * 256 + 7, SCALE * 0.5f);
    ASSERT_EQ(terrain.save(name.c_str()), 1);
    EXPECT_EQ(fileSize(surfaceFile(name, 0)), 32LL * RECORD);
    EXPECT_EQ(fileSize(surfaceFile(name, 1)), 32LL * RECORD);
    EXPECT_EQ(fileSize(surfaceFile(name, 2)), -1);
    std::vector<unsigned char> bytes = readBytes(surfaceFile(name, 1));
    // A file covers eight columns of surfaces, so column 9 is column 1 of file 1, and row 2 gives
    // record 2 * 8 + 1 = 17. The check after it shows the value did not land one record early.
    EXPECT_EQ(sampleAt(bytes, 17 * RECORD + (7 * 257 + 5) * 2), 16383);
    EXPECT_EQ(sampleAt(bytes, 16 * RECORD + (7 * 257 + 5) * 2), 0);

    Terrain loaded(name.c_str());
    EXPECT_EQ(loaded.getHeight(9 * 256 + 5, 2 * 256 + 7), SCALE * 16383.0f * 3.0518509e-05f);
    removeTerrain(name, 2);
}

// A failed ASSERT leaves only this function, so the caller goes on. The sizes come first because
// the loops index b with the ranges of a. Heights are compared exactly, which works only when both
// terrains hold values already rounded by a save.
void expectSameTerrain(Terrain &a, Terrain &b) {
    ASSERT_EQ(a.getSizeX(), b.getSizeX());
    ASSERT_EQ(a.getSizeY(), b.getSizeY());
    EXPECT_EQ(a.getStep(), b.getStep());
    EXPECT_EQ(a.getHeight(), b.getHeight());
    EXPECT_EQ(a.getLodDistance(), b.getLodDistance());
    EXPECT_EQ(a.getFlatnessThreshold(), b.getFlatnessThreshold());
    for (int y = 0; y < a.getSizeY(); y++) {
        for (int x = 0; x < a.getSizeX(); x++) {
            ASSERT_EQ(a.getHeight(x, y), b.getHeight(x, y)) << x << " " << y;
            ASSERT_EQ(a.getHole(x, y), b.getHole(x, y)) << x << " " << y;
        }
    }
    for (int row = 0; row < a.getSurfacesY(); row++) {
        for (int col = 0; col < a.getSurfacesX(); col++) {
            EXPECT_EQ(a.isSurfaceEnabled(col, row), b.isSurfaceEnabled(col, row));
            EXPECT_EQ(a.getSurfaceFlatnessThreshold(col, row),
                      b.getSurfaceFlatnessThreshold(col, row));
            EXPECT_TRUE(a.getSurfaceBoundBox(col, row).compare(b.getSurfaceBoundBox(col, row)));
        }
    }
    EXPECT_TRUE(a.getBoundBox().compare(b.getBoundBox()));
}

// A saved terrain loads with its settings, bounds and data; its heights read again equal after
// being evicted, and a second save and load changes nothing.
TEST(TerrainFileTest, RoundTripAndEviction) {
    std::string name = tempPath("round.terrain");
    std::string again = tempPath("again.terrain");
    Terrain terrain(513, 513, 0.5f, SCALE);
    fillTerrain(terrain);
    terrain.setSurfaceEnabled(1, 1, 0);
    terrain.setSurfaceFlatnessThreshold(0, 1, 2);
    ASSERT_EQ(terrain.save(name.c_str()), 1);
    // The save clears the edit mark and drops the samples, so the reads in expectSameTerrain()
    // come from the file and match the loaded terrain to the bit.
    EXPECT_EQ(terrain.getSurface(0, 0)->modified, 0);
    EXPECT_EQ(terrain.getSurface(0, 0)->heights, nullptr);

    Terrain loaded(name.c_str());
    ASSERT_TRUE(loaded.isLoaded());
    expectSameTerrain(terrain, loaded);
    EXPECT_EQ(loaded.getCoarseVertex(1, 1).height, terrain.getCoarseVertex(1, 1).height);

    std::vector<float> before;
    for (int y = 0; y < 513; y++) {
        for (int x = 0; x < 513; x++)
            before.push_back(loaded.getHeight(x, y));
    }
    // With no reads in between, this many updates evict all four surfaces, and the loop further
    // down has to fetch them from the file again.
    for (int i = 0; i < 513; i++)
        loaded.update();
    for (int row = 0; row < 2; row++) {
        for (int col = 0; col < 2; col++)
            EXPECT_EQ(loaded.getSurface(col, row)->heights, nullptr);
    }
    for (int y = 0, i = 0; y < 513; y++) {
        for (int x = 0; x < 513; x++, i++)
            ASSERT_EQ(loaded.getHeight(x, y), before[i]);
    }

    ASSERT_EQ(loaded.save(again.c_str()), 1);
    Terrain reloaded(again.c_str());
    expectSameTerrain(loaded, reloaded);
    EXPECT_EQ(readBytes(name), readBytes(again));
    EXPECT_EQ(readBytes(surfaceFile(name, 0)), readBytes(surfaceFile(again, 0)));
    removeTerrain(name, 1);
    removeTerrain(again, 1);
}

// Saving under the same name rewrites only the files holding edits; under a new name, all.
TEST(TerrainFileTest, SaveRewritesEditedFilesAndCopiesWhole) {
    std::string name = tempPath("edit.terrain");
    std::string copy = tempPath("copy.terrain");
    Terrain terrain(4097, 1025, 1.0f, SCALE);
    // The first edit is in surface column 0 and so in file 0. The second, at x = 3000, is in
    // column 11 and so in file 1, as a file takes eight columns.
    terrain.setHeight(10, 10, 1.0f);
    terrain.setHeight(3000, 10, 2.0f);
    ASSERT_EQ(terrain.save(name.c_str()), 1);

    Terrain loaded(name.c_str());
    ino_t file0 = inode(surfaceFile(name, 0)), file1 = inode(surfaceFile(name, 1));
    loaded.setHeight(20, 20, 5.0f);
    ASSERT_EQ(loaded.save(name.c_str()), 1);
    // Only file 0 holds the edit, so it alone gets a new inode; the height at (3000, 10) is still
    // read from the file left in place.
    EXPECT_NE(inode(surfaceFile(name, 0)), file0);
    EXPECT_EQ(inode(surfaceFile(name, 1)), file1);
    EXPECT_NEAR(loaded.getHeight(20, 20), 5.0f, QUANTUM);
    EXPECT_NEAR(loaded.getHeight(3000, 10), 2.0f, QUANTUM);

    ASSERT_EQ(loaded.save(copy.c_str()), 1);
    Terrain copied(copy.c_str());
    EXPECT_NEAR(copied.getHeight(20, 20), 5.0f, QUANTUM);
    EXPECT_NEAR(copied.getHeight(3000, 10), 2.0f, QUANTUM);
    EXPECT_NEAR(copied.getHeight(10, 10), 1.0f, QUANTUM);
    EXPECT_EQ(readBytes(surfaceFile(name, 1)), readBytes(surfaceFile(copy, 1)));
    removeTerrain(name, 2);
    removeTerrain(copy, 2);
}

// A file that cannot be written fails the save; the old files stay whole and the edits stay in
// memory, so a later save succeeds.
TEST(TerrainFileTest, FailedSavesLoseNothing) {
    std::string name = tempPath("fail.terrain");
    Terrain terrain(513, 257, 1.0f, SCALE);
    terrain.setHeight(1, 1, 4.0f);
    ASSERT_EQ(terrain.save(name.c_str()), 1);
    std::vector<unsigned char> saved = readBytes(surfaceFile(name, 0));
    terrain.setHeight(1, 1, 8.0f);

    // A save writes to a ".tmp" file first, so a directory of that name makes the save fail while
    // the real file stays as it was.
    std::string blocker = surfaceFile(name, 0) + ".tmp";
    ASSERT_EQ(mkdir(blocker.c_str(), 0700), 0);
    {
        LogRecorder log;
        EXPECT_EQ(terrain.save(name.c_str()), 0);
        EXPECT_EQ(log.errors, "Terrain::save(): can't create \"" + surfaceFile(name, 0) +
                                  "\" file\n");
    }
    EXPECT_EQ(readBytes(surfaceFile(name, 0)), saved);
    // If the mark were cleared here, the next save under this name would skip the file and lose
    // the height of 8.
    EXPECT_EQ(terrain.getSurface(0, 0)->modified, 1);
    EXPECT_EQ(terrain.getHeight(1, 1), 8.0f);
    EXPECT_EQ(terrain.getHeight(300, 3), 0.0f);  // read again from the old file
    rmdir(blocker.c_str());
    ASSERT_EQ(terrain.save(name.c_str()), 1);
    EXPECT_NEAR(Terrain(name.c_str()).getHeight(1, 1), 8.0f, QUANTUM);

    LogRecorder log;
    std::string nowhere = tempPath("missing/dir/t.terrain");
    EXPECT_EQ(terrain.save(nowhere.c_str()), 0);
    EXPECT_EQ(log.errors, "Terrain::save(): can't create \"" + nowhere + "\" file\n");
    Terrain empty;
    EXPECT_EQ(empty.save(name.c_str()), 0);
    removeTerrain(name, 1);
}

TEST(TerrainFileTest, RefusedTerrainFiles) {
    std::string name = tempPath("bad.terrain");
    Terrain terrain(257, 257, 1.0f, SCALE);
    ASSERT_EQ(terrain.save(name.c_str()), 1);
    std::vector<unsigned char> good = readBytes(name);

    // Bytes 0 to 3 are the magic, read as a little-endian number in which missing bytes count as
    // zero. Bytes 4 to 11 hold the two sizes: 01 00 10 00 is 2^20 + 1. The 654327830 bytes that
    // size needs are 2^24 leaves of 29, 5592405 inner nodes of 24, 4097 * 4097 corners of 2 and
    // the header of 28.
    struct Case {
        std::function<void(std::vector<unsigned char> &)> damage;
        std::string error;
    } cases[] = {
        {[](auto &b) { b[0] = 'x'; },
         "Terrain::load(): wrong magic 0x37307278 in \"" + name + "\" file\n"},
        {[](auto &b) { b.resize(2); },
         "Terrain::load(): wrong magic 0x7274 in \"" + name + "\" file\n"},
        {[](auto &b) { b.resize(20); }, "Terrain::load(): truncated \"" + name + "\" file\n"},
        {[](auto &b) { b.pop_back(); },
         "Terrain::load(): truncated \"" + name + "\" file: 65 bytes for 257x257 samples\n"},
        // 2^20 + 1 samples a side would need 2^24 records: refused before allocating them.
        {[](auto &b) { b[6] = b[10] = 0x10; b[4] = b[8] = 1; b[5] = b[9] = 0; },
         "Terrain::load(): truncated \"" + name +
             "\" file: 654327830 bytes for 1048577x1048577 samples\n"},
        {[](auto &b) { b[5] = 0; },
         "Terrain::create(): bad terrain size 1x257 minimum terrain size is 257\n"},
    };
    for (const Case &c : cases) {
        std::vector<unsigned char> bytes = good;
        c.damage(bytes);
        writeBytes(name, bytes);
        LogRecorder log;
        Terrain loaded;
        EXPECT_EQ(loaded.load(name.c_str()), 0);
        EXPECT_EQ(log.errors, c.error);
        EXPECT_FALSE(loaded.isLoaded());
        // The count is shared by all terrains, so nodes left behind by a refused load would show
        // here.
        EXPECT_EQ(TerrainNode::getNumObjects(), 1);  // the saved terrain's root only
    }
    LogRecorder log;
    std::string missing = tempPath("none.terrain");
    EXPECT_EQ(Terrain().load(missing.c_str()), 0);
    EXPECT_EQ(log.errors, "Terrain::load(): can't open \"" + missing + "\" file\n");
    removeTerrain(name, 1);
}

// A missing surface file is reported at load; a short one when it is read. Either way its
// surfaces read as heights -1 without holes until set, and a save writes the file anew.
TEST(TerrainFileTest, MissingAndShortSurfaceFiles) {
    std::string name = tempPath("surfaces.terrain");
    Terrain terrain(4097, 257, 1.0f, SCALE);
    terrain.setHeight(5, 5, 3.0f);
    terrain.setHole(3000, 5, 1);
    ASSERT_EQ(terrain.save(name.c_str()), 1);
    std::remove(surfaceFile(name, 0).c_str());
    std::vector<unsigned char> bytes = readBytes(surfaceFile(name, 1));
    // Three and a half records: surfaces 8 to 10 stay whole, and surface 11 ends in the middle of
    // its samples.
    bytes.resize(7 * RECORD / 2);
    writeBytes(surfaceFile(name, 1), bytes);

    LogRecorder log;
    Terrain loaded(name.c_str());
    ASSERT_TRUE(loaded.isLoaded());
    EXPECT_EQ(log.errors, "Terrain::load(): can't open \"" + name + "0000\" file\n");
    log.clear();
    // The missing file was already reported at load, so reading from it adds no second message.
    EXPECT_EQ(loaded.getHeight(5, 5), -1.0f);
    EXPECT_EQ(log.errors, "");
    EXPECT_EQ(loaded.getHeight(8 * 256 + 5, 5), 0.0f);  // record 0 of file 1 is whole
    EXPECT_EQ(loaded.getHeight(11 * 256 + 5, 5), -1.0f);
    // The hole was saved but is lost with its record. Asking the same surface again adds nothing
    // to the log, which holds a single message below.
    EXPECT_EQ(loaded.getHole(3000, 5), 0);
    EXPECT_EQ(log.errors, "Terrain::load_surface(): can't read 11x0 surface from \"" + name +
                              "0001\" file\n");
    ASSERT_EQ(loaded.save(name.c_str()), 1);
    EXPECT_EQ(fileSize(surfaceFile(name, 0)), 8LL * RECORD);
    removeTerrain(name, 2);
}

// Every truncation and every flipped byte of a small terrain file, and truncations (at every
// boundary between parts and records, and every 20011 bytes) and flips across a surface file:
// a logged error or heights -1, never a crash.
TEST(TerrainFileTest, DamagedFilesAreRefusedOrReadAsMissing) {
    std::string name = tempPath("damage.terrain");
    Terrain terrain(513, 257, 1.0f, SCALE);
    fillTerrain(terrain);
    ASSERT_EQ(terrain.save(name.c_str()), 1);
    std::vector<unsigned char> good = readBytes(name);
    std::vector<std::vector<unsigned char>> variants;
    // The main file has 122 bytes, which gives 122 cuts, from empty to one byte short, and then
    // 122 copies with one byte inverted.
    for (size_t size = 0; size < good.size(); size++)
        variants.emplace_back(good.begin(), good.begin() + long(size));
    for (size_t i = 0; i < good.size(); i++) {
        variants.push_back(good);
        variants.back()[i] ^= 0xFF;
    }
    for (const std::vector<unsigned char> &bytes : variants) {
        writeBytes(name, bytes);
        LogRecorder log;
        Terrain loaded;
        // A changed setting or bound may still load; reading and updating then have to cope with
        // those values.
        if (!loaded.load(name.c_str())) {
            EXPECT_NE(log.errors, "");
            continue;
        }
        loaded.getHeight(300, 100);
        loaded.update();
    }
    writeBytes(name, good);

    std::vector<unsigned char> surfaces = readBytes(surfaceFile(name, 0));
    // Cuts just before, at and just after a boundary catch a length check that is off by one.
    std::vector<size_t> sizes = {1, 132097, 132098, 132099, RECORD - 1, RECORD, RECORD + 1,
                                 RECORD + 132098, 2 * RECORD - 1, 2 * RECORD};
    for (size_t size = 0; size < surfaces.size(); size += 20011)
        sizes.push_back(size);
    for (size_t size : sizes) {
        writeBytes(surfaceFile(name, 0), std::vector<unsigned char>(surfaces.begin(),
                                                                    surfaces.begin() + long(size)));
        LogRecorder log;
        Terrain loaded(name.c_str());
        float first = loaded.getHeight(1, 1), second = loaded.getHeight(300, 1);
        // Heights need the first part of a record only.
        EXPECT_EQ(first == -1.0f, size < size_t(SAMPLES_BYTES)) << size;
        EXPECT_EQ(second == -1.0f, size < size_t(RECORD + SAMPLES_BYTES)) << size;
        // A surface that cannot be read leaves a message, so the log stays empty only if the file
        // reaches the end of the second record's samples.
        EXPECT_EQ(log.errors.empty(), size >= size_t(RECORD + SAMPLES_BYTES)) << size;
    }
    // The stride is odd, so the flips fall on high and low bytes in turn, starting with a high
    // one.
    for (size_t offset = 1; offset < surfaces.size(); offset += 9973) {
        std::vector<unsigned char> bytes = surfaces;
        bytes[offset] ^= 0xFF;
        writeBytes(surfaceFile(name, 0), bytes);
        Terrain loaded(name.c_str());
        // Index of the damaged value within its record; from 66049 on it belongs to the 17 x 17
        // grid and is no sample. Offset 139623 is value 3473 of record 1, sample (132, 13) of that
        // surface and x = 388 in the terrain.
        size_t sample = offset / 2 % (RECORD / 2);
        if (sample < 66049) {
            int x = int(sample % 257) + int(offset / RECORD) * 256, y = int(sample / 257);
            // Inverting a high byte also flips the hole bit, but the 15 bits left for the height
            // cannot decode to more than the scale.
            EXPECT_GE(loaded.getHeight(x, y), 0.0f);
            EXPECT_LE(loaded.getHeight(x, y), SCALE);
        }
        loaded.update();
    }
    removeTerrain(name, 1);
}

// Worker threads read heights of surfaces that are not resident yet: each surface is read once
// under its lock, the file under the terrain's.
TEST(TerrainFileTest, ConcurrentReadsOfHeights) {
    std::string name = tempPath("threads.terrain");
    Terrain terrain(1025, 1025, 1.0f, SCALE);
    fillTerrain(terrain);
    ASSERT_EQ(terrain.save(name.c_str()), 1);
    // The save dropped the samples of the first terrain as well, so the threads make both terrains
    // load surfaces.
    Terrain loaded(name.c_str());
    std::vector<std::thread> threads;
    // Each thread counts in its own element, so no lock is needed, and the counts are read only
    // after all threads are joined.
    std::vector<int> mismatches(4, 0);
    for (int t = 0; t < 4; t++) {
        threads.emplace_back([&, t] {
            // Rows are taken in steps of 3, so threads 0 and 3 walk the same rows, and all four
            // threads ask for the same surfaces while these are still being loaded.
            for (int y = t; y < 1025; y += 3) {
                for (int x = 0; x < 1025; x += 5)
                    mismatches[t] += loaded.getHeight(x, y) != terrain.getHeight(x, y);
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(mismatches, std::vector<int>(4, 0));
    removeTerrain(name, 1);
}

}  // namespace

namespace {

// Trailing bytes that do not fill a whole Type are dropped. Type has to be plain data, since the
// bytes are copied straight into it.
template <class Type>
std::vector<Type> readArray(const std::string &path) {
    std::vector<unsigned char> bytes = readBytes(path);
    std::vector<Type> values(bytes.size() / sizeof(Type));
    std::memcpy(values.data(), bytes.data(), values.size() * sizeof(Type));
    return values;
}

// A 16-bit plasma from ImageMagick becomes a terrain: every copy of every sample equals the
// PNG value as Pillow reads it, scaled in float32; the saved surface files as numpy decodes
// them hold those heights in 15 bits; the reloaded terrain decodes exactly those values.
TEST(TerrainFileTest, PlasmaImageAgainstPillowAndNumpy) {
    const int size = 1025;
    std::string png = tempPath("plasma.png"), oracle = tempPath("plasma");
    std::string name = tempPath("plasma.terrain");
    // The fixed seed asks for the same picture on each run, and the gray 16-bit options are needed
    // for the R16 format checked below.
    ProcessResult made = runProgram({"convert", "-size", "1025x1025", "-seed", "7",
                                     "plasma:fractal", "-colorspace", "gray", "-depth", "16",
                                     "-define", "png:color-type=0", "-define",
                                     "png:bit-depth=16", png},
                                    {.errors_too = true});
    ASSERT_EQ(made.status, 0) << made.output;
    // The script leaves two files next to the png: ".f32" with the float heights and ".u16" with
    // the 15-bit steps a save should store.
    ProcessResult expected = runProgram({"/usr/bin/python3", scriptPath("terrain_oracle.py"),
                                         "expect", png, "100", oracle},
                                        {.errors_too = true});
    ASSERT_EQ(expected.status, 0) << expected.output;
    std::vector<float> heights = readArray<float>(oracle + ".f32");
    std::vector<unsigned short> stored = readArray<unsigned short>(oracle + ".u16");
    ASSERT_EQ(heights.size(), size_t(size * size));

    Image image;
    ASSERT_EQ(ImageFilePNG::load(image, png.c_str()), 1);
    ASSERT_EQ(image.getFormat(), Image::IMAGE_FORMAT_R16);
    Terrain terrain(image, 1.0f, SCALE);
    ASSERT_TRUE(terrain.isLoaded());
    int wrong = 0;
    for (int row = 0; row < 4; row++) {
        for (int col = 0; col < 4; col++) {
            // Both ends are included because neighbouring surfaces each keep their shared border:
            // sample (256, 256) is checked in four surfaces.
            for (int y = row * 256; y <= row * 256 + 256; y++) {
                for (int x = col * 256; x <= col * 256 + 256; x++)
                    wrong += storedHeight(terrain, col, row, x, y) != heights[y * size + x];
            }
        }
    }
    EXPECT_EQ(wrong, 0);

    ASSERT_EQ(terrain.save(name.c_str()), 1);
    ProcessResult checked = runProgram({"/usr/bin/python3", scriptPath("terrain_oracle.py"),
                                        "check", name, oracle, "1025", "1025"},
                                       {.errors_too = true});
    EXPECT_EQ(checked.output, "0 0\n");

    Terrain loaded(name.c_str());
    wrong = 0;
    for (int y = 0; y < size; y++) {
        for (int x = 0; x < size; x++) {
            // A stored step of 16383 at scale 100 decodes to about 49.9985. The test is for
            // equality, so this has to stay single-precision arithmetic in the same form as the
            // loader's result.
            float decoded = SCALE * float(stored[y * size + x]) * 3.0518509e-05f;
            wrong += loaded.getHeight(x, y) != decoded || loaded.getHole(x, y) != 0;
        }
    }
    EXPECT_EQ(wrong, 0);
    removeTerrain(name, 1);
    for (const std::string &path : {png, oracle + ".f32", oracle + ".u16"})
        std::remove(path.c_str());
}

// At every height scale a save stores each height as the largest step that decodes to no more
// than it (numpy searches the table of decoded steps), the load gives back exactly what numpy
// decodes, and saving and loading that again changes neither a height nor a byte.
TEST(TerrainFileTest, SavingWhatWasLoadedLosesNothing) {
    const float scales[] = {1.0f, 7.0f, 100.0f, 255.0f, 1234.5f, 0.3f, 0.001f, 65535.0f, 1e6f};
    const std::string prefix = tempPath("steps");
    std::vector<std::string> arguments = {"/usr/bin/python3", scriptPath("terrain_oracle.py"),
                                          "steps", prefix};
    for (size_t k = 0; k < std::size(scales); k++) {
        const std::string base = prefix + std::to_string(k);
        std::vector<float> heights = stepHeights(scales[k]);
        Terrain terrain(257, 257, 1.0f, scales[k]);
        for (int i = 0; i < TerrainSurface::NUM_SAMPLES; i++)
            terrain.setHeight(i % 257, i / 257, heights[i]);
        ASSERT_EQ(terrain.save((base + ".terrain").c_str()), 1);
        std::vector<unsigned char> bytes(reinterpret_cast<unsigned char *>(heights.data()),
                                         reinterpret_cast<unsigned char *>(heights.data() +
                                                                           heights.size()));
        writeBytes(base + ".f32", bytes);
        // Scales and files are matched by position, so scale k has to be argument k after the
        // prefix. Six decimals are kept: 0.001 passes as 0.001000, but a scale with more digits
        // would reach the script changed.
        arguments.push_back(std::to_string(scales[k]));
    }
    // Runs once, after the files of all nine scales are written, and prints a line for each scale.
    // It also leaves the ".decoded" files that the next loop reads, so that loop cannot be merged
    // into the one above.
    ProcessResult checked = runProgram(arguments, {.errors_too = true});
    std::string zeros;
    for (size_t k = 0; k < std::size(scales); k++)
        zeros += "0\n";
    EXPECT_EQ(checked.output, zeros);

    for (size_t k = 0; k < std::size(scales); k++) {
        const std::string base = prefix + std::to_string(k);
        const std::string first = base + ".terrain", second = base + ".again";
        Terrain loaded(first.c_str());
        ASSERT_TRUE(loaded.isLoaded());
        const std::vector<float> decoded = readArray<float>(base + ".decoded");
        const std::vector<float> heights = terrainHeights(loaded);
        // Compares bits, so even 0.0 and -0.0 would count as different.
        EXPECT_EQ(std::memcmp(heights.data(), decoded.data(), sizeof(float) * heights.size()), 0)
            << scales[k];
        // Sets each height to the value just read, so the second save has to store heights that
        // lie exactly on a step. If one were rounded to the step below, both the reloaded heights
        // and the file bytes would differ.
        for (int i = 0; i < 257 * 257; i++)
            loaded.setHeight(i % 257, i / 257, heights[i]);
        ASSERT_EQ(loaded.save(second.c_str()), 1);
        Terrain reloaded(second.c_str());
        EXPECT_TRUE(terrainHeights(reloaded) == heights) << scales[k];
        EXPECT_TRUE(readBytes(surfaceFile(first, 0)) == readBytes(surfaceFile(second, 0)))
            << scales[k];
        removeTerrain(first, 1);
        removeTerrain(second, 1);
        std::remove((base + ".f32").c_str());
        std::remove((base + ".decoded").c_str());
    }
}

}  // namespace
