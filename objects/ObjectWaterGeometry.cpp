// The water plane's view-space geometry: where the frustum's edges cross the plane, the
// polygons bounding the frustum under the water, the projector that lays the screen grid over
// the visible water, and the grid itself.

#include "objects/ObjectWater.h"

#include "math/PlanarHull.h"
#include "math/Transform.h"
#include "render/resources/MeshDynamic.h"

#include <cmath>

namespace {

// From, to: around the near rectangle, around the far one, then from near to far.
constexpr int water_edges[ObjectWater::NUM_EDGES][2] = {
    {0, 1}, {1, 3}, {3, 2}, {2, 0}, {4, 5}, {5, 7}, {7, 6}, {6, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7},
};

// The near corners sit a hair inside the near plane, so that a plane through the camera's near
// rectangle still meets the edges that start on it.
constexpr float WATER_NEAR_DEPTH = -0.999999f;

constexpr float WATER_FAR = 1e9f;

float water_distance(const vec4 &plane, const vec3 &point) {
    return dot(vec3(plane.x, plane.y, plane.z), point) + plane.w;
}

vec3 water_drop(const vec4 &plane, const vec3 &point) {
    return point - vec3(plane.x, plane.y, plane.z) * water_distance(plane, point);
}

void water_corners(const mat4 &iprojection, float near_depth, vec3 (&corners)[8]) {
    for (int i = 0; i < 8; i++) {
        vec3 ndc(i & 1 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f, i & 4 ? 1.0f : near_depth);
        proj(corners[i], iprojection, ndc);
    }
}

// An edge lying in the plane (no direction across it and no distance from it) has no single
// crossing point: it is left out rather than giving 0 / 0.
int water_crossings(const vec3 (&corners)[8], const vec4 &plane, vec3 *points) {
    vec3 n(plane.x, plane.y, plane.z);
    int mask = 0;
    for (int i = 0; i < ObjectWater::NUM_EDGES; i++) {
        const vec3 &a = corners[water_edges[i][0]];
        vec3 edge = corners[water_edges[i][1]] - a;
        float l = dot(n, edge);
        float c = -(dot(n, a) + plane.w);
        int crosses = l > 0.0f ? (c >= 0.0f && c <= l) : (c <= 0.0f && c >= l);
        if (!crosses || l == 0.0f)
            continue;
        mask |= 1 << i;
        if (points != nullptr)
            points[i] = a + edge * (c / l);
    }
    return mask;
}

// Fewer than three corners of a hull make no polygon.
void water_polygon(MeshDynamic *mesh, const vec3 *points, int num, const vec3 &normal) {
    PlanarHull hull;
    if (!hull.create(points, num, normal) || hull.vertices.size() < 3)
        return;
    mesh->addTriangleFan(hull.vertices.size());
    for (const vec3 &p : hull.vertices)
        mesh->addVertexFloat(0, p.x, p.y, p.z, 1.0f);
}

void water_fold(const mat4 &transform, const vec3 &point, vec3 &min, vec3 &max) {
    vec3 p;
    proj(p, transform, point);
    min = vec3(std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z));
    max = vec3(std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z));
}

// Where the projector looks: one unit ahead of the camera dropped onto the plane, pulled
// towards the point where the view ray (mirrored when it leaves the water) meets the plane as
// far as the ray faces the plane.
vec3 water_target(const vec3 &n, float d) {
    const vec3 f(0.0f, 0.0f, -1.0f);
    vec3 p0 = f - n * (dot(n, f) + d);
    float g = dot(n, f);
    vec3 ray = f;
    if ((g < 0.0f) == (d < 0.0f)) {
        ray = f - n * (2.0f * g);
        ray = ray * (1.0f / std::sqrt(dot(ray, ray)));
    }
    float j = dot(n, ray);
    vec3 p1 = std::fabs(j) > 1e-6f ? ray * (-d / j) : p0;
    return p0 + (p1 - p0) * std::fabs(j);
}

// Any axis across a projector that looks along the normal.
vec3 water_up(const vec3 &n, const vec3 &forward) {
    if (std::fabs(dot(n, forward)) < 0.999999f)
        return n;
    if (std::fabs(n.z) > 0.7f)
        return vec3(0.0f, -n.z, n.y) * (1.0f / std::sqrt(n.y * n.y + n.z * n.z));
    return vec3(-n.y, n.x, 0.0f) * (1.0f / std::sqrt(n.x * n.x + n.y * n.y));
}

} // namespace

mat4 ObjectWater::inverse_projection(const mat4 &projection) {
    mat4 ret;
    inverse(ret, projection);
    return ret;
}

int ObjectWater::get_frustum_crossings(const mat4 &iprojection, const vec4 &plane,
                                       vec3 (&corners)[8], vec3 *points) {
    water_corners(iprojection, WATER_NEAR_DEPTH, corners);
    return water_crossings(corners, plane, points);
}

void ObjectWater::create_volume(MeshDynamic *mesh, const mat4 &iprojection, const vec4 &plane) {
    vec3 corners[8], crossings[NUM_EDGES];
    int mask = get_frustum_crossings(iprojection, plane, corners, crossings);
    vec3 points[NUM_EDGES];
    int num = 0;
    const vec3 normal(plane.x, plane.y, plane.z), near_normal(0.0f, 0.0f, 1.0f);
    int all_under = 1;
    for (const vec3 &corner : corners)
        all_under &= water_distance(plane, corner) < 0.0f;
    auto add_crossings = [&](int edges) {
        for (int i = 0; i < NUM_EDGES; i++) {
            if (mask & edges & (1 << i))
                points[num++] = crossings[i];
        }
    };
    if (mask & 0x0f) {
        for (int i = 0; i < 4; i++) {
            if (water_distance(plane, corners[i]) < 0.0f)
                points[num++] = corners[i];
            add_crossings(mask & (1 << i));
        }
        water_polygon(mesh, points, num, near_normal);
        if (plane.w > 0.0f) {
            num = 0;
            add_crossings(mask);
            water_polygon(mesh, points, num, normal);
        }
    } else if (plane.w < 0.0f || all_under) {
        water_polygon(mesh, corners, 4, near_normal);
    } else if (mask != 0) {
        add_crossings(mask);
        water_polygon(mesh, points, num, normal);
    }
}

int ObjectWater::get_grid_projection(const mat4 &projection, const vec4 &plane, float znear,
                                     float amplitude, mat4 &ret) {
    const vec3 n(plane.x, plane.y, plane.z);
    const float d = plane.w;
    vec3 target = water_target(n, d);
    // The projector stays far enough from the plane to see over the highest wave.
    float lift = 8.0f * znear + amplitude;
    vec3 position(0.0f);
    if (lift > std::fabs(d))
        position = n * (d >= 0.0f ? lift - d : -lift - d);
    vec3 forward = target - position;
    forward = forward * (1.0f / std::sqrt(dot(forward, forward)));
    mat4 view = lookAt(position, target, water_up(n, forward));
    mat4 pv, ipv;
    mul(pv, projection, view);
    inverse(ipv, pv);
    vec3 corners[8];
    water_corners(inverse_projection(projection), -1.0f, corners);
    vec3 min(WATER_FAR), max(-WATER_FAR);
    for (const vec3 &corner : corners) {
        float s = water_distance(plane, corner);
        if (std::fabs(s) < lift)
            water_fold(pv, corner - n * s, min, max);
    }
    vec3 crossings[NUM_EDGES];
    for (float offset : {-lift, lift}) {
        int mask = water_crossings(corners, vec4(n, d + offset), crossings);
        for (int i = 0; i < NUM_EDGES; i++) {
            if (mask & (1 << i))
                water_fold(pv, water_drop(plane, crossings[i]), min, max);
        }
    }
    if (std::fabs(min.x - WATER_FAR) < 1e-6f && std::fabs(min.y - WATER_FAR) < 1e-6f &&
        std::fabs(min.z - WATER_FAR) < 1e-6f)
        return 0;
    ret = ipv * translate(min) * scale(max - min);
    return 1;
}

void ObjectWater::create_grid(MeshDynamic *mesh, int size) {
    const MeshDynamicAttribute format = {0, MeshDynamic::TYPE_FLOAT, 2};
    if (mesh->getNumAttributes() != 1 || mesh->getAttributes()[0].size != 2)
        mesh->setVertexFormat(&format, 1);
    float step = 1.0f / float(size - 1);
    for (int j = 0; j <= size; j++) {
        for (int i = 0; i <= size; i++)
            mesh->addVertexFloat(0, float(i) * step, float(j) * step);
    }
    for (int r = 0; r < size; r++) {
        for (int c = 0; c < size; c++) {
            int v = r * (size + 1) + c;
            for (int index : {v, v + 1, v + size + 1, v + size + 1, v + 1, v + size + 2})
                mesh->addIndex(index);
        }
    }
}
