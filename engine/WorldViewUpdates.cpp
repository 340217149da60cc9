/*
 * Sorts a view's visible nodes by type into two queues, keeping one record for each distinct node
 * and view, and later walks both queues once to do the deferred work. Removal only blanks a
 * record's pointer, and the walk passes over the blanks. The queues are emptied after the walk, so
 * the next update starts with nothing queued.
 */
#include "engine/WorldViewUpdates.h"

#include "objects/WorldClutter.h"
#include "world/WorldCluster.h"

namespace {

// A removed record keeps its place with no node: a node destroyed while the queues run (a
// clone deleted by a cluster or clutter) must not move the records being walked.
template <class Record, class Owner>
void viewupdates_forget(Vector<Record> &records, Owner *Record::*owner, const Node *node) {
    // The search goes on after a match, since a node has one record for each view that queued it:
    // a cluster seen by two different cameras has two, and both must lose their pointer.
    for (Record &record : records) {
        if (record.*owner != nullptr && static_cast<const Node *>(record.*owner) == node)
            record.*owner = nullptr;
    }
}

} // namespace

void WorldViewUpdates::addView(const Vector<Node *> &nodes, const BoundFrustum &frustum,
                               const mat4 &transform) {
    // A clutter depends on the camera position alone, so two views from one point with different
    // frustums share a single clutter record, while each gets its own cluster record.
    vec3 camera = BoundFrustum(frustum, transform).getCamera();
    for (Node *node : nodes) {
        if (node->getType() == Node::WORLD_CLUSTER)
            addCluster(static_cast<WorldCluster *>(node), frustum, transform);
        else if (node->getType() == Node::WORLD_CLUTTER)
            addClutter(static_cast<WorldClutter *>(node), camera);
    }
}

void WorldViewUpdates::addCluster(WorldCluster *cluster, const BoundFrustum &frustum,
                                  const mat4 &modelview) {
    for (const ClusterRecord &record : clusters) {
        if (record.cluster == cluster && record.frustum.compare(frustum) &&
            compare(record.modelview, modelview))
            return;
    }
    clusters.append(ClusterRecord{cluster, frustum, modelview});
}

void WorldViewUpdates::addClutter(WorldClutter *clutter, const vec3 &camera) {
    for (const ClutterRecord &record : clutters) {
        if (record.clutter == clutter && compare(record.camera, camera))
            return;
    }
    clutters.append(ClutterRecord{clutter, camera});
}

void WorldViewUpdates::removeNode(const Node *node) {
    viewupdates_forget(clusters, &ClusterRecord::cluster, node);
    viewupdates_forget(clutters, &ClutterRecord::clutter, node);
}

void WorldViewUpdates::run(float distance) {
    for (int i = 0; i < clusters.size(); i++) {
        // Whether a node is enabled is asked here and not when it is queued. One disabled in
        // between does no work, and its record goes with the others in clear.
        const ClusterRecord &record = clusters[i];
        if (record.cluster != nullptr && record.cluster->isEnabled())
            record.cluster->update(record.frustum, record.modelview, distance);
    }
    for (int i = 0; i < clutters.size(); i++) {
        const ClutterRecord &record = clutters[i];
        if (record.clutter != nullptr && record.clutter->isEnabled())
            record.clutter->spawnNodes(record.camera);
    }
    clear();
}

void WorldViewUpdates::clear() {
    clusters.clear();
    clutters.clear();
}
