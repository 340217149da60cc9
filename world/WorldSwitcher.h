/* WorldSwitcher: turns its direct children on and off by the camera's distance (node type 12).
 *
 * Once per engine frame, in its flush, the switcher measures the distance d from the camera of
 * the player that views the world (NodeWorld::getCameraPosition) to its box -size/2 .. +size/2
 * (0 with the camera inside), or in point mode to the centre of its world bound sphere. While
 * min distance <= d < max distance every disabled child is enabled, otherwise every enabled
 * child is disabled; grandchildren are left to their parents. Without a player the children
 * keep their state. It is the world's simple level-of-detail and streaming switch.
 *
 * Its element adds "point" (written when set), "size" (when not 1), "min_distance" and
 * "max_distance" (when not the defaults -1e9 and 1e9); its saved state adds the point byte, the
 * size and both distances before the base record.
 *
 * Rules of use:
 * - Sizes are clamped to at least 0; files and saved states are checked: a size or distance
 *   that is not finite fails the load.
 */

#pragma once

#include "world/Node.h"
#include "world/NodeBoxSize.h"

class WorldSwitcher : public Node {
public:
    WorldSwitcher();
    explicit WorldSwitcher(const vec3 &size);

    void setPoint(int point) { this->point = point != 0; }
    int isPoint() const { return point; }
    void setSize(const vec3 &size);
    const vec3 &getSize() const { return box.size; }
    void setMinDistance(float distance) { min_distance = distance; }
    float getMinDistance() const override { return min_distance; }
    void setMaxDistance(float distance) { max_distance = distance; }
    float getMaxDistance() const override { return max_distance; }

    // The distance from a camera position of the world, as the switch measures it.
    float getDistance(const vec3 &camera) const;

    void flush(float ifps) override;

    const BoundBox &getBoundBox() const override { return box.bound_box; }
    const BoundSphere &getBoundSphere() const override { return box.bound_sphere; }

    void renderHandler() override;
    void renderVisualizer() override;
    Node *clone() const override;

    int loadWorld(const Xml *xml) override;
    int saveWorld(Xml *xml) const override;
    int saveState(Stream &stream) const override;
    int restoreState(Stream &stream) override;

private:
    void switch_childs(const vec3 &camera);

    int point = 0;
    float min_distance = -1e9f;
    float max_distance = 1e9f;
    NodeBoxBounds box;
};
