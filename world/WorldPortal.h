/* WorldPortal: a rectangular opening between world sectors (node type 7).
 *
 * The rectangle lies in the node's xy plane, width along x and height along y, centred on its
 * origin. A portal links every enabled sector (WorldSector) that holds all four of its corners:
 * two sectors make a connection, one sector makes an opening from that sector to the outside.
 * The links are looked up again whenever the portal moves, and a sector that is disabled or
 * destroyed unlinks itself. The world's visibility pass narrows the view by the rectangle
 * (getPoints under the world transform) when it looks through the portal.
 *
 * Rules of use:
 * - Main thread only, like the sectors it links.
 * - Width and height are clamped to at least 0 (NaN reads as 0); the files and saved states are
 *   checked: a size that is not finite fails the load.
 */

#pragma once

#include "world/Node.h"

#include "math/BoundBox.h"

class WorldSector;

class WorldPortal : public Node {
public:
    static constexpr int NUM_POINTS = 4;

    WorldPortal();
    WorldPortal(float width, float height);
    ~WorldPortal() override;

    // The portal behind a node, or null for a node of another type or class.
    static WorldPortal *cast(Node *node);

    void setSize(float width, float height);
    float getWidth() const { return width; }
    float getHeight() const { return height; }

    int getNumWorldSectors() const { return sectors.size(); }
    WorldSector *getWorldSector(int num) const { return sectors[num]; }

    // The corners in the node's frame: (-w/2, -h/2), (w/2, -h/2), (w/2, h/2), (-w/2, h/2).
    int getNumPoints() const { return NUM_POINTS; }
    const vec3 *getPoints() const { return points; }

    const BoundBox &getBoundBox() const override { return bound_box; }
    const BoundSphere &getBoundSphere() const override { return bound_sphere; }
    // Whether a light's sphere reaches the portal: it meets the portal's world bound sphere.
    int isReached(const BoundSphere &light) const;

    void renderHandler() override;
    // Olive without a sector, yellow with one, green with two or more.
    void renderVisualizer() override;
    Node *clone() const override;

    int loadWorld(const Xml *xml) override;
    int saveWorld(Xml *xml) const override;
    int saveState(Stream &stream) const override;
    int restoreState(Stream &stream) override;

    // Links the sectors that hold the four corners and unlinks the others.
    void update_transform() override;

private:
    // A sector that goes away or is disabled drops its side of the link.
    friend class WorldSector;
    void unlink(WorldSector *sector);

    void update_points();
    void link(WorldSector *sector);

    float width = 1.0f;
    float height = 1.0f;
    vec3 points[NUM_POINTS];
    BoundBox bound_box;
    BoundSphere bound_sphere;
    Vector<WorldSector *> sectors;
};
