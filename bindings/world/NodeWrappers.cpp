// The Node rows bound through wrappers: script value, transform parts, bounds, typed results.

#include "bindings/world/NodeWrappers.h"

#include "math/Transform.h"
#include "physics/Body.h"
#include "world/Node.h"
#include "world/WorldSector.h"

#include <cmath>

namespace {

// The result is a reference, so the setters finish reading it before they write to the node.
const mat4 &transformOf(const Node *node, NodeSpace space) {
    return space == NodeSpace::LOCAL ? node->getTransform() : node->getWorldTransform();
}

// A matrix must go back to the space it was read from: a world matrix stored as the local one
// would have the parent's transform applied twice.
void setTransformOf(Node *node, NodeSpace space, const mat4 &transform) {
    if (space == NodeSpace::LOCAL)
        node->setTransform(transform);
    else
        node->setWorldTransform(transform);
}

// The scale a new rotation keeps: none (the identity) when every axis is of unit length within
// 1e-6, which also drops a shear.
mat3 keptScale(const mat3 &scale) {
    // Off-diagonal entries are not tested: a diagonal of (1, 1, 1) with a shear of 0.5 still gives
    // the identity, while (1, 1, 2) returns the whole matrix, shear included.
    vec3 diagonal = scale.getDiagonal();
    bool unit = std::fabs(diagonal.x - 1.0f) < 1e-6f && std::fabs(diagonal.y - 1.0f) < 1e-6f &&
                std::fabs(diagonal.z - 1.0f) < 1e-6f;
    if (!unit)
        return scale;
    mat3 identity;
    identity.setIdentity();
    return identity;
}

// Writes rotation x (the kept scale) with the position unchanged.
void setRotationPart(Node *node, NodeSpace space, const mat3 &rotation) {
    const mat4 &transform = transformOf(node, space);
    mat3 part;
    // The kept factor stands on the right, so it acts along the node's own axes before the new
    // rotation turns them.
    mul(part, rotation, keptScale(nodeTransformParts(transform).scale));
    setTransformOf(node, space, mat4(part, transform.getColumn3(3)));
}

const BoundBox &boundBoxOf(const Node *node, NodeSpace space) {
    return space == NodeSpace::LOCAL ? node->getBoundBox() : node->getWorldBoundBox();
}

const BoundSphere &boundSphereOf(const Node *node, NodeSpace space) {
    return space == NodeSpace::LOCAL ? node->getBoundSphere() : node->getWorldBoundSphere();
}

} // namespace

// The transpose serves as the inverse because the rotation is orthonormal. Example: a quarter turn
// about z with scale 2 has the columns (0, 2, 0), (-2, 0, 0), (0, 0, 2); the rotation gets (0, 1,
// 0), (-1, 0, 0), (0, 0, 1) and the scale the diagonal (2, 2, 2).
NodeTransformParts nodeTransformParts(const mat4 &transform) {
    NodeTransformParts parts;
    mat3 part(transform);
    orthonormalize(parts.rotation, part);
    mat3 inverse_rotation;
    transpose(inverse_rotation, parts.rotation);
    mul(parts.scale, inverse_rotation, part);
    return parts;
}

void node_set_variable(Node *node, const Variable &value) {
    node->setVariable(value);
}

Variable node_get_variable(Node *node) {
    return node->getVariable();
}

template <NodeSpace S>
void node_set_position(Node *node, const vec3 &position) {
    // A copy in which only column 3 changes, so rotation, scale and shear go back as they were.
    mat4 transform = transformOf(node, S);
    transform.setColumn3(3, position);
    setTransformOf(node, S, transform);
}

template <NodeSpace S>
Variable node_get_position(Node *node) {
    Variable position;
    position.setVec3(transformOf(node, S).getColumn3(3));
    return position;
}

template <NodeSpace S>
void node_set_rotation(Node *node, const quat &rotation) {
    setRotationPart(node, S, mat3(rotation));
}

template <NodeSpace S>
quat node_get_rotation(Node *node) {
    // The quaternion comes from the orthonormal factor, since scale left in the matrix would
    // distort the conversion.
    return nodeTransformParts(transformOf(node, S)).rotation.getQuat();
}

template <NodeSpace S>
void node_set_direction(Node *node, const vec3 &direction, const vec3 &up) {
    // The basis takes the z axis, which points backwards: direction (0, 0, -1) with up (0, 1, 0)
    // gives z (0, 0, 1) and x (1, 0, 0), the unrotated node.
    setRotationPart(node, S, facingBasis(-direction, up));
}

template <NodeSpace S>
vec3 node_get_direction(Node *node) {
    // Scale changes only the column's length, which normalize removes: (0, 0, 3) gives (0, 0, -1).
    return normalize(-transformOf(node, S).getColumn3(2));
}

template <NodeSpace S>
void node_set_scale(Node *node, const vec3 &scale) {
    const mat4 &transform = transformOf(node, S);
    mat3 diagonal;
    diagonal.setDiagonal(scale);
    mat3 part;
    // The scale is replaced, not multiplied: a node of scale 2 set to 3 ends at 3, not 6.
    mul(part, nodeTransformParts(transform).rotation, diagonal);
    setTransformOf(node, S, mat4(part, transform.getColumn3(3)));
}

template <NodeSpace S>
vec3 node_get_scale(Node *node) {
    // Shear sits off the diagonal and is not reported, so writing this value back with
    // node_set_scale drops it.
    return nodeTransformParts(transformOf(node, S)).scale.getDiagonal();
}

template <NodeSpace S>
vec3 node_get_bound_min(Node *node) {
    return boundBoxOf(node, S).getMin();
}

template <NodeSpace S>
vec3 node_get_bound_max(Node *node) {
    return boundBoxOf(node, S).getMax();
}

template <NodeSpace S>
vec3 node_get_bound_center(Node *node) {
    // Center and radius come from the sphere, the corners from the box, so the center need not be
    // their midpoint.
    return boundSphereOf(node, S).getCenter();
}

template <NodeSpace S>
float node_get_bound_radius(Node *node) {
    return boundSphereOf(node, S).getRadius();
}

// The template bodies are visible only here, so each wrapper is instantiated for both spaces; one
// left off this list would fail to link where other sources use it.
#define VELORIN_NODE_SPACE_WRAPPERS(S)                                                             \
    template void node_set_position<S>(Node *, const vec3 &);                                      \
    template Variable node_get_position<S>(Node *);                                                \
    template void node_set_rotation<S>(Node *, const quat &);                                      \
    template quat node_get_rotation<S>(Node *);                                                    \
    template void node_set_direction<S>(Node *, const vec3 &, const vec3 &);                       \
    template vec3 node_get_direction<S>(Node *);                                                   \
    template void node_set_scale<S>(Node *, const vec3 &);                                         \
    template vec3 node_get_scale<S>(Node *);                                                       \
    template vec3 node_get_bound_min<S>(Node *);                                                   \
    template vec3 node_get_bound_max<S>(Node *);                                                   \
    template vec3 node_get_bound_center<S>(Node *);                                                \
    template float node_get_bound_radius<S>(Node *);
VELORIN_NODE_SPACE_WRAPPERS(NodeSpace::LOCAL)
VELORIN_NODE_SPACE_WRAPPERS(NodeSpace::WORLD)
#undef VELORIN_NODE_SPACE_WRAPPERS

WorldSector *node_get_world_sector(Node *node) {
    // The cast gives null when the sector is of another class, so callers must expect null.
    return dynamic_cast<WorldSector *>(node->getWorldSector());
}

const Body *node_get_object_body(Node *node) {
    return dynamic_cast<const Body *>(node->getObjectBody());
}

const BodyRigid *node_get_object_body_rigid(Node *) {
    return nullptr;
}
