// The world's visible nodes for the renderer: the pass through sectors and portals, then the
// members of every visible sector. All of them join the update list, so that what is seen is
// updated in the next frame; the clusters and clutters among them are queued for the next
// update as well.

#include "engine/World.h"

#include "editor/Editor.h"
#include "platform/EngineGlobals.h"
#include "render/core/Visualizer.h"
#include "world/WorldSector.h"

namespace {

// The debug drawing of the pass is the editor's.
void world_render_visibility(WorldVisibility &visibility) {
    const Visualizer *visualizer = engine_globals.visualizer;
    const Editor *editor = engine_globals.editor;
    if (visualizer != nullptr && visualizer->isEnabled() && editor != nullptr && editor->isLoaded())
        visibility.renderVisualizer();
}

} // namespace

int World::getVisibleNodes(const BoundFrustum &frustum, const mat4 &transform,
                           Vector<Node *> &nodes) {
    visibility.getVisibleNodes(frustum, transform, distance, nodes);
    return schedule_visible(frustum, transform, nodes);
}

int World::getVisibleNodes(const BoundFrustum &frustum, const Occluder &occluder,
                           const mat4 &transform, Vector<Node *> &nodes) {
    visibility.getVisibleNodes(frustum, occluder, transform, distance, nodes);
    return schedule_visible(frustum, transform, nodes);
}

// Every node a view sees is updated in the next frame, however many views see it; its clusters
// and clutters are refilled then, under the same rule.
int World::schedule_visible(const BoundFrustum &frustum, const mat4 &transform,
                            Vector<Node *> &nodes) {
    world_render_visibility(visibility);
    add_sector_nodes(nodes);
    if (addRenderedNodes(nodes))
        view_updates.addView(nodes, frustum, transform);
    return nodes.size() > 0;
}

// An object listed for several surfaces in a row is added once.
void World::add_sector_nodes(Vector<Node *> &nodes) const {
    int num = nodes.size();
    for (int i = 0; i < num; i++) {
        const WorldSector *sector = WorldSector::cast(nodes[i]);
        if (sector == nullptr)
            continue;
        for (int j = 0; j < sector->getNumNodes(); j++)
            nodes.append(sector->getNode(j));
        Node *last = nullptr;
        for (int j = 0; j < sector->getNumObjectSurfaces(); j++) {
            int surface = 0;
            Node *object = sector->getObjectSurface(j, surface);
            if (object != last)
                nodes.append(object);
            last = object;
        }
    }
}
