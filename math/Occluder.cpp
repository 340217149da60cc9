/*
 * Rasterises clipped occluder triangles into a coarse depth grid and answers visibility queries by
 * comparing a volume's nearest depth with the cells under its screen rectangle. set derives clip
 * planes and a projection, and setTransform rebases both. addTriangles passes triangles through
 * clipTriangle, one plane per recursion level, to rasterize, which keeps the nearest depth.
 * Queries go through getRect and findCell. enabled gates the queries and dirty delays the buffer
 * fill, so the order is set, draw, test.
 */
#include "math/Occluder.h"

#include "corelib/Clamp.h"
#include "math/MathConstants.h"
#include "math/MathLib.h"
#include "math/Projection.h"
#include "math/Transform.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <xmmintrin.h>

namespace {

constexpr int NUM_CELLS = Occluder::WIDTH * Occluder::HEIGHT;

// Normalised device coordinates to buffer x, y and depth 100 (1 - z).
const mat4 &viewport() {
    // The rightmost factor acts first: x = 0.5 becomes 1.5 and then column 96, z = 0.5 becomes
    // -0.5 and then depth 50.
    static const mat4 m = scale(64.0f, 32.0f, -100.0f) * translate(1.0f, 1.0f, -1.0f);
    return m;
}

vec4 occluderNormalizePlane(const vec4 &plane) {
    return plane * (1.0f / std::sqrt(plane.x * plane.x + plane.y * plane.y + plane.z * plane.z));
}

// One distance must be above 0 and the other not, so the divisor is never 0; da = 3 and db = -1
// give the point three quarters of the way to b.
vec3 lerpAt(const vec3 &a, const vec3 &b, float da, float db) {
    return a + (b - a) * (da / (da - db));
}

// Clamping comes before the cast because converting a float outside int's range is undefined.
int clampCell(float v, int last) {
    return int(clampRange(v, 0.0f, float(last)));
}

float laneMin(__m128 v) {
    alignas(16) float l[4];
    _mm_store_ps(l, v);
    return std::min(std::min(l[0], l[1]), std::min(l[2], l[3]));
}

float laneMax(__m128 v) {
    alignas(16) float l[4];
    _mm_store_ps(l, v);
    return std::max(std::max(l[0], l[1]), std::max(l[2], l[3]));
}

// A projected vertex on the whole-cell grid: x and y truncated, depth kept.
struct GridVertex {
    int x, y;
    float depth;
    explicit GridVertex(const vec3 &p) : x(int(p.x)), y(int(p.y)), depth(p.z) {}
};

// x of the edge p0 to p1 (p1.y > p0.y) at row y, rounded up into the buffer's columns.
int edgeColumn(const GridVertex &p0, const GridVertex &p1, int y) {
    // From (10, 0) to (20, 4), row 1 gives 12.5 and so column 13. WIDTH itself is a valid result,
    // since rasterize uses the larger column as an exclusive end.
    float x = float(p0.x) + float(p1.x - p0.x) * float(y - p0.y) / float(p1.y - p0.y);
    return clampCell(std::ceil(x), Occluder::WIDTH);
}

} // namespace

struct Occluder::Rect {
    int x0, y0, x1, y1;
    float depth;
};

// The new array is left unfilled: enabled = 0 keeps tests from reading it, and dirty = 1 makes the
// first drawing call clear it.
Occluder::Occluder() : enabled(0), dirty(1), buffer(new float[NUM_CELLS]) {
    clear();
}

Occluder::Occluder(const mat4 &projection, const mat4 &modelview) : buffer(new float[NUM_CELLS]) {
    set(projection, modelview);
}

Occluder::Occluder(const Occluder &o) : buffer(new float[NUM_CELLS]) {
    copyState(o);
}

Occluder::~Occluder() = default;

Occluder &Occluder::operator=(const Occluder &o) {
    if (this != &o)
        copyState(o);
    return *this;
}

// Without occluder depth the source buffer holds nothing a test would read.
void Occluder::copyState(const Occluder &o) {
    std::copy(o.planes, o.planes + 5, planes);
    std::copy(o.tplanes, o.tplanes + 5, tplanes);
    projection = o.projection;
    tprojection = o.tprojection;
    enabled = o.enabled;
    dirty = o.dirty;
    if (o.enabled)
        std::memcpy(buffer.get(), o.buffer.get(), NUM_CELLS * sizeof(float));
}

void Occluder::swap(Occluder &o) {
    std::swap(planes, o.planes);
    std::swap(tplanes, o.tplanes);
    std::swap(projection, o.projection);
    std::swap(tprojection, o.tprojection);
    std::swap(enabled, o.enabled);
    std::swap(dirty, o.dirty);
    buffer.swap(o.buffer);
}

// With zero planes each vertex is at distance 0, which clipTriangle counts as outside, so
// addTriangles draws nothing until set supplies a frustum.
void Occluder::clear() {
    for (int i = 0; i < 5; i++)
        planes[i] = tplanes[i] = vec4_zero;
    projection = tprojection = mat4_identity;
    enabled = 0;
    dirty = 1;
}

void Occluder::set(const mat4 &proj, const mat4 &modelview) {
    clear();
    mat4 m = proj * modelview;
    vec4 w = m.getRow(3);
    // Clip space keeps -w <= x <= w, so row 3 plus or minus another row is a plane with its
    // positive side inside. Unit normals turn the later w offsets into distances. A far plane is
    // not needed: geometry past it gets a negative depth, which cannot beat an empty cell's 0.
    planes[0] = occluderNormalizePlane(w + m.getRow(0));
    planes[1] = occluderNormalizePlane(w - m.getRow(0));
    planes[2] = occluderNormalizePlane(w - m.getRow(1));
    planes[3] = occluderNormalizePlane(w + m.getRow(1));
    planes[4] = occluderNormalizePlane(w + m.getRow(2));
    // Widened sides and a near plane at twice the near distance keep every drawn vertex well in
    // front of the eye, so its projection stays finite.
    float znear, zfar;
    decomposeProjection(proj, znear, zfar);
    for (int i = 0; i < 4; i++)
        planes[i].w += znear;
    planes[4].w -= znear;
    std::copy(planes, planes + 5, tplanes);
    projection = tprojection = viewport() * m;
}

void Occluder::setTransform(const mat4 &transform) {
    // Starts from planes, not the previous tplanes, so a new transform replaces the last one
    // instead of adding to it.
    for (int i = 0; i < 5; i++)
        tplanes[i] = planes[i] * transform;
    tprojection = projection * transform;
}

void Occluder::clearBuffer() {
    if (!dirty)
        return;
    fast_memset(buffer.get(), 0, NUM_CELLS * sizeof(float));
    // The streaming fill must be visible before another thread writes or reads the buffer.
    _mm_sfence();
    dirty = 0;
}

void Occluder::enable() {
    clearBuffer();
    enabled = 1;
}

void Occluder::addTriangles(const vec3 *vertices, int, const unsigned short *indices,
                            int num_indices) {
    clearBuffer();
    // One or two indices left over at the end are ignored. Triangles that write no cell leave
    // enabled as it was.
    for (int i = 0; i + 2 < num_indices; i += 3) {
        if (clipTriangle(vertices[indices[i]], vertices[indices[i + 1]], vertices[indices[i + 2]],
                         0))
            enabled = 1;
    }
}

// Clips against tplanes[plane] onwards and rasterises what survives; 1 when a cell was written.
int Occluder::clipTriangle(const vec3 &v0, const vec3 &v1, const vec3 &v2, int plane) {
    if (plane == 5)
        return rasterize(v0, v1, v2);
    const vec3 *v[3] = {&v0, &v1, &v2};
    float d[3];
    int num_inside = 0;
    for (int i = 0; i < 3; i++) {
        d[i] = dot(*v[i], tplanes[plane]);
        num_inside += d[i] > 0.0f;
    }
    if (num_inside == 0)
        return 0;
    if (num_inside == 3)
        return clipTriangle(v0, v1, v2, plane + 1);
    // The vertex on its own side becomes a when it is inside and c when it is outside.
    int lone = 0;
    while ((d[lone] > 0.0f) != (num_inside == 1))
        lone++;
    // With only vertex 1 outside, a = 2, b = 0 and c = 1; the cyclic order keeps the winding.
    int a = num_inside == 1 ? lone : (lone + 1) % 3;
    int b = (a + 1) % 3, c = (a + 2) % 3;
    const vec3 &va = *v[a], &vb = *v[b], &vc = *v[c];
    if (num_inside == 1)
        return clipTriangle(va, lerpAt(va, vb, d[a], d[b]), lerpAt(va, vc, d[a], d[c]), plane + 1);
    vec3 p = lerpAt(va, vc, d[a], d[c]), q = lerpAt(vb, vc, d[b], d[c]);
    int wrote = clipTriangle(vb, q, p, plane + 1);
    // Both halves of the quad va, vb, q, p must be drawn, so the results are joined with |, where
    // a short-circuit || could skip the second call.
    return clipTriangle(p, va, vb, plane + 1) | wrote;
}

int Occluder::rasterize(const vec3 &v0, const vec3 &v1, const vec3 &v2) {
    vec3 p[3];
    proj(p[0], tprojection, v0);
    proj(p[1], tprojection, v1);
    proj(p[2], tprojection, v2);
    std::sort(p, p + 3, [](const vec3 &l, const vec3 &r) { return l.y < r.y; });
    GridVertex a(p[0]), b(p[1]), c(p[2]);
    // Twice the signed area on the grid; 0 means the snapped triangle has collapsed to a line or
    // point, and ih would divide by 0. Either sign is drawn, so winding does not matter.
    int h = (b.y - a.y) * (c.x - a.x) - (c.y - a.y) * (b.x - a.x);
    if (h == 0)
        return 0;
    // The depth plane through the three grid vertices: depth at (x, y) = base + dx x + dy y.
    float ih = 1.0f / float(h);
    float dbx = (b.depth - a.depth) * ih, dcx = (c.depth - a.depth) * ih;
    float dx = dcx * float(b.y - a.y) - dbx * float(c.y - a.y);
    float dy = dbx * float(c.x - a.x) - dcx * float(b.x - a.x);
    int wrote = 0;
    int y_mid = std::clamp(b.y, 0, HEIGHT), y_end = std::clamp(c.y, 0, HEIGHT);
    for (int y = std::clamp(a.y, 0, HEIGHT); y < y_end; y++) {
        int x0 = edgeColumn(a, c, y);
        // Rows before b.y follow a to b, the rest b to c. A row is at or above the chosen edge's
        // start and below its end, so edgeColumn never divides by 0.
        int x1 = y < y_mid ? edgeColumn(a, b, y) : edgeColumn(b, c, y);
        if (x0 > x1)
            std::swap(x0, x1);
        float *row = buffer.get() + y * WIDTH;
        float depth = a.depth + dx * float(x0 - a.x) + dy * float(y - a.y);
        for (int x = x0; x < x1; x++, depth += dx) {
            if (depth > row[x]) {
                row[x] = depth;
                wrote = 1;
            }
        }
    }
    return wrote;
}

int Occluder::getRect(Rect &rect, const vec3 &min, const vec3 &max) const {
    if (!enabled)
        return 0;
    // Four corners per pass: x alternating, y in pairs, at min.z and then max.z.
    const mat4 &m = tprojection;
    __m128 cx = _mm_setr_ps(min.x, max.x, min.x, max.x);
    __m128 cy = _mm_setr_ps(min.y, min.y, max.y, max.y);
    auto row = [&](int r, float z) {
        __m128 xy = _mm_add_ps(_mm_mul_ps(cx, _mm_set1_ps(m.element(r, 0))),
                               _mm_mul_ps(cy, _mm_set1_ps(m.element(r, 1))));
        return _mm_add_ps(xy, _mm_set1_ps(m.element(r, 2) * z + m.element(r, 3)));
    };
    __m128 x_lo = _mm_set1_ps(MATH_INFINITY), y_lo = x_lo;
    __m128 x_hi = _mm_set1_ps(-MATH_INFINITY), y_hi = x_hi, depth = x_hi;
    for (float z : {min.z, max.z}) {
        __m128 w = row(3, z);
        // A corner on or behind the eye plane has no place on the screen.
        if (_mm_movemask_ps(_mm_cmpgt_ps(w, _mm_setzero_ps())) != 0xf)
            return 0;
        __m128 iw = _mm_div_ps(_mm_set1_ps(1.0f), w);
        __m128 x = _mm_mul_ps(row(0, z), iw), y = _mm_mul_ps(row(1, z), iw);
        x_lo = _mm_min_ps(x_lo, x);
        x_hi = _mm_max_ps(x_hi, x);
        y_lo = _mm_min_ps(y_lo, y);
        y_hi = _mm_max_ps(y_hi, y);
        depth = _mm_max_ps(depth, _mm_mul_ps(row(2, z), iw));
    }
    // Rounds outward, then clamps: x from 10.3 to 12.6 covers columns 10 to 13, both included. A
    // box off the screen collapses onto border cells and is tested against those.
    rect.x0 = clampCell(std::floor(laneMin(x_lo)), WIDTH - 1);
    rect.y0 = clampCell(std::floor(laneMin(y_lo)), HEIGHT - 1);
    rect.x1 = clampCell(std::ceil(laneMax(x_hi)), WIDTH - 1);
    rect.y1 = clampCell(std::ceil(laneMax(y_hi)), HEIGHT - 1);
    rect.depth = laneMax(depth);
    return 1;
}

int Occluder::findCell(const Rect &rect, int nearer) const {
    __m128 depth = _mm_set1_ps(rect.depth);
    for (int y = rect.y0; y <= rect.y1; y++) {
        const float *row = buffer.get() + y * WIDTH;
        int x = rect.x0;
        // Columns 10 to 16 take one pass of four and leave 14 to 16 for the tail loop. x may start
        // at any column, hence the unaligned load.
        for (; x + 3 <= rect.x1; x += 4) {
            __m128 cells = _mm_loadu_ps(row + x);
            // A cell of exactly the rectangle's depth matches neither comparison.
            __m128 found = nearer ? _mm_cmpgt_ps(cells, depth) : _mm_cmplt_ps(cells, depth);
            if (_mm_movemask_ps(found))
                return 1;
        }
        for (; x <= rect.x1; x++) {
            if (nearer ? row[x] > rect.depth : row[x] < rect.depth)
                return 1;
        }
    }
    return 0;
}

int Occluder::inside(const vec3 &min, const vec3 &max) const {
    Rect rect;
    // The || also guards rect, which getRect leaves unset when it returns 0.
    return !getRect(rect, min, max) || findCell(rect, 0);
}

int Occluder::insideAll(const vec3 &min, const vec3 &max) const {
    Rect rect;
    // Searches the other way: a single nearer cell is enough for 0, while inside gives 0 only if
    // no cell is farther.
    return !getRect(rect, min, max) || !findCell(rect, 1);
}

int Occluder::inside(const BoundBox &bb) const {
    return bb.isValid() && insideValid(bb);
}

int Occluder::inside(const BoundSphere &bs) const {
    return bs.isValid() && insideValid(bs);
}

int Occluder::insideValid(const BoundBox &bb) const {
    return inside(bb.getMin(), bb.getMax());
}

int Occluder::insideValid(const BoundSphere &bs) const {
    vec3 radius(bs.getRadius());
    // The cube encloses the sphere, so a hidden sphere may be reported as visible, but not the
    // reverse.
    return inside(bs.getCenter() - radius, bs.getCenter() + radius);
}

int Occluder::insideAll(const BoundBox &bb) const {
    return bb.isValid() && insideAllValid(bb);
}

int Occluder::insideAll(const BoundSphere &bs) const {
    return bs.isValid() && insideAllValid(bs);
}

int Occluder::insideAllValid(const BoundBox &bb) const {
    return insideAll(bb.getMin(), bb.getMax());
}

int Occluder::insideAllValid(const BoundSphere &bs) const {
    vec3 radius(bs.getRadius());
    // Tests the same enclosing cube, so a nearer occluder over a corner of the cube gives 0 even
    // where the sphere itself does not reach.
    return insideAll(bs.getCenter() - radius, bs.getCenter() + radius);
}
