// Shared fixtures of the terrain tests: a back end that records the buffer slots the terrain
// calls, and images filled from a function of the pixel position.
#pragma once

#include "image/Image.h"
#include "render/resources/Terrain.h"
#include "render/resources/TerrainSurface.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <limits>
#include <vector>

// The height scale of the terrains the tests build.
constexpr float SCALE = 100.0f;

// Records every released vertex buffer id.
class RecordingTerrain : public Terrain {
public:
    using Terrain::Terrain;
    ~RecordingTerrain() override { clear(); }
    void release_vertex_buffer(int id) override { released.push_back(id); }

    std::vector<int> released;
};

// A 2D image of one-channel or two-channel pixels given by value(x, y, channel).
inline Image makeImage(int width, int height, int format,
                       const std::function<int(int, int, int)> &value) {
    Image image;
    image.create2D(width, height, format);
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++)
            image.set2D(x, y, value(x, y, 0), value(x, y, 1), 0, 0);
    }
    return image;
}

// The stored copy of terrain sample (x, y) in surface (col, row), which must hold it.
inline float storedHeight(Terrain &terrain, int col, int row, int x, int y) {
    TerrainSurface *surface = terrain.getSurface(col, row);
    surface->ensure_heights();
    return surface->heights[(y - surface->y0) * TerrainSurface::SIZE + (x - surface->x0)];
}

// Heights for a 257 x 257 terrain of height scale: every stored step as it decodes, heights
// between steps, then the extremes (zero, the scale, just below it, negative, above the
// scale, tiny, infinite and not a number).
inline std::vector<float> stepHeights(float scale) {
    std::vector<float> heights(TerrainSurface::NUM_SAMPLES);
    for (int i = 0; i <= 32767; i++) {
        heights[i] = TerrainSurface::decode_height((unsigned short)i, scale);
        heights[32768 + i] = scale * float((i * 40503) % 65536) / 65536.0f;
    }
    const float extremes[] = {0.0f,
                              scale,
                              std::nextafter(scale, 0.0f),
                              -scale,
                              -1e-30f,
                              2.0f * scale,
                              1e-30f,
                              std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(),
                              std::numeric_limits<float>::quiet_NaN()};
    std::copy(std::begin(extremes), std::end(extremes), heights.end() - std::size(extremes));
    return heights;
}

inline std::vector<float> terrainHeights(Terrain &terrain) {
    std::vector<float> heights;
    for (int y = 0; y < terrain.getSizeY(); y++) {
        for (int x = 0; x < terrain.getSizeX(); x++)
            heights.push_back(terrain.getHeight(x, y));
    }
    return heights;
}
