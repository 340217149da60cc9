/*
 * Clamps box sizes, derives local bounds from them, and reads, writes and checks sizes as outside
 * input. The load and restore checks reject only non-finite values; a negative or huge edge passes
 * them and is cut to range when setSize clamps it.
 */
#include "world/NodeBoxSize.h"

#include "corelib/Log.h"
#include "corelib/Xml.h"
#include "render/resources/StateStream.h"

#include <algorithm>
#include <cmath>

namespace {

// Written only when some component differs from 1 by at least this much.
constexpr float NODE_BOX_SIZE_EPSILON = 1e-6f;

} // namespace

vec3 node_box_size_clamp(const vec3 &size) {
    vec3 ret;
    // NaN fails the comparison and so gives 0 without reaching std::min; positive infinity becomes
    // the maximum.
    for (int i = 0; i < 3; i++)
        // -0 is stored as 0.
        ret[i] = size[i] > 0.0f ? std::min(size[i], NODE_BOX_SIZE_MAX) : 0.0f;
    return ret;
}

int node_box_size_check(const char *function, const char *name, const vec3 &size) {
    if (node_box_size_is_finite(size))
        return 1;
    Log::error("%s(): bad %s %g %g %g\n", function, name, size.x, size.y, size.z);
    return 0;
}

int node_value_check(const char *function, const char *name, float value) {
    if (std::isfinite(value))
        return 1;
    Log::error("%s(): bad %s %g\n", function, name, value);
    return 0;
}

void NodeBoxBounds::setSize(const vec3 &s) {
    size = node_box_size_clamp(s);
    bound_box.set(size * -0.5f, size * 0.5f);
    bound_sphere.set(bound_box);
}

int NodeBoxBounds::inside(const mat4 &iworld, const vec3 &point, const mat4 &transform) const {
    mat4 m;
    // Takes the point through world space into the node's own frame, where the box is axis aligned
    // and unscaled: with size 2, a local x of 1 is inside and 1.1 is not.
    mul(m, iworld, transform);
    vec3 p = m * point;
    vec3 half = size * 0.5f;
    return std::fabs(p.x) <= half.x && std::fabs(p.y) <= half.y && std::fabs(p.z) <= half.z;
}

int node_box_size_is_finite(const vec3 &size) {
    return std::isfinite(size.x) && std::isfinite(size.y) && std::isfinite(size.z);
}

int node_box_size_load(const Xml *xml, const char *function, vec3 &size) {
    if (!xml->isChild("size"))
        return 1;
    // Read into a local, so a failed load leaves the caller's size untouched.
    vec3 s;
    if (!xml->getChild("size")->getFloatArrayData(&s.x, 3) || !node_box_size_is_finite(s)) {
        Log::error("%s(): bad size\n", function);
        return 0;
    }
    size = s;
    return 1;
}

void node_box_size_save(Xml *xml, const vec3 &size) {
    // An edge of 1.0000005 counts as 1 and is left out; loading then keeps whatever size the
    // caller already holds.
    vec3 d = size - vec3(1.0f);
    if (std::fabs(d.x) >= NODE_BOX_SIZE_EPSILON || std::fabs(d.y) >= NODE_BOX_SIZE_EPSILON ||
        std::fabs(d.z) >= NODE_BOX_SIZE_EPSILON)
        xml->addChild("size")->setFloatArrayData(&size.x, 3);
}

int node_box_size_restore(const StateReader &in, const char *function, const vec3 &size) {
    // Tested first, since after a short read the size may not hold stream data.
    if (!in.ok) {
        Log::error("%s(): unexpected end of stream\n", function);
        return 0;
    }
    if (!node_box_size_is_finite(size)) {
        Log::error("%s(): bad size\n", function);
        return 0;
    }
    return 1;
}
