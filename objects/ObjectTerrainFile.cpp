// The terrain object's node element and saved state.
//
// The element: "terrain" (the file name, required), "lod_distance", "flatness_threshold",
// "visible_distance", "shadow_distance", "shadow_radius" and the terrain materials' "material"
// child, then the object's surfaces and body. The state: the terrain name, the lod distance,
// the flatness threshold, the three distances, the terrain materials' state, then the object's.
// Restoring reloads the terrain file by name: edits since it was loaded are not part of it.
// A terrain that no file of its name holds (one a script made) carries its height field
// instead: its flatness threshold t is written as -1 - t, which no threshold of a terrain read
// by name can be, and the height field follows the three distances; so states of terrains that
// files hold keep their layout.

#include "objects/ObjectTerrain.h"

#include "corelib/Log.h"
#include "corelib/Xml.h"
#include "objects/ObjectTerrainMaterial.h"
#include "render/resources/StateStream.h"
#include "render/resources/Terrain.h"

#include <cmath>

namespace {

// A float child through its clamping setter. One beyond the float range would be written as a
// text that reads back as 0: it keeps the current value, logged.
void terrain_object_load_float(ObjectTerrain &object, const Xml *xml, const char *name,
                               void (ObjectTerrain::*set)(float)) {
    if (!xml->isChild(name))
        return;
    float value = xml->getChild(name)->getFloatData();
    if (std::isfinite(value))
        (object.*set)(value);
    else
        Log::error("ObjectTerrain::loadWorld(): bad \"%s\" value\n", name);
}

} // namespace

int ObjectTerrain::loadWorld(const Xml *xml) {
    if (!xml->isChild("terrain")) {
        Log::error("ObjectTerrain::loadWorld(): can't find terrain node\n");
        return 0;
    }
    setTerrainName(xml->getChild("terrain")->getData().get());
    load_terrain();
    terrain_object_load_float(*this, xml, "lod_distance", &ObjectTerrain::setLodDistance);
    terrain_object_load_float(*this, xml, "visible_distance", &ObjectTerrain::setVisibleDistance);
    terrain_object_load_float(*this, xml, "shadow_distance", &ObjectTerrain::setShadowDistance);
    terrain_object_load_float(*this, xml, "shadow_radius", &ObjectTerrain::setShadowRadius);
    if (xml->isChild("flatness_threshold"))
        setFlatnessThreshold(xml->getChild("flatness_threshold")->getIntData());
    if (xml->isChild("material") && !material->loadWorld(xml->getChild("material"))) {
        Log::error("ObjectTerrain::loadWorld(): can't load terrain material\n");
        return 0;
    }
    return Object::loadWorld(xml);
}

int ObjectTerrain::saveWorld(Xml *xml) const {
    xml->addChild("terrain")->setData(terrain_name.get());
    xml->addChild("lod_distance")->setFloatData(getLodDistance());
    xml->addChild("flatness_threshold")->setIntData(getFlatnessThreshold());
    xml->addChild("visible_distance")->setFloatData(visible_distance);
    xml->addChild("shadow_distance")->setFloatData(shadow_distance);
    xml->addChild("shadow_radius")->setFloatData(shadow_radius);
    if (!material->saveWorld(xml->addChild("material"))) {
        Log::error("ObjectTerrain::saveWorld(): can't save terrain material\n");
        return 0;
    }
    return Object::saveWorld(xml);
}

int ObjectTerrain::saveState(Stream &stream) const {
    const int heights = holds_heights();
    StateWriter out(stream);
    out.text(terrain_name.get());
    out.f32(getLodDistance());
    out.i32(heights ? -1 - getFlatnessThreshold() : getFlatnessThreshold());
    out.f32(visible_distance);
    out.f32(shadow_distance);
    out.f32(shadow_radius);
    if (!out.ok)
        return 0;
    if (heights && !terrain->saveState(stream)) {
        Log::error("ObjectTerrain::saveState(): can't save terrain\n");
        return 0;
    }
    if (!material->saveState(stream)) {
        Log::error("ObjectTerrain::saveState(): can't save terrain material\n");
        return 0;
    }
    return Object::saveState(stream);
}

int ObjectTerrain::restoreState(Stream &stream) {
    StateReader in(stream);
    String name;
    float lod_distance = 0.0f, distances[3] = {};
    int flatness_threshold = 0;
    in.text(name);
    in.f32(lod_distance);
    in.i32(flatness_threshold);
    for (float &distance : distances)
        in.f32(distance);
    if (!in.ok) {
        Log::error("ObjectTerrain::restoreState(): unexpected end of stream\n");
        return 0;
    }
    const int heights = flatness_threshold < 0;
    if (heights && !restore_heights(stream))
        return 0;
    setTerrainName(name.get());
    if (heights) {
        flatness_threshold = -1 - flatness_threshold;
    } else if (name.empty()) {
        // A terrain that never had a height field restores empty.
        terrain->clear();
        heights_file.clear();
        material->reset();
    } else {
        load_terrain();
    }
    setLodDistance(lod_distance);
    setFlatnessThreshold(flatness_threshold);
    setVisibleDistance(distances[0]);
    setShadowDistance(distances[1]);
    setShadowRadius(distances[2]);
    if (!material->restoreState(stream)) {
        Log::error("ObjectTerrain::restoreState(): can't restore terrain material\n");
        return 0;
    }
    return Object::restoreState(stream);
}

// The height field a state holds, which no file holds: a material grid of its size follows.
int ObjectTerrain::restore_heights(Stream &stream) {
    if (!terrain->restoreState(stream)) {
        Log::error("ObjectTerrain::restoreState(): can't restore terrain\n");
        return 0;
    }
    heights_file.clear();
    return height_field_changed();
}
