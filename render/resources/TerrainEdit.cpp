// Editing a terrain at samples: heights and holes one by one or from images. A sample on a
// surface border is stored in every surface that holds it (two, or four at a corner), and a
// corner sample also in its coarse vertex.
#include "render/resources/Terrain.h"

#include "corelib/Clamp.h"
#include "corelib/Log.h"
#include "image/Image.h"
#include "render/resources/TerrainSurface.h"

#include <algorithm>
#include <cstring>

namespace {

// Reads and writes heights and holes at sample positions across a grid of surfaces whose edges
// overlap. A write goes through collect, which lists every copy of the sample, so the copies along
// a border change together; a read goes through locate, which picks one copy and relies on that.
// Writes outside the terrain are dropped, while reads move to the nearest edge sample. The image
// functions decode pixels and hand each to the single-sample setters.
constexpr int EDIT_SURFACE_SHIFT = 8;
// Masking needs CELLS to be a power of two, and the shift must match it: x = 300 splits into
// surface 1, local 44.
constexpr int EDIT_SURFACE_MASK = TerrainSurface::CELLS - 1;
constexpr int COARSE_MAX = 65535;
// 1/255 and 1/65535 as the image pixels are scaled to heights.
constexpr float R8_SCALE = 0.003921569f;
constexpr float R16_SCALE = 1.5259022e-05f;

}  // namespace

// The surfaces holding sample (x, y), with the sample's local position in each; returns how
// many (1, 2 or 4).
int Terrain::collect(int x, int y, Target *targets) const {
    int col = x >> EDIT_SURFACE_SHIFT, lx = x & EDIT_SURFACE_MASK;
    int row = y >> EDIT_SURFACE_SHIFT, ly = y & EDIT_SURFACE_MASK;
    // The terrain's last sample has no surface starting at it, so it becomes the far edge of the
    // last one. With two surfaces across, x = 512 gives col 2, lx 0 and turns into col 1, lx 256.
    if (col == surfaces_x) {
        col--;
        lx = TerrainSurface::CELLS;
    }
    if (row == surfaces_y) {
        row--;
        ly = TerrainSurface::CELLS;
    }
    int count = 0;
    targets[count++] = {surface_at(col, row), lx, ly};
    // Local 0 is also local CELLS of the previous surface, except at the terrain's own edge. On a
    // 2 by 2 terrain, sample (256, 256) has four copies and (256, 10) has two.
    bool left = lx == 0 && col > 0;
    bool below = ly == 0 && row > 0;
    if (left)
        targets[count++] = {surface_at(col - 1, row), TerrainSurface::CELLS, ly};
    if (below)
        targets[count++] = {surface_at(col, row - 1), lx, TerrainSurface::CELLS};
    if (left && below)
        targets[count++] = {surface_at(col - 1, row - 1), TerrainSurface::CELLS,
                            TerrainSurface::CELLS};
    return count;
}

// The one surface that getters read sample (x, y) from, the index clamped into the terrain.
void Terrain::locate(int x, int y, TerrainSurface *&surface, int &lx, int &ly) const {
    x = std::clamp(x, 0, size_x - 1);
    y = std::clamp(y, 0, size_y - 1);
    int col = std::min(x >> EDIT_SURFACE_SHIFT, surfaces_x - 1);
    int row = std::min(y >> EDIT_SURFACE_SHIFT, surfaces_y - 1);
    surface = surface_at(col, row);
    // Subtracting the chosen surface's origin, rather than masking, makes the terrain's last
    // sample come out as local 256 instead of 0.
    lx = x - (col << EDIT_SURFACE_SHIFT);
    ly = y - (row << EDIT_SURFACE_SHIFT);
}

void Terrain::setHeight(int x, int y, float h) {
    if (root == nullptr || x < 0 || y < 0 || x >= size_x || y >= size_y)
        return;
    h = clampRange(h, 0.0f, height);
    // Only samples with both coordinates a multiple of 256 have a coarse vertex. With three
    // surfaces across, a row holds four vertices, so sample (256, 512) is entry 1 + 2 * 4 = 9.
    if ((x & EDIT_SURFACE_MASK) == 0 && (y & EDIT_SURFACE_MASK) == 0) {
        TerrainCoarseVertex &corner = coarse_vertices[(x >> EDIT_SURFACE_SHIFT) +
                                                      (y >> EDIT_SURFACE_SHIFT) * (surfaces_x + 1)];
        corner.height = (unsigned short)quantize(h, height, COARSE_MAX);
        coarse_dirty = 1;
    }
    Target targets[4];
    int count = collect(x, y, targets);
    for (int i = 0; i < count; i++)
        targets[i].surface->set_height(targets[i].x, targets[i].y, h);
}

float Terrain::getHeight(int x, int y) {
    if (root == nullptr)
        return -1.0f;
    TerrainSurface *surface;
    int lx, ly;
    locate(x, y, surface, lx, ly);
    return surface->get_height(lx, ly);
}

void Terrain::setHole(int x, int y, int hole) {
    if (root == nullptr || x < 0 || y < 0 || x >= size_x || y >= size_y)
        return;
    Target targets[4];
    int count = collect(x, y, targets);
    for (int i = 0; i < count; i++)
        targets[i].surface->set_hole(targets[i].x, targets[i].y, hole);
}

int Terrain::getHole(int x, int y) {
    if (root == nullptr)
        return 0;
    TerrainSurface *surface;
    int lx, ly;
    locate(x, y, surface, lx, ly);
    return surface->get_hole(lx, ly);
}

// Calls write(sample x, sample y, pixel) for every pixel that lands inside the terrain.
template <class Write>
int Terrain::write_image(int x, int y, const Image &image, Write write) {
    const unsigned char *pixels = image.getPixels(0);
    long long width = image.getWidth(), rows = image.getHeight();
    long long size = image.getPixelSize();
    // Clips the pixel range once, before the loops. For x = -10 and a width of 100, i runs from 10
    // to 99 and fills samples 0 to 89; an image wholly outside gives an empty range and still
    // returns 1.
    long long i0 = std::max(0LL, -(long long)x), i1 = std::min(width, (long long)size_x - x);
    long long j0 = std::max(0LL, -(long long)y), j1 = std::min(rows, (long long)size_y - y);
    for (long long j = j0; j < j1; j++) {
        for (long long i = i0; i < i1; i++)
            write(int(x + i), int(y + j), pixels + (j * width + i) * size);
    }
    return 1;
}

int Terrain::setHeights(int x, int y, const Image &image) {
    if (!image.isLoaded()) {
        Log::error("Terrain::setHeights(): image is not loaded\n");
        return 0;
    }
    float scale = height;
    switch (image.getFormat()) {
    case Image::IMAGE_FORMAT_R8:
        return write_image(x, y, image, [&](int sx, int sy, const unsigned char *p) {
            setHeight(sx, sy, float(p[0]) * R8_SCALE * scale);
        });
    // The first byte is the high one: (128, 0) gives 0.5 of the height scale, and (255, 255) gives
    // 65535/65536, just short of full height.
    case Image::IMAGE_FORMAT_RG8:
        return write_image(x, y, image, [&](int sx, int sy, const unsigned char *p) {
            setHeight(sx, sy, (float(p[0]) / 256.0f + float(p[1]) / 65536.0f) * scale);
        });
    case Image::IMAGE_FORMAT_R16:
        return write_image(x, y, image, [&](int sx, int sy, const unsigned char *p) {
            unsigned short r;
            std::memcpy(&r, p, sizeof(r));
            setHeight(sx, sy, float(r) * R16_SCALE * scale);
        });
    }
    Log::error("Terrain::setHeights(): can't set heights from from %s image\n",
               image.getFormatName());
    return 0;
}

int Terrain::setHoles(int x, int y, const Image &image) {
    if (!image.isLoaded()) {
        Log::error("Terrain::setHoles(): image is not loaded\n");
        return 0;
    }
    if (image.getFormat() != Image::IMAGE_FORMAT_R8) {
        Log::error("Terrain::setHoles(): can't set holes from from %s image\n",
                   image.getFormatName());
        return 0;
    }
    return write_image(x, y, image, [&](int sx, int sy, const unsigned char *p) {
        // Any nonzero pixel makes a hole and a zero pixel passes 0, so the image overwrites the
        // hole state under it instead of only adding holes.
        setHole(sx, sy, p[0] != 0);
    });
}
