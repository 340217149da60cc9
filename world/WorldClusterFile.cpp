// WorldCluster files, states and clones: the distances, the references with their positions,
// and in states the clones in use with their hierarchies.

#include "world/WorldCluster.h"

#include "corelib/Log.h"
#include "corelib/Xml.h"
#include "editor/Editor.h"
#include "platform/EngineGlobals.h"
#include "render/resources/StateStream.h"
#include "world/NodeFileChain.h"
#include "world/NodeReference.h"

#include <cmath>

namespace {

// Clones may hold clusters whose records hold clones: their restore recurses.
int cluster_restore_depth = 0;

// A distance that is not a number would break every comparison made with it: it keeps the
// value it had, logged.
float cluster_float(const Xml *xml, const char *name, float value) {
    if (!xml->isChild(name))
        return value;
    float read = xml->getChild(name)->getFloatData();
    if (std::isnan(read)) {
        Log::error("WorldCluster::loadWorld(): bad \"%s\" value\n", name);
        return value;
    }
    return read;
}

// Sixteen finite numbers, or 0 after a logged error.
int cluster_position(const Xml *child, mat4 &transform) {
    int read = child->getFloatArrayData(transform.mat, 16);
    for (int i = 0; read && i < 16; i++)
        read = std::isfinite(transform.mat[i]);
    if (!read)
        Log::error("WorldCluster::loadWorld(): bad \"position\" value\n");
    return read;
}

// Frames are stored as distances from the current one; the difference wraps like the counter.
int cluster_frames_back(int frame) {
    return int(unsigned(engine_globals.frame) - unsigned(frame));
}

} // namespace

Node *WorldCluster::clone() const {
    auto *cluster = new WorldCluster();
    cluster->visible_distance = visible_distance;
    cluster->fade_distance = fade_distance;
    cluster->shadow_radius = shadow_radius;
    for (const Reference &reference : references) {
        Editor::clearBuffers();
        cluster->add_reference(reference.name.get(),
                               static_cast<NodeReference *>(reference.node->clone()));
    }
    for (const Instance &instance : instances) {
        Instance copy = instance;
        copy.frame = -1;
        copy.node = nullptr;
        copy.distance = 0.0f;
        cluster->instances.append(copy);
    }
    cluster->tree = tree;
    cluster->update_bounds();
    copy(cluster);
    return cluster;
}

/******************************************************************************\
*
* Files
*
\******************************************************************************/

int WorldCluster::loadWorld(const Xml *xml) {
    setVisibleDistance(cluster_float(xml, "visible_distance", visible_distance));
    setFadeDistance(cluster_float(xml, "fade_distance", fade_distance));
    setShadowRadius(cluster_float(xml, "shadow_radius", shadow_radius));
    delete_nodes();
    int loaded = 1;
    for (int i = 0; loaded && i < xml->getNumChilds(); i++) {
        const Xml *child = xml->getChild(i);
        if (child->getName() != "reference" || !child->isArg("name"))
            continue;
        const char *name = child->getArg("name").get();
        int reference = add_reference(name, new NodeReference(name));
        for (int j = 0; loaded && j < child->getNumChilds(); j++) {
            const Xml *position = child->getChild(j);
            mat4 transform;
            if (position->getName() != "position")
                continue;
            loaded = cluster_position(position, transform);
            const char *instance_name =
                position->isArg("name") ? position->getArg("name").get() : nullptr;
            if (loaded)
                instances.append(make_instance(reference, transform, instance_name));
        }
    }
    if (!loaded) {
        clearNodes();
        return 0;
    }
    create_tree();
    update_bounds();
    return Node::loadWorld(xml);
}

int WorldCluster::saveWorld(Xml *xml) const {
    xml->addChild("visible_distance")->setFloatData(visible_distance);
    xml->addChild("fade_distance")->setFloatData(fade_distance);
    xml->addChild("shadow_radius")->setFloatData(shadow_radius);
    for (int i = 0; i < references.size(); i++) {
        Xml *reference = xml->addChild("reference");
        reference->setArg("name", references[i].name.get());
        for (const Instance &instance : instances) {
            if (instance.reference != i)
                continue;
            Xml *position = reference->addChild("position");
            if (!instance.name.empty())
                position->setArg("name", instance.name.get());
            position->setFloatArrayData(instance.transform.mat, 16);
        }
    }
    return Node::saveWorld(xml);
}

/******************************************************************************\
*
* State
*
\******************************************************************************/

int WorldCluster::save_clone(StateWriter &out, Stream &stream, const Instance &instance) const {
    out.byte(instance.node != nullptr);
    if (!out.ok || instance.node == nullptr)
        return 1;
    return saveHierarchyNodes(stream, instance.node, "WorldCluster::saveState");
}

int WorldCluster::saveState(Stream &stream) const {
    StateWriter out(stream);
    out.f32(visible_distance);
    out.f32(fade_distance);
    out.f32(shadow_radius);
    out.i32(references.size());
    for (const Reference &reference : references) {
        out.text(reference.name.get());
        if (out.ok && !reference.node->saveState(stream)) {
            Log::error("WorldCluster::saveState(): can't save \"%s\" node\n",
                       reference.node->getTypeName());
            return 0;
        }
    }
    out.i32(instances.size());
    for (const Instance &instance : instances) {
        out.i32(instance.reference);
        out.i32(cluster_frames_back(instance.frame));
        out.byte(!instance.name.empty());
        if (!instance.name.empty())
            out.text(instance.name.get());
        out.m4(instance.transform);
        if (!save_clone(out, stream, instance))
            return 0;
    }
    writeClusterTree(out, tree);
    for (const Reference &reference : references) {
        out.i32(reference.active.size());
        for (int index : reference.active)
            out.i32(index);
    }
    return out.ok && Node::saveState(stream);
}

// The nodes come back without their links, which the hierarchy block restores: until then
// each is apart from the others, so made keeps them all for a restore that gives up.
int WorldCluster::restore_clone(StateReader &in, Stream &stream, Instance &instance,
                                Vector<Node *> &made) {
    unsigned char present = 0;
    in.byte(present);
    if (!in.ok || !present)
        return in.ok;
    int first = made.size();
    if (!restoreHierarchyNodes(stream, "WorldCluster::restoreState", made))
        return 0;
    instance.node = made[first];
    possess(instance.node, this);
    return 1;
}

int WorldCluster::restore_instances(StateReader &in, Stream &stream, Vector<Node *> &made) {
    int num = 0;
    in.count(num);
    for (int i = 0; i < num && in.ok; i++) {
        Instance instance;
        int back = 0;
        unsigned char named = 0;
        in.i32(instance.reference);
        in.i32(back);
        in.byte(named);
        if (named)
            in.text(instance.name);
        mat4 transform;
        in.m4(transform);
        if (!in.ok)
            return 0;
        // An instance is never seen after the frame of the save.
        if (unsigned(instance.reference) >= unsigned(references.size()) || back < 0 ||
            !is_finite(transform)) {
            Log::error("WorldCluster::restoreState(): bad instance\n");
            return 0;
        }
        Instance read = make_instance(instance.reference, transform, instance.name.get());
        read.frame = int(unsigned(engine_globals.frame) - unsigned(back));
        int restored = restore_clone(in, stream, read, made);
        instances.append(read);
        if (!restored)
            return 0;
    }
    return in.ok;
}

// Every listed instance holds a clone of that reference and is listed once, and every clone is
// listed: the release passes then hand each clone back exactly once.
int WorldCluster::restore_active(StateReader &in) {
    Vector<int> listed;
    listed.resize(instances.size());
    for (int &count : listed)
        count = 0;
    int total = 0;
    for (int r = 0; r < references.size(); r++) {
        int num = 0;
        in.count(num);
        for (int i = 0; i < num && in.ok; i++) {
            int index = -1;
            in.i32(index);
            if (in.ok && (unsigned(index) >= unsigned(instances.size()) ||
                          instances[index].node == nullptr || instances[index].reference != r ||
                          listed[index]++ != 0))
                return 0;
            references[r].active.append(index);
            total++;
        }
    }
    int clones = 0;
    for (const Instance &instance : instances)
        clones += instance.node != nullptr;
    return !in.ok || total == clones;
}

int WorldCluster::restore_references(StateReader &in, Stream &stream) {
    int num = 0;
    in.count(num);
    for (int i = 0; i < num && in.ok; i++) {
        String name;
        in.text(name);
        if (!in.ok)
            break;
        auto *node = new NodeReference();
        add_reference(name.get(), node);
        int restored = node->restoreState(stream);
        node->setEnabled(0);
        if (!restored) {
            Log::error("WorldCluster::restoreState(): can't restore \"%s\" node\n",
                       node->getTypeName());
            return 0;
        }
    }
    return 1;
}

// The cluster's own part of the record; a short record leaves in.ok false for the caller to
// report, other damage is reported here.
int WorldCluster::restore_own(StateReader &in, Stream &stream, Vector<Node *> &made) {
    float distances[3] = {};
    for (float &distance : distances)
        in.f32(distance);
    // Nothing holds a clone yet, so the setters release none.
    setVisibleDistance(distances[0]);
    setFadeDistance(distances[1]);
    setShadowRadius(distances[2]);
    if (!restore_references(in, stream) || !restore_instances(in, stream, made))
        return 0;
    readClusterTree(in, tree);
    if (in.ok && !isClusterTreeValid(tree, instances.size())) {
        Log::error("WorldCluster::restoreState(): bad tree\n");
        return 0;
    }
    if (!restore_active(in)) {
        Log::error("WorldCluster::restoreState(): bad active instances\n");
        return 0;
    }
    return in.ok;
}

int WorldCluster::restoreState(Stream &stream) {
    if (cluster_restore_depth >= NodeFileChain::MAX_DEPTH) {
        Log::error("WorldCluster::restoreState(): clusters nested too deep\n");
        return 0;
    }
    cluster_restore_depth++;
    delete_nodes();
    StateReader in(stream);
    Vector<Node *> made;
    int restored = restore_own(in, stream, made);
    cluster_restore_depth--;
    if (!in.ok)
        Log::error("WorldCluster::restoreState(): unexpected end of stream\n");
    if (restored)
        update_bounds();
    if (!restored || !Node::restoreState(stream)) {
        forget_clones(made);
        return 0;
    }
    return 1;
}

// A restore that gives up deletes the clones' nodes one by one, as they are not linked yet.
void WorldCluster::forget_clones(Vector<Node *> &made) {
    for (Instance &instance : instances)
        instance.node = nullptr;
    for (Reference &reference : references)
        reference.active.clear();
    for (Node *node : made)
        delete node;
    clearNodes();
}
