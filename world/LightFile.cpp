// The light's part of its node element and of its saved state.
//
// The element holds one child per key that differs from its default, in the order of the
// table below; the state holds every value in the same order: light mask, viewport mask
// (int32), deferred (uint8), colour (4 float32), multiplier, attenuation, diffuse scale,
// specular scale, specular power (float32), shadow, translucent (uint8), shadow size,
// translucent size (int32), shadow offset (3 float32), shadow ambient, shadow bias, shadow
// slope, shadow softness, translucent bias, deferred, visible, shadow and fade distance
// (float32); then the node's.

#include "world/Light.h"

#include "corelib/Log.h"
#include "corelib/Xml.h"
#include "render/resources/StateStream.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

// A float key with its accessors and default; the clamps apply through the setter.
struct LightFloatKey {
    const char *name;
    void (Light::*set)(float);
    float (Light::*get)() const;
    float default_value;
};

const LightFloatKey LIGHT_TERM_KEYS[] = {
    {"multiplier", &Light::setMultiplier, &Light::getMultiplier, 1.0f},
    {"attenuation", &Light::setAttenuation, &Light::getAttenuation, 1.0f},
    {"diffuse_scale", &Light::setDiffuseScale, &Light::getDiffuseScale, 1.0f},
    {"specular_scale", &Light::setSpecularScale, &Light::getSpecularScale, 1.0f},
    {"specular_power", &Light::setSpecularPower, &Light::getSpecularPower, 1.0f},
};

const LightFloatKey LIGHT_SHADOW_KEYS[] = {
    {"shadow_ambient", &Light::setShadowAmbient, &Light::getShadowAmbient, 0.0f},
    {"shadow_bias", &Light::setShadowBias, &Light::getShadowBias, 4.0f},
    {"shadow_slope", &Light::setShadowSlope, &Light::getShadowSlope, 4.0f},
    {"shadow_softness", &Light::setShadowSoftness, &Light::getShadowSoftness, 1.0f},
    {"translucent_bias", &Light::setTranslucentBias, &Light::getTranslucentBias, 4.0f},
    {"deferred_distance", &Light::setDeferredDistance, &Light::getDeferredDistance, 1e9f},
    {"visible_distance", &Light::setVisibleDistance, &Light::getVisibleDistance, 1e9f},
    {"shadow_distance", &Light::setShadowDistance, &Light::getShadowDistance, 1e9f},
    {"fade_distance", &Light::setFadeDistance, &Light::getFadeDistance, 0.0f},
};

struct LightIntKey {
    const char *name;
    void (Light::*set)(int);
    int (Light::*get)() const;
    int default_value;
    int is_bool;
};

const LightIntKey LIGHT_MASK_KEYS[] = {
    {"light_mask", &Light::setLightMask, &Light::getLightMask, 1, 0},
    {"viewport_mask", &Light::setViewportMask, &Light::getViewportMask, 1, 0},
    {"deferred", &Light::setDeferred, &Light::isDeferred, 0, 1},
};

const LightIntKey LIGHT_SHADOW_FLAG_KEYS[] = {
    {"shadow", &Light::setShadow, &Light::getShadow, 1, 1},
    {"translucent", &Light::setTranslucent, &Light::getTranslucent, 0, 1},
    {"shadow_size", &Light::setShadowSize, &Light::getShadowSize, -1, 0},
    {"translucent_size", &Light::setTranslucentSize, &Light::getTranslucentSize, -1, 0},
};

const Xml *light_child(const Xml *xml, const char *name) {
    return xml->isChild(name) ? xml->getChild(name) : nullptr;
}

template <size_t N>
void light_load_floats(Light *light, const Xml *xml, const LightFloatKey (&keys)[N]) {
    for (const LightFloatKey &key : keys) {
        if (const Xml *child = light_child(xml, key.name))
            (light->*key.set)(child->getFloatData());
    }
}

template <size_t N>
void light_load_ints(Light *light, const Xml *xml, const LightIntKey (&keys)[N]) {
    for (const LightIntKey &key : keys) {
        if (const Xml *child = light_child(xml, key.name))
            (light->*key.set)(key.is_bool ? child->getBoolData() : child->getIntData());
    }
}

// A vector key is taken only when it holds exactly its components.
template <class Vector>
void light_load_vector(const Xml *xml, const char *name, Vector &value) {
    Vector read = value;
    if (const Xml *child = light_child(xml, name)) {
        if (child->getFloatArrayData(&read.x, Vector::Size))
            value = read;
    }
}

template <size_t N>
void light_save_floats(const Light *light, Xml *xml, const LightFloatKey (&keys)[N]) {
    for (const LightFloatKey &key : keys) {
        float value = (light->*key.get)();
        if (value != key.default_value)
            xml->addChild(key.name)->setFloatData(value);
    }
}

template <size_t N>
void light_save_ints(const Light *light, Xml *xml, const LightIntKey (&keys)[N]) {
    for (const LightIntKey &key : keys) {
        int value = (light->*key.get)();
        if (value == key.default_value)
            continue;
        if (key.is_bool)
            xml->addChild(key.name)->setBoolData(value);
        else
            xml->addChild(key.name)->setIntData(value);
    }
}

template <class Vector>
void light_save_vector(Xml *xml, const char *name, const Vector &value,
                       const Vector &default_value) {
    for (int i = 0; i < Vector::Size; i++) {
        if (std::fabs(value[i] - default_value[i]) >= 1e-6f || std::isnan(value[i])) {
            xml->addChild(name)->setFloatArrayData(&value.x, Vector::Size);
            return;
        }
    }
}

} // namespace

int Light::is_finite_child(const Xml *xml, const char *name, const char *function) {
    if (!xml->isChild(name))
        return 1;
    Vector<float> values;
    xml->getChild(name)->getFloatArrayData(values);
    for (float value : values) {
        if (!std::isfinite(value)) {
            Log::error("%s(): bad %s\n", function, name);
            return 0;
        }
    }
    return 1;
}

int Light::loadWorld(const Xml *xml) {
    auto finite = [xml](const char *name) {
        return is_finite_child(xml, name, "Light::loadWorld");
    };
    auto finite_keys = [&finite](const auto &keys) {
        return std::all_of(std::begin(keys), std::end(keys),
                           [&finite](const LightFloatKey &key) { return finite(key.name); });
    };
    if (!finite("color") || !finite("shadow_offset") || !finite_keys(LIGHT_TERM_KEYS) ||
        !finite_keys(LIGHT_SHADOW_KEYS))
        return 0;
    light_load_ints(this, xml, LIGHT_MASK_KEYS);
    light_load_vector(xml, "color", color);
    light_load_floats(this, xml, LIGHT_TERM_KEYS);
    light_load_ints(this, xml, LIGHT_SHADOW_FLAG_KEYS);
    light_load_vector(xml, "shadow_offset", shadow_offset);
    light_load_floats(this, xml, LIGHT_SHADOW_KEYS);
    return Node::loadWorld(xml);
}

int Light::saveWorld(Xml *xml) const {
    light_save_ints(this, xml, LIGHT_MASK_KEYS);
    light_save_vector(xml, "color", color, vec4(1.0f, 1.0f, 1.0f, 1.0f));
    light_save_floats(this, xml, LIGHT_TERM_KEYS);
    light_save_ints(this, xml, LIGHT_SHADOW_FLAG_KEYS);
    light_save_vector(xml, "shadow_offset", shadow_offset, vec3(0.0f, 0.0f, 0.0f));
    light_save_floats(this, xml, LIGHT_SHADOW_KEYS);
    return Node::saveWorld(xml);
}

/******************************************************************************\
*
* State
*
\******************************************************************************/

namespace {

// Every value of the light's block, as it travels; one description serves both directions.
struct LightRecord {
    int light_mask;
    int viewport_mask;
    int deferred;
    vec4 color;
    float terms[5];
    int shadow;
    int translucent;
    int shadow_size;
    int translucent_size;
    vec3 shadow_offset;
    float shadows[9];
};

template <class Transfer, class Record>
void light_transfer(Transfer &io, Record &record) {
    io.i32(record.light_mask);
    io.i32(record.viewport_mask);
    io.byte(record.deferred);
    io.v4(record.color);
    for (auto &value : record.terms)
        io.f32(value);
    io.byte(record.shadow);
    io.byte(record.translucent);
    io.i32(record.shadow_size);
    io.i32(record.translucent_size);
    io.v3(record.shadow_offset);
    for (auto &value : record.shadows)
        io.f32(value);
}

template <size_t N>
void light_get_floats(const Light *light, const LightFloatKey (&keys)[N], float (&values)[N]) {
    const float *end = values + N;
    const LightFloatKey *key = keys;
    for (float *value = values; value != end; value++, key++)
        *value = (light->*(key->get))();
}

template <size_t N>
void light_set_floats(Light *light, const LightFloatKey (&keys)[N], const float (&values)[N]) {
    const LightFloatKey *key = keys;
    for (float value : values)
        (light->*((key++)->set))(value);
}

} // namespace

int Light::saveState(Stream &stream) const {
    LightRecord record{light_mask,  viewport_mask, deferred,         color,         {}, shadow,
                       translucent, shadow_size,   translucent_size, shadow_offset, {}};
    light_get_floats(this, LIGHT_TERM_KEYS, record.terms);
    light_get_floats(this, LIGHT_SHADOW_KEYS, record.shadows);
    StateWriter out(stream);
    light_transfer(out, record);
    return Node::saveState(stream);
}

// A short record changes nothing: the values apply only once all of them arrived.
int Light::restoreState(Stream &stream) {
    LightRecord record{};
    StateReader in(stream);
    light_transfer(in, record);
    if (!in.ok) {
        Log::error("Light::restoreState(): unexpected end of stream\n");
        return 0;
    }
    light_mask = record.light_mask;
    viewport_mask = record.viewport_mask;
    deferred = record.deferred != 0;
    color = record.color;
    light_set_floats(this, LIGHT_TERM_KEYS, record.terms);
    shadow = record.shadow != 0;
    translucent = record.translucent != 0;
    setShadowSize(record.shadow_size);
    setTranslucentSize(record.translucent_size);
    shadow_offset = record.shadow_offset;
    light_set_floats(this, LIGHT_SHADOW_KEYS, record.shadows);
    return Node::restoreState(stream);
}
