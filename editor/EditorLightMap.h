/* EditorLightMap: light maps baked on the CPU workers for the surfaces of one mesh object.
 *
 * Every triangle of the chosen surfaces is rasterised in the object's second texture
 * coordinates (the light-map coordinates) over a tile of half the image's width and height, and
 * each covered texel gets the light arriving along four directions: the surface normal N and the
 * basis directions b0, b1, b2 around it, which lean from N towards the tangent T and the
 * binormal B = cross(N, T) times the tangent's handedness:
 *   b0 = sqrt(2/3) T + N / sqrt(3),  b1,2 = -T / sqrt(6) +- B / sqrt(2) + N / sqrt(3).
 * The result is an RGBA16F image of four tiles, N at (0, 0), b0 at (w/2, 0), b1 at (0, h/2) and
 * b2 at (w/2, h/2); a covered texel has alpha 1.0, every other texel stays zero (no dilation).
 *
 * The direct pass sums the world's spot, omni, projected and world lights around the object,
 * with soft shadows from nine rays per texel and coloured light through translucent casters
 * (EditorLightMapDirect.cpp). The indirect pass blends the light probes around each texel and
 * darkens each direction by the share of random rays over the hemisphere that meet a surface
 * within the given distance (EditorLightMapIndirect.cpp).
 *
 * A bake is one job of 8 parts on the synchronous workers and the calling thread: part p takes
 * the triangles p k .. (p + 1) k - 1 of each surface (k = ceil(n / 8)). Where charts overlap, a
 * texel takes the value of the last triangle in bake order (surfaces in list order, then their
 * triangles): a first run of the job only notes each texel's last triangle, the second shades a
 * texel only from that one, so no texel is written twice and the image is the same for any
 * number of workers.
 *
 * The rasteriser (rasterize): corners sorted by y, a triangle of doubled area 1e-6 or less (or
 * with a corner that is not finite) skipped, rows from ceil of the lower y to ceil of the upper
 * y of each half, spans from ceil of one edge's x to ceil of the other's, the left bound in and
 * the right one out, all clipped to the tile: texel centres lie on integer positions (the
 * corners are shifted by half a texel), so two triangles sharing an edge never both cover a
 * texel on it. The shading gets the weights c and e of the middle and highest corners and their
 * derivatives along x and y.
 *
 * Rules of use:
 * - Objects other than ObjectMesh and ObjectMeshDynamic, dynamic surfaces in another mode than
 *   triangles and surfaces without a material bake nothing: the image is zero.
 * - The caller checks its arguments (Editor does): surfaces of the object, sizes of 2 to 16384.
 * - The world, the object and the lights are only read during the job; the calling thread waits
 *   inside the call.
 * - A dynamic-mesh triangle naming a vertex past the count is skipped.
 */

#pragma once

#include "corelib/Vector.h"
#include "math/Vec3.h"

#include <algorithm>
#include <cmath>
#include <utility>

class Image;
class Object;

// One corner of a triangle: texel position (s times the tile width minus 0.5, t likewise),
// object-space position and the directions of the basis.
struct EditorLightMapVertex {
    float x;
    float y;
    vec3 position;
    vec3 normal;
    vec3 basis[3];
    vec3 tangent;
    vec3 binormal;
};

// One covered texel: its place, the weights of the middle and highest corners, so that an
// attribute is lowest + c (middle - lowest) + e (highest - lowest), and their derivatives.
struct EditorLightMapTexel {
    int x;
    int y;
    float c;
    float e;
    float dc_dx;
    float dc_dy;
    float de_dx;
    float de_dy;
};

class EditorLightMap {
public:
    // The largest side of an image, as the graphics back ends take it.
    static constexpr int MAX_SIZE = 16384;

    EditorLightMap() = default;
    virtual ~EditorLightMap() = default;
    EditorLightMap(const EditorLightMap &) = delete;
    EditorLightMap &operator=(const EditorLightMap &) = delete;

    // The direct light of the surfaces into the image (made anew); 1.
    int renderDirect(Object *object, const Vector<int> &surfaces, int blur, int width, int height,
                     Image &image);
    // The probes' light of the surfaces, occluded along samples rays of that length (none for a
    // distance of 1e-6 or less), into the image (made anew); 1.
    int renderIndirect(Object *object, const Vector<int> &surfaces, int samples, float distance,
                       int width, int height, Image &image);

    // Editor's checks of what a script gives a bake: an object, surfaces it has, an image of 2 to
    // 16384 texels a side; 0 after an error logged for the function.
    static int checkArguments(const char *function, const Object *object,
                              const Vector<int> &surfaces, int width, int height);

    // The vertex of the corner from the mesh vertex's attributes and its light-map coordinates.
    static EditorLightMapVertex makeVertex(const vec3 &position, const vec3 &normal,
                                           const vec4 &tangent, float s, float t, int tile_width,
                                           int tile_height);

    // Calls visit (texel, corners) for every texel of [0, width) x [0, height) the triangle
    // covers, corners the three vertices sorted by y (lowest first).
    template <class Visit>
    static void rasterize(const EditorLightMapVertex &a, const EditorLightMapVertex &b,
                          const EditorLightMapVertex &c, int width, int height, Visit &&visit);

private:
    template <class Visit>
    static void rasterize_half(const EditorLightMapVertex *const *v, const EditorLightMapVertex &lo,
                               const EditorLightMapVertex &hi, EditorLightMapTexel &texel,
                               double iarea, int width, int height, Visit &visit);
};

template <class Visit>
void EditorLightMap::rasterize(const EditorLightMapVertex &a, const EditorLightMapVertex &b,
                               const EditorLightMapVertex &c, int width, int height,
                               Visit &&visit) {
    const EditorLightMapVertex *v[3] = {&a, &b, &c};
    // The weights are found in double precision: thin triangles far across the tile lose
    // digits to cancellation in floats.
    for (const EditorLightMapVertex *corner : v) {
        if (!std::isfinite(corner->x) || !std::isfinite(corner->y))
            return;
    }
    if (v[1]->y < v[0]->y)
        std::swap(v[0], v[1]);
    if (v[2]->y < v[1]->y)
        std::swap(v[1], v[2]);
    if (v[1]->y < v[0]->y)
        std::swap(v[0], v[1]);
    double e1x = double(v[1]->x) - v[0]->x, e1y = double(v[1]->y) - v[0]->y;
    double e2x = double(v[2]->x) - v[0]->x, e2y = double(v[2]->y) - v[0]->y;
    double area = e1x * e2y - e1y * e2x;
    if (std::fabs(area) <= 1e-6)
        return;
    double iarea = 1.0 / area;
    EditorLightMapTexel texel = {};
    texel.dc_dx = float(e2y * iarea);
    texel.dc_dy = float(-e2x * iarea);
    texel.de_dx = float(-e1y * iarea);
    texel.de_dy = float(e1x * iarea);
    rasterize_half(v, *v[0], *v[1], texel, iarea, width, height, visit);
    rasterize_half(v, *v[1], *v[2], texel, iarea, width, height, visit);
}

// The rows between the short edge lo .. hi and the long edge from the lowest to the highest
// corner. Bounds are clamped to the tile as floats before they become integers, so far
// coordinates cannot overflow.
template <class Visit>
void EditorLightMap::rasterize_half(const EditorLightMapVertex *const *v,
                                    const EditorLightMapVertex &lo, const EditorLightMapVertex &hi,
                                    EditorLightMapTexel &texel, double iarea, int width, int height,
                                    Visit &visit) {
    const EditorLightMapVertex &l0 = *v[0], &l1 = *v[2];
    float short_height = hi.y - lo.y, long_height = l1.y - l0.y;
    if (short_height == 0.0f || long_height == 0.0f)
        return;
    auto bound = [](float value, int size) {
        return int(std::clamp(std::ceil(value), 0.0f, float(size)));
    };
    int y_end = bound(hi.y, height);
    double e1x = double(v[1]->x) - l0.x, e1y = double(v[1]->y) - l0.y;
    double e2x = double(l1.x) - l0.x, e2y = double(l1.y) - l0.y;
    for (int y = bound(lo.y, height); y < y_end; y++) {
        float fy = float(y);
        float fs = std::clamp((fy - lo.y) / short_height, 0.0f, 1.0f);
        float fl = std::clamp((fy - l0.y) / long_height, 0.0f, 1.0f);
        int x0 = bound(lo.x + fs * (hi.x - lo.x), width);
        int x1 = bound(l0.x + fl * (l1.x - l0.x), width);
        if (x0 > x1)
            std::swap(x0, x1);
        texel.y = y;
        double dy = double(y) - l0.y;
        for (int x = x0; x < x1; x++) {
            double dx = double(x) - l0.x;
            texel.x = x;
            texel.c = float((dx * e2y - dy * e2x) * iarea);
            texel.e = float((e1x * dy - e1y * dx) * iarea);
            visit(texel, v);
        }
    }
}
