// The sky's geometry: the shared sphere and dome of directions, and the view-aligned cloud
// slices clipped to the cloud layer.

#include "objects/ObjectSky.h"

#include "render/resources/MeshDynamic.h"

#include <cmath>
#include <numbers>

namespace {

constexpr float PI = std::numbers::pi_v<float>;
constexpr int SKY_SEGMENTS = 64;
constexpr int SKY_RING = SKY_SEGMENTS + 1; // the seam vertex is doubled

// Keeps the points on the inner side of the plane (dot(plane.xyz, p) + plane.w > 0) and the
// crossings of every edge that changes side.
Vector<vec3> sky_clip(const Vector<vec3> &polygon, const vec4 &plane) {
    Vector<vec3> out;
    int num = polygon.size();
    for (int i = 0; i < num; i++) {
        const vec3 &p = polygon[i];
        const vec3 &q = polygon[(i + 1) % num];
        float dp = dot(vec3(plane.x, plane.y, plane.z), p) + plane.w;
        float dq = dot(vec3(plane.x, plane.y, plane.z), q) + plane.w;
        if (dp > 0.0f)
            out.append(p);
        if ((dp > 0.0f) != (dq > 0.0f))
            out.append(p + (q - p) * (-dp / (dq - dp)));
    }
    return out;
}

} // namespace

void ObjectSky::buildSphere(MeshDynamic *mesh, int spherical) {
    int rings = spherical ? 32 : 16;
    for (int i = 0; i <= rings; i++) {
        float lat = spherical ? float(i) / 32.0f * PI - PI * 0.5f
                              : std::sqrt(float(i) / 16.0f) * PI * 0.5f;
        for (int j = 0; j <= SKY_SEGMENTS; j++) {
            float lon = float(j) / float(SKY_SEGMENTS) * 2.0f * PI - PI * 0.5f;
            mesh->addVertexFloat(0, std::cos(lat) * std::cos(lon), -std::cos(lat) * std::sin(lon),
                                 std::sin(lat));
        }
    }
    // The triangles that would meet at a pole have no area.
    for (int r = 0; r < rings; r++) {
        for (int j = 0; j < SKY_SEGMENTS; j++) {
            int g = SKY_RING * r + j;
            if (!(spherical && r == 0)) {
                mesh->addIndex(g);
                mesh->addIndex(g + 1);
                mesh->addIndex(g + SKY_RING);
            }
            if (r != rings - 1) {
                mesh->addIndex(g + SKY_RING + 1);
                mesh->addIndex(g + SKY_RING);
                mesh->addIndex(g + 1);
            }
        }
    }
}

void ObjectSky::writeSlices(MeshDynamic *mesh, const vec3 (&near)[4], const vec3 (&edges)[4],
                            const vec4 (&planes)[2], const Vector<float> &steps) {
    for (float s : steps) {
        Vector<vec3> polygon;
        for (int k : {0, 1, 3, 2})
            polygon.append(near[k] + edges[k] * s);
        polygon = sky_clip(sky_clip(polygon, planes[0]), planes[1]);
        if (polygon.size() < 3)
            continue;
        int base = mesh->getNumVertex();
        for (int i = 2; i < polygon.size(); i++) {
            mesh->addIndex(base);
            mesh->addIndex(base + i - 1);
            mesh->addIndex(base + i);
        }
        for (const vec3 &p : polygon)
            mesh->addVertexFloat(0, p.x, p.y, p.z, 0.0f);
    }
}
