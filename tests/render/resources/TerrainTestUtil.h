// Shared fixtures of the terrain tests: a back end that records the buffer slots the terrain
// calls, and images filled from a function of the pixel position.
#pragma once

#include "image/Image.h"
#include "render/resources/Terrain.h"
#include "render/resources/TerrainSurface.h"

#include <functional>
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
