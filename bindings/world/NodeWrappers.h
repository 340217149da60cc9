/* The Node rows that scripts reach through wrappers: the attached script value, position,
 * rotation, direction and scale of the local and the world transform, the bounds, and the
 * results typed as other script classes.
 *
 * Transforms: column 3 is the position; the 3x3 part M carries rotation and scale. Its rotation
 * R is orthonormalize(M) and its scale and shear S = transpose(R) x M, so M = R x S.
 * - getRotation is the quaternion of R, getScale the diagonal of S, getDirection the normalized
 *   negative z column (a node looks along its -z axis).
 * - setRotation (q) makes the part rotation(q) x S, and setDirection (dir, up) the part
 *   (X, Y, Z) x S with Z = normalize(-dir), X = normalize(cross(up, Z)), Y = cross(Z, X)
 *   normalized. Both take S as the identity when its diagonal is 1 within 1e-6, so a node of
 *   unit scale also loses any shear; a direction parallel to up gives zero X and Y axes.
 * - setScale (s) makes the part R x diag(s): the old scale and any shear go.
 * - Every setter keeps the position. The LOCAL forms read and write the transform relative to
 *   the parent, the WORLD forms the world transform.
 *
 * Bounds: the LOCAL forms read the node's own bound box and sphere (its class's), the WORLD
 * forms those its spatial entry keeps.
 *
 * Rules of use: the node is never null (the binding refuses a null object); the script's values
 * are finite (the rows check them).
 */

#pragma once

#include "math/Mat3.h"
#include "math/Mat4.h"
#include "math/Quat.h"
#include "script/Variable.h"

class Body;
class BodyRigid;
class Node;
class WorldSector;

enum class NodeSpace { LOCAL, WORLD };

// The two factors of a transform's 3x3 part.
struct NodeTransformParts {
    mat3 rotation;
    mat3 scale;
};
NodeTransformParts nodeTransformParts(const mat4 &transform);

void node_set_variable(Node *node, const Variable &value);
Variable node_get_variable(Node *node);

template <NodeSpace S>
void node_set_position(Node *node, const vec3 &position);
template <NodeSpace S>
Variable node_get_position(Node *node);
template <NodeSpace S>
void node_set_rotation(Node *node, const quat &rotation);
template <NodeSpace S>
quat node_get_rotation(Node *node);
template <NodeSpace S>
void node_set_direction(Node *node, const vec3 &direction, const vec3 &up);
template <NodeSpace S>
vec3 node_get_direction(Node *node);
template <NodeSpace S>
void node_set_scale(Node *node, const vec3 &scale);
template <NodeSpace S>
vec3 node_get_scale(Node *node);

template <NodeSpace S>
vec3 node_get_bound_min(Node *node);
template <NodeSpace S>
vec3 node_get_bound_max(Node *node);
template <NodeSpace S>
vec3 node_get_bound_center(Node *node);
template <NodeSpace S>
float node_get_bound_radius(Node *node);

// The node's sector as a WorldSector.
WorldSector *node_get_world_sector(Node *node);
// The physics bodies found up the hierarchy, typed as the physics module's classes. No body is
// rigid until the simulation's rigid body class exists.
const Body *node_get_object_body(Node *node);
const BodyRigid *node_get_object_body_rigid(Node *node);
