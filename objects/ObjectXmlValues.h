/* Optional values of an object's world-file element: each reader changes the value only when
 * the child is there (and, for arrays, holds every component), so that a missing key keeps
 * what the object had.
 */

#pragma once

#include "corelib/Xml.h"
#include "math/Vec3.h"
#include "math/Vec4.h"

inline void objectXmlInt(const Xml *xml, const char *key, int &value) {
    if (xml->isChild(key))
        value = xml->getChild(key)->getIntData();
}

inline void objectXmlFloat(const Xml *xml, const char *key, float &value) {
    if (xml->isChild(key))
        value = xml->getChild(key)->getFloatData();
}

// A vector whose components are all there, or none changed: a short array leaves it as it
// was. The components are named, never reached through the address of the first.
inline void objectXmlVector(const Xml *xml, const char *key, vec4 &value) {
    float read[4];
    if (xml->isChild(key) && xml->getChild(key)->getFloatArrayData(read, 4))
        value = vec4(read[0], read[1], read[2], read[3]);
}

inline void objectXmlVector(const Xml *xml, const char *key, vec3 &value) {
    float read[3];
    if (xml->isChild(key) && xml->getChild(key)->getFloatArrayData(read, 3))
        value = vec3(read[0], read[1], read[2]);
}
