/* WorldClutter: copies of a few node files scattered over a rectangle of the clutter's local
 * x-y plane (type 11), placed as real nodes around each camera that sees the clutter.
 *
 * The rectangle is the mesh clutter's grid of cells with the same seeded scatter
 * (MeshClutterScatter): a cell always gives the same layout, whatever the camera path. Each
 * kept candidate takes a reference picked by probability and becomes a clone of that
 * reference's node, taken from the reference's pool of released clones or made anew. At most
 * spawn-rate missing cells are generated per spawnNodes call, nearest the camera cell first.
 *
 * Once per engine frame: cells unseen for more than 64 frames are released (their nodes go to
 * the pools, disabled); each cell shows the first of its nodes in a share that falls off with
 * the square across the fade band; pooled nodes unused for more than 128 frames are deleted.
 *
 * Rules of use:
 * - The world calls spawnNodes with the camera of every view that sees the clutter, inside
 *   World::update (see WorldViewUpdates).
 * - Every parameter setter except setSpawnRate clamps and then releases every cell, so the
 *   layout is generated anew; a NaN takes the lower bound, except in the scale, offset and
 *   rotation setters, which refuse values that are not finite (logged) and keep theirs. The
 *   settings it shares with the mesh clutter are ClutterControls'.
 * - The mask is an R8 2D image file streamed through the world manager; an image of another
 *   type or format is refused with an error and the mask name cleared after the stream's lock
 *   is released (clearing releases that stream).
 * - Clones and reference nodes belong to the clutter (it is their possessor) and die with it.
 *   Pooled clones are never saved.
 * - Files and saved states are outside input: a reference index, a count, a cell key or a
 *   value that is not finite is logged and refused.
 */

#pragma once

#include "corelib/Map.h"
#include "corelib/String.h"
#include "corelib/Vector.h"
#include "math/Random.h"
#include "objects/ClutterControls.h"
#include "objects/MeshClutterScatter.h"
#include "world/Node.h"
#include "world/NodeSectorSource.h"

class NodeReference;
class StateReader;
class StateWriter;

class WorldClutter : public Node, public NodeSectorSource, public ClutterControls {
public:
    WorldClutter();
    ~WorldClutter() override;

    void setIntersection(int value);
    int getIntersection() const { return intersection; }
    const char *getMaskImageName() const override { return mask.getName(); }

    // References: node files with the probability of being picked (0 to 1, 1 when added).
    int addReference(const char *name);
    void removeReference(int num);
    int getNumReferences() const { return references.size(); }
    void setReferenceName(int num, const char *name);
    const char *getReferenceName(int num) const { return references[num].name.get(); }
    void setReferenceProbability(int num, float probability);
    float getReferenceProbability(int num) const { return references[num].probability; }
    // Released clones of a reference waiting for reuse.
    int getNumFreeNodes(int num) const { return references[num].free.size(); }

    // The per-view generation around a camera point in world space.
    void spawnNodes(const vec3 &camera);
    int getNumCells() const { return cells.size(); }
    // The keys of the generated cells in key order, and the nodes of one, in placement order.
    Vector<int> getCellKeys() const;
    void getCellNodes(int key, Vector<Node *> &nodes) const;

    void flush(float ifps) override;
    const BoundBox &getBoundBox() const override { return bound_box; }
    const BoundSphere &getBoundSphere() const override { return bound_sphere; }
    Node *clone() const override;
    int loadWorld(const Xml *xml) override;
    int saveWorld(Xml *xml) const override;
    int saveState(Stream &stream) const override;
    int restoreState(Stream &stream) override;
    void update_enabled() override;
    void transform_changed() override;

private:
    struct Record {
        int frame = 0;
        int reference = 0;
        Node *node = nullptr;
    };

    struct Reference {
        String name;
        float probability = 1.0f;
        NodeReference *node = nullptr;
        Vector<Record> free;
    };

    struct Cell {
        int key = 0;
        int frame = 0;
        float distance = 1e9f;
        BoundBox bound_box;
        BoundSphere bound_sphere;
        Vector<Record> records;
    };

    using CellMap = Map<int, Cell *>;

    int spawn_cells(const vec3 &camera);
    void create_cell(int key, const Image *mask);
    Node *take_node(int reference);
    int pick_reference(Random &random) const;
    void cell_bounds(Cell &cell) const;
    void frame_pass(float scale);
    void release_cell(Cell &cell, int frame);
    void fade_cell(Cell &cell, float scale) const;
    void trim_pools(int frame);
    void release_cells();
    void clear_cells() override;
    void delete_pool(Reference &reference);
    void delete_pools();
    void update_bounds();

    int save_cells(StateWriter &out, Stream &stream) const;
    int restore_parameters(StateReader &in);
    int restore_cells(StateReader &in, Stream &stream, Vector<Node *> &made);
    int restore_record(StateReader &in, Stream &stream, Cell &cell, Vector<Node *> &made);
    void forget_cells(Vector<Node *> &made);

    int intersection = 0;

    Random random;
    Vector<Reference> references;
    // The engine frame of the last per-frame pass.
    int frame_stamp = -1;
    mat4 previous_itransform = mat4_identity;
    // Set while a state is read: the restored nodes already stand where the state put them, so
    // the restored transform of the clutter moves none of them.
    int restoring = 0;
    CellMap cells;
    BoundBox bound_box;
    BoundSphere bound_sphere;
};
