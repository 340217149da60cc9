// ObjectMeshCluster files and states: the mesh, the distances, the copies and the tree.

#include "objects/ObjectMeshCluster.h"

#include "corelib/Log.h"
#include "corelib/Xml.h"
#include "render/resources/StateStream.h"

#include <cmath>

namespace {

// A distance that is not a number would break every comparison made with it: it keeps the
// default, logged.
float mesh_cluster_float(const Xml *xml, const char *name, float value) {
    // An absent child isn't an error: the caller's value comes back unchanged, so a key left out
    // of the file keeps what the object already has.
    if (!xml->isChild(name))
        return value;
    float read = xml->getChild(name)->getFloatData();
    if (std::isnan(read)) {
        Log::error("ObjectMeshCluster::loadWorld(): bad \"%s\" value\n", name);
        return value;
    }
    return read;
}

// Sixteen finite numbers, or 0 after a logged error.
int mesh_cluster_position(const Xml *child, mat4 &transform) {
    if (!child->getFloatArrayData(transform.mat, 16))
        return 0;
    for (float value : transform.mat) {
        if (!std::isfinite(value)) {
            Log::error("ObjectMeshCluster::loadWorld(): bad \"position\" value\n");
            return 0;
        }
    }
    return 1;
}

} // namespace

// The mesh node is checked before anything is touched, so a world without it leaves the cluster as
// it was. Each distance is passed in as its own fallback and then goes through its setter.
int ObjectMeshCluster::loadWorld(const Xml *xml) {
    if (!xml->isChild("mesh")) {
        Log::error("ObjectMeshCluster::loadWorld(): can't find mesh node\n");
        return 0;
    }
    bind_mesh(xml->getChild("mesh")->getData().get());
    setVisibleDistance(mesh_cluster_float(xml, "visible_distance", visible_distance));
    setFadeDistance(mesh_cluster_float(xml, "fade_distance", fade_distance));
    setShadowRadius(mesh_cluster_float(xml, "shadow_radius", shadow_radius));
    instances.clear();
    collected.clear();
    // There is one "position" child per copy, so the children are walked by index instead of being
    // looked up by name. Their order in the file becomes the order of the copies.
    for (int i = 0; i < xml->getNumChilds(); i++) {
        const Xml *child = xml->getChild(i);
        mat4 transform;
        if (child->getName() != "position")
            continue;
        if (!mesh_cluster_position(child, transform))
            return 0;
        instances.append(make_instance(transform));
    }
    // The tree is built once, after the last copy has been appended, because its nodes refer to
    // ranges of the copies.
    create_tree();
    update_bounds();
    return Object::loadWorld(xml);
}

// A distance is written only when it differs from the constant beside it: a visible distance of
// 1e9 adds no key, one of 50 does. The tree isn't written, since loadWorld builds it again.
int ObjectMeshCluster::saveWorld(Xml *xml) const {
    xml->addChild("mesh")->setData(name.get());
    if (visible_distance != 1e9f)
        xml->addChild("visible_distance")->setFloatData(visible_distance);
    if (fade_distance != 0.0f)
        xml->addChild("fade_distance")->setFloatData(fade_distance);
    if (shadow_radius != 0.0f)
        xml->addChild("shadow_radius")->setFloatData(shadow_radius);
    for (const MeshInstance &instance : instances)
        xml->addChild("position")->setFloatArrayData(instance.transform.mat, 16);
    return Object::saveWorld(xml);
}

// The order of the writes is the format: restoreState reads the name, three distances, count,
// matrices and tree in this same sequence. Change both together.
int ObjectMeshCluster::saveState(Stream &stream) const {
    StateWriter out(stream);
    out.text(name.get());
    out.f32(visible_distance);
    out.f32(fade_distance);
    out.f32(shadow_radius);
    out.i32(instances.size());
    for (const MeshInstance &instance : instances)
        out.m4(instance.transform);
    writeClusterTree(out, tree);
    if (!out.ok) {
        Log::error("ObjectMeshCluster::saveState(): can't write state\n");
        return 0;
    }
    return Object::saveState(stream);
}

// Everything is read into temporaries: a cut or damaged state changes nothing. The tree is
// taken as stored once it names only its own nodes and ranges of the copies read.
int ObjectMeshCluster::restoreState(Stream &stream) {
    StateReader in(stream);
    String mesh_name;
    float distances[3] = {};
    int num_instances = 0;
    Vector<mat4> transforms;
    Vector<ClusterTreeNode> nodes;
    in.text(mesh_name);
    for (float &distance : distances)
        in.f32(distance);
    in.count(num_instances);
    // Testing ok on every turn ends the loop at the first failed read. With a count of 1000 and a
    // stream cut inside the third matrix, it stops after three turns, and the temporaries are
    // dropped below.
    for (int i = 0; i < num_instances && in.ok; i++) {
        mat4 transform;
        in.m4(transform);
        transforms.append(transform);
    }
    readClusterTree(in, nodes);
    if (!in.ok) {
        Log::error("ObjectMeshCluster::restoreState(): unexpected end of stream\n");
        return 0;
    }
    // This is the last check before members change. It needs the count of copies because a node's
    // range must stay within them.
    if (!isClusterTreeValid(nodes, num_instances)) {
        Log::error("ObjectMeshCluster::restoreState(): bad tree\n");
        return 0;
    }
    bind_mesh(mesh_name.get());
    setVisibleDistance(distances[0]);
    setFadeDistance(distances[1]);
    setShadowRadius(distances[2]);
    instances.clear();
    collected.clear();
    // The copies are appended in stream order, since the ranges in the stored tree count on that
    // order.
    for (const mat4 &transform : transforms)
        instances.append(make_instance(transform));
    // The stored tree takes the place of a create_tree call, so restoring doesn't build one.
    tree = nodes;
    update_bounds();
    return Object::restoreState(stream);
}
