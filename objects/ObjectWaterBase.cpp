/*
 * Passes wave changes and surface queries on to the shared wave set, and has the derived type
 * rebuild its bounds when a wave's height may have changed.
 */
#include "objects/ObjectWaterBase.h"

#include "platform/EngineGlobals.h"
#include "render/core/Visualizer.h"

ObjectWaterBase::ObjectWaterBase(int type, const char *name) : Object(type), waves(name) {}

void ObjectWaterBase::setWave(int num, const vec4 &wave) {
    // The wave is stored first, since update_bounds may read the new amplitude.
    waves.setWave(num, wave);
    update_bounds();
}

void ObjectWaterBase::setWaveHeight(int num, float height) {
    waves.setWaveHeight(num, height);
    update_bounds();
}

void ObjectWaterBase::copy_waves(ObjectWaterBase *water) const {
    water->setSpacerMask(getSpacerMask());
    // Each setWave also refreshes the target's bounds, so they match the copied waves when the
    // loop ends.
    for (int i = 0; i < WaterWaves::NUM_WAVES; i++)
        water->setWave(i, getWave(i));
}

float ObjectWaterBase::getHeight(const vec3 &point) const {
    return waves.getHeight(getIWorldTransform(), point);
}

vec3 ObjectWaterBase::getNormal(const vec3 &point) const {
    return waves.getNormal(getWorldTransform(), getIWorldTransform(), point);
}

const char *ObjectWaterBase::getSurfaceName(int surface) const {
    switch (surface) {
    case SURFACE_SURFACE:
        return "surface";
    case SURFACE_VOLUME:
        return "volume";
    default:
        return nullptr;
    }
}

void ObjectWaterBase::renderHandler() {
    if (Visualizer *visualizer = engine_globals.visualizer)
        visualizer->renderBoxHandler(this, vec3(1.0f / 3.0f), vec4(1.0f));
}
