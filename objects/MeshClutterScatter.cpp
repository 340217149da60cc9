/*
 * Splits a rectangle into cells and fills one cell at a time with copies placed by a seeded
 * scatter. generateClutterCell calls scatterClutterCell, which gets an expected count from the
 * averaged mask, gathers candidates, shuffles and cuts them, then turns the kept ones into
 * transforms. One Random runs through all these steps, so the order and number of draws are part
 * of the result: moving a draw changes existing layouts. The grid methods translate between keys,
 * positions and the camera window, and getClutterFadeCount thins a finished cell by distance.
 */
#include "objects/MeshClutterScatter.h"

#include "corelib/Clamp.h"
#include "image/Image.h"
#include "math/Random.h"
#include "math/Transform.h"

#include <cmath>
#include <cstdint>

namespace {

// Cells along one side: at least one, at most MAX_CELLS (the key must fit an int).
int clutter_cells(float size, float step) {
    double cells = std::ceil(double(size) / double(step));
    // The negated test catches NaN as well as a zero size. A size of 10 with step 3 gives 4 cells,
    // each 2.5 wide.
    if (!(cells >= 1.0))
        return 1;
    // The limit is applied before the cast, so a huge quotient cannot overflow the int. 46340
    // squared is 2147395600, just below the largest int.
    return int(std::min(cells, double(MeshClutterGrid::MAX_CELLS)));
}

// trunc(value) as an index clamped to [lo, hi]; NaN gives lo.
int clutter_index(double value, int lo, int hi) {
    // Both bounds are tested before the cast, because converting a double outside the int range is
    // undefined.
    if (!(value >= lo))
        return lo;
    return value >= hi ? hi : int(value);
}

// Integer coordinates read one exact pixel; sampleClutterMask passes floats to get a filtered
// value instead.
float clutter_pixel(const Image &mask, int x, int y) {
    return float(mask.get2D(x, y).i[0]) / 255.0f;
}

// A candidate position with its mask value in w, and its normal.
struct ClutterCandidate {
    vec4 position;
    vec3 normal;
};

// The candidates of every pass that survive the mask, threshold, ground and angle.
void clutter_candidates(Vector<ClutterCandidate> &out, const MeshClutterSource &source,
                        const vec2 &lo, const vec2 &hi, float expected, Random &random) {
    const MeshClutterParameters &p = *source.parameters;
    float sx = (hi.x - lo.x) / 8.0f, sy = (hi.y - lo.y) / 8.0f;
    // An expected count of 100 runs two passes, at counter 0 and 64, and so draws 128 candidates;
    // an expected count of 0 runs none.
    for (float counter = 0.0f; expected > counter; counter += 64.0f) {
        for (int i = 0; i < 8; i++) {
            for (int k = 0; k < 8; k++) {
                // Both coordinates are drawn before any test can skip the point, and in separate
                // statements so that x is always drawn first.
                float x = random.getFloat(0.0f, sx) + (float(k) * sx + lo.x);
                float y = random.getFloat(0.0f, sy) + (lo.y + float(i) * sy);
                float w = sampleClutterMask(p, source.mask, x, y);
                // The small constant drops black mask areas even when the threshold is 0.
                if (w < 1e-6f || w < p.threshold)
                    continue;
                vec3 point(x, y, 0.0f), normal(0.0f, 0.0f, 1.0f);
                if (source.ground != nullptr && !source.ground->getGround(x, y, point, normal))
                    continue;
                // The angle is the cosine of the steepest slope allowed: 0.5 drops normals tilted
                // more than 60 degrees from +z.
                if (p.angle > normal.z)
                    continue;
                // The normal is replaced only after the slope test, so steep ground is rejected
                // with orientation off too.
                out.append(ClutterCandidate{vec4(point, w),
                                            p.orientation ? normal : vec3(0.0f, 0.0f, 1.0f)});
            }
        }
    }
}

// Candidates arrive pass by pass and row by row, so cutting the list unshuffled would thin out the
// last rows of the last pass. Five candidates get three random swaps.
void clutter_shuffle(Vector<ClutterCandidate> &candidates, Random &random) {
    int count = candidates.size();
    for (int k = 0; k < count; k += 2) {
        int a = random.getInt(0, count);
        int b = random.getInt(0, count);
        std::swap(candidates[a], candidates[b]);
    }
}

// Maps the mask value from the threshold up to 1 onto the min to max scale. With threshold 0.5 and
// w 0.75, t is 0.5, so means of 1 and 3 give 2 before the spread. The 1e-6 floor avoids a division
// by zero at threshold 1.
float clutter_scale(const MeshClutterParameters &p, float w, Random &random) {
    float t = clampRange((w - p.threshold) / std::max(1.0f - p.threshold, 1e-6f), 0.0f, 1.0f);
    float mean = p.min_scale_mean + t * (p.max_scale_mean - p.min_scale_mean);
    float spread = p.min_scale_spread + t * (p.max_scale_spread - p.min_scale_spread);
    float s = random.getFloat(-spread, spread) + mean;
    // The spreads are not clamped, so the sum can fall below zero; such a copy collapses to scale
    // 0 instead of being mirrored.
    return s > 0.0f ? s : 0.0f;
}

// Must run after the instances are filled. The sphere is derived from the finished box, not from
// the instances.
void clutter_bounds(MeshClutterCell &cell) {
    cell.bound_box.clear();
    for (const MeshInstance &instance : cell.instances)
        cell.bound_box.expand(instance.bound_sphere);
    cell.bound_sphere.set(cell.bound_box);
}

} // namespace

// This order is also the order of the values in saved states, so moving an entry changes the state
// layout.
const MeshClutterRawKey MESH_CLUTTER_RAW_KEYS[6] = {
    {"min_scale_mean", &MeshClutterParameters::min_scale_mean},
    {"min_scale_spread", &MeshClutterParameters::min_scale_spread},
    {"max_scale_mean", &MeshClutterParameters::max_scale_mean},
    {"max_scale_spread", &MeshClutterParameters::max_scale_spread},
    {"offset_mean", &MeshClutterParameters::offset_mean},
    {"offset_spread", &MeshClutterParameters::offset_spread},
};

// A size of zero is allowed: it gives one cell without area, whose expected count is 0.
void MeshClutterParameters::setSize(float x, float y) {
    size_x = clampAtLeast(x, 0.0f);
    size_y = clampAtLeast(y, 0.0f);
}

// The positive minimum keeps the division by step in clutter_cells defined.
void MeshClutterParameters::setStep(float value) {
    step = clampAtLeast(value, 1e-6f);
}

void MeshClutterParameters::setDensity(float value) {
    density = clampAtLeast(value, 0.0f);
}

void MeshClutterParameters::setThreshold(float value) {
    threshold = clampRange(value, 0.0f, 1.0f);
}

void MeshClutterParameters::setAngle(float value) {
    angle = clampRange(value, 0.0f, 1.0f);
}

// Only the mean is clamped; clutter_scale copes with whatever the spread makes of it.
void MeshClutterParameters::setMinScale(float mean, float spread) {
    min_scale_mean = clampAtLeast(mean, 1e-6f);
    min_scale_spread = spread;
}

void MeshClutterParameters::setMaxScale(float mean, float spread) {
    max_scale_mean = clampAtLeast(mean, 1e-6f);
    max_scale_spread = spread;
}

void MeshClutterParameters::setSeed(int value) {
    seed = std::max(value, 0);
}

/******************************************************************************\
 *
 * Grid
 *
\******************************************************************************/

MeshClutterGrid::MeshClutterGrid(const MeshClutterParameters &parameters)
    : nx(clutter_cells(parameters.size_x, parameters.step)),
      ny(clutter_cells(parameters.size_y, parameters.step)), cx(parameters.size_x / float(nx)),
      cy(parameters.size_y / float(ny)) {}

// Inverse of getKey: with 4 columns, key 9 is column 1, row 2.
void MeshClutterGrid::getCell(int key, vec2 &lo, vec2 &hi) const {
    int column = key % nx, row = key / nx;
    lo = vec2(float(column) * cx, float(row) * cy);
    hi = vec2(lo.x + cx, lo.y + cy);
}

MeshClutterWindow MeshClutterGrid::getWindow(const vec3 &camera, float reach) const {
    // Past 2^40 cells the camera's own float position has lost whole cells, and a cell index
    // that large still squares within a double; NaN sends the camera there too.
    constexpr double far = double(1LL << 40);
    MeshClutterWindow window;
    double x = std::trunc(double(camera.x) / cx), y = std::trunc(double(camera.y) / cy);
    // The range test comes before the cast and also catches the infinity or NaN that a cell of
    // zero width produces.
    window.ci = static_cast<long long>(x >= -far && x <= far ? x : far);
    window.cj = static_cast<long long>(y >= -far && y <= far ? y : far);
    // The shorter cell side makes the circle cover the reach on both axes, and the extra cell
    // allows for the camera's place within its own cell. A reach of 10 with cells 4 by 5 gives 4.
    double cells = std::ceil(double(reach) / std::min(cx, cy)) + 1.0;
    window.radius = cells >= 1.0 ? cells : 1.0;
    return window;
}

// The subtraction is done in long long and the squares in double, so a distant camera cell
// overflows neither.
int MeshClutterGrid::isWanted(int key, const MeshClutterWindow &window) const {
    double dx = double(key % nx - window.ci), dy = double(key / nx - window.cj);
    return dx * dx + dy * dy < window.radius * window.radius;
}

// Floor and ceil include partly covered cells: with cells 2 wide, a box from 3 to 5 gives columns
// [1, 3). A box wholly before the first column gives an empty range.
void MeshClutterGrid::getRange(const BoundBox &box, int &c0, int &c1, int &r0, int &r1) const {
    c0 = clutter_index(std::floor(double(box.getMin().x) / cx), 0, nx - 1);
    c1 = clutter_index(std::ceil(double(box.getMax().x) / cx), 0, nx);
    r0 = clutter_index(std::floor(double(box.getMin().y) / cy), 0, ny - 1);
    r1 = clutter_index(std::ceil(double(box.getMax().y) / cy), 0, ny);
}

/******************************************************************************\
 *
 * Mask
 *
\******************************************************************************/

float sampleClutterMask(const MeshClutterParameters &parameters, const Image *mask, float x,
                        float y) {
    if (mask == nullptr)
        return 1.0f;
    float u = x / parameters.size_x, v = y / parameters.size_y;
    // A zero size makes the quotient infinite or NaN, which must not reach the image lookup.
    if (!std::isfinite(u) || !std::isfinite(v))
        return 0.0f;
    if (parameters.flip_x)
        u = 1.0f - u;
    if (parameters.flip_y)
        v = 1.0f - v;
    return float(mask->get2D(u, v).i[0]) / 255.0f;
}

float averageClutterMask(const MeshClutterParameters &parameters, const Image *mask, const vec2 &lo,
                         const vec2 &hi) {
    if (mask == nullptr)
        return 1.0f;
    int width = mask->getWidth(), height = mask->getHeight();
    double sx = parameters.size_x, sy = parameters.size_y;
    // Both ends are truncated alike, so neighbouring cells meet without sharing a pixel: 10 pixels
    // over 4 cells split into 0-2, 2-5, 5-7 and 7-10, ends excluded.
    int c0 = clutter_index(width * lo.x / sx, 0, width),
        c1 = clutter_index(width * hi.x / sx, 0, width);
    int r0 = clutter_index(height * lo.y / sy, 0, height);
    int r1 = clutter_index(height * hi.y / sy, 0, height);
    // Returns before an empty range could cause a division by zero below.
    if (c0 >= c1 || r0 >= r1)
        return 0.0f;
    double sum = 0.0;
    for (int r = r0; r < r1; r++) {
        // Mirrors the index as sampleClutterMask mirrors its coordinate, so average and samples
        // see the same picture.
        int y = parameters.flip_y ? height - 1 - r : r;
        for (int c = c0; c < c1; c++)
            sum += clutter_pixel(*mask, parameters.flip_x ? width - 1 - c : c, y);
    }
    return float(sum / (double(c1 - c0) * double(r1 - r0)));
}

/******************************************************************************\
 *
 * Cells
 *
\******************************************************************************/

float getClutterExpected(const MeshClutterSource &source, const vec2 &lo, const vec2 &hi) {
    const MeshClutterParameters &p = *source.parameters;
    float expected =
        averageClutterMask(p, source.mask, lo, hi) * p.density * (hi.x - lo.x) * (hi.y - lo.y);
    // The cap also bounds the work: 65536 expected copies mean at most 1024 passes.
    return clampRange(expected, 0.0f, float(MESH_CLUTTER_MAX_INSTANCES));
}

void scatterClutterCell(Vector<ClutterPlacement> &out, int key, const MeshClutterGrid &grid,
                        const MeshClutterSource &source, Random &random, const ClutterPick &pick) {
    const MeshClutterParameters &p = *source.parameters;
    out.clear();
    vec2 lo, hi;
    grid.getCell(key, lo, hi);
    float expected = getClutterExpected(source, lo, hi);
    // Unsigned arithmetic makes the wrap well defined; as an int the product would overflow from
    // key 5191 on.
    uint32_t seed = uint32_t(key) * 413711u + uint32_t(p.seed);
    random.setSeed(int(seed));

    Vector<ClutterCandidate> candidates;
    candidates.reserve(128);
    clutter_candidates(candidates, source, lo, hi, expected, random);
    clutter_shuffle(candidates, random);
    // The count is truncated, so 2.7 expected copies keep at most 2, and fewer when fewer
    // candidates survived.
    candidates.resize(std::min(candidates.size(), int(expected)));

    Vector<vec2> offset_angles;
    offset_angles.reserve(candidates.size());
    // Offsets and z angles are drawn for all kept candidates before the first pick, so the draws
    // made by the pick cannot shift them.
    for (int i = 0; i < candidates.size(); i++) {
        float offset = random.getFloat(-p.offset_spread, p.offset_spread) + p.offset_mean;
        float z = random.getFloat(-p.rotation_spread.z, p.rotation_spread.z) + p.rotation_mean.z;
        offset_angles.append(vec2(offset, z));
    }
    vec3 up = normalize(source.up);
    out.reserve(candidates.size());
    for (int i = 0; i < candidates.size(); i++) {
        int choice = pick(random);
        if (choice < 0)
            continue;
        const ClutterCandidate &c = candidates[i];
        float s = clutter_scale(p, c.position.w, random);
        vec3 q = vec3(c.position.x, c.position.y, c.position.z) + c.normal * offset_angles[i].x;
        float ax = random.getFloat(-p.rotation_spread.x, p.rotation_spread.x) + p.rotation_mean.x;
        float ay = random.getFloat(-p.rotation_spread.y, p.rotation_spread.y) + p.rotation_mean.y;
        // The product applies from right to left: scale, turns about z, y and x, then the
        // placement at q facing along the normal's line.
        mat4 transform = setTo(q, q - c.normal, up) * rotateX(ax) * rotateY(ay) *
                         rotateZ(offset_angles[i].y) * scale(s, s, s);
        out.append(ClutterPlacement{transform, choice});
    }
}

void generateClutterCell(MeshClutterCell &cell, const MeshClutterGrid &grid,
                         const MeshClutterSource &source, Random &random) {
    cell.distance = 1e9f;
    cell.instances.clear();
    Vector<ClutterPlacement> placements;
    // This pick draws nothing from random, so the scale draw follows directly.
    scatterClutterCell(placements, cell.key, grid, source, random, [](Random &) { return 0; });
    cell.instances.reserve(placements.size());
    for (const ClutterPlacement &placement : placements) {
        cell.instances.append(MeshInstance{placement.transform,
                                           BoundSphere(source.mesh_sphere, placement.transform)});
    }
    clutter_bounds(cell);
}

int getClutterFadeCount(float distance, float visible, float fade, int num) {
    if (!(distance > visible))
        return num;
    // With visible 100, fade 50 and distance 125, f is 0.5 and 10 of 40 copies remain. The floor
    // on fade handles a band of zero width.
    float f = clampRange(1.0f - (distance - visible) / std::max(fade, 1e-6f), 0.0f, 1.0f);
    return int(f * f * float(num));
}
