// WorldClutter: the parameters, the references, the cells around the cameras, the per-frame
// release and fade, the pools and the bounds.

#include "objects/WorldClutter.h"

#include "corelib/Clamp.h"
#include "corelib/Factory.h"
#include "editor/Editor.h"
#include "image/Image.h"
#include "objects/ClutterTargetGround.h"
#include "objects/MeshInstances.h"
#include "platform/EngineGlobals.h"
#include "render/core/Render.h"
#include "world/NodeReference.h"

#include <cmath>

namespace {

FactoryCreator<Node, WorldClutter> world_clutter_creator(Node::WORLD_CLUTTER);

// A cell unseen for more frames than this is released; a pooled node unused for more frames
// than twice as many is deleted.
constexpr unsigned CLUTTER_CELL_FRAMES = 64;
constexpr unsigned CLUTTER_POOL_FRAMES = 128;

unsigned clutter_frame() {
    return unsigned(engine_globals.frame);
}

float clutter_distance_scale() {
    Render *render = engine_globals.render;
    return render != nullptr ? render->getDistanceScale() : 1.0f;
}

} // namespace

WorldClutter::WorldClutter() : Node(WORLD_CLUTTER), ClutterControls("WorldClutter") {
    update_bounds();
}

WorldClutter::~WorldClutter() {
    release_cells();
    delete_pools();
    for (Reference &reference : references)
        delete reference.node;
    mask.setName(nullptr);
}

/******************************************************************************\
*
* Parameters
*
\******************************************************************************/

void WorldClutter::setIntersection(int value) {
    intersection = value != 0;
    clear_cells();
}

/******************************************************************************\
*
* References
*
\******************************************************************************/

int WorldClutter::addReference(const char *name) {
    references.append(Reference());
    Reference &reference = *references.last();
    reference.name = name != nullptr ? name : "";
    reference.node = new NodeReference(reference.name.get());
    reference.node->setEnabled(0);
    possess(reference.node, this);
    clear_cells();
    return references.size() - 1;
}

void WorldClutter::removeReference(int num) {
    clear_cells();
    delete_pool(references[num]);
    delete references[num].node;
    references.remove(num, 1);
    // Free records name their reference by index: the later ones move down by one.
    for (int i = num; i < references.size(); i++) {
        for (Record &record : references[i].free)
            record.reference = i;
    }
    update_bounds();
}

void WorldClutter::setReferenceName(int num, const char *name) {
    Reference &reference = references[num];
    reference.name = name != nullptr ? name : "";
    reference.node->setNodeName(reference.name.get());
    reference.node->setEnabled(0);
    clear_cells();
    delete_pool(reference);
}

void WorldClutter::setReferenceProbability(int num, float probability) {
    references[num].probability = clampRange(probability, 0.0f, 1.0f);
    clear_cells();
}

/******************************************************************************\
*
* Cells
*
\******************************************************************************/

Vector<int> WorldClutter::getCellKeys() const {
    Vector<int> keys;
    for (auto it = cells.begin(); it != cells.end(); ++it)
        keys.append(it->key);
    return keys;
}

void WorldClutter::getCellNodes(int key, Vector<Node *> &nodes) const {
    nodes.clear();
    auto node = cells.find(key);
    if (node == nullptr)
        return;
    for (const Record &record : node->data->records)
        nodes.append(record.node);
}

// Clearing the mask name releases the stream, so it waits until the stream's lock, taken while
// the image was asked for, is released.
void WorldClutter::spawnNodes(const vec3 &camera) {
    if (references.size() == 0)
        return;
    if (spawn_cells(camera))
        setMaskImageName(nullptr);
}

int WorldClutter::spawn_cells(const vec3 &camera) {
    int missing = 0, refused = 0;
    const Image *image = mask.check("WorldClutter::spawnNodes", 0, missing, refused);
    if (missing || refused)
        return refused;
    float scale = clutter_distance_scale();
    MeshClutterGrid grid(parameters);
    vec3 c = getIWorldTransform() * camera;
    MeshClutterWindow window = grid.getWindow(c, scale * (fade_distance + visible_distance));
    unsigned frame = clutter_frame();
    for (auto it = cells.begin(); it != cells.end(); ++it) {
        if (grid.isWanted(it->key, window))
            it->data->frame = int(frame);
    }
    auto has = [this](int key) { return cells.find(key) != nullptr; };
    for (int i = 0; i < spawn_rate; i++) {
        int key = grid.findMissing(window, has);
        if (key < 0)
            break;
        create_cell(key, image);
        Cell &cell = *cells.find(key)->data;
        cell.distance = getApproximateDistance(cell.bound_sphere, c);
        update_bounds();
    }
    if (frame_stamp != int(frame)) {
        frame_stamp = int(frame);
        frame_pass(scale);
    }
    for (auto it = cells.begin(); it != cells.end(); ++it) {
        Cell &cell = *it->data;
        cell.distance = std::min(cell.distance, getApproximateDistance(cell.bound_sphere, c));
    }
    return 0;
}

int WorldClutter::pick_reference(Random &r) const {
    float total = 0.0f;
    for (const Reference &reference : references)
        total += reference.probability;
    float pick = r.getFloat(0.0f, total);
    for (int i = 0; i < references.size(); i++) {
        if (references[i].probability >= pick)
            return i;
        pick -= references[i].probability;
    }
    return -1;
}

Node *WorldClutter::take_node(int reference) {
    Reference &r = references[reference];
    if (r.free.size() > 0) {
        Node *node = r.free.last()->node;
        r.free.remove(r.free.size() - 1, 1);
        return node;
    }
    // A clone made apart from any save's shared buffers.
    Editor::clearBuffers();
    Node *node = r.node->getNode()->clone();
    possess(node, this);
    return node;
}

void WorldClutter::create_cell(int key, const Image *image) {
    Cell *cell = new Cell();
    cell->key = key;
    cell->frame = int(clutter_frame());
    cells.append(key)->data = cell;
    float total = 0.0f;
    for (const Reference &reference : references)
        total += reference.probability;
    if (total > 1e-6f) {
        MeshClutterSource source;
        source.parameters = &parameters;
        source.mask = image;
        source.up = getWorldTransform().getRow3(0);
        ClutterTargetGround ground(*this);
        if (intersection && ground.isValid())
            source.ground = &ground;
        Vector<ClutterPlacement> placements;
        scatterClutterCell(placements, key, MeshClutterGrid(parameters), source, random,
                           [this](Random &r) { return pick_reference(r); });
        for (const ClutterPlacement &placement : placements) {
            const Node *root = references[placement.choice].node->getNode();
            if (root == nullptr)
                continue;
            Node *node = take_node(placement.choice);
            node->setWorldTransform(getWorldTransform() * placement.transform *
                                    root->getTransform());
            node->setEnabled(1);
            cell->records.append(Record{cell->frame, placement.choice, node});
        }
    }
    cell_bounds(*cell);
}

void WorldClutter::cell_bounds(Cell &cell) const {
    cell.bound_box.clear();
    for (const Record &record : cell.records) {
        mat4 transform = getIWorldTransform() * record.node->getWorldTransform();
        cell.bound_box.expand(BoundBox(record.node->getBoundBox(), transform));
    }
    cell.bound_sphere = cell.bound_box.isValid() ? BoundSphere(cell.bound_box) : BoundSphere();
}

// Ages are taken in unsigned arithmetic, as the engine's frame counter wraps.
void WorldClutter::frame_pass(float scale) {
    unsigned frame = clutter_frame();
    Vector<int> expired;
    for (auto it = cells.begin(); it != cells.end(); ++it) {
        if (frame - unsigned(it->data->frame) > CLUTTER_CELL_FRAMES)
            expired.append(it->key);
    }
    for (int key : expired) {
        auto node = cells.remove(key);
        release_cell(*node->data, int(frame));
        delete node->data;
        delete node;
    }
    if (expired.size() > 0)
        update_bounds();
    for (auto it = cells.begin(); it != cells.end(); ++it)
        fade_cell(*it->data, scale);
    trim_pools(int(frame));
}

void WorldClutter::release_cell(Cell &cell, int frame) {
    for (Record &record : cell.records) {
        record.frame = frame;
        record.node->setEnabled(0);
        references[record.reference].free.append(record);
    }
    cell.records.clear();
}

void WorldClutter::fade_cell(Cell &cell, float scale) const {
    float distance = scale > 0.0f ? cell.distance / scale : 1e9f;
    int num = getClutterFadeCount(distance, visible_distance, fade_distance, cell.records.size());
    for (int i = 0; i < cell.records.size(); i++) {
        Node *node = cell.records[i].node;
        int shown = i < num;
        if (node->isEnabled() != shown)
            node->setEnabled(shown);
    }
    cell.distance = 1e9f;
}

void WorldClutter::trim_pools(int frame) {
    for (Reference &reference : references) {
        for (int i = 0; i < reference.free.size();) {
            Record &record = reference.free[i];
            if (unsigned(frame) - unsigned(record.frame) <= CLUTTER_POOL_FRAMES) {
                i++;
                continue;
            }
            deleteHierarchy(record.node);
            record = *reference.free.last();
            reference.free.remove(reference.free.size() - 1, 1);
        }
    }
}

void WorldClutter::release_cells() {
    int frame = int(clutter_frame());
    for (auto it = cells.begin(); it != cells.end(); ++it) {
        release_cell(*it->data, frame);
        delete it->data;
    }
    cells.clear();
}

void WorldClutter::clear_cells() {
    release_cells();
    update_bounds();
}

void WorldClutter::delete_pool(Reference &reference) {
    for (Record &record : reference.free)
        deleteHierarchy(record.node);
    reference.free.clear();
}

void WorldClutter::delete_pools() {
    for (Reference &reference : references)
        delete_pool(reference);
}

void WorldClutter::update_bounds() {
    float reach = 0.0f;
    for (const Reference &reference : references) {
        const BoundSphere &bs = reference.node->getBoundSphere();
        if (bs.isValid())
            reach = std::max(reach, length(bs.getCenter()) + bs.getRadius());
    }
    float z = parameters.offset_mean + parameters.offset_spread;
    bound_box.set(vec3(-reach, -reach, -z - reach),
                  vec3(parameters.size_x + reach, parameters.size_y + reach, z + reach));
    for (auto it = cells.begin(); it != cells.end(); ++it) {
        if (it->data->bound_box.isValid())
            bound_box.expand(it->data->bound_box);
    }
    bound_sphere.set(bound_box);
    update_spatial();
}

/******************************************************************************\
*
* Frame, enabled and moves
*
\******************************************************************************/

// The mask is asked for ahead of the views, so it is ready by the time they want it.
void WorldClutter::flush(float ifps) {
    if (need_flush())
        mask.prefetch();
    Node::flush(ifps);
}

void WorldClutter::update_enabled() {
    if (!isEnabled())
        clear_cells();
    Node::update_enabled();
}

// A transform without a finite inverse (a zero scale) cannot carry the nodes back out: the
// cells go, and none is generated until the clutter is invertible again.
void WorldClutter::transform_changed() {
    if (restoring)
        return;
    if (!is_finite(getIWorldTransform())) {
        previous_itransform = mat4_identity;
        clear_cells();
        return;
    }
    mat4 delta = getWorldTransform() * previous_itransform;
    previous_itransform = getIWorldTransform();
    for (auto it = cells.begin(); it != cells.end(); ++it) {
        for (Record &record : it->data->records)
            record.node->setWorldTransform(delta * record.node->getWorldTransform());
    }
}
