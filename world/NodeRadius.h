/* NodeRadius: the radius that gives the transform nodes (WorldTransform, WorldTransformBone)
 * their bounds for picking and drawing.
 *
 * The radius is at least 1e-6; the box spans -radius .. +radius about the origin and the sphere
 * has the radius about it. A "radius" element child is written only when the radius is not 1;
 * files and saved states are outside input, so a radius that is not finite fails the load.
 *
 * Rules of use:
 * - The readers return 1 when the radius was absent (the value is kept) or read, 0 after a
 *   logged error naming the caller's function ("Class::function").
 */

#pragma once

#include "math/BoundBox.h"
#include "math/BoundSphere.h"
#include "math/Mat4.h"

class Xml;

// The node refreshes its spatial item after setRadius.
struct NodeRadius {
    NodeRadius() { setRadius(1.0f); }
    void setRadius(float radius);
    // The editor's sphere at the node's world transform.
    void render(const mat4 &world) const;

    int load(const Xml *xml, const char *function);
    void save(Xml *xml) const;
    // After the radius was read from the state: 1 when it is usable.
    static int restore(float radius, const char *function);

    float radius = 1.0f;
    BoundBox bound_box;
    BoundSphere bound_sphere;
};
