/* The shapes of the visualizer, built from its primitive operations: every local point q goes
 * to them as transform * q. Circles step through the table of 33 sines and cosines of
 * multiples of 11.25 degrees; only the arrow head, the sector and the cone compute their own.
 */

#include "render/core/Visualizer.h"

#include "math/BoundBox.h"
#include "math/BoundSphere.h"
#include "math/MathConstants.h"
#include "math/MathLib.h"
#include "math/Transform.h"
#include "render/core/RenderSceneHost.h"

#include <cmath>

namespace {

constexpr float PI = 3.14159265f;

// Corner k of a box: x from bit 0, y from bit 1, z from bit 2 (set is +).
vec3 corner(const vec3 &half, int k) {
    return vec3(k & 1 ? half.x : -half.x, k & 2 ? half.y : -half.y, k & 4 ? half.z : -half.z);
}

const int BOX_EDGES[12][2] = {{0, 1}, {1, 3}, {3, 2}, {2, 0}, {4, 5}, {5, 7},
                              {7, 6}, {6, 4}, {0, 4}, {1, 5}, {3, 7}, {2, 6}};
// +x, -x, +y, -y, +z, -z.
const int BOX_FACES[6][4] = {{3, 1, 5, 7}, {0, 2, 6, 4}, {2, 3, 7, 6},
                             {1, 0, 4, 5}, {4, 6, 7, 5}, {2, 0, 1, 3}};

// The sign pattern of each face of the rhombicuboctahedron, in drawing order: the 6 axis
// squares, the 12 edge squares and the 8 corner triangles.
const int SPHERE_FACES[26][3] = {
    {0, 0, -1},  {0, 0, 1},   {0, -1, 0}, {0, 1, 0},  {-1, 0, 0},   {1, 0, 0},   {-1, 0, -1},
    {1, 0, -1},  {0, -1, -1}, {0, 1, -1}, {-1, 0, 1}, {1, 0, 1},    {0, -1, 1},  {0, 1, 1},
    {-1, -1, 0}, {-1, 1, 0},  {1, 1, 0},  {1, -1, 0}, {-1, -1, -1}, {-1, 1, -1}, {1, 1, -1},
    {1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}, {1, 1, 1},  {1, -1, 1}};

// The shading normals weight the faces as they are, not as unit vectors.
const float SPHERE_NORMAL_WEIGHT[4] = {0.0f, 1.0f, 0.7f, 0.58f};

// The vertices of one rhombicuboctahedron face with half size e, in order around it: the
// points with the face's signs whose full coordinate lies on one of the face's axes.
int sphere_face(const int *signs, float e, vec3 *points) {
    int axes[3], num_axes = 0;
    for (int a = 0; a < 3; a++) {
        if (signs[a])
            axes[num_axes++] = a;
    }
    auto point = [&](int full, float s0, float s1) {
        vec3 p;
        for (int a = 0; a < 3; a++) {
            float sign = signs[a] ? float(signs[a]) : 1.0f;
            p[a] = sign * (a == full ? e : 0.4f * e);
        }
        // The free axes run around the face.
        int others[2], n = 0;
        for (int a = 0; a < 3; a++) {
            if (a != full && signs[a] == 0)
                others[n++] = a;
        }
        if (n > 0)
            p[others[0]] = s0 * 0.4f * e;
        if (n > 1)
            p[others[1]] = s1 * 0.4f * e;
        return p;
    };
    if (num_axes == 1) {
        points[0] = point(axes[0], 1.0f, 1.0f);
        points[1] = point(axes[0], -1.0f, 1.0f);
        points[2] = point(axes[0], -1.0f, -1.0f);
        points[3] = point(axes[0], 1.0f, -1.0f);
        return 4;
    }
    if (num_axes == 2) {
        points[0] = point(axes[0], 1.0f, 0.0f);
        points[1] = point(axes[0], -1.0f, 0.0f);
        points[2] = point(axes[1], -1.0f, 0.0f);
        points[3] = point(axes[1], 1.0f, 0.0f);
        return 4;
    }
    for (int i = 0; i < 3; i++)
        points[i] = point(i, 0.0f, 0.0f);
    return 3;
}

} // namespace

/******************************************************************************\
*
* Arrows
*
\******************************************************************************/

void Visualizer::renderVector(const vec3 &p0, const vec3 &p1, const vec4 &color) {
    if (enabled == 0)
        return;
    vec3 d = p1 - p0;
    float l = length(d);
    if (l < 1e-6f)
        return;
    renderLine3D(p0, p1, color);
    float f = getScale(p1) * 0.25f;
    if (!(f > 1e-6f && f < l * 0.5f))
        return;
    vec3 n = d * (1.0f / l);
    vec3 a, b;
    if (std::fabs(n.z) > 0.7f) {
        float q = n.y * n.y + n.z * n.z;
        float k = q < 1e-18f ? 1e9f : 1.0f / std::sqrt(q);
        a = vec3(q * k, -n.x * n.y * k, -n.x * n.z * k);
        b = vec3(0.0f, -n.z * k, n.y * k);
    } else {
        float q = n.x * n.x + n.y * n.y;
        float k = q < 1e-18f ? 1e9f : 1.0f / std::sqrt(q);
        a = vec3(-n.x * n.z * k, -n.y * n.z * k, q * k);
        b = vec3(-n.y * k, n.x * k, 0.0f);
    }
    vec3 c = p1 - n * f;
    float rho = 0.2f * f;
    vec3 ring[17];
    for (int i = 0; i <= 16; i++) {
        float theta = float(i) * 2.0f * PI / 16.0f;
        ring[i] = c + (a * std::cos(theta) + b * std::sin(theta)) * rho;
    }
    // Both windings, so that the head shows from either side.
    for (int i = 0; i < 16; i++) {
        renderTriangle3D(ring[i], ring[i + 1], p1, color);
        renderTriangle3D(ring[i + 1], ring[i], p1, color);
    }
}

void Visualizer::renderDirection(const vec3 &point, const vec3 &direction, const vec4 &color) {
    if (enabled == 0)
        return;
    float s = getScale(point);
    if (s > 1e-6f)
        renderVector(point, point + direction * s, color);
}

/******************************************************************************\
*
* Wireframe shapes
*
\******************************************************************************/

void Visualizer::rings(const Ring *list, int num, int steps, const mat4 &transform,
                       const vec4 &color) {
    for (int k = 0; k < steps; k++) {
        for (int i = 0; i < num; i++) {
            const Ring &ring = list[i];
            vec3 p0 = ring.center + ring.s_axis * circle[k][0] + ring.c_axis * circle[k][1];
            vec3 p1 = ring.center + ring.s_axis * circle[k + 1][0] + ring.c_axis * circle[k + 1][1];
            renderLine3D(transform * p0, transform * p1, color);
        }
    }
}

// The corners of a box of the size centred on the transform's origin.
void Visualizer::placed_corners(const vec3 &size, const mat4 &transform, vec3 *corners) {
    for (int k = 0; k < 8; k++)
        corners[k] = transform * corner(size * 0.5f, k);
}

void Visualizer::box_edges(const vec3 *corners, const vec4 &color) {
    for (const int *edge : BOX_EDGES)
        renderLine3D(corners[edge[0]], corners[edge[1]], color);
}

void Visualizer::renderBox(const vec3 &size, const mat4 &transform, const vec4 &color) {
    if (enabled == 0)
        return;
    vec3 corners[8];
    placed_corners(size, transform, corners);
    box_edges(corners, color);
}

void Visualizer::renderFrustum(const mat4 &frustum, const mat4 &transform, const vec4 &color) {
    if (enabled == 0)
        return;
    mat4 iprojection;
    inverse(iprojection, frustum);
    vec3 corners[8];
    for (int k = 0; k < 8; k++) {
        vec4 g = iprojection * vec4(corner(vec3(1.0f), k), 1.0f);
        corners[k] = transform * vec3(g.x / g.w, g.y / g.w, g.z / g.w);
    }
    box_edges(corners, color);
}

void Visualizer::renderCircle(float radius, const mat4 &transform, const vec4 &color) {
    if (enabled == 0)
        return;
    const Ring ring = {vec3(radius, 0.0f, 0.0f), vec3(0.0f, radius, 0.0f), vec3_zero};
    rings(&ring, 1, 32, transform, color);
}

void Visualizer::renderSector(float radius, float angle, const mat4 &transform, const vec4 &color) {
    if (enabled == 0)
        return;
    if (std::fabs(angle - 360.0f) < 1e-6f) {
        renderCircle(radius, transform, color);
        return;
    }
    auto point = [&](int i) {
        float theta =
            PI + (360.0f - angle) * (PI / 180.0f) * 0.5f + float(i) * angle * (PI / 180.0f) / 32.0f;
        return vec3(radius * std::sin(theta), radius * std::cos(theta), 0.0f);
    };
    for (int i = 0; i < 32; i++)
        renderLine3D(transform * point(i), transform * point(i + 1), color);
    vec3 first = point(0);
    renderLine3D(transform * first, transform * vec3_zero, color);
    renderLine3D(transform * vec3(-first.x, first.y, 0.0f), transform * vec3_zero, color);
}

void Visualizer::renderCone(float radius, float angle, const mat4 &transform, const vec4 &color) {
    if (enabled == 0)
        return;
    const Ring great[3] = {
        {vec3(0.0f, radius, 0.0f), vec3(0.0f, 0.0f, radius), vec3_zero},
        {vec3(radius, 0.0f, 0.0f), vec3(0.0f, 0.0f, radius), vec3_zero},
        {vec3(radius, 0.0f, 0.0f), vec3(0.0f, radius, 0.0f), vec3_zero},
    };
    if (angle == 180.0f) {
        rings(great, 3, 32, transform, color);
        return;
    }
    auto theta = [&](int i) {
        return (180.0f - angle) * (PI / 180.0f) + PI +
               float(i) * angle * (PI / 180.0f) * 2.0f / 32.0f;
    };
    for (int i = 0; i < 32; i++) {
        float s0 = radius * std::sin(theta(i)), c0 = radius * std::cos(theta(i));
        float s1 = radius * std::sin(theta(i + 1)), c1 = radius * std::cos(theta(i + 1));
        renderLine3D(transform * vec3(0.0f, s0, c0), transform * vec3(0.0f, s1, c1), color);
        renderLine3D(transform * vec3(s0, 0.0f, c0), transform * vec3(s1, 0.0f, c1), color);
    }
    float rho = radius * std::sin(theta(0)), z0 = radius * std::cos(theta(0));
    const Ring rim = {vec3(rho, 0.0f, 0.0f), vec3(0.0f, rho, 0.0f), vec3(0.0f, 0.0f, z0)};
    rings(&rim, 1, 32, transform, color);
    const vec3 spokes[4] = {vec3(rho, 0.0f, z0), vec3(-rho, 0.0f, z0), vec3(0.0f, rho, z0),
                            vec3(0.0f, -rho, z0)};
    for (const vec3 &spoke : spokes)
        renderLine3D(transform * spoke, transform * vec3_zero, color);
    if (angle > 90.0f)
        rings(&great[2], 1, 32, transform, color);
}

void Visualizer::renderSphere(float radius, const mat4 &transform, const vec4 &color) {
    renderEllipse(vec3(radius), transform, color);
}

void Visualizer::renderEllipse(const vec3 &radius, const mat4 &transform, const vec4 &color) {
    if (enabled == 0)
        return;
    const Ring ellipse[3] = {
        {vec3(0.0f, radius.y, 0.0f), vec3(0.0f, 0.0f, radius.z), vec3_zero},
        {vec3(radius.x, 0.0f, 0.0f), vec3(0.0f, 0.0f, radius.z), vec3_zero},
        {vec3(radius.x, 0.0f, 0.0f), vec3(0.0f, radius.y, 0.0f), vec3_zero},
    };
    rings(ellipse, 3, 32, transform, color);
}

void Visualizer::renderCapsule(float radius, float height, const mat4 &transform,
                               const vec4 &color) {
    if (enabled == 0)
        return;
    float h = height * 0.5f;
    cap_circles(radius, h, transform, color);
    const Ring halves[4] = {
        {vec3(0.0f, 0.0f, radius), vec3(radius, 0.0f, 0.0f), vec3(0.0f, 0.0f, h)},
        {vec3(0.0f, 0.0f, radius), vec3(0.0f, radius, 0.0f), vec3(0.0f, 0.0f, h)},
        {vec3(0.0f, 0.0f, -radius), vec3(radius, 0.0f, 0.0f), vec3(0.0f, 0.0f, -h)},
        {vec3(0.0f, 0.0f, -radius), vec3(0.0f, radius, 0.0f), vec3(0.0f, 0.0f, -h)},
    };
    rings(halves, 4, 16, transform, color);
    side_lines(radius, h, transform, color);
}

void Visualizer::cap_circles(float radius, float h, const mat4 &transform, const vec4 &color) {
    const Ring caps[2] = {
        {vec3(radius, 0.0f, 0.0f), vec3(0.0f, radius, 0.0f), vec3(0.0f, 0.0f, h)},
        {vec3(radius, 0.0f, 0.0f), vec3(0.0f, radius, 0.0f), vec3(0.0f, 0.0f, -h)},
    };
    rings(caps, 2, 32, transform, color);
}

void Visualizer::side_lines(float radius, float h, const mat4 &transform, const vec4 &color) {
    const vec3 sides[4] = {vec3(radius, 0.0f, 0.0f), vec3(-radius, 0.0f, 0.0f),
                           vec3(0.0f, radius, 0.0f), vec3(0.0f, -radius, 0.0f)};
    for (const vec3 &side : sides)
        renderLine3D(transform * (side + vec3(0.0f, 0.0f, h)),
                     transform * (side - vec3(0.0f, 0.0f, h)), color);
}

void Visualizer::cylinder_lines(float radius, float h, const mat4 &transform, const vec4 &color) {
    for (float z : {-h, h}) {
        renderLine3D(transform * vec3(radius, 0.0f, z), transform * vec3(-radius, 0.0f, z), color);
        renderLine3D(transform * vec3(0.0f, radius, z), transform * vec3(0.0f, -radius, z), color);
    }
    side_lines(radius, h, transform, color);
}

void Visualizer::renderCylinder(float radius, float height, const mat4 &transform,
                                const vec4 &color) {
    if (enabled == 0)
        return;
    float h = height * 0.5f;
    cap_circles(radius, h, transform, color);
    cylinder_lines(radius, h, transform, color);
}

/******************************************************************************\
*
* Solid shapes
*
\******************************************************************************/

void Visualizer::solid_face(const vec3 *points, int num, const vec4 &color) {
    for (int i = 0; i < num; i++)
        renderLine3D(points[i], points[(i + 1) % num], color);
    if (num == 3)
        renderTriangle3D(points[0], points[1], points[2], color);
    else
        renderQuad3D(points[0], points[1], points[2], points[3], color);
}

void Visualizer::renderSolidBox(const vec3 &size, const mat4 &transform, const vec4 &color) {
    if (enabled == 0)
        return;
    vec3 corners[8];
    placed_corners(size, transform, corners);
    box_edges(corners, color);
    for (const int *face : BOX_FACES)
        renderQuad3D(corners[face[0]], corners[face[1]], corners[face[2]], corners[face[3]], color);
}

// Ring j lies at 11.25 j degrees from +z, longitude m at 22.5 m degrees; points of bands 0 to
// 7 are raised by lift and those of bands 8 to 15 lowered by it (a capsule's caps).
void Visualizer::solid_bands(const vec3 &radii, float lift, const mat4 &transform,
                             const vec4 &color) {
    for (int band = 0; band < 16; band++) {
        float z = band < 8 ? lift : -lift;
        auto point = [&](int j, int m) {
            float sin_phi = circle[j][0], cos_phi = circle[j][1];
            return transform * vec3(-radii.x * sin_phi * circle[2 * m][1],
                                    radii.y * sin_phi * circle[2 * m][0], radii.z * cos_phi + z);
        };
        for (int m = 1; m <= 16; m++) {
            vec3 p = point(band, m - 1), q = point(band + 1, m - 1);
            vec3 r = point(band + 1, m), s = point(band, m);
            if (band == 0) {
                const vec3 face[3] = {r, s, q};
                solid_face(face, 3, color);
            } else if (band == 15) {
                const vec3 face[3] = {p, q, s};
                solid_face(face, 3, color);
            } else {
                const vec3 face[4] = {p, q, r, s};
                solid_face(face, 4, color);
            }
        }
    }
}

void Visualizer::renderSolidSphere(float radius, const mat4 &transform, const vec4 &color) {
    renderSolidEllipse(vec3(radius), transform, color);
}

void Visualizer::renderSolidEllipse(const vec3 &radius, const mat4 &transform, const vec4 &color) {
    if (enabled)
        solid_bands(radius, 0.0f, transform, color);
}

void Visualizer::renderSolidCapsule(float radius, float height, const mat4 &transform,
                                    const vec4 &color) {
    if (enabled == 0)
        return;
    float h = height * 0.5f;
    solid_bands(vec3(radius), h, transform, color);
    auto side = [&](int m, float z) {
        return transform * vec3(radius * circle[2 * m][1], radius * circle[2 * m][0], z);
    };
    for (int m = 1; m <= 16; m++) {
        const vec3 face[4] = {side(m - 1, h), side(m - 1, -h), side(m, -h), side(m, h)};
        solid_face(face, 4, color);
    }
}

void Visualizer::renderSolidCylinder(float radius, float height, const mat4 &transform,
                                     const vec4 &color) {
    if (enabled == 0)
        return;
    float h = height * 0.5f;
    vec3 top = transform * vec3(0.0f, 0.0f, h), bottom = transform * vec3(0.0f, 0.0f, -h);
    auto rim = [&](int k, float z) {
        return transform * vec3(radius * circle[k][0], radius * circle[k][1], z);
    };
    for (int k = 0; k < 32; k++) {
        vec3 t0 = rim(k, h), t1 = rim(k + 1, h), b0 = rim(k, -h), b1 = rim(k + 1, -h);
        renderLine3D(t0, t1, color);
        renderLine3D(b0, b1, color);
        renderTriangle3D(top, t0, t1, color);
        renderTriangle3D(bottom, b0, b1, color);
        renderQuad3D(t0, t1, b1, b0, color);
    }
    cylinder_lines(radius, h, transform, color);
}

/******************************************************************************\
*
* Bounds and rectangles
*
\******************************************************************************/

// A box reversed along any axis is empty, as one reversed in x: its transformed bounds would
// otherwise draw a box of negative size.
void Visualizer::renderBoundBox(const BoundBox &box, const mat4 &transform, const vec4 &color) {
    const vec3 &low = box.getMin(), &high = box.getMax();
    if (enabled == 0 || !(high.x >= low.x && high.y >= low.y && high.z >= low.z))
        return;
    BoundBox b(box, transform);
    renderBox(b.getMax() - b.getMin(), translate((b.getMin() + b.getMax()) * 0.5f), color);
}

void Visualizer::renderBoundSphere(const BoundSphere &sphere, const mat4 &transform,
                                   const vec4 &color) {
    if (enabled == 0 || !(sphere.getRadius() > 0.0f))
        return;
    BoundSphere s(sphere, transform);
    renderSphere(s.getRadius(), translate(s.getCenter()), color);
}

void Visualizer::renderNodeBoundBox(const Node *node, const vec4 &color) {
    RenderSceneHost *host = RenderSceneHost::get();
    if (enabled)
        renderBoundBox(host->getBoundBox(node), host->getWorldTransform(node), color);
}

void Visualizer::renderNodeBoundSphere(const Node *node, const vec4 &color) {
    RenderSceneHost *host = RenderSceneHost::get();
    if (enabled)
        renderBoundSphere(host->getBoundSphere(node), host->getWorldTransform(node), color);
}

void Visualizer::renderObjectSurfaceBoundBox(const Object *object, int surface, const vec4 &color) {
    RenderSceneHost *host = RenderSceneHost::get();
    if (enabled)
        renderBoundBox(host->getSurfaceBoundBox(object, surface),
                       host->getWorldTransform(host->getNode(const_cast<Object *>(object))), color);
}

void Visualizer::renderObjectSurfaceBoundSphere(const Object *object, int surface,
                                                const vec4 &color) {
    RenderSceneHost *host = RenderSceneHost::get();
    if (enabled)
        renderBoundSphere(host->getSurfaceBoundSphere(object, surface),
                          host->getWorldTransform(host->getNode(const_cast<Object *>(object))),
                          color);
}

void Visualizer::renderRectangle(float x, float y, float width, float height, const vec4 &color) {
    if (enabled == 0)
        return;
    float top = 1.0f - y, bottom = 1.0f - y - height;
    renderLine2D(vec3(x, top, 0.0f), vec3(x + width, top, 0.0f), color);
    renderLine2D(vec3(x, bottom, 0.0f), vec3(x + width, bottom, 0.0f), color);
    renderLine2D(vec3(x, top, 0.0f), vec3(x, bottom, 0.0f), color);
    renderLine2D(vec3(x + width, top, 0.0f), vec3(x + width, bottom, 0.0f), color);
}

/******************************************************************************\
*
* Handlers
*
\******************************************************************************/

/* A handler keeps its size on the screen and shades each face by how directly it faces the
 * camera; a face turned away is not drawn. shade gives a face's light from its normal in the
 * node's space and the unit direction to the camera there.
 */
template <class Shade>
void Visualizer::handler_face(const mat4 &world, const vec3 *points, int num, const vec3 &normal,
                              const vec3 &to_camera, Shade shade, const vec4 &color) {
    float d = dot(to_camera, normal);
    if (d < 1e-6f)
        return;
    vec3 g = shade(normal, d);
    vec4 shaded = saturate(vec4(g.x * color.x, g.y * color.y, g.z * color.z, color.w));
    vec3 p[4];
    for (int i = 0; i < num; i++)
        p[i] = world * points[i];
    if (num == 3)
        renderTriangle3D(p[0], p[1], p[2], shaded);
    else
        renderQuad3D(p[0], p[1], p[2], p[3], shaded);
}

vec3 Visualizer::to_camera(const mat4 &world) const {
    mat4 iworld;
    inverse(iworld, world);
    vec3 v;
    mul3(v, iworld, camera_position - world.getColumn3(3));
    float l2 = dot(v, v);
    return v * (l2 < 1e-18f ? 1e9f : 1.0f / std::sqrt(l2));
}

namespace {

vec3 shade_by_angle(const vec3 &, float d) {
    float k = std::pow(d, 16.0f) + d;
    return vec3(k);
}

} // namespace

void Visualizer::renderBoxHandler(Node *node, const vec3 &size, const vec4 &color) {
    if (enabled == 0)
        return;
    const mat4 &world = RenderSceneHost::get()->getWorldTransform(node);
    float s = getScale(world.getColumn3(3));
    vec3 half = size * (s * 0.5f);
    vec3 corners[8];
    for (int k = 0; k < 8; k++)
        corners[k] = corner(half, k);
    const vec3 normals[6] = {vec3(1.0f, 0.0f, 0.0f), vec3(-1.0f, 0.0f, 0.0f),
                             vec3(0.0f, 1.0f, 0.0f), vec3(0.0f, -1.0f, 0.0f),
                             vec3(0.0f, 0.0f, 1.0f), vec3(0.0f, 0.0f, -1.0f)};
    vec3 v = to_camera(world);
    for (int f = 0; f < 6; f++) {
        const vec3 points[4] = {corners[BOX_FACES[f][0]], corners[BOX_FACES[f][1]],
                                corners[BOX_FACES[f][2]], corners[BOX_FACES[f][3]]};
        handler_face(world, points, 4, normals[f], v, shade_by_angle, color);
    }
    record_handler(node, half);
}

template <class Shade>
void Visualizer::sphere_handler(Node *node, float radius, Shade shade, const vec4 &color) {
    const mat4 &world = RenderSceneHost::get()->getWorldTransform(node);
    float e = getScale(world.getColumn3(3)) * radius * 0.5f;
    vec3 v = to_camera(world);
    for (const int *signs : SPHERE_FACES) {
        vec3 points[4];
        int num = sphere_face(signs, e, points);
        int num_axes = (signs[0] != 0) + (signs[1] != 0) + (signs[2] != 0);
        vec3 normal = vec3(float(signs[0]), float(signs[1]), float(signs[2])) *
                      SPHERE_NORMAL_WEIGHT[num_axes];
        handler_face(world, points, num, normal, v, shade, color);
    }
    record_handler(node, vec3(e));
}

void Visualizer::renderSphereHandler(Node *node, float radius, const vec4 &color) {
    if (enabled)
        sphere_handler(node, radius, shade_by_angle, color);
}

void Visualizer::renderLightProbHandler(LightProb *probe, float radius, const vec4 &color) {
    if (enabled == 0)
        return;
    RenderSceneHost *host = RenderSceneHost::get();
    auto shade = [host, probe](const vec3 &normal, float) {
        return host->getLightProbColor(probe, normal);
    };
    sphere_handler(host->getNode(probe), radius, shade, color);
}
