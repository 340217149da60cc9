/* DecalShape: the shape values of the decal types (radius, field of view, sizes, near plane)
 * in world files and saved states, described once per type by a table of keys.
 *
 * Every key is written always, even at its default, and read only when present; values pass
 * through the type's setters both ways, so files and states obey the setters' rules. In a
 * state the values travel as float32 in table order before the decal's block.
 */

#pragma once

#include "corelib/Log.h"
#include "corelib/Xml.h"
#include "render/resources/StateStream.h"

#include <cstddef>

template <class Type>
struct DecalShapeKey {
    const char *name;
    void (Type::*set)(float);
    float (Type::*get)() const;
};

template <class Type, size_t N>
void decalShapeLoad(Type *decal, const Xml *xml, const DecalShapeKey<Type> (&keys)[N]) {
    for (const DecalShapeKey<Type> &key : keys) {
        if (xml->isChild(key.name))
            (decal->*key.set)(xml->getChild(key.name)->getFloatData());
    }
}

template <class Type, size_t N>
void decalShapeSave(const Type *decal, Xml *xml, const DecalShapeKey<Type> (&keys)[N]) {
    for (const DecalShapeKey<Type> &key : keys)
        xml->addChild(key.name)->setFloatData((decal->*key.get)());
}

template <class Type, size_t N>
int decalShapeSaveState(const Type *decal, Stream &stream, const DecalShapeKey<Type> (&keys)[N]) {
    StateWriter out(stream);
    for (const DecalShapeKey<Type> &key : keys)
        out.f32((decal->*key.get)());
    return out.ok;
}

// Nothing changes unless every value arrived; a short record is logged under function
// ("Class::restoreState").
template <class Type, size_t N>
int decalShapeRestoreState(Type *decal, Stream &stream, const DecalShapeKey<Type> (&keys)[N],
                           const char *function) {
    StateReader in(stream);
    float values[N];
    for (float &value : values)
        in.f32(value);
    if (!in.ok) {
        Log::error("%s(): unexpected end of stream\n", function);
        return 0;
    }
    const float *value = values;
    for (const DecalShapeKey<Type> &key : keys)
        (decal->*key.set)(*value++);
    return 1;
}
