/* ClutterTargetGround: the ground a clutter's copies stand on when intersection is set, the
 * mesh or terrain object above the clutter in the node tree.
 *
 * The search starts at the clutter's parent and passes up over dummies and other scatterers
 * (NodeDummy, WorldClutter, ObjectMeshClutter, ObjectGrass); a NodeReference found there
 * stands for its loaded node. An ObjectMesh or ObjectMeshDynamic is hit by a vertical segment
 * through its bound sphere over every surface and intersection bit; an ObjectTerrain gives its
 * height and normal. Any other node leaves the plane z = 0, and isValid is 0.
 *
 * Rules of use: built for one cell's generation; it keeps the transforms of that moment.
 */

#pragma once

#include "math/Mat4.h"
#include "objects/MeshClutterScatter.h"

class Node;
class Object;
class Terrain;

class ClutterTargetGround : public MeshClutterGround {
public:
    explicit ClutterTargetGround(const Node &clutter);

    int isValid() const { return target != nullptr; }
    int getGround(float x, float y, vec3 &point, vec3 &normal) const override;

private:
    const Object *target = nullptr;
    Terrain *terrain = nullptr;
    float radius = 0.0f;
    mat4 to_target, from_target;
};
