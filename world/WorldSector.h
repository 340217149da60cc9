/* WorldSector: a box cell of an interior world (node type 6), for visibility through portals.
 *
 * The box spans -size/2 .. +size/2 about the node's origin. Spatial nodes whose bound box lies
 * wholly inside (lights: the centre of their bound sphere) join the sector and are kept in its
 * node list; object surfaces join the same way. Portals (WorldPortal) whose four corners lie in
 * the box link to it. Per view, the world's visibility pass keeps in each sector it reaches the
 * lights that shine into it from hidden space and the chain of portals through which the camera
 * sees it (the portal path).
 *
 * Membership is kept from both sides: a node is in the node list exactly when the node names the
 * sector, a portal is in the portal list exactly when the portal lists the sector, and the same
 * holds for object surfaces. A sector that is disabled or destroyed empties its lists and
 * releases every member; one that is enabled or moved asks every member and every node that
 * overlaps it to choose its sector again.
 *
 * Rules of use:
 * - Main thread only; the lists change only through the members' updates, the sector's own
 *   updates and the visibility pass, and the renderer reads them after that pass.
 * - Sizes are clamped to at least 0 (NaN reads as 0); the files and saved states are checked:
 *   a size that is not finite fails the load.
 * - The inside tests take points in the frame of the transform given with them; a point on a
 *   face counts as inside.
 */

#pragma once

#include "world/WorldSectorBase.h"

#include "math/BoundBox.h"

class WorldPortal;

class WorldSector : public WorldSectorBase {
public:
    WorldSector();
    explicit WorldSector(const vec3 &size);
    ~WorldSector() override;

    // The sector behind a node, or null for a node of another type or class.
    static WorldSector *cast(Node *node) {
        return dynamic_cast<WorldSector *>(WorldSectorBase::cast(node));
    }

    void setSize(const vec3 &size);
    const vec3 &getSize() const { return size; }

    // The member nodes (these hide the registry's static forms of the same names).
    int getNumNodes() const { return nodes.size(); }
    Node *getNode(int num) const { return nodes[num]; }

    int getNumWorldPortals() const { return portals.size(); }
    WorldPortal *getWorldPortal(int num) const { return portals[num].portal; }

    int getNumObjectSurfaces() const { return surfaces.size(); }
    Node *getObjectSurface(int num, int &surface) const;

    // Inside tests: a point, every point of a list (true for none), every corner of a box.
    int inside(const vec3 &point, const mat4 &transform) const;
    int insidePoints(const vec3 *points, int num, const mat4 &transform) const;
    int insideBoundBox(const BoundBox &bb, const mat4 &transform) const;
    // A point of the world.
    int inside(const vec3 &point) const;
    int inside(const BoundBox &bb, const mat4 &transform) const override;
    int inside(const BoundSphere &bs, const mat4 &transform) const override;

    // Append; remove the first equal entry (nothing when absent).
    void addNode(Node *node) override;
    void removeNode(Node *node) override;
    void addWorldPortal(WorldPortal *portal);
    void removeWorldPortal(WorldPortal *portal);
    void addObjectSurface(Node *object, int surface) override;
    void removeObjectSurface(Node *object, int surface) override;

    // The lights the visibility pass found shining in through hidden portals.
    void clearLights() { lights.clear(); }
    void addLight(Node *light) { lights.append(light); }
    int getNumLights() const { return lights.size(); }
    Node *getLight(int num) const { return lights[num]; }

    // The portals crossed from the camera's sector to this one, first crossed first; a copy is
    // kept aside while the renderer draws auxiliary views.
    void clearPortalPath() { path.clear(); }
    void addPortalPath(WorldPortal *portal) { path.append(portal); }
    void setPortalPath(const Vector<WorldPortal *> &portals) { path = portals; }
    const Vector<WorldPortal *> &getPortalPathList() const { return path; }
    int getNumPortalPath() const { return path.size(); }
    WorldPortal *getPortalPath(int num) const { return path[num]; }
    void savePortalPath() { saved_path = path; }
    void restorePortalPath() { path = saved_path; }

    // Orders the portals by the squared distance from the camera to their world bound-sphere
    // centres, nearest first.
    void sortWorldPortals(const vec3 &camera);
    // Whether a light reaches back along the portal path to the given portal: walking the path
    // from its last entry, every portal met before the given one must touch the light's sphere.
    int isLightPath(const BoundSphere &light, const WorldPortal *portal) const;
    // Whether a light reaches an opening to the outside (a portal of one sector) through at most
    // depth portals, each touching the light's sphere.
    int isOutsideReachable(const BoundSphere &light, int depth) const;

    const BoundBox &getBoundBox() const override { return bound_box; }
    const BoundSphere &getBoundSphere() const override { return bound_sphere; }

    void renderHandler() override;
    void renderVisualizer() override;
    Node *clone() const override;

    int loadWorld(const Xml *xml) override;
    int saveWorld(Xml *xml) const override;
    int saveState(Stream &stream) const override;
    int restoreState(Stream &stream) override;

    void update_enabled() override;
    void update_transform() override;

private:
    struct PortalEntry {
        WorldPortal *portal;
        float key;
    };
    struct SurfaceEntry {
        Node *object;
        int surface;
        bool operator==(const SurfaceEntry &) const = default;
    };

    void update_bounds();
    // Every member chooses its sector again, then every other node that overlaps the box.
    void update_nodes();
    // Releases every member; the lists are left empty.
    void release_members();
    // The steps of isOutsideReachable over this sector's portals, with the sectors and portals
    // the search has visited.
    struct OutsideSearch;
    int search_outside(OutsideSearch &search, int depth, int skip_visited) const;

    vec3 size;
    BoundBox bound_box;
    BoundSphere bound_sphere;
    Vector<Node *> nodes;
    Vector<PortalEntry> portals;
    Vector<SurfaceEntry> surfaces;
    Vector<Node *> lights;
    Vector<WorldPortal *> path;
    Vector<WorldPortal *> saved_path;
};
