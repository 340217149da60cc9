// The stitched index lists of terrain patches: one list of triangles over the 17 x 17 vertex
// grid for every combination of a patch's level and its four neighbours' levels, so that two
// neighbours at different levels meet on the vertices of the finer one and no crack opens.

#include "render/resources/Terrain.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr int INDICES_GRID = 17;
constexpr int CELLS = 16;
constexpr int NUM_LEVELS = 5;
constexpr int NUM_CODES = 3125;
constexpr int MAX_INDICES = 1536;

enum { OWN, LEFT, RIGHT, DOWN, UP };

// Appends counter-clockwise triangles (seen from +z) of one code's list.
class PatchList {
public:
    explicit PatchList(unsigned short *out) : out(out) {}

    int size() const { return num; }

    void triangle(int x0, int y0, int x1, int y1, int x2, int y2) {
        out[num++] = (unsigned short)(y0 * INDICES_GRID + x0);
        out[num++] = (unsigned short)(y1 * INDICES_GRID + x1);
        out[num++] = (unsigned short)(y2 * INDICES_GRID + x2);
    }

    // Quads of size b over [from, to) on both axes, each split into two triangles.
    void quads(int b, int from, int to) {
        for (int y = from; y < to; y += b) {
            for (int x = from; x < to; x += b) {
                triangle(x, y + b, x, y, x + b, y + b);
                triangle(x + b, y, x + b, y + b, x, y);
            }
        }
    }

private:
    unsigned short *out;
    int num = 0;
};

// A level-4 patch with a finer neighbour: a fan around the centre over all four edges.
void centre_fan(PatchList &list, int sl, int sr, int sd, int su) {
    const int c = CELLS / 2;
    for (int k = 0; k < CELLS; k += sl)
        list.triangle(0, k + sl, 0, k, c, c);
    for (int k = 0; k < CELLS; k += sr)
        list.triangle(CELLS, k, CELLS, k + sr, c, c);
    for (int k = 0; k < CELLS; k += sd)
        list.triangle(k, 0, k + sd, 0, c, c);
    for (int k = 0; k < CELLS; k += su)
        list.triangle(k + su, CELLS, k, CELLS, c, c);
}

// The border ring of width b around the interior: one strip per edge, each edge carrying the
// vertices of its side step, and the two corner cells the strips leave open.
void border_ring(PatchList &list, int b, int sl, int sr, int sd, int su) {
    const int n = CELLS;
    for (int y = b; y < n - b; y += b) {
        list.triangle(b, y + b, 0, y, b, y);
        list.triangle(n - b, y, n, y + b, n - b, y + b);
    }
    for (int x = b; x < n - b; x += b) {
        list.triangle(x, b, x, 0, x + b, b);
        list.triangle(x + b, n - b, x + b, n, x, n - b);
    }
    for (int a = b; a <= n - b; a += b) {
        for (int k = a - b; k < a; k += sl)
            list.triangle(0, k + sl, 0, k, b, a);
        for (int k = a; k < a + b; k += sr)
            list.triangle(n, k, n, k + sr, n - b, a);
        for (int k = a - b; k < a; k += sd)
            list.triangle(k, 0, k + sd, 0, a, b);
        for (int k = a; k < a + b; k += su)
            list.triangle(k + su, n, k, n, a, n - b);
    }
    const int h = b / 2;
    // Top-left corner cell.
    list.triangle(b, n - b, b, n, h, n - h);
    list.triangle(0, n - b, b, n - b, h, n - h);
    for (int k = n - b; k < n; k += sl)
        list.triangle(0, k + sl, 0, k, h, n - h);
    for (int k = 0; k < b; k += su)
        list.triangle(k + su, n, k, n, h, n - h);
    // Bottom-right corner cell.
    list.triangle(n - b, b, n - b, 0, n - h, h);
    list.triangle(n, b, n - b, b, n - h, h);
    for (int k = 0; k < b; k += sr)
        list.triangle(n, k, n, k + sr, n - h, h);
    for (int k = n - b; k < n; k += sd)
        list.triangle(k, 0, k + sd, 0, n - h, h);
}

// Writes the list of one code; returns its number of indices.
int make_list(const char code[5], unsigned short *out) {
    PatchList list(out);
    const int level = code[OWN];
    const int b = 1 << level;
    int steps[5];
    int finer = 0;
    for (int side = LEFT; side <= UP; side++) {
        steps[side] = 1 << std::min(level, int(code[side]));
        finer |= code[side] < level;
    }
    if (!finer) {
        list.quads(b, 0, CELLS);
    } else if (level == NUM_LEVELS - 1) {
        centre_fan(list, steps[LEFT], steps[RIGHT], steps[DOWN], steps[UP]);
    } else {
        list.quads(b, b, CELLS - b);
        border_ring(list, b, steps[LEFT], steps[RIGHT], steps[DOWN], steps[UP]);
    }
    return list.size();
}

} // namespace

int Terrain::get_patch_code(const char code[5]) {
    return code[OWN] + 5 * code[LEFT] + 25 * code[RIGHT] + 125 * code[DOWN] + 625 * code[UP];
}

unsigned short *Terrain::create_patch_indices(int &total, int *&offsets, int *&counts) {
    std::vector<unsigned short> table(size_t(NUM_CODES) * MAX_INDICES);
    offsets = new int[NUM_CODES];
    counts = new int[NUM_CODES];
    total = 0;
    char code[5];
    for (code[OWN] = 0; code[OWN] < NUM_LEVELS; code[OWN]++)
        for (code[LEFT] = 0; code[LEFT] < NUM_LEVELS; code[LEFT]++)
            for (code[RIGHT] = 0; code[RIGHT] < NUM_LEVELS; code[RIGHT]++)
                for (code[DOWN] = 0; code[DOWN] < NUM_LEVELS; code[DOWN]++)
                    for (code[UP] = 0; code[UP] < NUM_LEVELS; code[UP]++) {
                        int index = get_patch_code(code);
                        offsets[index] = total;
                        counts[index] = make_list(code, table.data() + total);
                        total += counts[index];
                    }
    unsigned short *indices = new unsigned short[total];
    std::memcpy(indices, table.data(), size_t(total) * sizeof(unsigned short));
    return indices;
}

void TerrainPatchSets::make() {
    int *made_offsets = nullptr;
    int *made_counts = nullptr;
    indices.reset(Terrain::create_patch_indices(num_indices, made_offsets, made_counts));
    offsets.reset(made_offsets);
    counts.reset(made_counts);
}

int TerrainPatchSets::offset(int code) const {
    return offsets && code >= 0 && code < NUM_CODES ? offsets[code] : 0;
}

int TerrainPatchSets::count(int code) const {
    return counts && code >= 0 && code < NUM_CODES ? counts[code] : 0;
}
