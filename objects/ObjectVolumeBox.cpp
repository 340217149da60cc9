/*
 * Holds a box volume's size, bounds and stored state. Size changes end in apply_size, which clamps
 * the value, rebuilds both bounds and then updates the spatial state, so size and bounds stay in
 * agreement. Loading and restoring go through setSize, then hand over to Object for the rest.
 */
#include "objects/ObjectVolumeBox.h"

#include "corelib/Factory.h"
#include "corelib/Log.h"
#include "corelib/Xml.h"
#include "render/resources/StateStream.h"
#include "world/NodeBoxSize.h"
#include "world/NodeWorld.h"

namespace {

FactoryCreator<Node, ObjectVolumeBox> volume_box_creator(Node::OBJECT_VOLUME_BOX);

} // namespace

ObjectVolumeBox::ObjectVolumeBox() : ObjectVolumeBox(vec3(1.0f)) {}

ObjectVolumeBox::ObjectVolumeBox(const vec3 &s) : ObjectVolume(OBJECT_VOLUME_BOX) {
    apply_size(s);
}

Node *ObjectVolumeBox::clone() const {
    return copy(new ObjectVolumeBox(size));
}

void ObjectVolumeBox::setSize(const vec3 &s) {
    if (node_box_size_check("ObjectVolumeBox::setSize", "size", s))
        apply_size(s);
}

// The constructors clamp what they are given rather than refuse it.
void ObjectVolumeBox::apply_size(const vec3 &s) {
    size = node_box_size_clamp(s);
    // The box is centred on the origin: a size of (2, 4, 6) spans (-1, -2, -3) to (1, 2, 3).
    bound_box.set(size * -0.5f, size * 0.5f);
    bound_sphere.set(bound_box);
    update_spatial();
}

int ObjectVolumeBox::getRandomPoint(vec3 &point, vec3 &normal, vec3 &velocity, int) {
    // Spreads points evenly through the box in object space, not over its faces, so there is no
    // normal to give.
    for (int i = 0; i < 3; i++)
        point[i] = NodeWorld::randomFloat(-0.5f, 0.5f) * size[i];
    normal = vec3(0.0f);
    velocity = vec3(0.0f);
    return 1;
}

// A camera closer than 4 x znear to a face would have the face cut by the near plane: it
// already counts as inside.
int ObjectVolumeBox::isInside(const vec3 &point, float znear) const {
    return bound_box.inside(point, 4.0f * znear);
}

int ObjectVolumeBox::loadWorld(const Xml *xml) {
    // Read into a copy, so a failed load leaves the present size and bounds untouched.
    vec3 s = size;
    if (!node_box_size_load(xml, "ObjectVolumeBox::loadWorld", s))
        return 0;
    setSize(s);
    return Object::loadWorld(xml);
}

int ObjectVolumeBox::saveWorld(Xml *xml) const {
    xml->addChild("size")->setFloatArrayData(&size.x, 3);
    return Object::saveWorld(xml);
}

int ObjectVolumeBox::saveState(Stream &stream) const {
    StateWriter out(stream);
    // The size comes before Object's state, and restoreState must read in the same order.
    out.v3(size);
    if (!out.ok) {
        Log::error("ObjectVolumeBox::saveState(): can't write state\n");
        return 0;
    }
    return Object::saveState(stream);
}

int ObjectVolumeBox::restoreState(Stream &stream) {
    StateReader in(stream);
    vec3 s;
    in.v3(s);
    if (!node_box_size_restore(in, "ObjectVolumeBox::restoreState", s))
        return 0;
    setSize(s);
    return Object::restoreState(stream);
}
