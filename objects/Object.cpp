/*
 * Holds what a scene object knows about each of its surfaces (material, property, distances, decal
 * pieces, sector link) and its link to a physics body. Most distance setters end in
 * update_distances, which folds the surfaces into one range and a few flags for the whole object.
 * Materials and properties go through one set of templates that tracks whether a surface owns its
 * item or shares a library one. Both the destructor and update_surfaces let go of everything
 * through release_surfaces, so any new per-surface resource must be released there. The static
 * sweeps at the end visit the live objects when a library item goes away.
 */
#include "objects/Object.h"

#include "corelib/Log.h"
#include "corelib/String.h"
#include "objects/ObjectDecal.h"
#include "physics/Body.h"
#include "render/core/Material.h"
#include "world/NodeWorld.h"
#include "world/Property.h"
#include "world/WorldSectorBase.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// A null name and a missing world both give null, so the caller has to look at the name to tell
// "none asked for" from "not found".
Material *objectFindMaterial(const char *name) {
    NodeWorld *world = NodeWorld::get();
    return name != nullptr && world != nullptr ? world->findMaterial(name) : nullptr;
}

Property *objectFindProperty(const char *name) {
    NodeWorld *world = NodeWorld::get();
    return name != nullptr && world != nullptr ? world->findProperty(name) : nullptr;
}

// Every live object node.
Vector<Object *> objectNodes() {
    Vector<Node *> nodes;
    Node::getNodes(nodes);
    Vector<Object *> objects;
    for (Node *node : nodes) {
        if (Object *object = node->isObject() ? dynamic_cast<Object *>(node) : nullptr)
            objects.append(object);
    }
    return objects;
}

// A level is kept in a short: a larger one saturates rather than wrap to a negative level.
short object_parent_level(int parent) {
    // So 40000 is kept as 32767, and -3 as 0.
    return static_cast<short>(std::clamp(parent, 0, int(std::numeric_limits<short>::max())));
}

} // namespace

Object::Object(int type) : ObjectBase(type) {}

Object::~Object() {
    // The object owns its body. The link is cut on both sides before the delete, so that the
    // body's destructor finds no half-destroyed object to call back.
    if (Body *owned = body) {
        owned->setObject(nullptr, 1);
        body = nullptr;
        delete owned;
    }
    release_surfaces();
}

void Object::release_surfaces() {
    // Counts the stored entries rather than asking getNumSurfaces: update_surfaces calls this
    // while the arrays still describe the old surfaces, whose number may differ from the new one.
    for (int i = 0; i < surface_options.size(); i++) {
        release_material(i);
        release_property(i);
        SurfaceOptions &options = surface_options[i];
        if (options.sector != nullptr) {
            // The sector is told first and the link cleared after, so neither side keeps a
            // reference to the other.
            options.sector->removeObjectSurface(this, i);
            options.sector = nullptr;
        }
        removeObjectDecals(i);
    }
}

// Unlike a plain reset of the arrays, the rebuild lets go of the pieces and sector links first,
// so that no decal or sector keeps a surface that no longer exists.
void Object::update_surfaces() {
    // Puts each surface back to its defaults: materials, properties, distances and decals set
    // earlier are lost, and callers have to set them again.
    release_surfaces();
    uses_parent_levels = uses_distances = uses_fades = 0;
    min_distance = -1e9f;
    max_distance = 1e9f;
    surface_options.clear();
    surface_distances.clear();
    surface_bounds.clear();
    surface_boxes.clear();
    surface_box_unions.clear();
    surface_boxes_on = 0;
    int num = get_num_surfaces();
    surface_options.resize(num);
    surface_distances.resize(num);
    surface_bounds.resize(num);
    for (int i = 0; i < num; i++) {
        surface_options[i] = SurfaceOptions();
        surface_distances[i] = SurfaceDistances();
        surface_bounds[i] = SurfaceBounds();
    }
}

void Object::update_distances() {
    // Starts with the range turned inside out, so the first surface sets both ends. Without
    // surfaces it stays that way, a range that contains no distance.
    float min = 1e9f, max = -1e9f;
    uses_parent_levels = uses_distances = uses_fades = 0;
    for (const SurfaceDistances &d : surface_distances) {
        uses_parent_levels |= d.min_parent != 1 || d.max_parent != 1;
        uses_distances |= d.min_visible_distance != -1e9f || d.max_visible_distance != 1e9f;
        uses_fades |= d.min_fade_distance > 1e-6f || d.max_fade_distance > 1e-6f;
        min = std::min(min, d.min_visible_distance);
        // The maximum fade lies beyond the visible range and widens it, while the minimum fade
        // lies inside and is left out. Surfaces of 0 to 100 with fade 10 and 50 to 200 without
        // fade give 0 to 200.
        max = std::max(max, d.max_visible_distance + d.max_fade_distance);
    }
    // One surface with a parent level other than 1 opens the range of the whole object, so that no
    // surface is ruled out by the object's own distance.
    if (uses_parent_levels) {
        min = -1e9f;
        max = 1e9f;
    }
    min_distance = min;
    max_distance = max;
}

int Object::findSurface(const char *name) const {
    // A null name fails the loop test at once and gives -1. The comparison is exact, and of
    // surfaces with the same name the first one wins.
    for (int i = 0; name != nullptr && i < getNumSurfaces(); i++) {
        const char *surface_name = getSurfaceName(i);
        if (surface_name != nullptr && strcmp(surface_name, name) == 0)
            return i;
    }
    return -1;
}

int Object::getSurfaceResource(int) const {
    return getID();
}

int Object::getNumTriangles(int) const {
    return 0;
}

int Object::getRandomPoint(vec3 &, vec3 &, vec3 &, int) {
    return 0;
}

void Object::setEnabled(int enable, int surface) {
    // Does not call update_distances, because the range takes in disabled surfaces as well.
    surface_distances[surface].enabled = static_cast<signed char>(enable);
}

void Object::set_option(int option, int enable, int surface) {
    int &options = surface_options[surface].options;
    // The option is a bit mask; the other bits of the surface keep their state.
    options = enable ? options | option : options & ~option;
}

void Object::setMinParent(int parent, int surface) {
    surface_distances[surface].min_parent = object_parent_level(parent);
    update_distances();
}

void Object::setMaxParent(int parent, int surface) {
    surface_distances[surface].max_parent = object_parent_level(parent);
    update_distances();
}

void Object::setMinVisibleDistance(float distance, int surface) {
    surface_distances[surface].min_visible_distance = distance;
    update_distances();
}

void Object::setMaxVisibleDistance(float distance, int surface) {
    surface_distances[surface].max_visible_distance = distance;
    update_distances();
}

void Object::setMinFadeDistance(float distance, int surface) {
    // Negative fades become 0, so a fade cannot shrink the range. The visible distances are not
    // clamped, as their default minimum is itself negative.
    surface_distances[surface].min_fade_distance = std::max(distance, 0.0f);
    update_distances();
}

void Object::setMaxFadeDistance(float distance, int surface) {
    surface_distances[surface].max_fade_distance = std::max(distance, 0.0f);
    update_distances();
}

void Object::setMaxShadowSplit(int split, int surface) {
    surface_distances[surface].max_shadow_split =
        static_cast<signed char>(std::clamp(split, 0, MAX_SHADOW_SPLIT));
    update_distances();
}

// Materials and properties of surfaces: the same operations over either slot of a surface.

template <class Item>
struct Object::ItemSlot {
    // Pointers to members, so that one function body can work on either the material or the
    // property of a surface. When own is set the surface holds a private item that it must delete;
    // otherwise the item is shared.
    Item *SurfaceOptions::*item;
    unsigned char SurfaceOptions::*own;
    const char *function;
    const char *kind;
    Item *(*find)(const char *name);
};

const Object::ItemSlot<Material> Object::MATERIAL_SLOT = {
    &SurfaceOptions::material, &SurfaceOptions::material_private, "setMaterial", "material",
    objectFindMaterial};
const Object::ItemSlot<Property> Object::PROPERTY_SLOT = {
    &SurfaceOptions::property, &SurfaceOptions::property_private, "setProperty", "property",
    objectFindProperty};

template <class Item>
void Object::release_item(const ItemSlot<Item> &slot, int surface) {
    SurfaceOptions &options = surface_options[surface];
    // Only a private item is deleted, since others may still use a shared one. Clearing both
    // fields makes a second release harmless.
    if (options.*slot.own)
        delete (options.*slot.item);
    options.*slot.own = 0;
    options.*slot.item = nullptr;
}

// A name that is not found is reported; null asks for none.
template <class Item>
Item *Object::find_item(const ItemSlot<Item> &slot, const char *name) {
    Item *item = slot.find(name);
    if (name != nullptr && item == nullptr)
        Log::error("Object::%s(): can't find \"%s\" %s\n", slot.function, name, slot.kind);
    return item;
}

template <class Item>
Item *Object::set_item(const ItemSlot<Item> &slot, const char *name, int surface) {
    // The old item goes before the new name is looked up, so an unknown name leaves the surface
    // with none. The pattern form below keeps the old items in that case.
    release_item(slot, surface);
    return surface_options[surface].*slot.item = find_item(slot, name);
}

template <class Item>
void Object::set_item(const ItemSlot<Item> &slot, const char *name, const char *pattern) {
    // Looked up once, so a wrong name is reported once and no surface changes. A null name goes on
    // and clears the surfaces that match.
    Item *item = find_item(slot, name);
    if (name != nullptr && item == nullptr)
        return;
    for (int i = 0; i < getNumSurfaces(); i++) {
        const char *surface_name = getSurfaceName(i);
        if (surface_name != nullptr && String::match(pattern, surface_name)) {
            release_item(slot, i);
            surface_options[i].*slot.item = item;
        }
    }
}

template <class Item>
Item *Object::inherit_item(const ItemSlot<Item> &slot, int surface) {
    SurfaceOptions &options = surface_options[surface];
    // The first call swaps the shared item for a child made by inherit and marks it as owned;
    // later calls return the same child. Changes to it then leave the other surfaces with the
    // shared item alone. A surface without an item stays without one.
    if (options.*slot.item != nullptr && !(options.*slot.own)) {
        options.*slot.item = (options.*slot.item)->inherit();
        options.*slot.own = 1;
    }
    return options.*slot.item;
}

void Object::release_material(int surface) {
    release_item(MATERIAL_SLOT, surface);
}

void Object::release_property(int surface) {
    release_item(PROPERTY_SLOT, surface);
}

Material *Object::setMaterial(const char *name, int surface) {
    return set_item(MATERIAL_SLOT, name, surface);
}

void Object::setMaterial(const char *name, const char *pattern) {
    set_item(MATERIAL_SLOT, name, pattern);
}

Material *Object::getMaterialInherit(int surface) {
    return inherit_item(MATERIAL_SLOT, surface);
}

const char *Object::getMaterialName(int surface) const {
    const Material *material = surface_options[surface].material;
    return material != nullptr ? material->getName() : nullptr;
}

Property *Object::setProperty(const char *name, int surface) {
    return set_item(PROPERTY_SLOT, name, surface);
}

void Object::setProperty(const char *name, const char *pattern) {
    set_item(PROPERTY_SLOT, name, pattern);
}

Property *Object::getPropertyInherit(int surface) {
    return inherit_item(PROPERTY_SLOT, surface);
}

const char *Object::getPropertyName(int surface) const {
    const Property *property = surface_options[surface].property;
    return property != nullptr ? property->getName() : nullptr;
}

// Decal pieces.

void Object::addObjectDecal(ObjectDecal *decal, int surface) {
    SpinLockGuard guard(decal_lock);
    surface_options[surface].decals.append(decal);
}

ObjectDecal *Object::getObjectDecal(int num, int surface) const {
    ObjectDecal *piece = surface_options[surface].decals[num];
    // Brings the piece up to date before handing it out, as invalidateObjectDecals only marks
    // pieces. The index is not checked.
    piece->update();
    return piece;
}

void Object::removeObjectDecal(ObjectDecal *decal, int surface) {
    SpinLockGuard guard(decal_lock);
    ShortVector<ObjectDecal *> &pieces = surface_options[surface].decals;
    // Takes the piece out without deleting it. A piece that is not listed is no error: that is the
    // normal case when removeObjectDecals has already emptied the list.
    for (int i = 0; i < pieces.size(); i++) {
        if (pieces[i] == decal) {
            pieces.remove(i, 1);
            return;
        }
    }
}

// The list is emptied under the lock and the pieces deleted after it, since a piece's
// destructor takes itself out of this object's list.
void Object::removeObjectDecals(int surface) {
    // A separate list of the pointers, so a destructor that calls removeObjectDecal cannot change
    // what the loop walks. That call takes the same lock, so the guard's block must close before
    // the first delete.
    ShortVector<ObjectDecal *> pieces;
    {
        SpinLockGuard guard(decal_lock);
        pieces = surface_options[surface].decals;
        surface_options[surface].decals.clear();
    }
    for (ObjectDecal *piece : pieces)
        delete piece;
}

void Object::removeObjectDecals() {
    for (int i = 0; i < surface_options.size(); i++)
        removeObjectDecals(i);
}

void Object::invalidateObjectDecals() {
    for (const SurfaceOptions &options : surface_options) {
        for (ObjectDecal *piece : options.decals)
            piece->setDirty(1);
    }
}

// The body link.

void Object::setBody(Body *new_body, int update) {
    if (new_body == body)
        return;
    Body *previous = body;
    // The new link is in place before either body is told, so a call back into setBody with the
    // same body ends at the first test.
    body = new_body;
    // A body that already belongs to another object is left alone. The previous body is detached
    // but not deleted, so from here on it is no longer this object's to free.
    if (previous != nullptr && previous->getObject() == this)
        previous->setObject(nullptr, 1);
    if (new_body != nullptr)
        new_body->setObject(this, update);
}

BodyRigidBase *Object::getBodyRigid() const {
    return body != nullptr ? body->getBodyRigid() : nullptr;
}

void Object::flushBodyTransform() {
    if (body == nullptr)
        return;
    // Copies the body's transform to the object. The link is hidden meanwhile, because
    // transform_changed would otherwise send the transform straight back to the body it came from.
    Body *held = body;
    body = nullptr;
    setWorldTransform(held->getTransform());
    body = held;
}

void Object::transform_changed() {
    if (body != nullptr)
        body->setTransform(getWorldTransform());
}

// Sweeps after a library changed: a surface that uses the material (or a private child of it,
// one level down) loses it.

void Object::drop_material(const Material *material, int surface) {
    // Matches the material itself and its direct children; a child of a child is not matched. The
    // removed material is compared by address only.
    auto uses = [material](const Material *m) {
        return m != nullptr && (m == material || m->getParent() == material);
    };
    if (uses(surface_options[surface].material))
        setMaterial(nullptr, surface);
    for (ObjectDecal *piece : surface_options[surface].decals) {
        // The piece is updated first, so that the material tested is its current one.
        piece->update();
        if (uses(piece->getMaterial()))
            piece->setMaterial(nullptr);
    }
}

void Object::removeMaterial(const Material *material) {
    for (Object *object : objectNodes())
        object->clearSurfaceMaterials(material);
}

void Object::clearSurfaceMaterials(const Material *material) {
    for (int i = 0; i < getNumSurfaces(); i++)
        drop_material(material, i);
}

void Object::clearSurfaceProperties(const Property *property) {
    for (int i = 0; i < getNumSurfaces(); i++) {
        const Property *p = surface_options[i].property;
        if (p != nullptr && (p == property || p->getParent() == property))
            setProperty(nullptr, i);
    }
}

// The sector asks for a surface it listed: a number out of range names none.
void Object::releaseSurfaceSector(int surface, const WorldSectorBase *sector) {
    // The sector must match as well: a surface that has since moved to another sector keeps its
    // new link. The sector is not called back, since it is the one letting go.
    if (surface >= 0 && surface < getNumSurfaces() && surface_options[surface].sector == sector)
        surface_options[surface].sector = nullptr;
}

void Object::removeProperty(const Property *property) {
    for (Object *object : objectNodes())
        object->clearSurfaceProperties(property);
}

void Object::clearMaterialTextures() {
    // Goes through surfaces, not the library, so a material shared by several surfaces is cleared
    // once for each of them.
    for (Object *object : objectNodes()) {
        for (const SurfaceOptions &options : object->surface_options) {
            if (Material *material = options.material) {
                material->setReflectionTexture2D(nullptr);
                material->setReflectionTextureCube(nullptr);
            }
        }
    }
}
