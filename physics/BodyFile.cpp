// Body: the "body" element, the binary state and a snapshot's flags.
//
// The element: type (the type name) and id always; enabled="0", frozen="1", gravity="0" and name
// only where they differ from a new body's; a physical_mask child when it is not 1; a transform
// child (16 floats) only for a body without an object, whose transform places it; one "shape"
// child per shape, with a transform argument (16 floats) when its local transform is not the
// identity; one "joint" child (body_0 and body_1 ids, then the joint's keys) per joint whose two
// bodies are both in the editor's save buffer, so that the second of them writes it.
//
// The state: id (int32), enabled, frozen, gravity (bytes), name (string), physical mask
// (int32), transform (16 float32), the shape count (int32) and per shape its type (byte), its
// state and a byte 1 with its local transform or a byte 0; the joint count (int32) and per
// joint a byte 1 when it is written (its two bodies in the save buffer), its type (byte), its
// state and its two body references (Body::saveBodyPointer), else a byte 0.
//
// The state reader takes in the whole record, shapes and joints made aside, before it changes
// the body: a short or damaged record, a count above the list's limit or a transform that is
// not finite is refused and changes nothing.

#include "physics/Body.h"

#include "corelib/Log.h"
#include "corelib/Xml.h"
#include "editor/Editor.h"
#include "math/MathConstants.h"
#include "math/MathLib.h"
#include "objects/Object.h"
#include "physics/collision/Joint.h"
#include "physics/collision/Shape.h"
#include "render/resources/StateStream.h"
#include "world/Node.h"

#include <cmath>
#include <cstring>
#include <memory>

namespace {

const char *const BODY_JOINT_ENDS[2] = {"body_0", "body_1"};

// Exactly: a local transform a hair off the identity is kept.
int isIdentity(const mat4 &m) {
    return memcmp(m.mat, mat4_identity.mat, sizeof(m.mat)) == 0;
}

// The body a joint end names: first as the editor's id map has it (a body saved earlier in the
// same file), then among the live bodies.
Body *findJointBody(int id) {
    Body *body = static_cast<Body *>(Editor::getBufferID(id));
    return Body::isBody(body) ? body : Body::getBody(id);
}

} // namespace

/******************************************************************************\
 *
 * Element
 *
\******************************************************************************/

int Body::saveWorld(Xml *xml) const {
    xml->setArg("type", getTypeName());
    xml->setIntArg("id", getID());
    if (!enabled)
        xml->setBoolArg("enabled", 0);
    if (frozen)
        xml->setBoolArg("frozen", 1);
    if (!gravity)
        xml->setBoolArg("gravity", 0);
    if (!name.empty())
        xml->setArg("name", name.get());
    if (physical_mask != 1)
        xml->addChild("physical_mask")->setIntData(physical_mask);
    if (object == nullptr)
        xml_set_mat4(xml->addChild("transform"), transform);
    return save_shapes(xml) && save_joints(xml);
}

int Body::save_shapes(Xml *xml) const {
    for (const ShapeEntry &entry : shapes) {
        Xml *child = xml->addChild("shape");
        if (!entry.shape->saveWorld(child)) {
            Log::error("Body::saveWorld(): can't save \"%s\" shape\n", entry.shape->getTypeName());
            return 0;
        }
        if (!isIdentity(entry.local))
            child->setFloatArrayArg("transform", entry.local.mat, 16);
    }
    return 1;
}

int Body::save_joints(Xml *xml) const {
    if (joints.size() == 0)
        return 1;
    Editor::addBuffer(this);
    for (Joint *joint : joints) {
        if (!Editor::isBuffer(joint->getBody0()) || !Editor::isBuffer(joint->getBody1()))
            continue;
        Xml *child = xml->addChild("joint");
        child->addChild("body_0")->setIntData(joint->getBody0()->getID());
        child->addChild("body_1")->setIntData(joint->getBody1()->getID());
        if (!joint->saveWorld(child)) {
            Log::error("Body::saveWorld(): can't save \"%s\" joint\n", joint->getTypeName());
            return 0;
        }
    }
    return 1;
}

int Body::loadWorld(const Xml *xml) {
    if (xml->isArg("id")) {
        int saved = xml->getIntArg("id");
        Editor::setBufferID(saved, this);
        setID(saved);
    }
    if (xml->isArg("enabled"))
        setEnabled(xml->getBoolArg("enabled"));
    if (xml->isArg("frozen"))
        setFrozen(xml->getBoolArg("frozen"));
    if (xml->isArg("gravity"))
        setGravity(xml->getBoolArg("gravity"));
    if (xml->isArg("name"))
        setName(xml->getArg("name").get());
    if (xml->isChild("physical_mask"))
        setPhysicalMask(xml->getChild("physical_mask")->getIntData());
    if (xml->isChild("transform")) {
        mat4 read = transform;
        if (xml_get_mat4(xml->getChild("transform"), read) && isFinite(read.mat, 16))
            setTransform(read);
        else
            Log::error("Body::loadWorld(): bad transform\n");
    }
    for (int i = 0; i < xml->getNumChilds(); i++) {
        const Xml *child = xml->getChild(i);
        if (child->getName() == "shape")
            load_shape(child);
    }
    for (int i = 0; i < xml->getNumChilds(); i++) {
        const Xml *child = xml->getChild(i);
        if (child->getName() == "joint")
            load_joint(child);
    }
    return 1;
}

void Body::load_shape(const Xml *xml) {
    if (!xml->isArg("type")) {
        Log::error("Body::loadWorld(): can't find shape type\n");
        return;
    }
    const char *type_name = xml->getArg("type").get();
    std::unique_ptr<Shape> shape(Shape::createShape(type_name));
    if (shape == nullptr) {
        Log::error("Body::loadWorld(): unknown shape type \"%s\"\n", type_name);
        return;
    }
    mat4 local = mat4_identity;
    int placed = !xml->isArg("transform") ||
                 (xml->getFloatArrayArg("transform", local.mat, 16) && isFinite(local.mat, 16));
    if (!placed || !shape->loadWorld(xml)) {
        Log::error("Body::loadWorld(): can't load \"%s\" shape\n", type_name);
        return;
    }
    addShape(shape.release(), placed ? local : mat4_identity);
}

// A joint that ends up attached to no body would belong to nobody: it is not kept.
void Body::load_joint(const Xml *xml) {
    if (!xml->isArg("type")) {
        Log::error("Body::loadWorld(): can't find joint type\n");
        return;
    }
    const char *type_name = xml->getArg("type").get();
    std::unique_ptr<Joint> joint(Joint::createJoint(type_name));
    if (joint == nullptr) {
        Log::error("Body::loadWorld(): unknown joint type \"%s\"\n", type_name);
        return;
    }
    if (!joint->loadWorld(xml)) {
        Log::error("Body::loadWorld(): can't load \"%s\" joint\n", type_name);
        return;
    }
    for (int end = 0; end < 2; end++) {
        if (!xml->isChild(BODY_JOINT_ENDS[end]))
            continue;
        int id = xml->getChild(BODY_JOINT_ENDS[end])->getIntData();
        Body *body = findJointBody(id);
        if (body == nullptr) {
            Log::error("Body::loadWorld(): can't find 0x%08x body id\n", unsigned(id));
            return;
        }
        if (end == 0)
            joint->setBody0(body);
        else
            joint->setBody1(body);
    }
    if (joint->getBody0() != nullptr || joint->getBody1() != nullptr)
        joint.release();
}

/******************************************************************************\
 *
 * State
 *
\******************************************************************************/

int Body::saveState(Stream &stream) const {
    StateWriter out(stream);
    out.i32(getID());
    out.byte(enabled);
    out.byte(frozen);
    out.byte(gravity);
    out.text(name.get());
    out.i32(physical_mask);
    out.m4(transform);
    return out.ok && save_shapes(stream) && save_joints(stream);
}

int Body::save_shapes(Stream &stream) const {
    StateWriter out(stream);
    out.i32(shapes.size());
    for (const ShapeEntry &entry : shapes) {
        out.byte(entry.shape->getType());
        if (out.ok && !entry.shape->saveState(stream)) {
            Log::error("Body::saveState(): can't save \"%s\" shape\n", entry.shape->getTypeName());
            return 0;
        }
        int local = !isIdentity(entry.local);
        out.byte(local);
        if (local)
            out.m4(entry.local);
    }
    return out.ok ? 1 : 0;
}

int Body::save_joints(Stream &stream) const {
    StateWriter out(stream);
    out.i32(joints.size());
    if (joints.size() > 0)
        Editor::addBuffer(this);
    for (Joint *joint : joints) {
        int written = Editor::isBuffer(joint->getBody0()) && Editor::isBuffer(joint->getBody1());
        out.byte(written);
        if (!written)
            continue;
        out.byte(joint->getType());
        if (out.ok && !joint->saveState(stream)) {
            Log::error("Body::saveState(): can't save \"%s\" joint\n", joint->getTypeName());
            return 0;
        }
        out.ok = out.ok && saveBodyPointer(stream, joint->getBody0()) &&
                 saveBodyPointer(stream, joint->getBody1());
    }
    return out.ok ? 1 : 0;
}

// What a state record holds, made aside until the whole record is read.
struct Body::Record {
    int id = 0;
    unsigned char flags[3] = {};
    String name;
    int physical_mask = 0;
    mat4 transform;
    Vector<ShapeEntry> shapes;
    struct JointEntry {
        Joint *joint;
        Body *bodies[2];
    };
    Vector<JointEntry> joints;

    ~Record() {
        for (const ShapeEntry &entry : shapes)
            delete entry.shape;
        for (const JointEntry &entry : joints)
            delete entry.joint;
    }
    int read_header(Stream &stream, int own_id);
    int read_shape(Stream &stream);
    int read_joint(Stream &stream, Body *self);
};

int Body::Record::read_header(Stream &stream, int own_id) {
    StateReader in(stream);
    in.i32(id);
    for (unsigned char &flag : flags)
        in.byte(flag);
    in.text(name);
    in.i32(physical_mask);
    in.m4(transform);
    if (!in.ok) {
        Log::error("Body::restoreState(): unexpected end of stream\n");
        return 0;
    }
    if (id != own_id && (id < 0 || isBodyID(id))) {
        Log::error("Body::restoreState(): can't restore body identifier\n");
        return 0;
    }
    if (!isFinite(transform.mat, 16)) {
        Log::error("Body::restoreState(): bad transform\n");
        return 0;
    }
    return 1;
}

int Body::Record::read_shape(Stream &stream) {
    StateReader in(stream);
    unsigned char type = 0;
    in.byte(type);
    if (!in.ok) {
        Log::error("Body::restoreState(): unexpected end of stream\n");
        return 0;
    }
    Shape *shape = Shape::createShape(type);
    if (shape == nullptr) {
        Log::error("Body::restoreState(): unknown shape type %d\n", type);
        return 0;
    }
    shapes.append({shape, mat4_identity});
    if (!shape->restoreState(stream)) {
        Log::error("Body::restoreState(): can't restore \"%s\" shape\n", shape->getTypeName());
        return 0;
    }
    int local = 0;
    mat4 &transform = shapes[shapes.size() - 1].local;
    in.byte(local);
    if (in.ok && local)
        in.m4(transform);
    if (!in.ok) {
        Log::error("Body::restoreState(): unexpected end of stream\n");
        return 0;
    }
    if (!isFinite(transform.mat, 16)) {
        Log::error("Body::restoreState(): bad shape transform\n");
        return 0;
    }
    return 1;
}

// The joint's bodies are found by id; this body answers to the id it is restoring.
int Body::Record::read_joint(Stream &stream, Body *self) {
    StateReader in(stream);
    unsigned char written = 0, type = 0;
    in.byte(written);
    if (in.ok && written)
        in.byte(type);
    if (!in.ok) {
        Log::error("Body::restoreState(): unexpected end of stream\n");
        return 0;
    }
    if (!written)
        return 1;
    Joint *joint = Joint::createJoint(type);
    if (joint == nullptr) {
        Log::error("Body::restoreState(): unknown joint type %d\n", type);
        return 0;
    }
    joints.append({joint, {nullptr, nullptr}});
    if (!joint->restoreState(stream)) {
        Log::error("Body::restoreState(): can't restore \"%s\" joint\n", joint->getTypeName());
        return 0;
    }
    for (Body *&body : joints[joints.size() - 1].bodies) {
        int present = 0, body_id = 0;
        in.byte(present);
        if (in.ok && present)
            in.i32(body_id);
        if (!in.ok) {
            Log::error("Body::restoreState(): unexpected end of stream\n");
            return 0;
        }
        if (!present)
            continue;
        body = body_id == id ? self : getBody(body_id);
        if (body == nullptr) {
            Log::error("Body::restoreState(): can't find 0x%08x body id\n", unsigned(body_id));
            return 0;
        }
    }
    return 1;
}

int Body::restoreState(Stream &stream) {
    Record record;
    if (!record.read_header(stream, getID()))
        return 0;
    int num = -1;
    StateReader in(stream);
    in.count(num);
    if (!in.ok || num > MAX_SHAPES - shapes.size()) {
        Log::error("Body::restoreState(): bad number of shapes\n");
        return 0;
    }
    for (int i = 0; i < num; i++) {
        if (!record.read_shape(stream))
            return 0;
    }
    in.count(num);
    if (!in.ok || num > MAX_JOINTS - joints.size()) {
        Log::error("Body::restoreState(): bad number of joints\n");
        return 0;
    }
    for (int i = 0; i < num; i++) {
        if (!record.read_joint(stream, this))
            return 0;
    }
    apply(record);
    return 1;
}

void Body::apply(Record &record) {
    setID(record.id);
    setEnabled(record.flags[0]);
    setFrozen(record.flags[1]);
    setGravity(record.flags[2]);
    setName(record.name.get());
    setPhysicalMask(record.physical_mask);
    transform = record.transform;
    for (const ShapeEntry &entry : record.shapes)
        addShape(entry.shape, entry.local);
    record.shapes.clear();
    // A joint that no body takes (their lists full) would belong to nobody.
    for (const Record::JointEntry &entry : record.joints) {
        entry.joint->setBody0(entry.bodies[0]);
        entry.joint->setBody1(entry.bodies[1]);
        if (entry.joint->getBody0() == nullptr && entry.joint->getBody1() == nullptr)
            delete entry.joint;
    }
    record.joints.clear();
}

/******************************************************************************\
 *
 * Snapshot flags and hierarchy
 *
\******************************************************************************/

int Body::save_flags(Stream &stream) const {
    int object_enabled = object != nullptr && object->isEnabled();
    int flags = enabled | frozen << 1 | gravity << 2 | object_enabled << 3;
    return stream.writeUChar((unsigned char)flags);
}

int Body::restore_flags(Stream &stream) {
    StateReader in(stream);
    unsigned char flags = 0;
    in.byte(flags);
    if (!in.ok)
        return 0;
    setEnabled(flags & 1);
    setFrozen(flags & 2);
    setGravity(flags & 4);
    if (object != nullptr)
        object->setEnabled((flags & 8) != 0);
    return 1;
}

int Body::saveHierarchy(Stream &) const {
    return 1;
}

int Body::restoreHierarchy(Stream &) {
    return 1;
}
