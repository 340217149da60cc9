#include "render/resources/TerrainSurface.h"

#include "render/resources/Terrain.h"
#include "render/resources/TerrainNode.h"
#include "render/resources/TerrainPatch.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr unsigned short HOLE_BIT = 0x8000;
constexpr unsigned short HEIGHT_MASK = 0x7FFF;
// The float nearest to 1/32767, as heights are decoded.
constexpr float DECODE_SCALE = 3.0518509e-05f;

}  // namespace

TerrainSurface::TerrainSurface(Terrain *terrain, TerrainNode *node, int col, int row, int x0,
                               int y0)
    : terrain(terrain), node(node), col(col), row(row), x0(x0), y0(y0), x1(x0 + SIZE),
      y1(y0 + SIZE) {
    float step = terrain->getStep();
    bound_box.set(vec3(float(x0) * step, float(y0) * step, 0.0f),
                  vec3(float(x1 - 1) * step, float(y1 - 1) * step, 0.0f));
    bound_sphere.set(bound_box);
}

TerrainSurface::~TerrainSurface() {
    free_patches();
    release_patch_buffer();
    release_surface_buffer();
}

void TerrainSurface::ensure_heights() {
    SpinLockGuard guard(lock);
    heights_frame = terrain->frame;
    if (heights == nullptr)
        read_heights();
}

// A surface whose data cannot be read (no file, short file) reads as heights -1 without holes.
void TerrainSurface::read_heights() {
    std::unique_ptr<unsigned short[]> data(new unsigned short[NUM_SAMPLES]);
    heights.reset(new float[NUM_SAMPLES]);
    if (holes == nullptr)
        holes.reset(new unsigned char[NUM_SAMPLES]);
    if (terrain->load_surface(col, row, data.get(), NUM_SAMPLES)) {
        decode(data.get());
    } else {
        std::fill_n(heights.get(), NUM_SAMPLES, -1.0f);
        holes.reset();
    }
}

// One pass: heights, hole flags and whether any hole is set.
void TerrainSurface::decode(const unsigned short *data) {
    float scale = terrain->getHeight();
    float *h = heights.get();
    unsigned char *flags = holes.get();
    unsigned char any = 0;
    for (int i = 0; i < NUM_SAMPLES; i++) {
        h[i] = decode_height(data[i], scale);
        flags[i] = (unsigned char)(data[i] >> 15);
        any |= flags[i];
    }
    if (!any)
        holes.reset();
}

void TerrainSurface::encode(unsigned short *data) const {
    float scale = terrain->getHeight();
    for (int i = 0; i < NUM_SAMPLES; i++) {
        unsigned short value = encode_height(heights[i], scale);
        if (holes != nullptr && holes[i])
            value |= HOLE_BIT;
        data[i] = value;
    }
}

float TerrainSurface::decode_height(unsigned short value, float scale) {
    return scale * float(value & HEIGHT_MASK) * DECODE_SCALE;
}

/* The largest value whose decoded height does not exceed the height, so that a height read from
 * a file is written back as the same value. Decoding multiplies by the float nearest to 1/32767
 * while the first guess divides by the scale, so the guess can miss that value by one step
 * either way (float rounding of either product is far below a step); a height between two steps
 * still truncates to the lower one.
 */
unsigned short TerrainSurface::encode_height(float height, float scale) {
    int value = Terrain::quantize(height, scale, HEIGHT_MASK);
    if (!(scale > 0.0f))
        return (unsigned short)value;
    if (value < HEIGHT_MASK && decode_height((unsigned short)(value + 1), scale) <= height)
        value++;
    else if (value > 0 && decode_height((unsigned short)value, scale) > height)
        value--;
    return (unsigned short)value;
}

int TerrainSurface::has_holes() const {
    return holes != nullptr &&
           std::any_of(holes.get(), holes.get() + NUM_SAMPLES, [](unsigned char h) { return h; });
}

void TerrainSurface::set_height(int x, int y, float height) {
    ensure_heights();
    float &stored = heights[y * SIZE + x];
    if (stored == height)
        return;
    stored = height;
    node->bounds_dirty = 1;
    bounds_dirty = 1;
    modified = 1;
    built = 0;
}

void TerrainSurface::set_hole(int x, int y, int hole) {
    ensure_heights();
    unsigned char value = (unsigned char)hole;
    if (holes == nullptr) {
        if (value == 0)
            return;
        holes.reset(new unsigned char[NUM_SAMPLES]());
    }
    unsigned char &stored = holes[y * SIZE + x];
    if (stored == value)
        return;
    stored = value;
    bounds_dirty = 1;
    modified = 1;
}

float TerrainSurface::get_height(int x, int y) {
    ensure_heights();
    return heights[y * SIZE + x];
}

int TerrainSurface::get_hole(int x, int y) {
    ensure_heights();
    return holes != nullptr ? holes[y * SIZE + x] : 0;
}

void TerrainSurface::update(int frame) {
    if (frame - heights_frame > RESIDENT_FRAMES && heights != nullptr && !modified)
        heights.reset();
    if (bounds_dirty)
        update_bounds();
    if (!built) {
        built = 1;
        free_patches();
        release_patch_buffer();
        release_surface_buffer();
    }
    if (frame - patch_frame > BUFFER_FRAMES) {
        free_patches();
        release_patch_buffer();
    }
    if (frame - surface_frame > BUFFER_FRAMES)
        release_surface_buffer();
}

void TerrainSurface::update_bounds() {
    bounds_dirty = 0;
    if (patch_root != nullptr) {
        patch_root->update_bounds(heights.get());
        bound_box = patch_root->bound_box;
        bound_sphere = patch_root->bound_sphere;
        if (!patch_root->update_holes(holes.get()))
            holes.reset();
    } else if (heights != nullptr) {
        update_height_range();
    }
}

// The box keeps its x and y and spans the heights in z.
void TerrainSurface::update_height_range() {
    auto [lo, hi] = std::minmax_element(heights.get(), heights.get() + NUM_SAMPLES);
    vec3 min = bound_box.getMin();
    vec3 max = bound_box.getMax();
    min.z = *lo;
    max.z = *hi;
    bound_box.set(min, max);
    bound_sphere.set(bound_box);
}

void TerrainSurface::free_patches() {
    delete patch_root;
    patch_root = nullptr;
    std::fill_n(patches, 256, nullptr);
}

void TerrainSurface::release_patch_buffer() {
    if (patch_buffer != -1)
        terrain->release_vertex_buffer(patch_buffer);
    patch_buffer = -1;
}

void TerrainSurface::release_surface_buffer() {
    if (surface_buffer != -1)
        terrain->release_vertex_buffer(surface_buffer);
    surface_buffer = -1;
}
