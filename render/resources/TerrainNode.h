/* TerrainNode: a node of a terrain's bounds tree over its surfaces.
 *
 * The tree halves the terrain's sample range on every axis that still spans more than one
 * surface (halves share their middle sample), so an inner node has four children, or two when
 * only one axis is split; each leaf owns one surface. Its boxes let the drawing code and the
 * queries skip whole regions without touching any height.
 *
 * Rules of use:
 * - Nodes come from one pool shared by every terrain of the process; deleting a node deletes its
 *   subtree and the surfaces of its leaves.
 * - An edit marks the leaf dirty; update_bounds (run by the terrain's update and before a save)
 *   carries the change up to the root.
 */

#pragma once

#include "corelib/Allocator.h"
#include "math/BoundBox.h"
#include "math/BoundSphere.h"

class Terrain;
class TerrainSurface;

class TerrainNode : public Allocator<TerrainNode, 128> {
public:
    TerrainNode(Terrain *terrain, TerrainNode *parent, int col, int row, int x0, int y0, int x1,
                int y1);
    ~TerrainNode();
    TerrainNode(const TerrainNode &) = delete;
    TerrainNode &operator=(const TerrainNode &) = delete;

    // Splits the range down to surfaces, storing each at surfaces[col + row * surfaces_x].
    void build(TerrainSurface **surfaces, int surfaces_x);
    // The bounds upkeep: each surface's upkeep at `frame`, then dirty boxes carried upwards.
    void update_bounds(int frame);
    void set_bounds(const BoundBox &box);
    // The child slots nearest first by the horizontal distance from point to each child's
    // sphere centre; missing children sort last.
    void order_children(const vec3 &point, int order[4]) const;

    // Number of nodes of the tree over a grid of 2^p x 2^q surfaces.
    static long long count(long long surfaces_x, long long surfaces_y);

    Terrain *terrain;
    TerrainNode *parent;
    TerrainNode *children[4] = {};
    TerrainSurface *surface = nullptr;
    int col;
    int row;
    int x0; // samples [x0, x1) x [y0, y1)
    int y0;
    int x1;
    int y1;
    unsigned char bounds_dirty = 1;
    unsigned char level = 9;
    BoundBox bound_box;
    BoundSphere bound_sphere;

private:
    void add_child(int index, int col, int row, int x0, int y0, int x1, int y1);
    void update_leaf(int frame);
    void update_inner(int frame);
};
