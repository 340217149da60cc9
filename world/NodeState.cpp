// Node state: the record a node writes into a saved state and reads back, and the matrix forms
// of node elements and records.
//
// The record: id (int32); the eight flag bits as eight bytes and the folded bit as one byte;
// name and data (strings, empty when none); a byte 1 and the script value's saved form when the
// node holds one, else 0; a byte 1, the property's name and an own-values byte (1 followed by
// the property's state when the instance has values of its own) when it has a property, else 0;
// the local and the world transform as 16 floats each.

#include "world/Node.h"

#include "corelib/Log.h"
#include "corelib/Xml.h"
#include "render/resources/StateStream.h"
#include "script/Variable.h"
#include "world/Property.h"
#include "world/SpatialItem.h"

#include <cmath>

namespace {

constexpr int NUM_FLAGS = 8;

} // namespace

int Node::saveState(Stream &stream) const {
    StateWriter out(stream);
    out.i32(id);
    for (int i = 0; i < NUM_FLAGS; i++)
        out.byte((flags >> i) & 1);
    out.byte(folded);
    out.text(name.get());
    out.text(data.get());
    out.byte(variable != nullptr);
    if (variable != nullptr && out.ok)
        variable->saveState(&stream);
    out.byte(property != nullptr);
    if (property != nullptr) {
        int own = property->getDefiningProperty() == property;
        out.text(property->getName());
        out.byte(own);
        if (own && out.ok && !property->saveState(stream))
            Log::error("Node::saveState(): can't save \"%s\" property\n", property->getName());
    }
    out.m4(local);
    out.m4(world);
    return out.ok ? 1 : 0;
}

// The script value and a string may raise their readers' errors; they end the restore like
// every other failure, logged.
int Node::restoreState(Stream &stream) {
    try {
        if (restore_state(stream))
            return 1;
    } catch (const char *error) {
        Log::error("%s", error);
    }
    return 0;
}

int Node::restore_state(Stream &stream) {
    StateReader in(stream);
    int saved_id = 0;
    in.i32(saved_id);
    if (in.ok && !setID(saved_id)) {
        Log::error("Node::restoreState(): can't restore node identifier\n");
        return 0;
    }
    unsigned char bytes[NUM_FLAGS + 1] = {};
    for (unsigned char &byte : bytes)
        in.byte(byte);
    String saved_name, saved_data;
    in.text(saved_name);
    in.text(saved_data);
    if (!in.ok)
        return end_of_stream();
    flags = 0;
    for (int i = 0; i < NUM_FLAGS; i++)
        flags |= (bytes[i] & 1) << i;
    folded = bytes[NUM_FLAGS] & 1;
    setName(saved_name.get());
    setData(saved_data.get());
    return restore_variable(in, stream) && restore_property(in, stream) && restore_transforms(in);
}

int Node::is_finite(const mat4 &m) {
    for (float value : m.mat) {
        if (!std::isfinite(value))
            return 0;
    }
    return 1;
}

int Node::end_of_stream() {
    Log::error("Node::restoreState(): unexpected end of stream\n");
    return 0;
}

// The value is read as saved, without taking a reference: the interpreter state restored with
// the world counts the references its saved values held.
int Node::restore_variable(StateReader &in, Stream &stream) {
    unsigned char present = 0;
    in.byte(present);
    if (!in.ok)
        return end_of_stream();
    if (present) {
        Variable restored;
        restored.restoreState(&stream);
        delete variable;
        variable = new Variable();
        variable->swap(restored);
    }
    return 1;
}

int Node::restore_property(StateReader &in, Stream &stream) {
    unsigned char present = 0, own = 0;
    String property_name;
    in.byte(present);
    if (present) {
        in.text(property_name);
        in.byte(own);
    }
    if (!in.ok)
        return end_of_stream();
    if (!present)
        return 1;
    setProperty(property_name.get());
    if (!own)
        return 1;
    if (property == nullptr) {
        Log::error("Node::restoreState(): property is NULL\n");
        return 0;
    }
    if (!property->restoreState(stream)) {
        Log::error("Node::restoreState(): can't restore \"%s\" property\n", property_name.get());
        return 0;
    }
    return 1;
}

// The transforms come back as saved, without following the parent: the hierarchy is restored
// after every node.
int Node::restore_transforms(StateReader &in) {
    mat4 saved_local, saved_world;
    in.m4(saved_local);
    in.m4(saved_world);
    if (!in.ok)
        return end_of_stream();
    if (!is_finite(saved_local) || !is_finite(saved_world)) {
        Log::error("Node::restoreState(): bad transform\n");
        return 0;
    }
    local = saved_local;
    world = saved_world;
    inverse(iworld, world);
    spatial->update_transform();
    transform_changed();
    return 1;
}

/******************************************************************************\
*
* Matrices
*
\******************************************************************************/

int xml_get_mat4(const Xml *xml, mat4 &m) {
    float values[16];
    if (!xml->getFloatArrayData(values, 16))
        return 0;
    m.set(values);
    return 1;
}

int xml_set_mat4(Xml *xml, const mat4 &m) {
    return xml->setFloatArrayData(m.mat, 16);
}

int stream_read_mat4(Stream &stream, mat4 &m) {
    float values[16];
    if (!stream.readFloatArray(values, 16))
        return 0;
    m.set(values);
    return 1;
}

int stream_write_mat4(Stream &stream, const mat4 &m) {
    return stream.writeFloatArray(m.mat, 16);
}

/******************************************************************************\
*
* Owned hierarchies
*
\******************************************************************************/

int Node::saveHierarchyNodes(Stream &stream, Node *root, const char *caller) {
    StateWriter out(stream);
    Vector<Node *> nodes;
    root->getHierarchy(nodes);
    out.i32(nodes.size());
    for (int i = 0; out.ok && i < nodes.size(); i++) {
        out.byte(nodes[i]->getType());
        if (out.ok && !nodes[i]->saveState(stream)) {
            Log::error("%s(): can't save \"%s\" node\n", caller, nodes[i]->getTypeName());
            return 0;
        }
        out.i32(i);
    }
    return out.ok;
}

int Node::restoreHierarchyNodes(Stream &stream, const char *caller, Vector<Node *> &out) {
    StateReader in(stream);
    int num = 0;
    in.i32(num);
    if (!in.ok || num <= 0) {
        Log::error("%s(): bad number of nodes\n", caller);
        return 0;
    }
    Vector<Node *> nodes;
    for (int i = 0; i < num; i++) {
        unsigned char type = 0;
        int index = -1;
        Node *restored = nullptr;
        in.byte(type);
        if (in.ok && (restored = createNode(type)) == nullptr)
            Log::error("%s(): unknown node type %d\n", caller, type);
        if (restored != nullptr) {
            nodes.append(restored);
            if (restored->restoreState(stream))
                in.i32(index);
        }
        if (!in.ok || index != i) {
            if (restored != nullptr)
                Log::error("%s(): can't restore \"%s\" node\n", caller, restored->getTypeName());
            for (Node *made : nodes)
                delete made;
            return 0;
        }
    }
    out.append(nodes);
    return 1;
}
