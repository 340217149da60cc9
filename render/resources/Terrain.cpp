/*
 * Builds, resets and describes a height-field terrain, leaving the drawing slots as stubs that a
 * back end overrides. Both create forms clear first and then go through create_terrain, which
 * checks the sizes, builds the node tree and its grid of surfaces, and lays out the coarse corners
 * and closed file slots. The surface accessors look surfaces up through surface_at, so an index
 * outside the grid ends in a neutral answer or no action. A null root marks the empty terrain, the
 * state that clear restores.
 */
#include "render/resources/Terrain.h"

#include "corelib/Clamp.h"
#include "corelib/File.h"
#include "corelib/Log.h"
#include "image/Image.h"
#include "render/resources/TerrainNode.h"
#include "render/resources/TerrainPatch.h"
#include "render/resources/TerrainSurface.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Multiples of the lod distance at which the levels of detail change (31 is not used).
constexpr float LOD_FACTORS[Terrain::NUM_LODS] = {1, 3, 7, 15, 63, 127, 255, 511};
constexpr int MIN_SIZE = TerrainSurface::SIZE;
constexpr int TERRAIN_SURFACE_SHIFT = 8;

// Shared fallback for the getters that return a reference: a static outlives the call, where a
// local box would dangle.
const BoundBox &empty_box() {
    static const BoundBox box;
    return box;
}

const BoundSphere &empty_sphere() {
    static const BoundSphere sphere;
    return sphere;
}

}  // namespace

// The derived part does not exist yet during construction, so this runs the base clear and not a
// back end's override.
Terrain::Terrain() {
    clear();
}

// A constructor returns no result, so callers learn of a failure through isLoaded.
Terrain::Terrain(const char *name) {
    load(name);
}

Terrain::Terrain(const Image &image, float step, float height) {
    create(image, step, height);
}

Terrain::Terrain(int size_x, int size_y, float step, float height) {
    create(size_x, size_y, step, height);
}

Terrain::~Terrain() {
    Terrain::clear();
}

void Terrain::clear() {
    setLodDistance(1e9f);
    flatness_threshold = 0;
    // The surfaces list below holds plain pointers, so clearing it frees no surface itself.
    delete root;
    root = nullptr;
    step = height = 0.0f;
    frame = num_dips = num_triangles = 0;
    size_x = size_y = surfaces_x = surfaces_y = 0;
    surfaces.clear();
    coarse_vertices.clear();
    coarse_buffer = -1;
    coarse_dirty = 0;
    files_x = files_y = 0;
    for (std::unique_ptr<File> &file : files)
        file->close();
    files.clear();
    file_names.clear();
}

void Terrain::update() {
    if (root == nullptr)
        return;
    frame++;
    root->update_bounds(frame);
}

// Only forgets the buffer ids, without calling release_vertex_buffer; heights, tree and files stay
// as they are.
void Terrain::destroy() {
    if (root == nullptr)
        return;
    for (TerrainSurface *surface : surfaces) {
        surface->patch_buffer = -1;
        surface->surface_buffer = -1;
    }
    coarse_buffer = -1;
}

void Terrain::setPatches(int) {}

int Terrain::isPatches() const {
    return 0;
}

size_t Terrain::getMemoryUsage() const {
    return 0;
}

// -1 is the id for "no buffer", the same value that clear and destroy store.
int Terrain::create_vertex_buffer(const void *, int, int) {
    return -1;
}

void Terrain::release_vertex_buffer(int) {}

unsigned short *Terrain::render_patch_begin() {
    return nullptr;
}

void Terrain::render_patch_end(int, const unsigned short *) {}

const unsigned short *Terrain::get_patch_indices() {
    return nullptr;
}

int Terrain::get_patch_offset(int) {
    return 0;
}

int Terrain::get_patch_num_indices(int) {
    return 0;
}

void Terrain::render_surface_begin() {}

void Terrain::render_surface_end() {}

void Terrain::render_surface(int, const char *) {}

void Terrain::bind_vertex_buffer(int) {}

unsigned int *Terrain::render_coarse_begin(int) {
    return nullptr;
}

void Terrain::render_coarse_end(int, const unsigned int *) {}

// The leading clear also resets the lod distance to 1e9 and the flatness threshold to 0, so set
// those after creating, not before.
int Terrain::create(int size_x, int size_y, float step, float height) {
    clear();
    if (!create_terrain(size_x, size_y, step, height)) {
        clear();
        return 0;
    }
    return 1;
}

int Terrain::create(const Image &image, float step, float height) {
    clear();
    if (!image.isLoaded()) {
        Log::error("Terrain::create(): image is not loaded\n");
        return 0;
    }
    // The order matters: setHeights needs the grid that create_terrain builds from the image's
    // size. If the image is then refused, the finished grid is thrown away again.
    if (!create_terrain(image.getWidth(), image.getHeight(), step, height) ||
        !setHeights(0, 0, image)) {
        clear();
        return 0;
    }
    return 1;
}

// Sides of 2^n + 1 samples, n >= 8, with every surface and corner index inside an int.
int Terrain::check_size(int size_x, int size_y) const {
    // Must precede the power-of-two test, which a size of 1 would pass, since 0 & -1 is 0.
    if (size_x < MIN_SIZE || size_y < MIN_SIZE) {
        Log::error("Terrain::create(): bad terrain size %dx%d minimum terrain size is %d\n",
                   size_x, size_y, MIN_SIZE);
        return 0;
    }
    // Each side has one corner more than surfaces: 513 x 257 gives 3 * 2 = 6. The product is taken
    // in long long because it can exceed an int.
    long long corners = (((long long)size_x - 1) / 256 + 1) * (((long long)size_y - 1) / 256 + 1);
    // A power of two shares no bit with the number below it: 513 gives 512 & 511 = 0, while 300
    // gives 299 & 298 = 298 and is refused.
    if (((size_x - 1) & (size_x - 2)) != 0 || ((size_y - 1) & (size_y - 2)) != 0 ||
        corners > INT_MAX) {
        Log::error("Terrain::create(): bad terrain size %dx%d\n", size_x, size_y);
        return 0;
    }
    return 1;
}

// The creation step shared by both create forms and load.
int Terrain::create_terrain(int size_x, int size_y, float step, float height) {
    if (!check_size(size_x, size_y))
        return 0;
    this->step = step;
    this->height = height;
    this->size_x = size_x;
    this->size_y = size_y;
    surfaces_x = (size_x - 1) >> TERRAIN_SURFACE_SHIFT;
    surfaces_y = (size_y - 1) >> TERRAIN_SURFACE_SHIFT;
    // Sized before build, which receives the raw array and its row stride.
    surfaces.assign(size_t(surfaces_x) * surfaces_y, nullptr);
    root = new TerrainNode(this, nullptr, 0, 0, 0, 0, size_x, size_y);
    root->build(surfaces.data(), surfaces_x);
    coarse_vertices.resize(size_t(surfaces_x + 1) * (surfaces_y + 1));
    for (int row = 0; row <= surfaces_y; row++) {
        for (int col = 0; col <= surfaces_x; col++) {
            coarse_vertices[col + row * (surfaces_x + 1)] = {(unsigned short)col,
                                                             (unsigned short)row, 0, 1};
        }
    }
    // Rounds up, so a partly filled block of 8 x 8 surfaces still gets a file: 9 surfaces across
    // need 2 files.
    files_x = (surfaces_x + 7) / 8;
    files_y = (surfaces_y + 7) / 8;
    files.clear();
    for (int i = 0; i < files_x * files_y; i++)
        files.push_back(std::make_unique<File>());
    file_names.assign(files.size(), std::string());
    return 1;
}

// Thresholds are derived here, so the distance must not be changed elsewhere: 100 gives 100, 300,
// 700, 1500 and so on.
void Terrain::setLodDistance(float distance) {
    lod_distance = clampAtLeast(distance, 0.0f);
    for (int i = 0; i < NUM_LODS; i++)
        lod_thresholds[i] = lod_distance * LOD_FACTORS[i];
}

// Patch buffers are released so that none built under the old threshold stays in use.
void Terrain::setFlatnessThreshold(int threshold) {
    flatness_threshold = std::max(threshold, 0);
    for (TerrainSurface *surface : surfaces)
        surface->release_patch_buffer();
}

const BoundBox &Terrain::getBoundBox() const {
    return root != nullptr ? root->bound_box : empty_box();
}

const BoundSphere &Terrain::getBoundSphere() const {
    return root != nullptr ? root->bound_sphere : empty_sphere();
}

TerrainSurface *Terrain::getSurface(int col, int row) const {
    return surface_at(col, row);
}

// Surfaces are stored row by row: with 3 columns, (2, 1) is entry 5. An empty terrain has zero
// columns, so every index gives null.
TerrainSurface *Terrain::surface_at(int col, int row) const {
    if (col < 0 || row < 0 || col >= surfaces_x || row >= surfaces_y)
        return nullptr;
    return surfaces[col + row * surfaces_x];
}

void Terrain::setSurfaceEnabled(int col, int row, int enable) {
    if (TerrainSurface *surface = surface_at(col, row))
        surface->enabled = (unsigned char)enable;
}

int Terrain::isSurfaceEnabled(int col, int row) const {
    TerrainSurface *surface = surface_at(col, row);
    return surface != nullptr ? surface->enabled : 0;
}

void Terrain::setSurfaceFlatnessThreshold(int col, int row, int threshold) {
    TerrainSurface *surface = surface_at(col, row);
    if (surface == nullptr)
        return;
    // The floor is -1 here, against 0 for the terrain-wide threshold.
    surface->flatness_threshold = std::max(threshold, -1);
    surface->release_patch_buffer();
}

int Terrain::getSurfaceFlatnessThreshold(int col, int row) const {
    TerrainSurface *surface = surface_at(col, row);
    return surface != nullptr ? surface->flatness_threshold : -1;
}

const BoundBox &Terrain::getSurfaceBoundBox(int col, int row) const {
    TerrainSurface *surface = surface_at(col, row);
    return surface != nullptr ? surface->bound_box : empty_box();
}

const BoundSphere &Terrain::getSurfaceBoundSphere(int col, int row) const {
    TerrainSurface *surface = surface_at(col, row);
    return surface != nullptr ? surface->bound_sphere : empty_sphere();
}

const TerrainCoarseVertex &Terrain::getCoarseVertex(int col, int row) const {
    static const TerrainCoarseVertex none = {0, 0, 0, 0};
    // Corners run up to and including surfaces_x and surfaces_y, hence > where surface_at uses >=.
    if (col < 0 || row < 0 || col > surfaces_x || row > surfaces_y)
        return none;
    return coarse_vertices[col + row * (surfaces_x + 1)];
}

int Terrain::quantize(float value, float scale, int max) {
    // Clamping comes before the conversion because an out-of-range float to int is undefined. With
    // scale 10 and max 65535, 5 gives 32767.5 and so 32767, and -3 gives 0.
    return int(clampRange(std::trunc(value * float(max) / scale), 0.0f, float(max)));
}
