// The object's part of a saved state and of its hierarchy records.
//
// The state: the number of surfaces (uint16); per surface the enabled and folded bytes, the
// parent, the option bits, the five masks and the two parent levels (int32 each), the four
// distances (float32), the shadow splits (int8), then the material and the property, each as a
// byte 0 when the surface has none, else a byte 1, the name and a byte telling whether the
// private copy's own state follows; then a byte 1, the body's type id (uint8) and its state
// when the object has a body, else a byte 0; then the node's state. A restored body keeps the
// placement of its own record: the node's transform does not set it again.
//
// The hierarchy record: per surface the number of decal pieces (int32) and their states, then
// a byte 1 and the body's hierarchy record when there is a body, else a byte 0; then the node's.

#include "objects/Object.h"

#include "corelib/Log.h"
#include "objects/ObjectDecal.h"
#include "objects/ObjectDecalPiece.h"
#include "physics/Body.h"
#include "render/core/Material.h"
#include "render/resources/StateStream.h"
#include "world/Property.h"

#include <cmath>

namespace {

// One surface's fixed fields as they travel.
struct ObjectSurfaceRecord {
    int enabled = 1;
    int folded = 0;
    int parent = -1;
    int options[6] = {};
    int min_parent = 1;
    int max_parent = 1;
    float distances[4] = {};
    unsigned char max_shadow_split = 4;
};

template <class Transfer, class Record>
void objectTransferSurface(Transfer &io, Record &record) {
    io.byte(record.enabled);
    io.byte(record.folded);
    io.i32(record.parent);
    for (auto &value : record.options)
        io.i32(value);
    io.i32(record.min_parent);
    io.i32(record.max_parent);
    for (auto &value : record.distances)
        io.f32(value);
    io.byte(record.max_shadow_split);
}

// StateWriter takes values, StateReader references: one description serves both.
struct ObjectRecordWriter {
    StateWriter out;
    void byte(int value) { out.byte(value); }
    void i32(int value) { out.i32(value); }
    void f32(float value) { out.f32(value); }
};

// A private copy's own state follows its name; a library one is named only.
template <class Item>
int objectSaveSurfaceItem(StateWriter &out, Stream &stream, const Item *item, int own,
                          const char *name) {
    out.byte(item != nullptr);
    if (item == nullptr)
        return 1;
    out.text(name != nullptr ? name : "");
    out.byte(own);
    return !own || !out.ok || item->saveState(stream);
}

// The material or property of a surface: the name through the setter, then the private copy's
// own state.
template <class Item>
int objectRestoreSurfaceItem(Object *object, Stream &stream, int surface, const char *kind,
                             Item *(Object::*set)(const char *, int),
                             Item *(Object::*inherit)(int)) {
    StateReader in(stream);
    unsigned char present = 0, own = 0;
    String name;
    in.byte(present);
    if (present) {
        in.text(name);
        in.byte(own);
    }
    if (!in.ok) {
        Log::error("Object::restoreState(): unexpected end of stream\n");
        return 0;
    }
    if (!present)
        return 1;
    (object->*set)(name.get(), surface);
    if (!own)
        return 1;
    Item *item = (object->*inherit)(surface);
    if (item == nullptr) {
        Log::error("Object::restoreState(): %s is NULL\n", kind);
        return 0;
    }
    if (!item->restoreState(stream)) {
        Log::error("Object::restoreState(): can't restore \"%s\" %s\n", name.get(), kind);
        return 0;
    }
    return 1;
}

} // namespace

int Object::saveState(Stream &stream) const {
    StateWriter out(stream);
    out.ok = stream.writeUShort(static_cast<unsigned short>(getNumSurfaces()));
    for (int i = 0; i < getNumSurfaces() && out.ok; i++) {
        const SurfaceOptions &o = surface_options[i];
        const SurfaceDistances &d = surface_distances[i];
        ObjectSurfaceRecord record{d.enabled,
                                   d.folded,
                                   d.parent,
                                   {o.options, o.light_mask, o.decal_mask, o.viewport_mask,
                                    o.intersection_mask, o.collision_mask},
                                   d.min_parent,
                                   d.max_parent,
                                   {d.min_visible_distance, d.max_visible_distance,
                                    d.min_fade_distance, d.max_fade_distance},
                                   static_cast<unsigned char>(d.max_shadow_split)};
        ObjectRecordWriter writer{out};
        objectTransferSurface(writer, record);
        out.ok = writer.out.ok;
        if (!objectSaveSurfaceItem(out, stream, o.material, o.material_private,
                                   getMaterialName(i))) {
            Log::error("Object::saveState(): can't save \"%s\" material\n", getMaterialName(i));
            return 0;
        }
        if (!objectSaveSurfaceItem(out, stream, o.property, o.property_private,
                                   getPropertyName(i))) {
            Log::error("Object::saveState(): can't save \"%s\" property\n", getPropertyName(i));
            return 0;
        }
    }
    out.byte(body != nullptr);
    if (body != nullptr) {
        out.byte(body->getType());
        if (out.ok && !body->saveState(stream)) {
            Log::error("Object::saveState(): can't save \"%s\" body\n", body->getTypeName());
            return 0;
        }
    }
    if (!out.ok) {
        Log::error("Object::saveState(): can't write state\n");
        return 0;
    }
    return Node::saveState(stream);
}

int Object::restoreState(Stream &stream) {
    update_surfaces();
    StateReader in(stream);
    unsigned short num = 0;
    in.ok = stream.readUShortArray(&num, 1);
    if (!in.ok || num != getNumSurfaces()) {
        Log::error("Object::restoreState(): bad surfaces number\n");
        return 0;
    }
    for (int i = 0; i < num; i++) {
        if (!restore_surface(stream, i))
            return 0;
    }
    unsigned char has_body = 0, type = 0;
    in.byte(has_body);
    if (in.ok && has_body)
        in.byte(type);
    if (!in.ok) {
        Log::error("Object::restoreState(): unexpected end of stream\n");
        return 0;
    }
    if (has_body) {
        Body *created = Body::createBody(type);
        if (created == nullptr) {
            Log::error("Object::restoreState(): unknown body type %d\n", type);
            return 0;
        }
        replace_body(created);
        if (!created->restoreState(stream)) {
            Log::error("Object::restoreState(): can't restore \"%s\" body\n",
                       created->getTypeName());
            replace_body(nullptr);
            return 0;
        }
        // The body's record holds its own placement, motion and contacts. The node's transform
        // that follows is the same place: passed on, it would set the body anew (clearing its
        // velocities and contacts), so the body stands aside meanwhile and the node's bounds are
        // refreshed from it afterwards.
        Body *restored = body;
        body = nullptr;
        const int ret = Node::restoreState(stream);
        body = restored;
        update_spatial();
        return ret;
    }
    return Node::restoreState(stream);
}

// A record is applied only once it has arrived whole and its parent names a surface of the
// object, so a damaged stream leaves the surface at its defaults.
int Object::restore_surface(Stream &stream, int surface) {
    StateReader in(stream);
    ObjectSurfaceRecord record;
    objectTransferSurface(in, record);
    if (!in.ok) {
        Log::error("Object::restoreState(): unexpected end of stream\n");
        return 0;
    }
    if (record.parent < -1 || record.parent >= getNumSurfaces()) {
        Log::error("Object::restoreState(): bad surface parent %d\n", record.parent);
        return 0;
    }
    for (float distance : record.distances) {
        if (std::isnan(distance)) {
            Log::error("Object::restoreState(): bad surface distance\n");
            return 0;
        }
    }
    setEnabled(record.enabled, surface);
    setFolded(record.folded, surface);
    setParent(record.parent, surface);
    SurfaceOptions &o = surface_options[surface];
    o.options = record.options[0];
    o.light_mask = record.options[1];
    o.decal_mask = record.options[2];
    o.viewport_mask = record.options[3];
    o.intersection_mask = record.options[4];
    o.collision_mask = record.options[5];
    setMinParent(record.min_parent, surface);
    setMaxParent(record.max_parent, surface);
    setMinVisibleDistance(record.distances[0], surface);
    setMaxVisibleDistance(record.distances[1], surface);
    setMinFadeDistance(record.distances[2], surface);
    setMaxFadeDistance(record.distances[3], surface);
    setMaxShadowSplit(static_cast<signed char>(record.max_shadow_split), surface);
    return objectRestoreSurfaceItem(this, stream, surface, "material", &Object::setMaterial,
                                    &Object::getMaterialInherit) &&
           objectRestoreSurfaceItem(this, stream, surface, "property", &Object::setProperty,
                                    &Object::getPropertyInherit);
}

int Object::saveHierarchy(Stream &stream) const {
    StateWriter out(stream);
    for (const SurfaceOptions &options : surface_options) {
        out.i32(options.decals.size());
        for (const ObjectDecal *piece : options.decals) {
            if (out.ok && !piece->saveState(stream)) {
                Log::error("Object::saveHierarchy(): can't save ObjectDecal\n");
                return 0;
            }
        }
    }
    out.byte(body != nullptr);
    if (body != nullptr && out.ok && !body->saveHierarchy(stream)) {
        Log::error("Object::saveHierarchy(): can't save \"%s\" body\n", body->getTypeName());
        return 0;
    }
    if (!out.ok) {
        Log::error("Object::saveHierarchy(): can't write hierarchy\n");
        return 0;
    }
    return Node::saveHierarchy(stream);
}

// Each surface's pieces are appended to its list; a piece saved on another object or surface
// than the one it is restored into is refused, so that no list holds a piece that points
// elsewhere.
int Object::restoreHierarchy(Stream &stream) {
    StateReader in(stream);
    for (int i = 0; i < getNumSurfaces(); i++) {
        int num = 0;
        in.count(num);
        for (int k = 0; k < num && in.ok; k++) {
            auto *piece = new ObjectDecalPiece();
            if (!piece->restoreState(stream) || piece->getObject() != this ||
                piece->getSurface() != i) {
                delete piece;
                Log::error("Object::restoreHierarchy(): can't restore ObjectDecal\n");
                return 0;
            }
            addObjectDecal(piece, i);
            piece->joinDecal();
        }
    }
    unsigned char has_body = 0;
    in.byte(has_body);
    if (!in.ok) {
        Log::error("Object::restoreHierarchy(): unexpected end of stream\n");
        return 0;
    }
    if (has_body && body == nullptr) {
        Log::error("Object::restoreHierarchy(): body is NULL\n");
        return 0;
    }
    if (has_body && !body->restoreHierarchy(stream)) {
        Log::error("Object::restoreHierarchy(): can't restore \"%s\" body\n", body->getTypeName());
        return 0;
    }
    return Node::restoreHierarchy(stream);
}
