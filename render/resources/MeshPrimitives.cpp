// The built-in surfaces (the render's light volumes): plain triangle lists with outward,
// counter-clockwise triangles, welded and optimised by addSurface.
#include "render/resources/Mesh.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr float PRIMITIVE_PI = std::numbers::pi_v<float>;

MeshVertex primitive_vertex(const vec3 &position, const vec3 &normal, const vec4 &texcoord) {
    MeshVertex v;
    v.position = position;
    v.normal = normal;
    // No builder below supplies a tangent, so the field is set to zero rather than left to
    // whatever MeshVertex starts with.
    v.tangent = vec4(0.0f);
    v.texcoord = texcoord;
    return v;
}

}  // namespace

// size holds full edge lengths, centred on the origin. Each face pushes six vertices of its own,
// 36 in all, so the normals stay flat across the edges.
int Mesh::addBoxSurface(const vec3 &size) {
    // Corner numbers are bit masks: bit 0 selects +x, bit 1 +y and bit 2 +z. Their order fixes the
    // winding, so reordering a row can turn its face inward.
    struct Face {
        vec3 normal;
        int corners[4];
    };
    static const Face faces[] = {
        {vec3(1.0f, 0.0f, 0.0f), {3, 1, 5, 7}},  {vec3(-1.0f, 0.0f, 0.0f), {0, 2, 6, 4}},
        {vec3(0.0f, 1.0f, 0.0f), {2, 3, 7, 6}},  {vec3(0.0f, -1.0f, 0.0f), {1, 0, 4, 5}},
        {vec3(0.0f, 0.0f, 1.0f), {4, 6, 7, 5}},  {vec3(0.0f, 0.0f, -1.0f), {2, 0, 1, 3}},
    };
    // Indexed by the place in Face::corners, not by the corner number. The second pair is the
    // first with its horizontal coordinate mirrored.
    static const vec4 texcoords[4] = {vec4(1.0f, 1.0f, 0.0f, 1.0f), vec4(0.0f, 1.0f, 1.0f, 1.0f),
                                      vec4(0.0f, 0.0f, 1.0f, 0.0f), vec4(1.0f, 0.0f, 0.0f, 0.0f)};
    // Corners a, b, c, d of a face as the triangles (a, d, c) and (c, b, a).
    static const int order[6] = {0, 3, 2, 2, 1, 0};

    std::vector<MeshVertex> vertices;
    for (const Face &face : faces) {
        for (int k : order) {
            int i = face.corners[k];
            // Corner 5 is binary 101, giving (1, -1, 1); with size (2, 4, 6) it lands at (1, -2,
            // 3).
            vec3 corner((i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 4) ? 1.0f : -1.0f);
            vertices.push_back(primitive_vertex(corner * size * 0.5f, face.normal, texcoords[k]));
        }
    }
    return addSurface("box", vertices.data(), int(vertices.size()), 1);
}

// Needs at least 2 stacks to produce triangles: with 1, both pole tests below reject everything.
// The total is slices * (2 * stacks - 2) triangles, so 2 stacks and 4 slices give 8.
int Mesh::addSphereSurface(float radius, int stacks, int slices) {
    auto point = [&](int e, int i) {
        // Latitude runs from the pole at -z (e = 0) to the one at +z (e = stacks).
        float f = float(e) / float(stacks) * PRIMITIVE_PI - PRIMITIVE_PI * 0.5f;
        float g = float(i) / float(slices) * 2.0f * PRIMITIVE_PI - PRIMITIVE_PI * 0.5f;
        vec3 normal(std::cos(f) * std::cos(g), -std::cos(f) * std::sin(g), std::sin(f));
        // Columns 0 and slices share positions but have u 0 and 1, so the texture closes at the
        // seam without running backwards.
        float u = float(i) / float(slices), v = 1.0f - float(e) / float(stacks);
        return primitive_vertex(normal * radius, normal, vec4(u, v, u, v));
    };
    std::vector<MeshVertex> vertices;
    for (int e = 0; e < stacks; e++) {
        for (int i = 1; i <= slices; i++) {
            // In the bottom row this triangle's two points on ring e coincide at the pole, so it
            // would have no area.
            if (e != 0) {
                for (const MeshVertex &v : {point(e, i - 1), point(e + 1, i - 1), point(e, i)})
                    vertices.push_back(v);
            }
            // Likewise, ring e + 1 of the last row is a single point.
            if (e + 1 != stacks) {
                for (const MeshVertex &v : {point(e + 1, i), point(e, i), point(e + 1, i - 1)})
                    vertices.push_back(v);
            }
        }
    }
    return addSurface("sphere", vertices.data(), int(vertices.size()), 1);
}

// radius scales corners of length sqrt(3), so they lie at about 1.732 * radius and the face planes
// at about 1.376 * radius: the solid encloses a sphere of that radius.
int Mesh::addDodecahedronSurface(float radius) {
    const float p = 1.618034f, q = 0.618034f;
    // Components of the unit face normals: s * s + l * l is 1 to float precision.
    static const float s = 0.525731f, l = 0.850651f;
    const vec3 corners[20] = {
        vec3(1, 1, 1),   vec3(1, 1, -1),  vec3(1, -1, 1),  vec3(1, -1, -1), vec3(-1, 1, 1),
        vec3(-1, 1, -1), vec3(-1, -1, 1), vec3(-1, -1, -1), vec3(0, p, q),  vec3(0, p, -q),
        vec3(0, -p, q),  vec3(0, -p, -q), vec3(q, 0, p),   vec3(q, 0, -p),  vec3(-q, 0, p),
        vec3(-q, 0, -p), vec3(p, q, 0),   vec3(p, -q, 0),  vec3(-p, q, 0),  vec3(-p, -q, 0),
    };
    // Corners go counter-clockwise seen from outside, which the fan below turns into outward
    // triangles.
    struct Pentagon {
        int corners[5];
        vec3 normal;
    };
    static const Pentagon pentagons[12] = {
        {{8, 4, 14, 12, 0}, vec3(0, s, l)},   {{9, 1, 13, 15, 5}, vec3(0, s, -l)},
        {{10, 2, 12, 14, 6}, vec3(0, -s, l)}, {{11, 7, 15, 13, 3}, vec3(0, -s, -l)},
        {{12, 2, 17, 16, 0}, vec3(l, 0, s)},  {{13, 1, 16, 17, 3}, vec3(l, 0, -s)},
        {{14, 4, 18, 19, 6}, vec3(-l, 0, s)}, {{15, 7, 19, 18, 5}, vec3(-l, 0, -s)},
        {{16, 1, 9, 8, 0}, vec3(s, l, 0)},    {{17, 2, 10, 11, 3}, vec3(s, -l, 0)},
        {{18, 4, 8, 9, 5}, vec3(-s, l, 0)},   {{19, 7, 11, 10, 6}, vec3(-s, -l, 0)},
    };
    static const vec4 texcoords[5] = {vec4(0.5f, 1.0f, 0.0f, 0.0f), vec4(0.98f, 0.65f, 0.0f, 0.0f),
                                      vec4(0.79f, 0.1f, 0.0f, 0.0f), vec4(0.21f, 0.1f, 0.0f, 0.0f),
                                      vec4(0.02f, 0.65f, 0.0f, 0.0f)};
    // The fan (0, 1, 2), (0, 2, 3), (0, 3, 4) over the pentagon's corners.
    static const int fan[9] = {0, 1, 2, 0, 2, 3, 0, 3, 4};

    std::vector<MeshVertex> vertices;
    for (const Pentagon &pentagon : pentagons) {
        for (int k : fan) {
            // k picks both the corner and its texture coordinate; the normal is the whole face's,
            // so shared corners repeat with different normals.
            vertices.push_back(primitive_vertex(corners[pentagon.corners[k]] * radius,
                                                pentagon.normal, texcoords[k]));
        }
    }
    return addSurface("dodecahedron", vertices.data(), int(vertices.size()), 1);
}
