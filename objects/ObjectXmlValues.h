/* Optional values of an object's world-file element: each reader changes the value only when
 * the child is there (and, for arrays, holds every component), so that a missing key keeps
 * what the object had.
 */

#pragma once

#include "corelib/Xml.h"

inline void objectXmlInt(const Xml *xml, const char *key, int &value) {
    if (xml->isChild(key))
        value = xml->getChild(key)->getIntData();
}

inline void objectXmlFloat(const Xml *xml, const char *key, float &value) {
    if (xml->isChild(key))
        value = xml->getChild(key)->getFloatData();
}

// A short array leaves all num values as they were.
inline void objectXmlFloats(const Xml *xml, const char *key, float *values, int num) {
    float read[4];
    if (num <= 4 && xml->isChild(key) && xml->getChild(key)->getFloatArrayData(read, num)) {
        for (int i = 0; i < num; i++)
            values[i] = read[i];
    }
}
