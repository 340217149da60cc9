// WorldClutter files, states and clones: the references, the parameters, and in states the
// cells with the hierarchies of their nodes.

#include "objects/WorldClutter.h"

#include "corelib/Log.h"
#include "corelib/Xml.h"
#include "math/MathConstants.h"
#include "objects/ClutterKeys.h"
#include "platform/EngineGlobals.h"
#include "render/resources/StateStream.h"
#include "world/NodeFileChain.h"
#include "world/NodeReference.h"

#include <cmath>

namespace {

// Clones may hold clutters whose cells hold clones: their restore recurses.
int clutter_restore_depth = 0;

// Frames are stored as distances from the current one; the difference wraps like the counter.
int clutter_frames_back(int frame) {
    return int(unsigned(engine_globals.frame) - unsigned(frame));
}

int clutter_frame_from(int back) {
    return int(unsigned(engine_globals.frame) - unsigned(back));
}

// A value that is not finite would spread through every copy's transform: it keeps the value
// it had, logged.
void clutter_raw(const Xml *xml, const char *name, float &value) {
    if (!xml->isChild(name))
        return;
    float read = xml->getChild(name)->getFloatData();
    if (std::isfinite(read))
        value = read;
    else
        Log::error("WorldClutter::loadWorld(): bad \"%s\" value\n", name);
}

void clutter_raw_vec3(const Xml *xml, const char *name, vec3 &value) {
    vec3 read;
    if (!xml->isChild(name) || !xml->getChild(name)->getFloatArrayData(&read.x, 3))
        return;
    if (std::isfinite(read.x) && std::isfinite(read.y) && std::isfinite(read.z))
        value = read;
    else
        Log::error("WorldClutter::loadWorld(): bad \"%s\" value\n", name);
}

// A cell's stored box: finite, or empty (a cell without nodes); 0 for anything else.
int clutter_box(const vec3 &min, const vec3 &max, BoundBox &box) {
    const float values[6] = {min.x, min.y, min.z, max.x, max.y, max.z};
    for (float value : values) {
        if (std::isnan(value))
            return 0;
    }
    if (max.x < min.x) {
        box.clear();
        return 1;
    }
    for (float value : values) {
        if (!std::isfinite(value))
            return 0;
    }
    box.set(min, max);
    return max.y >= min.y && max.z >= min.z;
}

// The parameters of a saved state, read whole before any is applied.
struct ClutterStateValues {
    int orientation = 0, intersection = 0;
    float visible = 0.0f, fade = 0.0f;
    ClutterStateKeys keys;
    mat4 previous;

    void read(StateReader &in) {
        in.byte(orientation);
        in.byte(intersection);
        in.f32(visible);
        in.f32(fade);
        keys.read(in);
        in.m4(previous);
    }
};

} // namespace

Node *WorldClutter::clone() const {
    auto *clutter = new WorldClutter();
    for (const Reference &reference : references) {
        int num = clutter->addReference(reference.name.get());
        clutter->setReferenceProbability(num, reference.probability);
    }
    copy_controls(*clutter);
    clutter->setIntersection(intersection);
    clutter->update_bounds();
    copy(clutter);
    return clutter;
}

/******************************************************************************\
*
* Files
*
\******************************************************************************/

int WorldClutter::loadWorld(const Xml *xml) {
    for (int i = 0; i < xml->getNumChilds(); i++) {
        const Xml *child = xml->getChild(i);
        if (child->getName() != "reference")
            continue;
        int num = addReference(child->getData().get());
        if (child->isArg("probability"))
            setReferenceProbability(num, child->getFloatArg("probability"));
    }
    loadClutterKeys(*this, xml);
    for (const MeshClutterRawKey &key : MESH_CLUTTER_RAW_KEYS)
        clutter_raw(xml, key.name, parameters.*key.field);
    clutter_raw_vec3(xml, "rotation_mean", parameters.rotation_mean);
    clutter_raw_vec3(xml, "rotation_spread", parameters.rotation_spread);
    clear_cells();
    return Node::loadWorld(xml);
}

int WorldClutter::saveWorld(Xml *xml) const {
    for (const Reference &reference : references) {
        Xml *child = xml->addChild("reference");
        child->setData(reference.name.get());
        child->setFloatArg("probability", reference.probability);
    }
    saveClutterKeys(*this, parameters, xml, [] {});
    return Node::saveWorld(xml);
}

/******************************************************************************\
*
* State
*
\******************************************************************************/

int WorldClutter::saveState(Stream &stream) const {
    StateWriter out(stream);
    out.i32(references.size());
    for (const Reference &reference : references) {
        out.text(reference.name.get());
        out.f32(reference.probability);
    }
    out.byte(parameters.orientation);
    out.byte(intersection);
    out.f32(visible_distance);
    out.f32(fade_distance);
    out.i32(spawn_rate);
    out.i32(parameters.seed);
    parameters.writeScatter(out);
    parameters.writeMask(out, mask.getName());
    out.m4(previous_itransform);
    return save_cells(out, stream) && out.ok && Node::saveState(stream);
}

int WorldClutter::save_cells(StateWriter &out, Stream &stream) const {
    out.i32(cells.size());
    for (auto it = cells.begin(); it != cells.end() && out.ok; ++it) {
        const Cell &cell = *it->data;
        out.i32(cell.key);
        out.i32(clutter_frames_back(cell.frame));
        out.f32(cell.distance);
        out.v3(cell.bound_box.getMin());
        out.v3(cell.bound_box.getMax());
        out.i32(cell.records.size());
        for (const Record &record : cell.records) {
            out.i32(clutter_frames_back(record.frame));
            out.i32(record.reference);
            if (out.ok && !saveHierarchyNodes(stream, record.node, "WorldClutter::saveState"))
                return 0;
        }
    }
    return out.ok;
}

// Everything but the cells is read and checked before anything changes.
int WorldClutter::restore_parameters(StateReader &in) {
    int num = 0;
    in.count(num);
    Vector<String> names;
    Vector<float> probabilities;
    for (int i = 0; i < num && in.ok; i++) {
        String name;
        float probability = 0.0f;
        in.text(name);
        in.f32(probability);
        names.append(name);
        probabilities.append(probability);
    }
    ClutterStateValues values;
    values.read(in);
    if (!in.ok)
        return 0;
    if (!values.keys.isFinite() || !is_finite(values.previous)) {
        Log::error("WorldClutter::restoreState(): bad parameters\n");
        return 0;
    }
    for (int i = 0; i < names.size(); i++)
        setReferenceProbability(addReference(names[i].get()), probabilities[i]);
    setOrientation(values.orientation);
    setIntersection(values.intersection);
    setVisibleDistance(values.visible);
    setFadeDistance(values.fade);
    restoreClutterKeys(*this, parameters, values.keys);
    previous_itransform = values.previous;
    return 1;
}

// The nodes come back without their links, which the hierarchy block restores: until then
// each stands apart, so a restore that gives up deletes them one by one.
int WorldClutter::restore_record(StateReader &in, Stream &stream, Cell &cell,
                                 Vector<Node *> &made) {
    int back = 0, reference = 0;
    in.i32(back);
    in.i32(reference);
    if (!in.ok)
        return 0;
    if (back < 0 || unsigned(reference) >= unsigned(references.size())) {
        Log::error("WorldClutter::restoreState(): bad record\n");
        return 0;
    }
    int first = made.size();
    if (!restoreHierarchyNodes(stream, "WorldClutter::restoreState", made))
        return 0;
    possess(made[first], this);
    cell.records.append(Record{clutter_frame_from(back), reference, made[first]});
    return 1;
}

int WorldClutter::restore_cells(StateReader &in, Stream &stream, Vector<Node *> &made) {
    MeshClutterGrid grid(parameters);
    long long keys = static_cast<long long>(grid.getNumColumns()) * grid.getNumRows();
    int num = 0;
    in.count(num);
    for (int i = 0; i < num && in.ok; i++) {
        auto *cell = new Cell();
        int back = 0, records = 0;
        vec3 min, max;
        in.i32(cell->key);
        in.i32(back);
        in.f32(cell->distance);
        in.v3(min);
        in.v3(max);
        in.count(records);
        int bad = !in.ok || cell->key < 0 || cell->key >= keys || back < 0 ||
                  std::isnan(cell->distance) || !clutter_box(min, max, cell->bound_box) ||
                  cells.find(cell->key) != nullptr;
        if (bad) {
            delete cell;
            if (in.ok)
                Log::error("WorldClutter::restoreState(): bad cell\n");
            return 0;
        }
        cell->frame = clutter_frame_from(back);
        cell->bound_sphere =
            cell->bound_box.isValid() ? BoundSphere(cell->bound_box) : BoundSphere();
        cells.append(cell->key)->data = cell;
        for (int j = 0; j < records; j++) {
            if (!restore_record(in, stream, *cell, made))
                return 0;
        }
    }
    return in.ok;
}

int WorldClutter::restoreState(Stream &stream) {
    if (clutter_restore_depth >= NodeFileChain::MAX_DEPTH) {
        Log::error("WorldClutter::restoreState(): clutters nested too deep\n");
        return 0;
    }
    clutter_restore_depth++;
    clear_cells();
    delete_pools();
    for (Reference &reference : references)
        delete reference.node;
    references.clear();
    StateReader in(stream);
    Vector<Node *> made;
    int restored = restore_parameters(in) && restore_cells(in, stream, made);
    clutter_restore_depth--;
    if (!in.ok)
        Log::error("WorldClutter::restoreState(): unexpected end of stream\n");
    update_bounds();
    restoring = 1;
    restored = restored && Node::restoreState(stream);
    restoring = 0;
    if (!restored) {
        forget_cells(made);
        return 0;
    }
    return 1;
}

// A restore that gives up deletes the restored nodes one by one, as they are not linked yet.
void WorldClutter::forget_cells(Vector<Node *> &made) {
    for (auto it = cells.begin(); it != cells.end(); ++it)
        delete it->data;
    cells.clear();
    for (Node *node : made)
        delete node;
    made.clear();
    update_bounds();
}
