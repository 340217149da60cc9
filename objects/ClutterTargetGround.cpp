/*
 * Finds the object a clutter stands on once, in the constructor, which also stores the matrices
 * between the two spaces. getGround then takes clutter coordinates into the target's space,
 * samples the terrain or intersects the mesh there, and brings point and normal back. It reads
 * target untested, so isValid has to hold first.
 */
#include "objects/ClutterTargetGround.h"

#include "math/Mat3.h"
#include "objects/Object.h"
#include "objects/ObjectTerrain.h"
#include "render/resources/Terrain.h"
#include "world/NodeReference.h"

namespace {

// Nodes that pass the ground on to their parent.
int clutter_is_between(const Node *node) {
    int type = node->getType();
    return type == Node::NODE_DUMMY || type == Node::WORLD_CLUTTER ||
           type == Node::OBJECT_MESH_CLUTTER || type == Node::OBJECT_GRASS;
}

} // namespace

ClutterTargetGround::ClutterTargetGround(const Node &clutter) {
    Node *node = clutter.getParent();
    while (node != nullptr && clutter_is_between(node))
        node = node->getParent();
    // Resolved once, after the climb: the node a reference holds is tested as it is, and a null
    // one ends at the next check.
    if (node != nullptr && node->getType() == Node::NODE_REFERENCE)
        node = static_cast<NodeReference *>(node)->getNode();
    if (node == nullptr || !node->isObject())
        return;
    int type = node->getType();
    target = static_cast<const Object *>(node);
    if (type == Node::OBJECT_TERRAIN)
        terrain = static_cast<const ObjectTerrain *>(target)->getTerrain();
    else if (type != Node::OBJECT_MESH && type != Node::OBJECT_MESH_DYNAMIC)
        target = nullptr;
    radius = target != nullptr ? target->getBoundSphere().getRadius() : 0.0f;
    // Taken from node, since target may have been reset to null just above.
    to_target = node->getIWorldTransform() * clutter.getWorldTransform();
    from_target = clutter.getIWorldTransform() * node->getWorldTransform();
}

int ClutterTargetGround::getGround(float x, float y, vec3 &point, vec3 &normal) const {
    if (terrain != nullptr) {
        // Only x and y of p are used; the terrain supplies the height along its own z.
        vec3 p = to_target * vec3(x, y, 0.0f);
        float height = 0.0f;
        vec4 n;
        if (!terrain->getHeightNormal(p.x, p.y, height, n))
            return 0;
        normal = normalize(mat3(from_target) * vec3(n.x, n.y, n.z));
        point = from_target * vec3(p.x, p.y, height);
        return 1;
    }
    vec3 hit;
    vec4 plane;
    int triangle = -1, surface = -1;
    // With a radius of 5 the segment runs from z = 5 down to z = -5 in the clutter's space.
    if (!target->getIntersection(to_target * vec3(x, y, radius), to_target * vec3(x, y, -radius),
                                 -1, hit, plane, triangle, surface))
        return 0;
    normal = normalize(mat3(from_target) * vec3(plane.x, plane.y, plane.z));
    point = from_target * hit;
    return 1;
}
