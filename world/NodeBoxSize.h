/* NodeBoxSize: the edge lengths of the world's box nodes (sector, spacer, trigger, switcher).
 *
 * Each of these nodes spans -size/2 .. +size/2 about its origin. Their sizes follow one rule:
 * every component is at least 0 (NaN reads as 0) and at most NODE_BOX_SIZE_MAX; a "size" element child holds three floats and
 * is written only when some component differs from 1 by at least 1e-6; files and saved states
 * are outside input, so a size that is not finite fails the load.
 *
 * Rules of use:
 * - The readers return 1 when the size was absent (the value is kept) or read, 0 after a logged
 *   error naming the caller's function ("Class::function").
 */

#pragma once

#include "math/BoundBox.h"
#include "math/BoundSphere.h"
#include "math/Mat4.h"
#include "math/Vec3.h"

class StateReader;
class Xml;

// A box node's size and the bounds it gives; the node refreshes its spatial item after setSize.
struct NodeBoxBounds {
    // Clamps the size and rebuilds the box and its sphere.
    void setSize(const vec3 &size);
    // Whether the point, given in the frame of transform, lies in the box of the node whose
    // inverse world transform is iworld; a point on a face is inside.
    int inside(const mat4 &iworld, const vec3 &point, const mat4 &transform) const;

    vec3 size = vec3(1.0f);
    BoundBox bound_box;
    BoundSphere bound_sphere;
};

// The largest edge: the bound sphere's radius, a length through squares, then stays finite.
constexpr float NODE_BOX_SIZE_MAX = 1e18f;

// Each component within [0, NODE_BOX_SIZE_MAX]; NaN gives 0.
vec3 node_box_size_clamp(const vec3 &size);
// For setters fed by scripts: 0 after a logged "function(): bad name x y z" when a component is
// not finite, which the caller refuses.
int node_box_size_check(const char *function, const char *name, const vec3 &size);
// The same for one value: "function(): bad name value".
int node_value_check(const char *function, const char *name, float value);
int node_box_size_is_finite(const vec3 &size);
int node_box_size_load(const Xml *xml, const char *function, vec3 &size);
void node_box_size_save(Xml *xml, const vec3 &size);
// After the size was read from the state: 1 when it is usable.
int node_box_size_restore(const StateReader &in, const char *function, const vec3 &size);
