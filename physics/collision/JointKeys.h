/* The readers and writers the joint kinds share for their own keys and state fields: a key is
 * read only when present, a value that is not finite marks the read as refused, and float
 * keys are written only where they differ from a new joint's.
 */

#pragma once

#include "corelib/Xml.h"
#include "math/Mat3.h"
#include "render/resources/StateStream.h"

#include <cmath>

// Collects a kind's keys or fields; ok turns 0 at a value that is not finite.
struct JointValues {
    static int finite(const float *values, int num) {
        for (int i = 0; i < num; i++) {
            if (!std::isfinite(values[i]))
                return 0;
        }
        return 1;
    }

    void key(const Xml *xml, const char *name, float &value) {
        if (xml->isChild(name)) {
            value = xml->getChild(name)->getFloatData();
            ok = ok && std::isfinite(value);
        }
    }
    // num floats; a child holding fewer leaves the values as they were.
    void key(const Xml *xml, const char *name, float *values, int num) {
        float read[12];
        if (xml->isChild(name) && xml->getChild(name)->getFloatArrayData(read, num)) {
            for (int i = 0; i < num; i++)
                values[i] = read[i];
            ok = ok && finite(values, num);
        }
    }
    void key(const Xml *xml, const char *name, vec3 &value) { key(xml, name, &value.x, 3); }
    // A float key each.
    void keys(const Xml *xml, const char *const *names, float *values, int num) {
        for (int i = 0; i < num; i++)
            key(xml, names[i], values[i]);
    }
    void key(const Xml *xml, const char *name, mat3 &value) { key(xml, name, value.mat, 12); }

    void field(StateReader &in, float *values, int num) {
        for (int i = 0; i < num; i++)
            in.f32(values[i]);
        ok = ok && finite(values, num);
    }
    void field(StateReader &in, float &value) { field(in, &value, 1); }
    void field(StateReader &in, vec3 &value) { field(in, &value.x, 3); }
    void field(StateReader &in, mat3 &value) { field(in, value.mat, 12); }

    int ok = 1;
};

inline void jointSaveKey(Xml *xml, const char *name, float value, float default_value) {
    if (value != default_value)
        xml->addChild(name)->setFloatData(value);
}

inline void jointSaveKeys(Xml *xml, const char *const *names, const float *values,
                          const float *defaults, int num) {
    for (int i = 0; i < num; i++)
        jointSaveKey(xml, names[i], values[i], defaults[i]);
}

inline void jointSaveKey(Xml *xml, const char *name, const float *values, int num) {
    xml->addChild(name)->setFloatArrayData(values, num);
}

inline void jointSaveField(StateWriter &out, const float *values, int num) {
    for (int i = 0; i < num; i++)
        out.f32(values[i]);
}
