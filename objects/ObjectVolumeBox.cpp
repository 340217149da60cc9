#include "objects/ObjectVolumeBox.h"

#include "corelib/Factory.h"
#include "corelib/Log.h"
#include "corelib/Xml.h"
#include "render/resources/StateStream.h"
#include "world/NodeWorld.h"

namespace {

FactoryCreator<Node, ObjectVolumeBox> volume_box_creator(Node::OBJECT_VOLUME_BOX);

} // namespace

ObjectVolumeBox::ObjectVolumeBox() : ObjectVolumeBox(vec3(1.0f)) {}

ObjectVolumeBox::ObjectVolumeBox(const vec3 &size) : Object(OBJECT_VOLUME_BOX) {
    update_surfaces();
    setSize(size);
}

Node *ObjectVolumeBox::clone() const {
    return copy(new ObjectVolumeBox(box.size));
}

void ObjectVolumeBox::setSize(const vec3 &size) {
    box.setSize(size);
    update_spatial();
}

const char *ObjectVolumeBox::getSurfaceName(int surface) const {
    return surface == 0 ? "volume" : nullptr;
}

int ObjectVolumeBox::getNumTriangles(int surface) const {
    return surface == 0 ? num_triangles : 0;
}

int ObjectVolumeBox::getRandomPoint(vec3 &point, vec3 &normal, vec3 &velocity, int) {
    for (int i = 0; i < 3; i++)
        point[i] = NodeWorld::randomFloat(-0.5f, 0.5f) * box.size[i];
    normal = vec3(0.0f);
    velocity = vec3(0.0f);
    return 1;
}

// A camera closer than 4 x znear to a face would have the face cut by the near plane: it
// already counts as inside.
int ObjectVolumeBox::isInside(const vec3 &point, float znear) const {
    return box.bound_box.inside(point, 4.0f * znear);
}

int ObjectVolumeBox::loadWorld(const Xml *xml) {
    vec3 size = box.size;
    if (!node_box_size_load(xml, "ObjectVolumeBox::loadWorld", size))
        return 0;
    setSize(size);
    return Object::loadWorld(xml);
}

int ObjectVolumeBox::saveWorld(Xml *xml) const {
    xml->addChild("size")->setFloatArrayData(&box.size.x, 3);
    return Object::saveWorld(xml);
}

int ObjectVolumeBox::saveState(Stream &stream) const {
    StateWriter out(stream);
    out.v3(box.size);
    if (!out.ok) {
        Log::error("ObjectVolumeBox::saveState(): can't write state\n");
        return 0;
    }
    return Object::saveState(stream);
}

int ObjectVolumeBox::restoreState(Stream &stream) {
    StateReader in(stream);
    vec3 size;
    in.v3(size);
    if (!node_box_size_restore(in, "ObjectVolumeBox::restoreState", size))
        return 0;
    setSize(size);
    return Object::restoreState(stream);
}
