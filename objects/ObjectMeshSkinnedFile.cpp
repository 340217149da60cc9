// ObjectMeshSkinned files and states: the mesh, the playback keys and the instance's state
// before the Object part.

#include "objects/ObjectMeshSkinned.h"

#include "corelib/Log.h"
#include "corelib/Xml.h"
#include "render/resources/MeshSkinned.h"
#include "render/resources/StateStream.h"

#include <cstring>

namespace {

// The current animation when it is not the mesh's own, which needs no key.
const char *object_mesh_skinned_own_animation(const ObjectMeshSkinned &object) {
    const char *animation = object.getAnimation();
    return animation != nullptr && std::strcmp(animation, object.getMeshName()) != 0 ? animation
                                                                                      : nullptr;
}

// A key of the element when it is there; absent keys keep their values.
const Xml *object_mesh_skinned_key(const Xml *xml, const char *name) {
    return xml->isChild(name) ? xml->getChild(name) : nullptr;
}

} // namespace

int ObjectMeshSkinned::loadWorld(const Xml *xml) {
    if (!xml->isChild("mesh")) {
        Log::error("ObjectMeshSkinned::loadWorld(): can't find mesh node\n");
        return 0;
    }
    bind_mesh(xml->getChild("mesh")->getData().get(), 0);
    if (const Xml *child = object_mesh_skinned_key(xml, "loop"))
        loop = child->getBoolData() != 0;
    if (const Xml *child = object_mesh_skinned_key(xml, "controlled"))
        setControlled(child->getBoolData());
    if (const Xml *child = object_mesh_skinned_key(xml, "time"))
        time = child->getFloatData();
    if (const Xml *child = object_mesh_skinned_key(xml, "speed"))
        speed = child->getFloatData();
    if (const Xml *child = object_mesh_skinned_key(xml, "animation"))
        setAnimation(child->getData().get());
    if (const Xml *child = object_mesh_skinned_key(xml, "playing"))
        playing = child->getBoolData() != 0;
    return Object::loadWorld(xml);
}

int ObjectMeshSkinned::saveWorld(Xml *xml) const {
    xml->addChild("mesh")->setData(name.get());
    if (loop)
        xml->addChild("loop")->setBoolData(1);
    if (controlled)
        xml->addChild("controlled")->setBoolData(1);
    if (time != 0.0f)
        xml->addChild("time")->setFloatData(time);
    if (speed != 1.0f)
        xml->addChild("speed")->setFloatData(speed);
    if (const char *animation = object_mesh_skinned_own_animation(*this))
        xml->addChild("animation")->setData(animation);
    if (playing)
        xml->addChild("playing")->setBoolData(1);
    return Object::saveWorld(xml);
}

// An object without a mesh writes an empty instance block of its own making: the block is the
// instance's state, and there is none to write.
int ObjectMeshSkinned::saveState(Stream &stream) const {
    StateWriter out(stream);
    out.text(name.get());
    MeshSkinned *m = animated();
    // The instance writes its bone matrices as they stand: a pending blend is applied first,
    // or the state would carry the pose before the last frame change.
    if (m != nullptr)
        m->getBoundBox(instance);
    if (!out.ok || m == nullptr || !m->saveState(stream, instance)) {
        Log::error("ObjectMeshSkinned::saveState(): can't save state\n");
        return 0;
    }
    const char *animation = getAnimation();
    out.byte(loop);
    out.byte(controlled);
    out.f32(time);
    out.f32(speed);
    out.text(animation != nullptr ? animation : "");
    out.byte(playing != 0);
    if (!out.ok) {
        Log::error("ObjectMeshSkinned::saveState(): can't save state\n");
        return 0;
    }
    return Object::saveState(stream);
}

int ObjectMeshSkinned::restoreState(Stream &stream) {
    StateReader in(stream);
    String mesh_name;
    in.text(mesh_name);
    if (!in.ok) {
        Log::error("ObjectMeshSkinned::restoreState(): unexpected end of stream\n");
        return 0;
    }
    bind_mesh(mesh_name.get(), 0);
    MeshSkinned *m = animated();
    if (m == nullptr || !m->restoreState(stream, instance)) {
        Log::error("ObjectMeshSkinned::restoreState(): can't restore \"%s\" instance\n",
                   mesh_name.get());
        return 0;
    }
    unsigned char loop_byte = 0, controlled_byte = 0, playing_byte = 0;
    float time_value = 0.0f, speed_value = 1.0f;
    String animation;
    in.byte(loop_byte);
    in.byte(controlled_byte);
    in.f32(time_value);
    in.f32(speed_value);
    in.text(animation);
    in.byte(playing_byte);
    if (!in.ok) {
        Log::error("ObjectMeshSkinned::restoreState(): unexpected end of stream\n");
        return 0;
    }
    loop = loop_byte != 0;
    setControlled(controlled_byte);
    time = time_value;
    speed = speed_value;
    setAnimation(animation.get());
    playing = playing_byte != 0;
    return Object::restoreState(stream);
}
