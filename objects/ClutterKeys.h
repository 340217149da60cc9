/* ClutterKeys: what both clutters (ObjectMeshClutter, WorldClutter) read from their world-file
 * elements through their own setters alike, and write back: the flags, the distances, the spawn
 * rate, the seed, the six clamped scatter values and the mask. Each setter clamps and
 * regenerates as the clutter's own does; a missing key keeps the value. Written, a key at its
 * default is left out, and the scatter block is always written.
 *
 * ClutterStateKeys is the part of their saved states they hold alike after their distances: the
 * spawn rate, the seed and the scatter and mask blocks, read whole before restoreClutterKeys
 * applies any of it.
 */

#pragma once

#include "corelib/String.h"
#include "corelib/Xml.h"
#include "objects/MeshClutterScatter.h"
#include "render/resources/StateStream.h"

#include <cmath>

// A scatter value read through a setter, in file and state order.
template <class Clutter>
struct ClutterFloatSetter {
    const char *name;
    void (Clutter::*set)(float);
    float (Clutter::*get)() const;
};

template <class Clutter>
constexpr ClutterFloatSetter<Clutter> CLUTTER_FLOAT_SETTERS[] = {
    {"size_x", &Clutter::setSizeX, &Clutter::getSizeX},
    {"size_y", &Clutter::setSizeY, &Clutter::getSizeY},
    {"step", &Clutter::setStep, &Clutter::getStep},
    {"density", &Clutter::setDensity, &Clutter::getDensity},
    {"threshold", &Clutter::setThreshold, &Clutter::getThreshold},
    {"angle", &Clutter::setAngle, &Clutter::getAngle},
};

template <class Clutter>
void loadClutterKeys(Clutter &clutter, const Xml *xml) {
    if (xml->isChild("orientation"))
        clutter.setOrientation(xml->getChild("orientation")->getBoolData());
    if (xml->isChild("intersection"))
        clutter.setIntersection(xml->getChild("intersection")->getBoolData());
    if (xml->isChild("visible_distance"))
        clutter.setVisibleDistance(xml->getChild("visible_distance")->getFloatData());
    if (xml->isChild("fade_distance"))
        clutter.setFadeDistance(xml->getChild("fade_distance")->getFloatData());
    if (xml->isChild("spawn_rate"))
        clutter.setSpawnRate(xml->getChild("spawn_rate")->getIntData());
    if (xml->isChild("seed"))
        clutter.setSeed(xml->getChild("seed")->getIntData());
    for (const ClutterFloatSetter<Clutter> &key : CLUTTER_FLOAT_SETTERS<Clutter>) {
        if (xml->isChild(key.name))
            (clutter.*key.set)(xml->getChild(key.name)->getFloatData());
    }
    if (xml->isChild("mask_image"))
        clutter.setMaskImageName(xml->getChild("mask_image")->getData().get());
    if (xml->isChild("mask_flip_x"))
        clutter.setMaskFlipX(xml->getChild("mask_flip_x")->getBoolData());
    if (xml->isChild("mask_flip_y"))
        clutter.setMaskFlipY(xml->getChild("mask_flip_y")->getBoolData());
}

// after_distances writes what a clutter keeps between the fade distance and the spawn rate (the
// mesh clutter's shadow radius).
template <class Clutter, class AfterDistances>
void saveClutterKeys(const Clutter &clutter, const MeshClutterParameters &parameters, Xml *xml,
                     AfterDistances after_distances) {
    if (clutter.getOrientation())
        xml->addChild("orientation")->setBoolData(1);
    if (clutter.getIntersection())
        xml->addChild("intersection")->setBoolData(1);
    if (clutter.getVisibleDistance() != 1e9f)
        xml->addChild("visible_distance")->setFloatData(clutter.getVisibleDistance());
    if (clutter.getFadeDistance() != 0.0f)
        xml->addChild("fade_distance")->setFloatData(clutter.getFadeDistance());
    after_distances();
    if (clutter.getSpawnRate() != 1)
        xml->addChild("spawn_rate")->setIntData(clutter.getSpawnRate());
    if (clutter.getSeed() != 0)
        xml->addChild("seed")->setIntData(clutter.getSeed());
    parameters.saveScatter(xml);
    parameters.saveMask(xml, clutter.getMaskImageName());
}

struct ClutterStateKeys {
    int spawn = 1, seed = 0;
    float setters[6] = {}, raw[6] = {};
    vec3 rotation_mean, rotation_spread;
    int has_mask = 0;
    String mask;
    int flip_x = 0, flip_y = 0;

    void read(StateReader &in) {
        in.i32(spawn);
        in.i32(seed);
        for (float &value : setters)
            in.f32(value);
        for (float &value : raw)
            in.f32(value);
        in.v3(rotation_mean);
        in.v3(rotation_spread);
        in.byte(has_mask);
        if (has_mask)
            in.text(mask);
        in.byte(flip_x);
        in.byte(flip_y);
    }

    // The values written as they are, without a setter's clamp.
    int isFinite() const {
        int finite = std::isfinite(rotation_mean.x) && std::isfinite(rotation_mean.y) &&
                     std::isfinite(rotation_mean.z) && std::isfinite(rotation_spread.x) &&
                     std::isfinite(rotation_spread.y) && std::isfinite(rotation_spread.z);
        for (float value : raw)
            finite = finite && std::isfinite(value);
        return finite;
    }
};

template <class Clutter>
void restoreClutterKeys(Clutter &clutter, MeshClutterParameters &parameters,
                        const ClutterStateKeys &keys) {
    clutter.setSpawnRate(keys.spawn);
    clutter.setSeed(keys.seed);
    const float *setter = keys.setters, *raw = keys.raw;
    for (const ClutterFloatSetter<Clutter> &key : CLUTTER_FLOAT_SETTERS<Clutter>)
        (clutter.*key.set)(*setter++);
    for (const MeshClutterRawKey &key : MESH_CLUTTER_RAW_KEYS)
        parameters.*key.field = *raw++;
    clutter.setRotation(keys.rotation_mean, keys.rotation_spread);
    // A state saved without a mask restores without one.
    clutter.setMaskImageName(keys.has_mask ? keys.mask.get() : nullptr);
    clutter.setMaskFlipX(keys.flip_x);
    clutter.setMaskFlipY(keys.flip_y);
}
