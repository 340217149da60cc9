#include "world/WorldTransformBone.h"

#include "corelib/Factory.h"
#include "corelib/Log.h"
#include "corelib/Xml.h"
#include "render/resources/StateStream.h"
#include "world/NodeBoneSource.h"

namespace {

FactoryCreator<Node, WorldTransformBone> transform_bone_creator(Node::WORLD_TRANSFORM_BONE);

} // namespace

WorldTransformBone::WorldTransformBone() : Node(WORLD_TRANSFORM_BONE) {}

WorldTransformBone::WorldTransformBone(const char *bone) : WorldTransformBone() {
    bone_name = bone;
}

WorldTransformBone::~WorldTransformBone() = default;

void WorldTransformBone::setRadius(float radius) {
    bounds.setRadius(radius);
    update_spatial();
}

void WorldTransformBone::setBoneName(const char *name) {
    bone_name = name;
    object = nullptr;
    bone = -1;
}

namespace {

// The bones of a live skinned parent, else null.
NodeBoneSource *transform_bone_source(Node *parent) {
    if (!Node::isNode(parent) || parent->getType() != Node::OBJECT_MESH_SKINNED)
        return nullptr;
    return dynamic_cast<NodeBoneSource *>(parent);
}

} // namespace

// The source is asked of the parent in every pass rather than kept: a parent deleted between
// two passes must never be read through a pointer cached before.
void WorldTransformBone::flush(float ifps) {
    if (!need_flush())
        return;
    NodeBoneSource *source = transform_bone_source(getParent());
    if (getParent() != object) {
        object = source != nullptr ? getParent() : nullptr;
        bone = source != nullptr ? source->findBone(bone_name.get()) : -1;
    }
    // The object's mesh may have changed since the bone was found: a bone past its bones is
    // left alone until the node is moved or renamed.
    if (object != nullptr && source != nullptr && bone != -1 && bone < source->getNumBones())
        setTransform(source->getBoneTransform(bone));
    Node::flush(ifps);
}

void WorldTransformBone::renderVisualizer() {
    bounds.render(getWorldTransform());
}

Node *WorldTransformBone::clone() const {
    WorldTransformBone *node = new WorldTransformBone(bone_name.get());
    node->setRadius(bounds.radius);
    copy(node);
    return node;
}

int WorldTransformBone::loadWorld(const Xml *xml) {
    if (!bounds.load(xml, "WorldTransformBone::loadWorld"))
        return 0;
    update_spatial();
    if (xml->isChild("bone"))
        setBoneName(xml->getChild("bone")->getData().get());
    return Node::loadWorld(xml);
}

int WorldTransformBone::saveWorld(Xml *xml) const {
    bounds.save(xml);
    if (!bone_name.empty())
        xml->addChild("bone")->setData(bone_name.get());
    return Node::saveWorld(xml);
}

int WorldTransformBone::saveState(Stream &stream) const {
    StateWriter out(stream);
    out.f32(bounds.radius);
    out.text(bone_name.get());
    return out.ok && Node::saveState(stream);
}

int WorldTransformBone::restoreState(Stream &stream) {
    StateReader in(stream);
    float radius = 0.0f;
    String name;
    in.f32(radius);
    in.text(name);
    if (!in.ok) {
        Log::error("WorldTransformBone::restoreState(): unexpected end of stream\n");
        return 0;
    }
    if (!NodeRadius::restore(radius, "WorldTransformBone::restoreState"))
        return 0;
    setRadius(radius);
    setBoneName(name.get());
    return Node::restoreState(stream);
}
