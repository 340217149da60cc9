// Growing the grass field: the cell grid around the camera, the nearest-first generation of
// missing cells, and the blades and vertices of one cell.
//
// Generation is deterministic: the generator is reseeded from the seed and the position of every
// sub-cell and layer, and the remaining draws (shuffles, offsets, sizes, texture and random
// bytes) follow in a fixed order. So a cell depends only on the parameters, the world's answers
// and its own position, and grows back identically after it was dropped.
#include "render/resources/Grass.h"

#include "corelib/VectorStack.h"
#include "math/FastTrig.h"
#include "math/Simd.h"
#include "render/resources/RandomDraw.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace {

constexpr float CELLS_EPSILON = 1e-6f;
constexpr float CELLS_PI = 3.1415927f;
constexpr int PASS_SIDE = 8; // a pass visits an 8 x 8 grid of the sub-cell

// A float index truncated and clamped to [lo, hi]; a value that is not a number gives lo.
int clampIndex(float value, int lo, int hi) {
    if (!(value >= float(lo)))
        return lo;
    if (value >= float(hi))
        return hi;
    return int(value);
}

// Cells of the given step over a side, at least one and at most limit.
int gridCount(float size, float step, int limit) {
    return clampIndex(std::ceil(size / step), 1, limit);
}

// x as a byte of the range [-1, 1]: truncate((1 + x) * 0.5 * 255), clamped.
unsigned char packSigned(float x) {
    return (unsigned char)clampIndex((1.0f + x) * 0.5f * 255.0f, 0, 255);
}

} // namespace

Grass::Grid Grass::getGrid() const {
    Grid grid;
    grid.nx = gridCount(size_x, step, MAX_CELLS);
    grid.ny = gridCount(size_y, step, MAX_CELLS);
    grid.cx = size_x / float(grid.nx);
    grid.cy = size_y / float(grid.ny);
    const float sub_step = step / float(subdivision);
    grid.sx = gridCount(size_x, sub_step, MAX_CELLS * subdivision);
    grid.sy = gridCount(size_y, sub_step, MAX_CELLS * subdivision);
    grid.w = size_x / float(grid.sx);
    grid.h = size_y / float(grid.sy);
    return grid;
}

// The candidates are the cells of a disc of radius r + 1 cells around the camera cell, r being
// the reach of the visible and fading distances in cells. The disc test is computed in 64
// bits: the default reach of 1e9 would overflow the square of an int.
Grass::Disc Grass::getDisc(const Grid &grid, const vec3 &camera) const {
    Disc disc;
    disc.ci = clampIndex(camera.x / grid.cx, 0, grid.nx - 1);
    disc.cj = clampIndex(camera.y / grid.cy, 0, grid.ny - 1);
    // Beyond nx + ny cells the disc holds the whole grid; the cap keeps r within an int.
    const float reach = max_visible_distance + max_fade_distance;
    const int r = clampIndex(std::ceil(reach / std::min(grid.cx, grid.cy)), -2, grid.nx + grid.ny);
    const int m = r + 1;
    disc.m2 = int64_t(m) * m;
    disc.i0 = std::max(disc.ci - m, 0);
    disc.i1 = std::min(disc.ci + r + 2, grid.nx);
    disc.j0 = std::max(disc.cj - m, 0);
    disc.j1 = std::min(disc.cj + r + 2, grid.ny);
    return disc;
}

// Scans the disc row by row: every cell there is marked used this frame; returns the key of
// the missing cell nearest the camera cell (the first in scan order on ties), or -1.
int Grass::touchDisc(const Disc &disc, const Grid &grid) {
    int64_t nearest = INT64_MAX;
    int best = -1;
    for (int j = disc.j0; j < disc.j1; j++) {
        for (int i = disc.i0; i < disc.i1; i++) {
            const int64_t d2 =
                int64_t(j - disc.cj) * (j - disc.cj) + int64_t(i - disc.ci) * (i - disc.ci);
            if (d2 >= disc.m2)
                continue;
            if (auto *node = cells.find(j * grid.nx + i)) {
                node->data.last_used = frame;
            } else if (d2 < nearest) {
                nearest = d2;
                best = j * grid.nx + i;
            }
        }
    }
    return best;
}

void Grass::update_cells(const vec3 &camera) {
    const Grid grid = getGrid();
    const Disc disc = getDisc(grid, camera);
    while (spawn_budget > 0) {
        const int key = touchDisc(disc, grid);
        if (key < 0)
            break;
        Cell &cell = cells.append(key)->data;
        cell.key = key;
        cell.last_used = frame;
        create_cell(cell, key % grid.nx, key / grid.nx);
        updateBounds();
        spawn_budget--;
    }

    for (auto it = cells.begin(); it != cells.end(); ++it) {
        Cell &cell = it->data;
        cell.distance =
            length(cell.bound_sphere.getCenter() - camera) - cell.bound_sphere.getRadius();
    }
}

void Grass::create_cell(Cell &cell, int column, int row) {
    cell.geometry_id = -1;
    cell.num_vertices = 0;
    const Grid grid = getGrid();
    const int layers = world ? std::clamp(world->getNumChannels(), 0, 4) : 4;
    const bool placing = world && intersection;
    VectorStack<Blade, 128> blades;
    if (placing)
        world->beginIntersection();
    for (int r = 0; r < subdivision; r++) {
        for (int c = 0; c < subdivision; c++)
            growSubCell(cell, blades, subdivision * column + c, subdivision * row + r, layers,
                        grid);
    }
    if (placing)
        world->endIntersection();
    shuffle(blades, 0);
    finishCell(cell, blades);
}

// The blades of every layer of one sub-cell (column, row of the field's sub-cell grid); a
// sub-cell that starts at or beyond the field's edge grows nothing.
void Grass::growSubCell(Cell &cell, Blades &blades, int column, int row, int layers,
                        const Grid &grid) {
    const float x0 = float(column) * grid.w;
    const float y0 = float(row) * grid.h;
    if (x0 >= size_x || y0 >= size_y)
        return;
    vec4 mask(1.0f);
    if (world)
        world->getMask(mask, vec2(x0, y0), vec2(x0 + grid.w, y0 + grid.h));
    const float sum = probability.x + probability.y + probability.z + probability.w + CELLS_EPSILON;
    // Signed sums wrap as the seed formula expects: computed in unsigned.
    const unsigned int sub_cell = unsigned(row) * unsigned(grid.sx) + unsigned(column);
    for (int k = 0; k < layers; k++) {
        float expected = density * grid.w * grid.h * probability[k] * 4.0f / sum;
        if (world)
            expected *= mask[k];
        cell.layer_counts[k] = expected;
        random.setSeed(int(413711u * sub_cell + 113u * unsigned(k) + unsigned(seed)));
        const int first = blades.size();
        addCandidates(blades, k, layers, expected, x0, y0, grid);
        keepLayer(blades, first, k, expected);
    }
}

// The centre, vertices, geometry and bounds of a cell from its final blades.
void Grass::finishCell(Cell &cell, const Blades &blades) {
    const int num = blades.size();
    if (num == 0) {
        cell.center = vec3();
        cell.bound_box.clear();
        cell.bound_sphere.clear();
        return;
    }
    vec3 lo, hi;
    Simd::minMaxVec3(lo, hi, &blades[0].position, sizeof(Blade), num);
    cell.center = (lo + hi) * 0.5f;

    VectorStack<Vertex, 128> vertices;
    const float reach = std::sqrt(createVertices(vertices, blades, cell.center));
    cell.num_vertices = vertices.size();
    cell.geometry_id = create_geometry(vertices.get(), vertices.size());
    cell.bound_box.set(lo - vec3(reach), hi + vec3(reach));
    cell.bound_sphere.set(cell.bound_box);
}

// Passes of 64 candidates, one per square of an 8 x 8 grid over the sub-cell, while the
// expected count exceeds 64 per pass so far; a layer stops at its share of the blade budget.
void Grass::addCandidates(Blades &blades, int layer, int layers, float expected, float x0, float y0,
                          const Grid &grid) {
    const int first = blades.size();
    const float dw = grid.w / PASS_SIDE;
    const float dh = grid.h / PASS_SIDE;
    for (int pass = 0; pass < MAX_PASSES && expected > 64.0f * float(pass); pass++) {
        for (int v = 0; v < PASS_SIDE; v++) {
            for (int u = 0; u < PASS_SIDE; u++) {
                if (layers * (blades.size() - first) >= MAX_LAYER_BLADES)
                    return;
                const float x = x0 + random.getFloat(0.0f, dw) + float(u) * grid.w / PASS_SIDE;
                const float y = y0 + random.getFloat(0.0f, dh) + float(v) * grid.h / PASS_SIDE;
                accept(blades, x, y, layer);
            }
        }
    }
}

// A candidate grows where the mask reaches the threshold and, when placed on the surface,
// where the surface is hit and no steeper than the angle allows.
void Grass::accept(Blades &blades, float x, float y, int layer) {
    Blade blade = {};
    blade.position = vec3(x, y, 0.0f);
    blade.normal = vec3(0.0f, 0.0f, 1.0f);
    blade.mask = 1.0f;
    blade.layer = layer;
    if (world) {
        blade.mask = world->getMask(vec2(x, y), layer);
        if (!(blade.mask >= CELLS_EPSILON && blade.mask >= threshold))
            return;
        if (intersection) {
            GrassWorldBase::Intersection hit = {};
            if (!world->getIntersection(vec2(x, y), hit) || angle > hit.normal.z)
                return;
            blade.position = hit.point;
            if (orientation)
                blade.normal = hit.normal;
        }
    }
    blades.append(blade);
}

// The layer's blades in random order cut to the expected count, each lifted along its normal
// and turned at random.
void Grass::keepLayer(Blades &blades, int first, int layer, float expected) {
    shuffle(blades, first);
    const int accepted = blades.size() - first;
    int kept = 0;
    if (expected > 0.0f)
        kept = expected < float(accepted) ? int(expected) : accepted;
    blades.resize(first + kept);
    for (int i = first; i < blades.size(); i++) {
        Blade &blade = blades[i];
        const float lift =
            offset.mean[layer] + random.getFloat(-offset.spread[layer], offset.spread[layer]);
        blade.position += blade.normal * lift;
        blade.rotation = random.getFloat(-CELLS_PI, CELLS_PI);
    }
}

// Swaps two random blades of [first, end) for every second blade of the range.
void Grass::shuffle(Blades &blades, int first) {
    const int num = blades.size();
    for (int i = first; i < num; i += 2) {
        const int p = random.getInt(first, num);
        const int q = random.getInt(first, num);
        std::swap(blades[p], blades[q]);
    }
}

// Four vertices per blade; returns the largest width * width / 4 + height * height, the square
// of the farthest a blade reaches from its root.
float Grass::createVertices(Vertices &vertices, const Blades &blades, const vec3 &center) {
    static constexpr unsigned char CORNERS[4][2] = {{0, 0}, {255, 0}, {255, 255}, {0, 255}};
    float largest = 0.0f;
    vertices.resize(4 * blades.size());
    Vertex *out = vertices.get();
    for (const Blade &blade : blades) {
        Vertex v = createBlade(blade, center, largest);
        for (const auto &corner : CORNERS) {
            v.u = corner[0];
            v.v = corner[1];
            *out++ = v;
        }
    }
    return largest;
}

// The vertex of one blade, corners aside: its size drawn from its layer's distributions (the
// height between the min and max distributions as far as its mask exceeds the threshold),
// mirrored at random with variation on, and its texture and random bytes.
Grass::Vertex Grass::createBlade(const Blade &blade, const vec3 &center, float &largest) {
    const int k = blade.layer;
    float s, c;
    fast_sincos(blade.rotation, s, c);
    const vec3 facing = normalize(cross(blade.normal, cross(vec3(s, c, 0.0f), blade.normal)));

    const float t = std::clamp((blade.mask - threshold) / std::max(1.0f - threshold, CELLS_EPSILON),
                               0.0f, 1.0f);
    const float mean = min_height.mean[k] + t * (max_height.mean[k] - min_height.mean[k]);
    const float spread = min_height.spread[k] + t * (max_height.spread[k] - min_height.spread[k]);
    const float height = drawAtLeast(random, mean, spread, CELLS_EPSILON);
    float width = drawAtLeast(random, aspect.mean[k], aspect.spread[k], CELLS_EPSILON) * height;
    const float size = std::max(std::fabs(width), std::fabs(height));
    // The parity of the next state mirrors the blade; the state after it is skipped.
    random.getFloat(0.0f, 1.0f);
    if (variation && (random.getSeed() & 1))
        width = -width;
    random.getFloat(0.0f, 1.0f);

    Vertex v = {};
    const vec3 position = blade.position - center;
    v.xyz[0] = position.x;
    v.xyz[1] = position.y;
    v.xyz[2] = position.z;
    v.size = size;
    for (int i = 0; i < 3; i++) {
        v.normal[i] = packSigned(blade.normal[i]);
        v.direction[i] = packSigned(facing[i]);
    }
    v.width = packSigned(width / size);
    v.height = packSigned(height / size);
    v.layer = (unsigned char)k;
    v.texture = (unsigned char)random.getInt(0, num_textures);
    v.random[0] = (unsigned char)random.getInt(0, 256);
    v.random[1] = (unsigned char)random.getInt(0, 256);
    largest = std::max(largest, width * width * 0.25f + height * height);
    return v;
}
