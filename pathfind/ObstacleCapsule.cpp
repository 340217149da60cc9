#include "pathfind/ObstacleCapsule.h"

#include "corelib/Factory.h"
#include "math/Intersection.h"
#include "platform/EngineGlobals.h"
#include "render/core/Visualizer.h"

#include <algorithm>
#include <cmath>

namespace {

FactoryCreator<Node, ObstacleCapsule> obstacle_capsule_creator(Node::OBSTACLE_CAPSULE);

const Obstacle::SizeKey CAPSULE_KEYS[] = {{"radius", 1}, {"height", 1}};

// The capsule grown by the agent's radius against a cutting plane, in world space: its radius,
// half its height, the node's z axis (a unit vector for an unscaled node) and origin, the cap
// centres (origin +- axis h), the plane's normal, the signed distances of the cap centres from
// the plane and whether the plane separates them.
struct CapsuleSection {
    float r, h;
    vec3 axis, center;
    vec3 top, bottom;
    vec3 n;
    float top_side, bottom_side;
    bool crossing;
};

CapsuleSection capsule_section(const mat4 &world, float r, float h, const vec4 &plane) {
    CapsuleSection s;
    s.r = r;
    s.h = h;
    s.axis = world.getColumn3(2);
    s.center = world.getColumn3(3);
    s.top = s.center + s.axis * h;
    s.bottom = s.center - s.axis * h;
    s.n = vec3(plane);
    s.top_side = dot(s.n, s.top) + plane.w;
    s.bottom_side = dot(s.n, s.bottom) + plane.w;
    s.crossing = s.top_side * s.bottom_side < 0.0f;
    return s;
}

// One end of the long section: a point on the line through the projected cap centres and the
// half width of the section there.
struct SectionEnd {
    vec3 point;
    float width;
};

// The end beyond a cap: the projected cap centre moved along direction by the radius of the
// circle the plane cuts from the cap ball. A plane that misses the ball leaves that circle at
// its centre instead of giving the root of a negative square.
SectionEnd capsule_cap_end(const CapsuleSection &s, const vec3 &projected, const vec3 &direction,
                           float side) {
    float width = std::sqrt(std::max(s.r * s.r - side * side, 0.0f));
    return {projected + direction * width, width};
}

// The line T' + x D through the cap centres projected onto the plane (T' and B', D = B' - T',
// dn its direction): the axial coordinate of T' and its change per unit of x.
struct SectionLine {
    vec3 top, bottom;
    vec3 d, dn;
    float qa, da;
};

// The end at line parameter x of the cylinder's side, or beyond the cap of that side along
// direction (-dn for the first end, +dn for the second).
SectionEnd capsule_end(const CapsuleSection &s, const SectionLine &line, float x,
                       const vec3 &direction) {
    float z = line.qa + x * line.da;
    if (std::fabs(z) <= s.h)
        return {line.top + line.d * x, s.r * std::fabs(dot(s.axis, s.n))};
    if (z >= 0.0f)
        return capsule_cap_end(s, line.top, direction, s.top_side);
    return capsule_cap_end(s, line.bottom, direction, s.bottom_side);
}

// The half width of the section at a point of the line through the projected cap centres. The
// side direction is square to the axis, so moving sideways adds its square to the squared
// distance from the axis segment.
float capsule_half_width(const CapsuleSection &s, const vec3 &p) {
    vec3 nearest;
    getClosestPointOnSegment(p, s.top, s.bottom, nearest);
    return std::sqrt(std::max(s.r * s.r - length2(p - nearest), 0.0f));
}

// A side edge of the polygon runs from a corner at a, height ya, to one at b, height yb (heights
// measured from the line). Gives how far the corner at a (or, with both, the two corners) must
// move out for the edge to pass outside the section enlarged by five per cent, measured at
// samples between them: a straight edge between a narrow end and the wide middle of the section
// would cut through its bulge.
float capsule_raise(const CapsuleSection &s, const vec3 &a, float ya, const vec3 &b, float yb,
                    bool both) {
    constexpr int SAMPLES = 16;
    float raise = 0.0f;
    for (int i = 0; i < SAMPLES; i++) {
        float t = float(i) / SAMPLES;
        float shortfall = capsule_half_width(s, lerp(a, b, t)) * 1.05f - (ya + (yb - ya) * t);
        raise = std::max(raise, both ? shortfall : shortfall / (1.0f - t));
    }
    return raise;
}

// The polygon about the long section: ten corners when the plane crosses the axis, else eight.
// Each end has a flat tip and a shoulder corner behind it, whose distance from the line is
// raised where the side edges would cut into the section.
int capsule_corners(const CapsuleSection &s, vec3 *corners) {
    SectionLine line;
    line.top = s.top - s.n * s.top_side;
    line.bottom = s.bottom - s.n * s.bottom_side;
    line.d = line.bottom - line.top;
    line.dn = normalize(line.d);
    vec3 q = line.top - s.center;
    line.qa = dot(q, s.axis);
    line.da = dot(line.d, s.axis);
    float ka = length2(line.d) - line.da * line.da;
    float kb = dot(q, line.d) - line.da * line.qa;
    float kc = length2(q) - s.r * s.r - line.qa * line.qa;
    float discriminant = kb * kb - ka * kc;
    SectionEnd e1, e2;
    if (discriminant < 1e-6f) {
        // The line misses the side or touches it: the section ends beyond the caps.
        e1 = capsule_cap_end(s, line.top, -line.dn, s.top_side);
        e2 = capsule_cap_end(s, line.bottom, line.dn, s.bottom_side);
    } else {
        float root = std::sqrt(discriminant);
        e1 = capsule_end(s, line, -(kb + root) / ka, -line.dn);
        e2 = capsule_end(s, line, (root - kb) / ka, line.dn);
    }
    vec3 side = normalize(cross(line.dn, s.n));
    vec3 p1 = e1.point - line.dn * (0.05f * e1.width);
    vec3 p2 = e2.point + line.dn * (0.05f * e2.width);
    float v1 = e1.width * 1.05f, v2 = e2.width * 1.05f;
    vec3 shoulder1 = p1 + line.dn * (0.4f * v1), shoulder2 = p2 - line.dn * (0.4f * v2);
    float w1 = v1, w2 = v2, wm = s.r * 1.05f;
    vec3 middle;
    if (s.crossing) {
        // Where the axis meets the plane, the section is as wide as the capsule.
        middle = line.top + line.d * (-s.top_side / (s.bottom_side - s.top_side));
        w1 += capsule_raise(s, shoulder1, w1, middle, wm, false);
        w2 += capsule_raise(s, shoulder2, w2, middle, wm, false);
    } else {
        float raise = capsule_raise(s, shoulder1, w1, shoulder2, w2, true);
        w1 += raise;
        w2 += raise;
    }
    int num = 0;
    corners[num++] = shoulder1 - side * w1;
    corners[num++] = p1 - side * (0.4f * v1);
    corners[num++] = p1 + side * (0.4f * v1);
    corners[num++] = shoulder1 + side * w1;
    if (s.crossing)
        corners[num++] = middle + side * wm;
    corners[num++] = shoulder2 + side * w2;
    corners[num++] = p2 + side * (0.4f * v2);
    corners[num++] = p2 - side * (0.4f * v2);
    corners[num++] = shoulder2 - side * w2;
    if (s.crossing)
        corners[num++] = middle - side * wm;
    return num;
}

} // namespace

ObstacleCapsule::ObstacleCapsule() : ObstacleCapsule(1.0f, 1.0f) {}

ObstacleCapsule::ObstacleCapsule(float radius, float height) : Obstacle(OBSTACLE_CAPSULE) {
    this->radius = clamp_size(radius, this->radius);
    this->height = clamp_size(height, this->height);
    update_bounds();
}

void ObstacleCapsule::setRadius(float value) {
    radius = clamp_size(value, radius);
    update_bounds();
}

void ObstacleCapsule::setHeight(float value) {
    height = clamp_size(value, height);
    update_bounds();
}

void ObstacleCapsule::update_bounds() {
    float h = height * 0.5f;
    bound_box.set(vec3(-radius, -radius, -(h + radius)), vec3(radius, radius, h + radius));
    bound_sphere.set(vec3(0.0f), h + radius);
    bounds_changed();
}

/******************************************************************************\
*
* Segment test
*
\******************************************************************************/

// The side of the infinite cylinder first, then the one cap ball the segment can reach before
// the side; a start inside is the hit.
int ObstacleCapsule::getIntersection(const vec3 &p0, const vec3 &p1, float agent,
                                     vec3 *point) const {
    float r = radius + agent, h = height * 0.5f;
    float z = std::clamp(p0.z, -h, h);
    if ((p0.z - z) * (p0.z - z) + p0.x * p0.x + p0.y * p0.y <= r * r) {
        if (point != nullptr)
            *point = p0;
        return 1;
    }
    vec3 d = p1 - p0;
    float a = d.x * d.x + d.y * d.y;
    float b = p0.x * d.x + p0.y * d.y;
    float discriminant = b * b - a * (p0.x * p0.x + p0.y * p0.y - r * r);
    float cap;
    if (discriminant >= 1e-6f) {
        float t = -(b + std::sqrt(discriminant)) / a;
        z = p0.z + t * d.z;
        if (t >= 0.0f && t <= 1.0f && std::fabs(z) < h) {
            if (point != nullptr)
                *point = p0 + d * t;
            return 1;
        }
        cap = z > 0.0f ? h : -h;
    } else {
        cap = d.z < 0.0f ? h : -h;
    }
    float dd = length2(d);
    if (dd < 1e-6f)
        return 0;
    vec3 q = p0 - vec3(0.0f, 0.0f, cap);
    float j = dot(q, d);
    discriminant = j * j - dd * (length2(q) - r * r);
    if (discriminant < 1e-6f)
        return 0;
    float t = -(j + std::sqrt(discriminant)) / dd;
    if (t < 0.0f || t > 1.0f)
        return 0;
    if (point != nullptr)
        *point = p0 + d * t;
    return 1;
}

/******************************************************************************\
*
* Outline
*
\******************************************************************************/

int ObstacleCapsule::getOutline(const vec4 &plane, const vec3 &from, const vec3 &to, float agent,
                                Vector<vec3> &ret) const {
    ret.clear();
    CapsuleSection s = capsule_section(getWorldTransform(), radius + agent, height * 0.5f, plane);
    if (!s.crossing && s.r < std::fabs(s.top_side) && s.r < std::fabs(s.bottom_side))
        return 0;
    // Nearly across the axis the section is one circle.
    if (height < 1e-6f || std::fabs(dot(s.axis, s.n)) > 0.999999f) {
        float rho = s.r;
        if (!s.crossing) {
            float side = std::min(std::fabs(s.top_side), std::fabs(s.bottom_side));
            float rho2 = s.r * s.r - side * side;
            if (rho2 < 1e-6f)
                return 0;
            rho = std::sqrt(rho2);
        }
        vec3 toward = to - s.center;
        if (length2(toward) < 1e-6f)
            return 0;
        ring_circle(s.top - s.n * s.top_side, s.n, toward, rho, ret);
        return 1;
    }
    vec3 corners[10];
    int num = capsule_corners(s, corners);
    ring_around(corners, num, from, to, ret);
    return 1;
}

/******************************************************************************\
*
* Drawing, copies, elements and states
*
\******************************************************************************/

void ObstacleCapsule::renderVisualizer() {
    if (Visualizer *visualizer = engine_globals.visualizer)
        visualizer->renderSolidCapsule(radius, height, getWorldTransform(),
                                       vec4(1.0f, 0.0f, 0.0f, 0.25f));
}

Node *ObstacleCapsule::clone() const {
    ObstacleCapsule *capsule = new ObstacleCapsule(radius, height);
    capsule->obstacle_mask = obstacle_mask;
    copy(capsule);
    return capsule;
}

int ObstacleCapsule::loadWorld(const Xml *xml) {
    float values[2] = {radius, height};
    if (!load_obstacle(xml, "ObstacleCapsule::loadWorld", CAPSULE_KEYS, 2, values))
        return 0;
    setRadius(values[0]);
    setHeight(values[1]);
    return Node::loadWorld(xml);
}

int ObstacleCapsule::saveWorld(Xml *xml) const {
    const float values[2] = {radius, height};
    save_obstacle(xml, CAPSULE_KEYS, 2, values);
    return Node::saveWorld(xml);
}

int ObstacleCapsule::saveState(Stream &stream) const {
    const float values[2] = {radius, height};
    return save_obstacle(stream, values, 2) && Node::saveState(stream);
}

int ObstacleCapsule::restoreState(Stream &stream) {
    float values[2];
    if (!restore_obstacle(stream, "ObstacleCapsule::restoreState", values, 2))
        return 0;
    setRadius(values[0]);
    setHeight(values[1]);
    return Node::restoreState(stream);
}
