// The object's part of its node element and of its clones.
//
// The element holds one "surface" child per surface, each with a "name" and the options that
// differ from their defaults (and "material" and "property" children for private copies that
// hold something of their own), then a "body" child when the object has a body. Reading
// matches the elements to the surfaces by position when their names come in the surfaces'
// order, else each element's name is a pattern over the surface names.

#include "objects/Object.h"

#include "corelib/Log.h"
#include "corelib/String.h"
#include "corelib/Xml.h"
#include "objects/ObjectDecal.h"
#include "physics/Body.h"
#include "render/core/Material.h"
#include "world/Property.h"

#include <cmath>

namespace {

// The option bits and masks in the order they are read and written, through the object's own
// accessors.
struct ObjectOptionAttribute {
    const char *name;
    // Both accessors take the surface number last, so set is called as (value, surface).
    void (Object::*set)(int, int);
    int (Object::*get)(int) const;
    // Saving leaves out a value equal to this. Loading uses it for the integer rows only: an
    // absent bool row gives a literal 1, so the default of the bool rows has to stay 1.
    int default_value;
};

// The bool rows must come first, as the row's position alone decides whether its attribute is read
// and written as a bool or as an integer. A new bool option goes before "light_mask", with the
// count below raised by one.
const ObjectOptionAttribute OBJECT_OPTION_ATTRIBUTES[] = {
    {"decal", &Object::setDecal, &Object::getDecal, 1},
    {"cast_shadow", &Object::setCastShadow, &Object::getCastShadow, 1},
    {"receive_shadow", &Object::setReceiveShadow, &Object::getReceiveShadow, 1},
    {"cast_world_shadow", &Object::setCastWorldShadow, &Object::getCastWorldShadow, 1},
    {"receive_world_shadow", &Object::setReceiveWorldShadow, &Object::getReceiveWorldShadow, 1},
    {"intersection", &Object::setIntersection, &Object::getIntersection, 1},
    {"collision", &Object::setCollision, &Object::getCollision, 1},
    {"light_mask", &Object::setLightMask, &Object::getLightMask, 1},
    {"decal_mask", &Object::setDecalMask, &Object::getDecalMask, 1},
    {"viewport_mask", &Object::setViewportMask, &Object::getViewportMask, 1},
    {"intersection_mask", &Object::setIntersectionMask, &Object::getIntersectionMask, 1},
    {"collision_mask", &Object::setCollisionMask, &Object::getCollisionMask, 1},
    {"min_parent", &Object::setMinParent, &Object::getMinParent, 1},
    {"max_parent", &Object::setMaxParent, &Object::getMaxParent, 1},
};
// Rows 0 to 6, "decal" to "collision", are bools; row 7, "light_mask", is the first integer.
constexpr int OBJECT_NUM_BOOL_ATTRIBUTES = 7;

struct ObjectDistanceAttribute {
    const char *name;
    void (Object::*set)(float, int);
    float (Object::*get)(int) const;
    float default_value;
};

// An object that was never given distances writes none of these, and an absent attribute reads
// back as the value here, so changing a default changes what existing files mean.
const ObjectDistanceAttribute OBJECT_DISTANCE_ATTRIBUTES[] = {
    {"min_visible_distance", &Object::setMinVisibleDistance, &Object::getMinVisibleDistance, -1e9f},
    {"max_visible_distance", &Object::setMaxVisibleDistance, &Object::getMaxVisibleDistance, 1e9f},
    {"min_fade_distance", &Object::setMinFadeDistance, &Object::getMinFadeDistance, 0.0f},
    {"max_fade_distance", &Object::setMaxFadeDistance, &Object::getMaxFadeDistance, 0.0f},
};

int objectIntArg(const Xml *xml, const char *name, int default_value) {
    return xml->isArg(name) ? xml->getIntArg(name) : default_value;
}

// A distance that is not a number would break every comparison made with it, and one beyond
// the float range would be written as a text that reads back as 0: either keeps the default,
// logged.
float objectFloatArg(const Xml *xml, const char *name, float default_value) {
    if (!xml->isArg(name))
        return default_value;
    float value = xml->getFloatArg(name);
    if (!std::isfinite(value)) {
        Log::error("Object::loadWorld(): bad \"%s\" value\n", name);
        return default_value;
    }
    return value;
}

// The "surface" children that carry a name, in document order.
Vector<const Xml *> objectNamedSurfaces(const Xml *xml) {
    // The index in this list is what a "parent" attribute counts by: elements without a name take
    // no number.
    Vector<const Xml *> surfaces;
    for (int i = 0; i < xml->getNumChilds(); i++) {
        const Xml *child = xml->getChild(i);
        if (child->getName() == "surface" && child->isArg("name"))
            surfaces.append(child);
    }
    return surfaces;
}

} // namespace

// Makes the clone's surfaces match this object's, dropping what the clone held before. Private
// materials and properties, decal pieces and the body are cloned, while shared materials and
// properties are only pointed to. The base part of the node is copied last.
Object *Object::copy(Object *clone) const {
    clone->uses_parent_levels = uses_parent_levels;
    clone->uses_distances = uses_distances;
    clone->uses_fades = uses_fades;
    clone->min_distance = min_distance;
    clone->max_distance = max_distance;
    clone->release_surfaces();
    clone->surface_options.clear();
    clone->surface_options.resize(getNumSurfaces());
    for (int i = 0; i < getNumSurfaces(); i++) {
        const SurfaceOptions &source = surface_options[i];
        SurfaceOptions &target = clone->surface_options[i];
        // The fields are set one by one instead of assigning the whole struct, which would also
        // copy the source's list of decal pieces and leave two objects listing the same ones.
        target = SurfaceOptions();
        target.options = source.options;
        target.light_mask = source.light_mask;
        target.decal_mask = source.decal_mask;
        target.viewport_mask = source.viewport_mask;
        target.intersection_mask = source.intersection_mask;
        target.collision_mask = source.collision_mask;
        target.material_private = source.material_private;
        target.property_private = source.property_private;
        target.material = source.material_private ? source.material->clone() : source.material;
        target.property = source.property_private ? source.property->clone() : source.property;
        for (ObjectDecal *piece : source.decals) {
            // The new piece is made for the clone, then enters its decal's list through joinDecal
            // and the surface's list here. Both are needed: the surface's list owns it, and the
            // decal has to know of it.
            ObjectDecal *copy = piece->clone(clone);
            copy->joinDecal();
            target.decals.append(copy);
        }
    }
    clone->surface_distances = surface_distances;
    clone->surface_bounds = surface_bounds;
    // Without a body here, the clone keeps whatever body it already has.
    if (body != nullptr)
        clone->replace_body(body->clone(clone));
    Node::copy(clone);
    return clone;
}

// The surfaces are brought up to date first, because the elements are matched against their number
// and names. A failure returns before the node part is read, and what was already applied stays
// applied.
int Object::loadWorld(const Xml *xml) {
    update_surfaces();
    if (!load_surfaces(xml) || !load_body(xml))
        return 0;
    return Node::loadWorld(xml);
}

// By position when the named elements are exactly the surfaces in order, else by pattern.
int Object::load_surfaces(const Xml *xml) {
    // count is the number of named elements that have matched the surfaces in order so far; -1
    // marks a mismatch and ends the loop. For surfaces a, b the elements a, b give 2 and load by
    // position, while b, a give -1 at once and load by pattern.
    int num = getNumSurfaces(), count = 0;
    for (int i = 0; i < xml->getNumChilds() && count != -1; i++) {
        const Xml *child = xml->getChild(i);
        if (child->getName() != "surface")
            continue;
        if (!child->isArg("name")) {
            Log::warning("Object::loadWorld(): can't find surface name\n");
        } else if (count == num) {
            Log::warning("Object::loadWorld(): different number of surfaces\n");
            count = -1;
        } else if (getSurfaceName(count) == nullptr ||
                   child->getArg("name") != getSurfaceName(count)) {
            String names;
            for (int j = 0; j < num; j++)
                names += String::format("\"%s\" ", getSurfaceName(j));
            Log::warning("Object::loadWorld(): wrong surface name: \"%s\"\n",
                         child->getArg("name").get());
            Log::warning("Object::loadWorld(): surface names are: %s\n", names.get());
            count = -1;
        } else {
            count++;
        }
    }
    // Too few elements is no error: those present are then applied by pattern, and a surface that
    // none of them matches keeps its settings.
    if (count > 0 && count < num)
        Log::warning("Object::loadWorld(): different number of surfaces\n");
    Vector<const Xml *> elements = objectNamedSurfaces(xml);
    if (count > 0 && count == num) {
        // count equal to num means that each named element matched and none was left over, so
        // elements has exactly num entries and elements[i] belongs to surface i. A parent number
        // is therefore a surface number as well.
        for (int i = 0; i < num; i++) {
            int parent = objectIntArg(elements[i], "parent", -1);
            if (parent < -1 || parent >= num) {
                Log::warning("Object::loadWorld(): can't find \"%d\" parent\n", parent);
                parent = -1;
            }
            if (!load_surface(elements[i], parent, i))
                return 0;
        }
        return 1;
    }
    for (const Xml *element : elements) {
        int parent = objectIntArg(element, "parent", -1);
        if (parent != -1) {
            // Here the parent is a position among the named elements, which need not be a surface
            // number, so it is translated through that element's name. With elements b, a over
            // surfaces a, b, parent 0 means element b, which is surface 1. A number that can't be
            // resolved leaves the surface without a parent.
            int found = parent >= 0 && parent < elements.size()
                            ? findSurface(elements[parent]->getArg("name").get())
                            : -1;
            if (found == -1)
                Log::warning("Object::loadWorld(): can't find \"%d\" parent\n", parent);
            parent = found;
        }
        const char *pattern = element->getArg("name").get();
        int matched = 0;
        // The loop goes on after a match, so one pattern can set many surfaces. When several
        // elements match the same surface, the last one decides its options, since load_surface
        // also sets the absent ones to their defaults.
        for (int i = 0; i < num; i++) {
            const char *surface_name = getSurfaceName(i);
            if (surface_name == nullptr || !String::match(pattern, surface_name))
                continue;
            matched = 1;
            if (!load_surface(element, parent, i))
                return 0;
        }
        if (!matched)
            Log::warning("Object::loadWorld(): can't find \"%s\" surface\n", pattern);
    }
    return 1;
}

// Absent attributes give their defaults; the setters apply their clamps.
int Object::load_surface(const Xml *xml, int parent, int surface) {
    setEnabled(xml->isArg("enabled") ? xml->getBoolArg("enabled") : 1, surface);
    setFolded(xml->isArg("folded") ? xml->getBoolArg("folded") : 0, surface);
    setParent(parent, surface);
    // i advances once per row, in the test that picks the bool or the integer reading.
    for (int i = 0; const ObjectOptionAttribute &attribute : OBJECT_OPTION_ATTRIBUTES) {
        int value = i++ < OBJECT_NUM_BOOL_ATTRIBUTES
                        ? (xml->isArg(attribute.name) ? xml->getBoolArg(attribute.name) : 1)
                        : objectIntArg(xml, attribute.name, attribute.default_value);
        (this->*attribute.set)(value, surface);
    }
    for (const ObjectDistanceAttribute &attribute : OBJECT_DISTANCE_ATTRIBUTES)
        (this->*attribute.set)(objectFloatArg(xml, attribute.name, attribute.default_value),
                               surface);
    setMaxShadowSplit(objectIntArg(xml, "max_shadow_split", MAX_SHADOW_SPLIT), surface);
    return load_surface_children(xml, surface);
}

// Unlike the options, an absent "material" or "property" attribute leaves what the surface already
// has.
int Object::load_surface_children(const Xml *xml, int surface) {
    if (xml->isArg("material")) {
        const char *name = xml->getArg("material").get();
        setMaterial(name, surface);
        // The child is read only if the surface has a material after setMaterial, and it goes into
        // what getMaterialInherit returns. Without a material the child is ignored and loading
        // goes on.
        if (getMaterial(surface) != nullptr && xml->isChild("material") &&
            !getMaterialInherit(surface)->loadWorld(xml->getChild("material"))) {
            Log::error("Object::loadWorld(): can't load \"%s\" material\n", name);
            return 0;
        }
    }
    if (xml->isArg("property")) {
        const char *name = xml->getArg("property").get();
        setProperty(name, surface);
        if (getProperty(surface) != nullptr && xml->isChild("property") &&
            !getPropertyInherit(surface)->loadWorld(xml->getChild("property"))) {
            Log::error("Object::loadWorld(): can't load \"%s\" property\n", name);
            return 0;
        }
    }
    return 1;
}

// A body read over an existing one replaces it: the old body is detached and deleted.
void Object::replace_body(Body *new_body) {
    if (Body *old = body) {
        // The member is cleared before the old body is detached and deleted, so that code reached
        // from those calls finds no body on the object instead of one that is going away.
        body = nullptr;
        // A body that has since been given to another object is not detached from that one.
        if (old->getObject() == this)
            old->setObject(nullptr, 0);
        delete old;
    }
    body = new_body;
    if (new_body != nullptr)
        new_body->setObject(this, 0);
}

int Object::load_body(const Xml *xml) {
    // No "body" child is not an error, and an existing body stays.
    if (!xml->isChild("body"))
        return 1;
    const Xml *child = xml->getChild("body");
    if (!child->isArg("type")) {
        Log::error("Object::loadWorld(): can't find body type\n");
        return 0;
    }
    const char *type = child->getArg("type").get();
    Body *created = Body::createBody(type);
    if (created == nullptr) {
        Log::error("Object::loadWorld(): unknown body type \"%s\"\n", type);
        return 0;
    }
    // The body is attached before it reads its element, so its loading can already reach the
    // object. The previous body is gone from here on: if the reading fails, the new one is deleted
    // too and the object ends up without a body.
    replace_body(created);
    if (!created->loadWorld(child)) {
        Log::error("Object::loadWorld(): can't load \"%s\" body\n", type);
        replace_body(nullptr);
        return 0;
    }
    return 1;
}

// Writes the surfaces in order, one element each, which is what lets loading match them by
// position. On failure the elements already added remain in xml.
int Object::saveWorld(Xml *xml) const {
    for (int i = 0; i < getNumSurfaces(); i++) {
        if (!save_surface(xml->addChild("surface"), i))
            return 0;
    }
    if (body != nullptr && !body->saveWorld(xml->addChild("body"))) {
        Log::error("Object::saveWorld(): can't save \"%s\" body\n", body->getTypeName());
        return 0;
    }
    return Node::saveWorld(xml);
}

// A private copy's child element that ends up empty is dropped again.
template <class Item>
static int objectSavePrivate(Xml *xml, const char *kind, const Item *item) {
    // The element has to exist before the item can write into it, so whether it was needed is
    // known only afterwards. Once removed it belongs to the caller, hence the delete. The
    // attribute with the name is written separately and stays.
    Xml *child = xml->addChild(kind);
    if (!item->saveWorld(child))
        return 0;
    if (child->getNumArgs() == 0 && child->getNumChilds() == 0)
        delete xml->removeChild(child);
    return 1;
}

int Object::save_surface(Xml *xml, int surface) const {
    const SurfaceDistances &d = surface_distances[surface];
    xml->setArg("name", getSurfaceName(surface));
    if (!d.enabled)
        xml->setBoolArg("enabled", 0);
    if (d.folded)
        xml->setBoolArg("folded", 1);
    // Since one element is written per surface in order, this surface number is also the element's
    // position, so it holds for both ways of loading.
    if (d.parent != -1)
        xml->setIntArg("parent", d.parent);
    for (int i = 0; const ObjectOptionAttribute &attribute : OBJECT_OPTION_ATTRIBUTES) {
        int value = (this->*attribute.get)(surface);
        // i must advance for a skipped row too. If it did not, a surface with the seven bools at
        // their defaults would reach "light_mask" with i at 0 and write the mask as a bool.
        if (value == attribute.default_value)
            i++;
        else if (i++ < OBJECT_NUM_BOOL_ATTRIBUTES)
            xml->setBoolArg(attribute.name, value);
        else
            xml->setIntArg(attribute.name, value);
    }
    for (const ObjectDistanceAttribute &attribute : OBJECT_DISTANCE_ATTRIBUTES) {
        float value = (this->*attribute.get)(surface);
        if (value != attribute.default_value)
            xml->setFloatArg(attribute.name, value);
    }
    if (d.max_shadow_split != MAX_SHADOW_SPLIT)
        xml->setIntArg("max_shadow_split", d.max_shadow_split);
    const SurfaceOptions &options = surface_options[surface];
    if (options.material != nullptr) {
        // The name is written for a private copy as well, because loading sets the material by
        // name first and only then applies the child's content to it.
        xml->setArg("material", getMaterialName(surface));
        if (options.material_private && !objectSavePrivate(xml, "material", options.material)) {
            Log::error("Object::saveWorld(): can't save \"%s\" material\n",
                       getMaterialName(surface));
            return 0;
        }
    }
    if (options.property != nullptr) {
        xml->setArg("property", getPropertyName(surface));
        if (options.property_private && !objectSavePrivate(xml, "property", options.property)) {
            Log::error("Object::saveWorld(): can't save \"%s\" property\n",
                       getPropertyName(surface));
            return 0;
        }
    }
    return 1;
}
