// The object module's Object table: its 85 rows in their registration order, on Node. Every
// object type answers these rows through Object, its base.

#include "bindings/object/ObjectInterpreter.h"
#include "bindings/object/ObjectWrappers.h"
#include "bindings/world/NodeClassTable.h"
#include "objects/Object.h"
#include "script/ExternClass.h"
#include "script/Interpreter.h"

#include <type_traits>

namespace {

using Table = ExternClass<Object>;

// The surface argument of a row, checked against the object's surfaces.
ExternCheckSpec<Object> surface(int arg) {
    return ExternCheck::index(arg, "surface number", &Object::getNumSurfaces);
}

// A per-surface value: the setter takes the value and the surface, the getter the surface.
template <class T>
void surfacePair(Table *table, const char *set_name, void (Object::*set)(T, int),
                 const char *get_name, T (Object::*get)(int) const) {
    if constexpr (std::is_floating_point_v<T>) {
        table->addFunction(set_name, set, nullptr, ExternCheck::finite(1), surface(2));
    } else {
        table->addFunction(set_name, set, nullptr, surface(2));
    }
    table->addFunction(get_name, get, nullptr, surface(1));
}

// A row whose only argument is the surface.
template <class F>
void surfaceRow(Table *table, const char *name, F function) {
    table->addFunction(name, function, nullptr, surface(1));
}

void bodyRows(Table *table) {
    table->addFunction("setBody", &object_set_body);
    table->addFunction("getBody", &Object::getBody);
    table->addFunction("getBodyRigid", &object_get_body_rigid);
    table->addFunction("flushBodyTransform", &Object::flushBodyTransform);
}

void surfaceRows(Table *table) {
    table->addFunction("getNumSurfaces", &Object::getNumSurfaces);
    table->addFunction("findSurface", &Object::findSurface);
    surfaceRow(table, "getSurfaceName", &Object::getSurfaceName);
    surfacePair<int>(table, "setEnabled", &Object::setEnabled, "isEnabled", &Object::isEnabled);
    surfacePair<int>(table, "setFolded", &Object::setFolded, "isFolded", &Object::isFolded);
    table->addFunction("setParent", &object_set_parent, nullptr, surface(2));
    surfaceRow(table, "getParent", static_cast<int (Object::*)(int) const>(&Object::getParent));
}

void flagRows(Table *table) {
    surfacePair<int>(table, "setCastShadow", &Object::setCastShadow, "getCastShadow",
                     &Object::getCastShadow);
    surfacePair<int>(table, "setReceiveShadow", &Object::setReceiveShadow, "getReceiveShadow",
                     &Object::getReceiveShadow);
    surfacePair<int>(table, "setCastWorldShadow", &Object::setCastWorldShadow,
                     "getCastWorldShadow", &Object::getCastWorldShadow);
    surfacePair<int>(table, "setReceiveWorldShadow", &Object::setReceiveWorldShadow,
                     "getReceiveWorldShadow", &Object::getReceiveWorldShadow);
    surfacePair<int>(table, "setIntersection", &Object::setIntersection, "getIntersection",
                     &Object::getIntersection);
    surfacePair<int>(table, "setCollision", &Object::setCollision, "getCollision",
                     &Object::getCollision);
    surfacePair<int>(table, "setDecal", &Object::setDecal, "getDecal", &Object::getDecal);
}

void maskRows(Table *table) {
    surfacePair<int>(table, "setLightMask", &Object::setLightMask, "getLightMask",
                     &Object::getLightMask);
    surfacePair<int>(table, "setDecalMask", &Object::setDecalMask, "getDecalMask",
                     &Object::getDecalMask);
    surfacePair<int>(table, "setViewportMask", &Object::setViewportMask, "getViewportMask",
                     &Object::getViewportMask);
    surfacePair<int>(table, "setIntersectionMask", &Object::setIntersectionMask,
                     "getIntersectionMask", &Object::getIntersectionMask);
    surfacePair<int>(table, "setCollisionMask", &Object::setCollisionMask, "getCollisionMask",
                     &Object::getCollisionMask);
}

void distanceRows(Table *table) {
    surfacePair<int>(table, "setMinParent", &Object::setMinParent, "getMinParent",
                     &Object::getMinParent);
    surfacePair<float>(table, "setMinVisibleDistance", &Object::setMinVisibleDistance,
                       "getMinVisibleDistance", &Object::getMinVisibleDistance);
    surfacePair<float>(table, "setMinFadeDistance", &Object::setMinFadeDistance,
                       "getMinFadeDistance", &Object::getMinFadeDistance);
    surfacePair<int>(table, "setMaxParent", &Object::setMaxParent, "getMaxParent",
                     &Object::getMaxParent);
    surfacePair<float>(table, "setMaxVisibleDistance", &Object::setMaxVisibleDistance,
                       "getMaxVisibleDistance", &Object::getMaxVisibleDistance);
    surfacePair<float>(table, "setMaxFadeDistance", &Object::setMaxFadeDistance,
                       "getMaxFadeDistance", &Object::getMaxFadeDistance);
    surfacePair<int>(table, "setMaxShadowSplit", &Object::setMaxShadowSplit, "getMaxShadowSplit",
                     &Object::getMaxShadowSplit);
}

void materialRows(Table *table) {
    table->addFunction("setMaterial", &object_set_material);
    surfaceRow(table, "getMaterial", &Object::getMaterial);
    surfaceRow(table, "getMaterialInherit", &Object::getMaterialInherit);
    surfaceRow(table, "isMaterialInherited", &Object::isMaterialInherited);
    surfaceRow(table, "getMaterialName", &Object::getMaterialName);
    table->addFunction("setMaterialState", &object_set_material_state, nullptr, surface(3));
    table->addFunction("getMaterialState", &object_get_material_state, nullptr, surface(2));
    table->addFunction("setMaterialTexture", &object_set_material_texture, nullptr, surface(3));
    table->addFunction("getMaterialTexture", &object_get_material_texture, nullptr, surface(2));
    table->addFunction("setMaterialParameter", &object_set_material_parameter, nullptr,
                       ExternCheck::finite(2), surface(3));
    table->addFunction("getMaterialParameter", &object_get_material_parameter, nullptr,
                       surface(2));
}

void propertyRows(Table *table) {
    table->addFunction("setProperty", &object_set_property);
    surfaceRow(table, "getProperty",
               static_cast<Property *(Object::*)(int) const>(&Object::getProperty));
    surfaceRow(table, "getPropertyInherit", &Object::getPropertyInherit);
    surfaceRow(table, "isPropertyInherited", &Object::isPropertyInherited);
    surfaceRow(table, "getPropertyName",
               static_cast<const char *(Object::*)(int) const>(&Object::getPropertyName));
    table->addFunction("setPropertyState", &object_set_property_state, nullptr, surface(3));
    table->addFunction("getPropertyState", &object_get_property_state, nullptr, surface(2));
    table->addFunction("setPropertyParameter", &object_set_property_parameter, nullptr,
                       ExternCheck::finite(2), surface(3));
    table->addFunction("getPropertyParameter", &object_get_property_parameter, nullptr,
                       surface(2));
}

// The bound rows of one space.
template <NodeSpace S>
void boundRows(Table *table, const char *const names[4]) {
    surfaceRow(table, names[0], &object_get_bound_min<S>);
    surfaceRow(table, names[1], &object_get_bound_max<S>);
    surfaceRow(table, names[2], &object_get_bound_center<S>);
    surfaceRow(table, names[3], &object_get_bound_radius<S>);
}

void geometryRows(Table *table) {
    static const char *const local[4] = {"getBoundMin", "getBoundMax", "getBoundCenter",
                                         "getBoundRadius"};
    static const char *const world[4] = {"getWorldBoundMin", "getWorldBoundMax",
                                         "getWorldBoundCenter", "getWorldBoundRadius"};
    surfaceRow(table, "getNumObjectDecals", &Object::getNumObjectDecals);
    surfaceRow(table, "removeObjectDecals",
               static_cast<void (Object::*)(int)>(&Object::removeObjectDecals));
    table->addFunction(
        "getIntersection",
        static_cast<int (*)(Object *, const vec3 &, const vec3 &, int)>(&object_get_intersection),
        nullptr, ExternCheck::finite(), surface(3));
    table->addFunction("getIntersection",
                       static_cast<int (*)(Object *, const vec3 &, const vec3 &, int, int)>(
                           &object_get_intersection),
                       ",,,[]", ExternCheck::finite(), surface(3));
    surfaceRow(table, "getNumTriangles", &Object::getNumTriangles);
    boundRows<NodeSpace::LOCAL>(table, local);
    boundRows<NodeSpace::WORLD>(table, world);
    table->addFunction("clone", &nodeCloneAs<Object>);
}

} // namespace

ExternClass<Object> *ObjectInterpreter::add_object_class(Interpreter *interpreter,
                                                         ExternClassBase *node) {
    auto *table = new ExternClass<Object>();
    bodyRows(table);
    surfaceRows(table);
    flagRows(table);
    maskRows(table);
    distanceRows(table);
    materialRows(table);
    propertyRows(table);
    geometryRows(table);
    table->addBaseClass(node);
    interpreter->addExternClass("Object", table);
    return table;
}
