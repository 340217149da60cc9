/* WorldVisibility: which nodes of the world a camera sees, through world sectors and portals.
 *
 * A pass collects the candidates of the view from the spatial index (each tree within its view
 * distance, WorldSpatial::getViewDistances; light probes are never collected), then walks from
 * the sector that holds the camera through the portals it sees, narrowing the frustum by each
 * portal's rectangle on the way in and widening it on the way back. It returns the sectors it
 * reaches (the world then adds each sector's nodes), the nodes outside every sector that are
 * seen directly or through an opening of a reached sector, the nodes that are not spatial, and,
 * with the camera outside every sector, the lights in unreached sectors that leak out through an
 * opening. A sector the camera sees through a chain of portals keeps that chain as its portal
 * path; lights shining in through portals that the camera does not see are added to the light
 * list of the sector in front of the portal, searched up to three portals beyond it; a light
 * outside every sector counts only when its sphere reaches the opening it would shine in by.
 *
 * Every node, sector and portal is handled once per pass: the pass stamps its spatial item with
 * a counter that advances once per pass, so nothing has to be cleared between passes.
 *
 * Rules of use:
 * - Passes run one at a time on the main thread, never during an update of the index; the
 *   stamps are shared by every WorldVisibility.
 * - A sector's light list and portal path are reset only when a pass reaches it.
 * - renderVisualizer draws the last pass's candidates of each kind whose world_show_ console
 *   variable is set; the world calls it when the editor is loaded.
 */

#pragma once

#include "corelib/Vector.h"
#include "math/BoundFrustum.h"

class Node;
class Occluder;
class WorldPortal;
class WorldSector;
class WorldSpatial;

class WorldVisibility {
public:
    // A chain of portals deeper than this is not entered: the walk recurses once per portal.
    static constexpr int MAX_CHAIN = 256;

    // The frustum is moved into the world by transform; world_distance is the world's view
    // distance. Empties nodes first; 1 when it found any.
    int getVisibleNodes(const BoundFrustum &frustum, const mat4 &transform, float world_distance,
                        Vector<Node *> &nodes);
    // As above, less the candidates that the occluder hides.
    int getVisibleNodes(const BoundFrustum &frustum, const Occluder &occluder,
                        const mat4 &transform, float world_distance, Vector<Node *> &nodes);

    void renderVisualizer();

private:
    struct HiddenPortal {
        WorldSector *front;
        WorldPortal *portal;
        WorldSector *behind;
    };

    int begin(const BoundFrustum &frustum, const mat4 &transform, float world_distance);
    int walk(Vector<Node *> &out);
    void visit_sector(WorldSector *sector, int look_out, Vector<Node *> &out);
    void visit_sector_portal(WorldSector *sector, WorldPortal *portal, int look_out,
                             Vector<Node *> &out);
    void visit_opening(WorldSector *sector, WorldPortal *portal, int look_out, Vector<Node *> &out);
    void visit_outside(int look_out, Vector<Node *> &out);
    void enter_from_outside(WorldSector *sector, Vector<Node *> &out);
    void visit_hidden_portal(const HiddenPortal &hidden, WorldSector *behind, int depth);
    void add_outside_lights(WorldSector *front, WorldPortal *portal, WorldSector *behind,
                            const WorldPortal *opening);
    void add_sector_lights(Vector<Node *> &out);
    void add_nonspatial_nodes(Vector<Node *> &out);

    int isStamped(const Node *node) const;
    void stamp(const Node *node) const;
    int cameraWithin(const WorldPortal *portal) const;

    static inline int pass = 0;

    WorldSpatial *spatial = nullptr;
    BoundFrustum frustum;
    BoundFrustum work;
    vec3 camera;
    float light_distance = 0.0f;
    int chain = 0;
    Vector<Node *> candidates;
    Vector<WorldSector *> camera_sectors;
    Vector<WorldSector *> outside_sectors;
    Vector<HiddenPortal> hidden_portals;
    Vector<HiddenPortal> hidden_openings;
};
