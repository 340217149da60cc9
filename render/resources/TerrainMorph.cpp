#include "render/resources/TerrainMorph.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int MORPH_GRID = 17;

unsigned short &morph(TerrainVertex *grid, int x, int y, int level) {
    return grid[y * MORPH_GRID + x].m[level - 1];
}

// Fills level's heights at the vertices whose coordinates are multiples of s but not both of 2s
// from the two neighbours at distance s along x, along y or along the diagonal.
void halve(TerrainVertex *grid, int level, int s) {
    for (int y = 0; y < MORPH_GRID; y += s) {
        for (int x = 0; x < MORPH_GRID; x += s) {
            int odd_x = (x / s) & 1;
            int odd_y = (y / s) & 1;
            if (!odd_x && !odd_y)
                continue;
            int dx = odd_x ? s : 0;
            int dy = odd_y ? s : 0;
            int sum = morph(grid, x - dx, y - dy, level) + morph(grid, x + dx, y + dy, level);
            morph(grid, x, y, level) = (unsigned short)(sum >> 1);
        }
    }
}

// The largest difference of two heights over the vertices at multiples of step.
int largest_difference(const TerrainVertex *grid, int step, int finer, int coarser) {
    int largest = -1000000;
    for (int y = 0; y < MORPH_GRID; y += step) {
        for (int x = 0; x < MORPH_GRID; x += step) {
            const TerrainVertex &v = grid[y * MORPH_GRID + x];
            int a = finer == 0 ? v.h : v.m[finer - 1];
            largest = std::max(largest, std::abs(a - int(v.m[coarser - 1])));
        }
    }
    return largest;
}

} // namespace

void terrain_morph_heights(TerrainVertex *grid) {
    for (int level = 1; level <= 4; level++) {
        int b = 1 << level;
        for (int i = 0; i < MORPH_GRID * MORPH_GRID; i++)
            grid[i].m[level - 1] = grid[i].h;
        for (int s = b / 2; s >= 1; s /= 2)
            halve(grid, level, s);
    }
}

int terrain_min_level(const TerrainVertex *grid, int threshold) {
    int level = 0;
    for (int coarser = 1; coarser <= 4; coarser++)
        level += largest_difference(grid, 1 << (coarser - 1), coarser - 1, coarser) <= threshold;
    return level;
}
