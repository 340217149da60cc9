// Read-only questions to a terrain: heights, holes and normals at positions and samples, images
// of a window, segment intersections and regions under a box. Every read goes through the
// surfaces' ensure_heights, so surfaces load on demand and stay resident while they are asked.
#include "render/resources/Terrain.h"

#include "corelib/Clamp.h"
#include "corelib/Log.h"
#include "image/Image.h"
#include "math/Intersection.h"
#include "math/Simd.h"
#include "math/Vec3.h"
#include "render/resources/TerrainNode.h"
#include "render/resources/TerrainRegion.h"
#include "render/resources/TerrainSurface.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr int QUERY_SURFACE_SHIFT = 8;
constexpr int QUERY_SURFACE_MASK = TerrainSurface::CELLS - 1;
constexpr int MARCH_STEPS = 515;
// Image windows with a longer side are refused before anything is allocated.
constexpr int MAX_WINDOW = 16384;

int sample(int x, int y) {
    return y * TerrainSurface::SIZE + x;
}

// Surfaces without holes keep no hole flags.
int hole_at(const TerrainSurface *surface, int i) {
    return surface->holes != nullptr && surface->holes[i] != 0;
}

// The index of a window edge: trunc(ceil(v)) + margin clamped to 0..size, clamped before the
// conversion so that far coordinates (and NaN, as 0) stay defined.
int window_edge(float v, int margin, int size) {
    return int(clampRange(std::ceil(v) + float(margin), 0.0f, float(size)));
}

} // namespace

// Positions.

int Terrain::find_cell(float x, float y, Cell &cell) {
    if (root == nullptr)
        return 0;
    float s = 1.0f / step;
    float px = x * s, py = y * s;
    float cx = std::floor(px), cy = std::floor(py);
    if (!(cx >= 0.0f && cy >= 0.0f && cx < float(size_x) && cy < float(size_y)))
        return 0;
    int ix = int(cx), iy = int(cy);
    TerrainSurface *surface = surface_at(ix >> QUERY_SURFACE_SHIFT, iy >> QUERY_SURFACE_SHIFT);
    if (surface == nullptr)
        return 0;
    int lx = ix & QUERY_SURFACE_MASK, ly = iy & QUERY_SURFACE_MASK;
    surface->ensure_heights();
    const float *h = surface->heights.get() + sample(lx, ly);
    cell.h00 = h[0];
    cell.h10 = h[1];
    cell.h01 = h[TerrainSurface::SIZE];
    cell.h11 = h[TerrainSurface::SIZE + 1];
    cell.fx = px - cx;
    cell.fy = py - cy;
    cell.hole = hole_at(surface, sample(lx, ly));
    return 1;
}

float Terrain::cell_height(const Cell &c) const {
    if (c.fy <= c.fx)
        return c.h10 + (c.h00 - c.h10) * (1.0f - c.fx) + c.fy * (c.h11 - c.h10);
    return c.h01 + (c.h00 - c.h01) * (1.0f - c.fy) + c.fx * (c.h11 - c.h01);
}

vec3 Terrain::cell_normal(const Cell &c) const {
    vec3 p11(step, step, c.h11 - c.h00);
    if (c.fy <= c.fx)
        return normalize(cross(vec3(step, 0.0f, c.h10 - c.h00), p11));
    return normalize(cross(p11, vec3(0.0f, step, c.h01 - c.h00)));
}

float Terrain::getHeight(float x, float y) {
    Cell cell;
    return find_cell(x, y, cell) ? cell_height(cell) : 0.0f;
}

int Terrain::getHole(float x, float y) {
    Cell cell;
    return find_cell(x, y, cell) ? cell.hole : 0;
}

vec3 Terrain::getNormal(float x, float y) {
    Cell cell;
    return find_cell(x, y, cell) ? cell_normal(cell) : vec3(0.0f);
}

int Terrain::getHeightNormal(float x, float y, float &h, vec4 &normal) {
    Cell cell;
    if (!find_cell(x, y, cell) || cell.hole)
        return 0;
    h = cell_height(cell);
    normal = vec4(cell_normal(cell), 0.0f);
    return 1;
}

// Samples.

vec3 Terrain::getNormal(int x, int y) {
    if (root == nullptr)
        return vec3(0.0f);
    x = std::clamp(x, 0, size_x - 1);
    y = std::clamp(y, 0, size_y - 1);
    float hc = getHeight(x, y);
    // Neighbours relative to the centre: r, ru, u, l, ld, d, and r again to close the fan.
    static const int offsets[7][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, 0}};
    vec3 around[7];
    for (int i = 0; i < 7; i++) {
        int nx = x + offsets[i][0], ny = y + offsets[i][1];
        bool inside = nx >= 0 && ny >= 0 && nx < size_x && ny < size_y;
        float h = inside ? getHeight(nx, ny) : hc;
        around[i] = vec3(float(offsets[i][0]) * step, float(offsets[i][1]) * step, h - hc);
    }
    vec3 sum(0.0f);
    for (int i = 0; i < 6; i++)
        sum += normalize(cross(around[i], around[i + 1]));
    return normalize(sum);
}

// Images.

int Terrain::check_window(int &x, int &y, int width, int height, const char *function) const {
    if (root == nullptr) {
        Log::error("Terrain::%s(): terrain is not loaded\n", function);
        return 0;
    }
    if (width < 1 || height < 1 || width > MAX_WINDOW || height > MAX_WINDOW) {
        Log::error("Terrain::%s(): bad window size %dx%d\n", function, width, height);
        return 0;
    }
    x = std::clamp(x, 0, size_x - 1);
    y = std::clamp(y, 0, size_y - 1);
    return 1;
}

template <class Pixel>
int Terrain::make_image(int x, int y, int width, int height, int format, Image &image,
                        Pixel pixel) {
    if (!image.create2D(width, height, format))
        return 0;
    unsigned char *data = image.getPixels();
    size_t size = image.getPixelSize();
    for (int j = 0; j < height; j++) {
        for (int i = 0; i < width; i++)
            pixel(x + i, y + j, data + (size_t(j) * size_t(width) + size_t(i)) * size);
    }
    return 1;
}

int Terrain::getHeights(int x, int y, int width, int h, Image &image) {
    if (!check_window(x, y, width, h, "getHeights"))
        return 0;
    return make_image(x, y, width, h, Image::IMAGE_FORMAT_R16, image,
                      [&](int sx, int sy, unsigned char *pixel) {
                          float v = std::trunc(getHeight(sx, sy) / height * 65535.0f);
                          unsigned short value = (unsigned short)clampRange(v, 0.0f, 65535.0f);
                          std::memcpy(pixel, &value, sizeof(value));
                      });
}

int Terrain::getHoles(int x, int y, int width, int height, Image &image) {
    if (!check_window(x, y, width, height, "getHoles"))
        return 0;
    return make_image(
        x, y, width, height, Image::IMAGE_FORMAT_R8, image,
        [&](int sx, int sy, unsigned char *pixel) { *pixel = getHole(sx, sy) ? 255 : 0; });
}

// Normals sum the unit normals of the triangles of every cell touching a window sample, over a
// grid one sample wider on the low sides and two on the high sides.
int Terrain::getNormals(int x, int y, int width, int height, Image &image) {
    if (!check_window(x, y, width, height, "getNormals"))
        return 0;
    int gw = width + 3, gh = height + 3;
    std::vector<vec4> sums(size_t(gw) * size_t(gh), vec4(0.0f));
    auto corner = [&](int cx, int cy) -> vec4 & {
        return sums[size_t(cy - y + 1) * size_t(gw) + size_t(cx - x + 1)];
    };
    auto point = [&](int px, int py) {
        return vec3(float(px) * step, float(py) * step, getHeight(px, py));
    };
    for (int cy = std::max(y - 1, 0); cy <= std::min(y + height, size_y - 2); cy++) {
        for (int cx = std::max(x - 1, 0); cx <= std::min(x + width, size_x - 2); cx++) {
            vec3 p00 = point(cx, cy), p10 = point(cx + 1, cy), p01 = point(cx, cy + 1),
                 p11 = point(cx + 1, cy + 1);
            vec4 n1(normalize(cross(p10 - p00, p11 - p00)), 0.0f);
            vec4 n2(normalize(cross(p11 - p00, p01 - p00)), 0.0f);
            corner(cx, cy) += n1 + n2;
            corner(cx + 1, cy) += n1;
            corner(cx + 1, cy + 1) += n1 + n2;
            corner(cx, cy + 1) += n2;
        }
    }
    Simd::normalize3(sums.data(), sizeof(vec4), int(sums.size()));
    auto encode = [](float v) {
        return (unsigned char)clampRange(std::trunc((v + 1.0f) * 0.5f * 255.0f), 0.0f, 255.0f);
    };
    return make_image(x, y, width, height, Image::IMAGE_FORMAT_RG8, image,
                      [&](int sx, int sy, unsigned char *pixel) {
                          const vec4 &n = corner(sx, sy);
                          pixel[0] = encode(n.x);
                          pixel[1] = encode(n.y);
                      });
}

// Intersections.

int Terrain::getIntersection(const vec3 &p0, const vec3 &p1, int holes, vec3 &point, vec4 &plane) {
    // A segment of no length has no direction to march along.
    if (root == nullptr || length2(p1 - p0) < 1e-18f)
        return 0;
    return intersect_node(root, p0, p1, holes, point, plane);
}

int Terrain::intersect_node(TerrainNode *node, const vec3 &p0, const vec3 &p1, int holes,
                            vec3 &point, vec4 &plane) {
    if (node->surface != nullptr) {
        TerrainSurface *surface = node->surface;
        return surface->enabled && surface->bound_box.rayIntersection(p0, p1) &&
               intersect_surface(surface, p0, p1, holes, point, plane);
    }
    int order[4];
    node->order_children(p0, order);
    for (int i : order) {
        TerrainNode *child = node->children[i];
        if (child != nullptr && child->bound_box.rayIntersection(p0, p1) &&
            intersect_node(child, p0, p1, holes, point, plane))
            return 1;
    }
    return 0;
}

// Marches along the segment a cell at a time from where it enters the surface's sphere,
// testing the 3 x 3 cells around each point; the nearest hit among them ends the march.
int Terrain::intersect_surface(TerrainSurface *surface, const vec3 &p0, const vec3 &p1, int holes,
                               vec3 &point, vec4 &plane) {
    surface->ensure_heights();
    vec3 offset(float(surface->x0) * step, float(surface->y0) * step, 0.0f);
    vec3 q0 = p0 - offset, q1 = p1 - offset, d = q1 - q0;
    float dxy2 = d.x * d.x + d.y * d.y;
    float dt = dxy2 < 1e-18f ? step * 1e9f : step / std::sqrt(dxy2);
    vec3 centre = surface->bound_sphere.getCenter() - offset;
    vec3 entry = centre - normalize(d) * surface->bound_sphere.getRadius();
    float t = std::max(dot(entry - q0, d) / length2(d), 0.0f);
    const float *heights = surface->heights.get();
    auto corner = [&](int x, int y) {
        return vec3(float(x) * step, float(y) * step, heights[sample(x, y)]);
    };
    float best = 1.0f;
    // Both triangles of a cell are tested: a line may cross one from below on its way to the
    // other. The difference is taken before the dot product, as grazing segments divide by a
    // small dot(n, d) that would magnify the rounding of two large dot products.
    auto triangle = [&](const vec3 &a, const vec3 &b, const vec3 &c, const vec3 &up) {
        if (!rayTriangleIntersection(q0, d, a, b, c))
            return;
        vec3 n = normalize(up);
        float nd = dot(n, d);
        if (nd > 0.0f)
            return;
        float hit = -dot(n, q0 - a) / nd;
        if (hit >= 0.0f && hit <= 1.0f && hit <= best) {
            best = hit;
            point = q0 + d * hit + offset;
            plane = vec4(n, -dot(n, point));
        }
    };
    int inside = 0;
    for (int i = 0; i < MARCH_STEPS; i++) {
        vec3 p = t >= 1.0f ? q1 : q0 + d * t;
        float fx = std::floor(p.x / step), fy = std::floor(p.y / step);
        if (!(fx >= 0.0f && fy >= 0.0f && fx <= float(TerrainSurface::CELLS) &&
              fy <= float(TerrainSurface::CELLS))) {
            if (inside || t >= 1.0f)
                return 0;
            t += dt;
            continue;
        }
        inside = 1;
        int cx = int(fx), cy = int(fy);
        // The segment meets the 3 x 3 cells within 2 * sqrt(2) cells of the current point, so
        // only cells whose heights reach its heights over 3 cells either side can be hit.
        float za = q0.z + d.z * std::clamp(t - 3.0f * dt, 0.0f, 1.0f);
        float zb = q0.z + d.z * std::clamp(t + 3.0f * dt, 0.0f, 1.0f);
        float margin = 1e-3f * (1.0f + std::abs(za) + std::abs(zb));
        float zlo = std::min(za, zb) - margin, zhi = std::max(za, zb) + margin;
        for (int x = std::max(cx - 1, 0); x <= std::min(cx + 1, TerrainSurface::CELLS - 1); x++) {
            for (int y = std::max(cy - 1, 0); y <= std::min(cy + 1, TerrainSurface::CELLS - 1);
                 y++) {
                if (holes && hole_at(surface, sample(x, y)))
                    continue;
                vec3 p00 = corner(x, y), p10 = corner(x + 1, y), p01 = corner(x, y + 1),
                     p11 = corner(x + 1, y + 1);
                auto [lo, hi] = std::minmax({p00.z, p10.z, p01.z, p11.z});
                if (hi < zlo || lo > zhi)
                    continue;
                triangle(p00, p11, p10, cross(p10 - p00, p11 - p00));
                triangle(p00, p01, p11, cross(p11 - p00, p01 - p00));
            }
        }
        if (best < 1.0f)
            return 1;
        if (t >= 1.0f)
            return 0;
        t += dt;
    }
    return 0;
}

// Regions.

int Terrain::getRegion(const BoundBox &box, TerrainRegion &region) {
    region.clear();
    if (root == nullptr || !box.isValid())
        return 0;
    float inv = 1.0f / step;
    region.x0 = window_edge(box.getMin().x * inv, -2, size_x);
    region.y0 = window_edge(box.getMin().y * inv, -2, size_y);
    region.x1 = window_edge(box.getMax().x * inv, 2, size_x);
    region.y1 = window_edge(box.getMax().y * inv, 2, size_y);
    region.step = step;
    int count = (region.x1 - region.x0) * (region.y1 - region.y0);
    if (count <= 0 || !region_surfaces(box, region)) {
        region.clear();
        return 0;
    }
    region.heights.resize(count);
    region.hole_flags.resize(count);
    int col0 = std::min(region.x0 >> QUERY_SURFACE_SHIFT, surfaces_x - 1);
    int col1 = std::min(region.x1 >> QUERY_SURFACE_SHIFT, surfaces_x - 1);
    int row0 = std::min(region.y0 >> QUERY_SURFACE_SHIFT, surfaces_y - 1);
    int row1 = std::min(region.y1 >> QUERY_SURFACE_SHIFT, surfaces_y - 1);
    for (int row = row0; row <= row1; row++) {
        for (int col = col0; col <= col1; col++)
            copy_region(surface_at(col, row), region);
    }
    int above = 0, below = 0;
    for (float h : region.heights) {
        above |= h > box.getMin().z;
        below |= h < box.getMax().z;
    }
    if (above && below)
        return 1;
    region.clear();
    return 0;
}

// Whether an enabled surface of the window's range has a box overlapping the query box.
int Terrain::region_surfaces(const BoundBox &box, const TerrainRegion &region) const {
    for (int row = std::min(region.y0 >> QUERY_SURFACE_SHIFT, surfaces_y - 1);
         row <= std::min(region.y1 >> QUERY_SURFACE_SHIFT, surfaces_y - 1); row++) {
        for (int col = std::min(region.x0 >> QUERY_SURFACE_SHIFT, surfaces_x - 1);
             col <= std::min(region.x1 >> QUERY_SURFACE_SHIFT, surfaces_x - 1); col++) {
            const TerrainSurface *surface = surface_at(col, row);
            if (surface->enabled && surface->bound_box.inside(box))
                return 1;
        }
    }
    return 0;
}

// Copies the part of the window inside the surface; a disabled surface gives holes of height 0.
void Terrain::copy_region(TerrainSurface *surface, TerrainRegion &region) {
    int x0 = std::max(region.x0, surface->x0);
    int x1 = std::min(region.x1, surface->x0 + TerrainSurface::SIZE);
    int y0 = std::max(region.y0, surface->y0);
    int y1 = std::min(region.y1, surface->y0 + TerrainSurface::SIZE);
    if (surface->enabled)
        surface->ensure_heights();
    int w = region.x1 - region.x0;
    for (int y = y0; y < y1; y++) {
        for (int x = x0; x < x1; x++) {
            int i = (y - region.y0) * w + (x - region.x0);
            if (!surface->enabled) {
                region.heights[i] = 0.0f;
                region.hole_flags[i] = 1;
                region.holes = 1;
                continue;
            }
            int s = sample(x - surface->x0, y - surface->y0);
            region.heights[i] = surface->heights[s];
            region.hole_flags[i] = char(hole_at(surface, s));
            region.holes |= hole_at(surface, s);
        }
    }
}
