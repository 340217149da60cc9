/* WorldTransformBone: a node that follows a named bone of its parent skinned object (node type
 * 17).
 *
 * In its flush the node looks the bone up in its parent whenever the parent has changed since
 * the last pass, and takes the bone's transform in the object's space as its local transform,
 * so that everything below it moves with the bone. Under any other parent, or without the bone,
 * its transform stays as it is. The radius gives the node its bounds for picking and drawing.
 *
 * Its element adds "radius" (when not 1) and "bone" (when not empty); the saved state adds the
 * radius and the bone name before the base record.
 *
 * Rules of use:
 * - The node keeps the parent it last saw only to compare it with the current one; it never
 *   reads it unless it is still the parent and still a live node.
 * - Files and saved states are checked: a radius that is not finite fails the load.
 */

#pragma once

#include "corelib/String.h"
#include "world/Node.h"
#include "world/NodeRadius.h"

class WorldTransformBone : public Node {
public:
    WorldTransformBone();
    explicit WorldTransformBone(const char *bone);
    ~WorldTransformBone() override;

    void setRadius(float radius);
    float getRadius() const { return bounds.radius; }
    // Stores the name and forgets the bone found, which the next pass looks up again.
    void setBoneName(const char *name);
    const char *getBoneName() const { return bone_name.get(); }

    void flush(float ifps) override;

    const BoundBox &getBoundBox() const override { return bounds.bound_box; }
    const BoundSphere &getBoundSphere() const override { return bounds.bound_sphere; }

    void renderVisualizer() override;
    Node *clone() const override;

    int loadWorld(const Xml *xml) override;
    int saveWorld(Xml *xml) const override;
    int saveState(Stream &stream) const override;
    int restoreState(Stream &stream) override;

private:
    String bone_name;
    NodeRadius bounds;
    const Node *object = nullptr;
    int bone = -1;
};
