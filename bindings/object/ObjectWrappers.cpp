// The Object rows through wrappers: body, surface parent, materials and properties by name,
// intersections and surface bounds.

#include "bindings/object/ObjectWrappers.h"

#include "bindings/world/ScriptArrays.h"
#include "objects/Object.h"
#include "render/core/Material.h"
#include "script/ScriptError.h"
#include "world/Property.h"

namespace {

// Turns names and loosely typed script values into checked calls on Object for a surface's
// material and property, and answers segment tests and surface bounds. Materials and properties
// share one set of templates: SurfaceItem maps an item type to its Object calls, and find_entry
// turns a name into an index or a script error. The setters by entry name take the surface's own
// copy through own_entry, change it and end with collapse, while their getters go through
// current_entry and change nothing. Code that follows a script_error relies on that call not
// returning.
const char *text(const char *name) {
    return name != nullptr ? name : "";
}

// What the named-entry wrappers do alike with a surface's material or property.
template <class Item>
struct SurfaceItem;

// The unspecialized SurfaceItem has no definition, so using the templates with any other item type
// fails to compile. A further kind of item needs a specialization with this same set of members.
template <>
struct SurfaceItem<Material> {
    static constexpr const char *noun = "material";
    static constexpr const char *setter = "Object::setMaterial";
    static Material *current(Object *object, int surface) { return object->getMaterial(surface); }
    static Material *inherit(Object *object, int surface) {
        return object->getMaterialInherit(surface);
    }
    // A material that keeps data of its own is its own data material. When getDataMaterial() leads
    // to another material, this copy overrides nothing and collapse may drop it.
    static int ownsNothing(Material *copy) { return copy->getDataMaterial() != copy; }
    // The two set overloads differ only in the last argument, an int for one surface number or a
    // string for a name pattern, so set_surface_item picks between them by the type it passes.
    static void set(Object *object, const char *name, int surface) {
        object->setMaterial(name, surface);
    }
    static void set(Object *object, const char *name, const char *pattern) {
        object->setMaterial(name, pattern);
    }
};

// Mirrors the Material specialization member for member, which lets the templates below work
// without asking which kind they hold. Only the question behind ownsNothing has another name here,
// getDefiningProperty.
template <>
struct SurfaceItem<Property> {
    static constexpr const char *noun = "property";
    static constexpr const char *setter = "Object::setProperty";
    static Property *current(Object *object, int surface) { return object->getProperty(surface); }
    static Property *inherit(Object *object, int surface) {
        return object->getPropertyInherit(surface);
    }
    static int ownsNothing(Property *copy) { return copy->getDefiningProperty() != copy; }
    static void set(Object *object, const char *name, int surface) {
        object->setProperty(name, surface);
    }
    static void set(Object *object, const char *name, const char *pattern) {
        object->setProperty(name, pattern);
    }
};

// The item of one surface, or of every surface whose name matches a pattern; a float surface
// number is refused, not converted.
template <class Item>
void set_surface_item(const char *caller, Object *object, const char *name,
                      const Variable &surface) {
    // A number is checked before it is used, since no row could do so for an argument whose type
    // is known only at run time. Its error names the Object method, while the type error below
    // names the wrapper given as caller.
    if (surface.getType() == Variable::INT) {
        object_check_surface(SurfaceItem<Item>::setter, object, surface.getInt());
        SurfaceItem<Item>::set(object, name, surface.getInt());
    } else if (surface.getType() == Variable::STRING) {
        // A pattern has no number to check. The characters are fetched and used within one
        // statement, so a temporary string behind get() would still be alive during the call.
        SurfaceItem<Item>::set(object, name, surface.getString().get());
    } else {
        String type;
        surface.getTypeName(type);
        script_error("%s(): unknown type of argument (%s)\n", caller, type.get());
    }
}

// A named entry of an item: the item and the entry's index, or a script error.
template <class Item>
struct Entry {
    // Not null once find_entry has returned. It is borrowed from the surface and must not be used
    // after collapse, which may put another item in its place.
    Item *item;
    // A position within this item, so the two fields have to be used together.
    int index;
};

// The search is a pointer to a const member function, so one body serves states, textures and
// parameters alike. That function has to answer -1 for an unknown name; kind is only the word for
// the message, as in: can't find "glow" state in "stone" material.
template <class Item>
Entry<Item> find_entry(const char *caller, Item *item, int (Item::*find)(const char *) const,
                       const char *kind, const char *name) {
    const char *noun = SurfaceItem<Item>::noun;
    // This test has to come before the search, which calls a member on the item. It also spares
    // current_entry and own_entry a null test of their own.
    if (item == nullptr)
        script_error("%s(): %s is NULL\n", caller, noun);
    int index = (item->*find)(name);
    if (index == -1) {
        script_error("%s(): can't find \"%s\" %s in \"%s\" %s\n", caller, text(name), kind,
                     text(item->getName()), noun);
    }
    return {item, index};
}

// The entry in the surface's own copy, made on first use.
template <class Item>
Entry<Item> own_entry(const char *caller, Object *object, int surface,
                      int (Item::*find)(const char *) const, const char *kind,
                      const char *name) {
    // The copy is obtained first, as an argument, and the name is looked up in that copy. The
    // index therefore fits the item that the setter is about to change, not the one the surface
    // held before.
    return find_entry(caller, SurfaceItem<Item>::inherit(object, surface), find, kind, name);
}

// The entry in the surface's current item; no copy is made.
template <class Item>
Entry<Item> current_entry(const char *caller, Object *object, int surface,
                          int (Item::*find)(const char *) const, const char *kind,
                          const char *name) {
    // Built like own_entry but on current(), so reading a value through it does not give the
    // surface a copy. A null item ends as a script error in find_entry.
    return find_entry(caller, SurfaceItem<Item>::current(object, surface), find, kind, name);
}

// A copy that overrides nothing any more gives way to the shared item it came from.
template <class Item>
void collapse(Object *object, Item *copy, int surface) {
    // Meant to run after the change was stored. On a copy fresh from own_entry, which overrides
    // nothing yet, it would put the shared item back before the new value was written.
    if (SurfaceItem<Item>::ownsNothing(copy)) {
        // The name is copied because it belongs to the very item that the next call replaces on
        // the surface; passing copy->getName() directly could leave set() reading a name that goes
        // away during the call.
        StringStack<256> name(text(copy->getName()));
        SurfaceItem<Item>::set(object, name.get(), surface);
    }
}

} // namespace

// Valid numbers run from 0 to getNumSurfaces() - 1. With 2 surfaces 0 and 1 pass while -1 and 2
// are errors; an object without surfaces refuses every number.
void object_check_surface(const char *caller, const Object *object, int surface) {
    if (surface < 0 || surface >= object->getNumSurfaces())
        script_error("%s(): bad surface number %d\n", caller, surface);
}

void object_set_body(Object *object, Body *body) {
    object->setBody(body, 1);
}

const BodyRigid *object_get_body_rigid(Object *) {
    return nullptr;
}

void object_set_parent(Object *object, int parent, int surface) {
    // The lower limit is -1, not 0, because -1 stands for the object itself. With 3 surfaces the
    // values -1 to 2 pass and 3 is refused.
    if (parent < -1 || parent >= object->getNumSurfaces())
        script_error("Object::setParent(): bad surface parent %d\n", parent);
    object->setParent(parent, surface);
}

// The item type is spelled out because it appears in none of the arguments and cannot be deduced.
void object_set_material(Object *object, const char *material, const Variable &surface) {
    set_surface_item<Material>("object_set_material", object, material, surface);
}

// The pattern of the setters by name: find the entry in the surface's copy, store the value, then
// let collapse decide whether the copy is still needed. The entry is not used after that last
// step.
void object_set_material_state(Object *object, const char *name, int value, int surface) {
    Entry<Material> entry = own_entry("object_set_material_state", object, surface,
                                      &Material::findState, "state", name);
    entry.item->setState(entry.index, value);
    collapse(object, entry.item, surface);
}

int object_get_material_state(Object *object, const char *name, int surface) {
    Entry<Material> entry = current_entry("object_get_material_state", object, surface,
                                          &Material::findState, "state", name);
    return entry.item->getStateValue(entry.index);
}

void object_set_material_texture(Object *object, const char *name, const char *texture,
                                 int surface) {
    Entry<Material> entry = own_entry("object_set_material_texture", object, surface,
                                      &Material::findTexture, "texture", name);
    entry.item->setImageTextureName(entry.index, texture);
    collapse(object, entry.item, surface);
}

// Passes on the pointer that the material gives, without copying the characters.
const char *object_get_material_texture(Object *object, const char *name, int surface) {
    Entry<Material> entry = current_entry("object_get_material_texture", object, surface,
                                          &Material::findTexture, "texture", name);
    return entry.item->getImageTextureName(entry.index);
}

void object_set_material_parameter(Object *object, const char *name, const vec4 &value,
                                   int surface) {
    Entry<Material> entry = own_entry("object_set_material_parameter", object, surface,
                                      &Material::findParameter, "parameter", name);
    entry.item->setParameterValue(entry.index, value);
    collapse(object, entry.item, surface);
}

vec4 object_get_material_parameter(Object *object, const char *name, int surface) {
    Entry<Material> entry = current_entry("object_get_material_parameter", object, surface,
                                          &Material::findParameter, "parameter", name);
    return entry.item->getParameterValue(entry.index);
}

void object_set_property(Object *object, const char *property, const Variable &surface) {
    set_surface_item<Property>("object_set_property", object, property, surface);
}

void object_set_property_state(Object *object, const char *name, int value, int surface) {
    Entry<Property> entry = own_entry("object_set_property_state", object, surface,
                                      &Property::findState, "state", name);
    entry.item->setState(entry.index, value);
    collapse(object, entry.item, surface);
}

// Property answers the value through getState(index), where the material getter has to call
// getStateValue(index).
int object_get_property_state(Object *object, const char *name, int surface) {
    Entry<Property> entry = current_entry("object_get_property_state", object, surface,
                                          &Property::findState, "state", name);
    return entry.item->getState(entry.index);
}

namespace {

// The value type that each parameter type takes, in the order of the parameter types.
constexpr int PARAMETER_VALUE_TYPES[Property::NUM_PARAMETER_TYPES] = {
    Variable::INT,    Variable::FLOAT, Variable::DOUBLE, Variable::INT,  Variable::INT,
    Variable::STRING, Variable::VEC4,  Variable::VEC3,   Variable::VEC4,
};

// Stores the value by the parameter's type; 0 when the value is of another type.
int set_parameter(Property *property, int index, const Variable &value) {
    int type = property->getParameterType(index);
    // The range test comes first because the type is then used as an index into the table. The
    // table makes the match exact: an int value for a float parameter finds Variable::FLOAT in the
    // table, differs from Variable::INT and gives 0, with nothing stored.
    if (type < 0 || type >= Property::NUM_PARAMETER_TYPES ||
        PARAMETER_VALUE_TYPES[type] != value.getType())
        return 0;
    // The getters of value need no further test below, as the table has already matched the
    // value's type to the parameter's.
    switch (type) {
    case Property::PARAMETER_INT:
        property->setParameterInt(index, value.getInt());
        break;
    case Property::PARAMETER_FLOAT:
        property->setParameterFloat(index, value.getFloat());
        break;
    case Property::PARAMETER_DOUBLE:
        property->setParameterDouble(index, value.getDouble());
        break;
    case Property::PARAMETER_TOGGLE:
        property->setParameterToggle(index, value.getInt());
        break;
    case Property::PARAMETER_SWITCH:
        property->setParameterSwitch(index, value.getInt());
        break;
    case Property::PARAMETER_STRING:
        property->setParameterString(index, value.getString().get());
        break;
    case Property::PARAMETER_COLOR:
        property->setParameterColor(index, value.getVec4());
        break;
    case Property::PARAMETER_VEC3:
        property->setParameterVec3(index, value.getVec3());
        break;
    // Only the vec4 type gets here: the range test has refused types outside the table and the
    // other eight have their own cases. A new parameter type needs a table entry and a case, or it
    // would be stored as a vec4.
    default:
        property->setParameterVec4(index, value.getVec4());
        break;
    }
    return 1;
}

} // namespace

void object_set_property_parameter(Object *object, const char *name, const Variable &value,
                                   int surface) {
    const char *caller = "object_set_property_parameter";
    Entry<Property> entry =
        own_entry(caller, object, surface, &Property::findParameter, "parameter", name);
    // A refused value has changed nothing in the property. The message names the parameter and the
    // type of the value that the script passed.
    if (!set_parameter(entry.item, entry.index, value)) {
        String type;
        value.getTypeName(type);
        script_error("%s(): can't set \"%s\" parameter from \"%s\" variable\n", caller,
                     text(entry.item->getParameterName(entry.index)), type.get());
    }
    collapse(object, entry.item, surface);
}

// The variable takes the type that object_set_property_parameter expects for the same parameter,
// so a value read here can be passed back unchanged. Toggles and switches come back as ints and
// colours as a vec4.
Variable object_get_property_parameter(Object *object, const char *name, int surface) {
    const char *caller = "object_get_property_parameter";
    Entry<Property> entry =
        current_entry(caller, object, surface, &Property::findParameter, "parameter", name);
    Property *property = entry.item;
    int index = entry.index;
    Variable ret;
    switch (property->getParameterType(index)) {
    case Property::PARAMETER_INT:
        ret.setInt(property->getParameterInt(index));
        break;
    case Property::PARAMETER_FLOAT:
        ret.setFloat(property->getParameterFloat(index));
        break;
    case Property::PARAMETER_DOUBLE:
        ret.setDouble(property->getParameterDouble(index));
        break;
    case Property::PARAMETER_TOGGLE:
        ret.setInt(property->getParameterToggle(index));
        break;
    case Property::PARAMETER_SWITCH:
        ret.setInt(property->getParameterSwitch(index));
        break;
    case Property::PARAMETER_STRING:
        ret.setString(property->getParameterString(index));
        break;
    case Property::PARAMETER_COLOR:
        ret.setVec4(property->getParameterColor(index));
        break;
    case Property::PARAMETER_VEC3:
        ret.setVec3(property->getParameterVec3(index));
        break;
    case Property::PARAMETER_VEC4:
        ret.setVec4(property->getParameterVec4(index));
        break;
    // Unlike set_parameter, this switch gives vec4 its own case, so an unknown type raises an
    // error and does not pass for a vec4.
    default:
        script_error("%s(): can't get \"%s\" parameter\n", caller, text(name));
    }
    return ret;
}

int object_get_intersection(Object *object, const vec3 &p0, const vec3 &p1, int surface) {
    return object->getIntersection(p0, p1, surface);
}

int object_get_intersection(Object *object, const vec3 &p0, const vec3 &p1, int surface,
                            int result) {
    // The array is emptied before the test, so a miss leaves it empty and not with the values of
    // an earlier hit.
    Vector<Variable> &array = emptyArray(result);
    ObjectHit hit;
    int found = object->getIntersection(p0, p1, hit.point, hit.normal, hit.texcoord, hit.triangle,
                                        surface);
    // The fields of hit are read only after a hit; on a miss they need not hold anything
    // meaningful.
    if (found)
        object_fill_hit(array, hit);
    return found;
}

void object_fill_hit(Vector<Variable> &array, const ObjectHit &hit) {
    array.reserve(4);
    // The four elements are appended first and then filled by index. This is why the array must
    // arrive empty: with elements already in it, the new ones would land behind them and the old
    // first four would be overwritten.
    for (int i = 0; i < 4; i++)
        array.append(Variable());
    array[0].setVec3(hit.point);
    array[1].setVec3(hit.normal);
    array[2].setVec4(hit.texcoord);
    array[3].setInt(hit.triangle);
}

namespace {

// The space is a template argument, so the choice is fixed for each instantiation. The box is
// passed on by reference and the callers read it at once.
template <NodeSpace S>
const BoundBox &surface_box(const Object *object, int surface) {
    return S == NodeSpace::LOCAL ? object->getBoundBox(surface)
                                 : object->getSurfaceWorldBoundBox(surface);
}

template <NodeSpace S>
const BoundSphere &surface_sphere(const Object *object, int surface) {
    return S == NodeSpace::LOCAL ? object->getBoundSphere(surface)
                                 : object->getSurfaceWorldBoundSphere(surface);
}

} // namespace

template <NodeSpace S>
vec3 object_get_bound_min(Object *object, int surface) {
    return surface_box<S>(object, surface).getMin();
}

template <NodeSpace S>
vec3 object_get_bound_max(Object *object, int surface) {
    return surface_box<S>(object, surface).getMax();
}

// Centre and radius come from the bounding sphere, minimum and maximum from the box, so the centre
// need not be the midpoint between the two corners.
template <NodeSpace S>
vec3 object_get_bound_center(Object *object, int surface) {
    return surface_sphere<S>(object, surface).getCenter();
}

template <NodeSpace S>
float object_get_bound_radius(Object *object, int surface) {
    return surface_sphere<S>(object, surface).getRadius();
}

// The template bodies are in this source file, while the header only declares them, so other
// sources can link only to the instantiations listed here. Another space would need its own four
// lines.
template vec3 object_get_bound_min<NodeSpace::LOCAL>(Object *, int);
template vec3 object_get_bound_max<NodeSpace::LOCAL>(Object *, int);
template vec3 object_get_bound_center<NodeSpace::LOCAL>(Object *, int);
template float object_get_bound_radius<NodeSpace::LOCAL>(Object *, int);
template vec3 object_get_bound_min<NodeSpace::WORLD>(Object *, int);
template vec3 object_get_bound_max<NodeSpace::WORLD>(Object *, int);
template vec3 object_get_bound_center<NodeSpace::WORLD>(Object *, int);
template float object_get_bound_radius<NodeSpace::WORLD>(Object *, int);
