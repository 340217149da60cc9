/* WorldViewUpdates: the per-view work of the world's clusters and clutters, queued while the
 * world collects the visible nodes of a view and run inside the world's update.
 *
 * A view queues each WorldCluster among its visible nodes with the view's frustum and the
 * matrix that moves the world into the frustum's space, and each WorldClutter with the view's
 * camera position in world space. A record equal to one already queued (the same node and a
 * frustum, matrix or camera within 1e-6) is skipped, so a view drawn twice in a frame does
 * the work once. run refills each enabled cluster for its view with the world's distance and
 * spawns each enabled clutter's cells around its camera, then empties both queues.
 *
 * Rules of use: main thread only. A destroyed node leaves the queues through removeNode (the
 * world calls it from node_destroyed), so run never reaches a deleted node.
 */

#pragma once

#include "corelib/Vector.h"
#include "math/BoundFrustum.h"

class Node;
class WorldCluster;
class WorldClutter;

class WorldViewUpdates {
public:
    // The clusters and clutters among the view's nodes; transform moves the world into the
    // frustum's space.
    void addView(const Vector<Node *> &nodes, const BoundFrustum &frustum, const mat4 &transform);
    void addCluster(WorldCluster *cluster, const BoundFrustum &frustum, const mat4 &modelview);
    void addClutter(WorldClutter *clutter, const vec3 &camera);
    void removeNode(const Node *node);
    void run(float distance);
    void clear();

    int getNumClusters() const { return clusters.size(); }
    int getNumClutters() const { return clutters.size(); }

private:
    struct ClusterRecord {
        WorldCluster *cluster;
        BoundFrustum frustum;
        mat4 modelview;
    };

    struct ClutterRecord {
        WorldClutter *clutter;
        vec3 camera;
    };

    Vector<ClusterRecord> clusters;
    Vector<ClutterRecord> clutters;
};
