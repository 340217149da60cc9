/*
 * Checks the index lists that Terrain builds for patches, one for each of the 3125 codes made of
 * five levels from 0 to 4. The tests share a small owner of the generated arrays and look at list
 * sizes and layout, at vertices lying inside triangle edges, and at the coverage and winding as
 * judged by an external Python script.
 */
#include "render/resources/Terrain.h"

#include "tests/render/resources/MeshTestUtil.h"
#include "tests/render/resources/ResourceTestUtil.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numeric>
#include <vector>

namespace {

// Owns the generated arrays. The raw pointers are members because create_patch_indices fills them
// in, and the destructor frees them; the unique_ptr member makes the struct non-copyable, so they
// are freed once.
struct Table {
    Table() { indices.reset(Terrain::create_patch_indices(total, offsets_raw, counts_raw)); }
    ~Table() {
        delete[] offsets_raw;
        delete[] counts_raw;
    }
    int count(const char (&code)[5]) const { return counts_raw[Terrain::get_patch_code(code)]; }

    int total = 0;
    int *offsets_raw = nullptr;
    int *counts_raw = nullptr;
    std::unique_ptr<unsigned short[]> indices;
};

TEST(TerrainPatchIndices, CodesAndTriangleCounts) {
    Table table;
    struct Case {
        char code[5];
        int triangles;
    };
    // Counts are in indices, three per triangle. Level 0 everywhere is 16 by 16 cells of two
    // triangles, 512 in all, and level 4 everywhere is a single cell.
    const Case cases[] = {
        {{0, 0, 0, 0, 0}, 512}, {{4, 4, 4, 4, 4}, 2},  {{4, 3, 3, 3, 3}, 8},
        {{4, 4, 4, 4, 3}, 5},   {{1, 0, 0, 0, 0}, 164}, {{2, 1, 3, 0, 2}, 52},
    };
    for (const Case &c : cases)
        EXPECT_EQ(table.count(c.code), 3 * c.triangles) << Terrain::get_patch_code(c.code);
    const char last[5] = {4, 4, 4, 4, 4};
    EXPECT_EQ(Terrain::get_patch_code(last), 3124);
    const char up[5] = {0, 0, 0, 0, 1};
    EXPECT_EQ(Terrain::get_patch_code(up), 625);
    EXPECT_EQ(Terrain::getPatchIndicesSize(), 32768);

    // The lists follow each other with up varying fastest, own slowest.
    EXPECT_EQ(table.offsets_raw[0], 0);
    // Storage order differs from code order: code 625, with only up raised to 1, directly follows
    // code 0. A list must therefore be found through its offset, not by adding up the counts of
    // lower codes.
    EXPECT_EQ(table.offsets_raw[625], table.counts_raw[0]);
    long long sum = 0;
    for (int c = 0; c < 3125; c++) {
        // The full level 0 list, 512 triangles, is the upper bound.
        ASSERT_LE(table.counts_raw[c], 1536) << c;
        sum += table.counts_raw[c];
    }
    EXPECT_EQ(sum, table.total);
}

// No vertex a list uses lies inside an edge of one of its triangles: a T-junction would open a
// crack inside the patch.
TEST(TerrainPatchIndices, NoTJunctionsInsideAList) {
    Table table;
    for (int c = 0; c < 3125; c++) {
        const unsigned short *list = table.indices.get() + table.offsets_raw[c];
        int count = table.counts_raw[c];
        std::vector<char> used(289, 0);
        for (int i = 0; i < count; i++)
            used[list[i]] = 1;
        for (int t = 0; t < count; t += 3) {
            for (int k = 0; k < 3; k++) {
                int a = list[t + k], b = list[t + (k + 1) % 3];
                int dx = b % 17 - a % 17, dy = b / 17 - a / 17;
                // The gcd splits an edge into steps between grid points. From vertex 0 to 152 the
                // offset is (16, 8), so n is 8 and the first inner point is (2, 1), vertex 19.
                int n = std::gcd(std::abs(dx), std::abs(dy));
                for (int s = 1; s < n; s++) {
                    int v = (a / 17 + dy / n * s) * 17 + a % 17 + dx / n * s;
                    ASSERT_FALSE(used[v]) << "code " << c << " vertex " << v;
                }
            }
        }
    }
}

TEST(TerrainPatchIndices, ShapelyFindsEveryListAnExactCounterClockwiseCover) {
    Table table;
    std::string path = tempPath("patch_lists.bin");
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char *>(table.offsets_raw), 3125 * 4);
        out.write(reinterpret_cast<const char *>(table.counts_raw), 3125 * 4);
        out.write(reinterpret_cast<const char *>(table.indices.get()), table.total * 2);
    }
    ProcessResult r = runProgram(
        {"/usr/bin/python3", scriptPath("terrain_patch_lists.py"), path}, {"", "", true});
    std::filesystem::remove(path);
    EXPECT_EQ(r.status, 0) << r.output;
    // The script must also report the number of triangles, so a run that read only part of the
    // lists does not pass.
    EXPECT_EQ(r.output, "ok " + std::to_string(table.total / 3) + "\n");
}

} // namespace
