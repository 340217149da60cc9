// The sky object's world-file element and saved state. Values are read whole and checked
// before anything changes; the state holds the shared clouds' simulation when their grids
// exist.

#include "objects/ObjectSky.h"

#include "corelib/Log.h"
#include "corelib/Xml.h"
#include "objects/ObjectXmlValues.h"
#include "render/resources/Clouds.h"
#include "render/resources/StateStream.h"

#include <cmath>

namespace {

// The velocity and the offset have no clamping setter, and a NaN in either would stay in the
// accumulated offset from then on.
bool sky_finite(const vec3 &v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The values that pass through the setters, in the order of the files.
void sky_set(ObjectSky &sky, const int (&flags)[2], const vec3 &size, const int (&slices)[2],
             const float (&values)[4]) {
    // Both loaders fill the arrays in this order, and a change here has to be made in each of
    // them. Out-of-range numbers from a file are clamped by the setters, not refused.
    sky.setSpherical(flags[0]);
    sky.setSimulation(flags[1]);
    sky.setSize(size);
    sky.setMinSlices(slices[0]);
    sky.setMaxSlices(slices[1]);
    sky.setDistribute(values[0]);
    sky.setHumidity(values[1]);
    sky.setTransition(values[2]);
    sky.setExtinction(values[3]);
}

} // namespace

int ObjectSky::loadWorld(const Xml *xml) {
    // The locals start from the sky's current values, so a key missing from the element leaves its
    // value as it is.
    int flags[2] = {spherical, simulation};
    const char *flag_keys[2] = {"spherical", "simulation"};
    for (int i = 0; i < 2; i++) {
        if (xml->isChild(flag_keys[i]))
            flags[i] = xml->getChild(flag_keys[i])->getBoolData();
    }
    vec3 s = size, velocity = density_velocity;
    int slices[2] = {min_slices, max_slices}, layer = density_layer;
    float values[4] = {distribute, humidity, transition, extinction};
    const char *keys[4] = {"distribute", "humidity", "transition", "extinction"};
    objectXmlVector(xml, "size", s);
    objectXmlInt(xml, "min_slices", slices[0]);
    objectXmlInt(xml, "max_slices", slices[1]);
    for (int i = 0; i < 4; i++)
        objectXmlFloat(xml, keys[i], values[i]);
    objectXmlVector(xml, "density_velocity", velocity);
    objectXmlInt(xml, "density_layer", layer);
    // An infinite size is refused here, although setSize() would have clamped it to 1e30.
    if (!sky_finite(s) || !sky_finite(velocity)) {
        Log::error("ObjectSky::loadWorld(): bad %s\n", sky_finite(s) ? "density_velocity" : "size");
        return 0;
    }
    sky_set(*this, flags, s, slices, values);
    // Without this child the sky keeps its name and the shared image is untouched. The result is
    // ignored: an image that can't be loaded is logged and the rest of the sky still loads.
    if (xml->isChild("density_image"))
        setDensityImageName(xml->getChild("density_image")->getData().get());
    density_velocity = velocity;
    density_layer = layer;
    return Object::loadWorld(xml);
}

int ObjectSky::saveWorld(Xml *xml) const {
    // The flags are written only when set; a newly made sky has both at 0, so a missing child
    // reads back as off.
    if (spherical)
        xml->addChild("spherical")->setBoolData(1);
    if (simulation)
        xml->addChild("simulation")->setBoolData(1);
    xml->addChild("size")->setFloatArrayData(&size.x, 3);
    xml->addChild("min_slices")->setIntData(min_slices);
    xml->addChild("max_slices")->setIntData(max_slices);
    xml->addChild("distribute")->setFloatData(distribute);
    xml->addChild("humidity")->setFloatData(humidity);
    xml->addChild("transition")->setFloatData(transition);
    xml->addChild("extinction")->setFloatData(extinction);
    if (!density_name.empty())
        xml->addChild("density_image")->setData(density_name.get());
    xml->addChild("density_velocity")->setFloatArrayData(&density_velocity.x, 3);
    xml->addChild("density_layer")->setIntData(density_layer);
    return Object::saveWorld(xml);
}

// The order and width of these writes are the state's format: restoreState() reads the same
// sequence with no keys to guide it, so the two have to change together.
int ObjectSky::saveState(Stream &stream) const {
    StateWriter out(stream);
    out.byte(spherical);
    out.byte(simulation);
    out.v3(size);
    out.i32(min_slices);
    out.i32(max_slices);
    for (float value : {distribute, humidity, transition, extinction})
        out.f32(value);
    out.text(density_name.get());
    out.v3(density_velocity);
    out.v3(density_offset);
    out.i32(density_layer);
    // Not null here, since this sky is itself counted among those that keep the clouds alive.
    Clouds *clouds = getClouds();
    int grids = clouds->isCreated();
    // Tells the reader whether the clouds' state follows the sky's own fields.
    out.byte(grids);
    // Checked before the clouds write to the same stream, so nothing is appended after a failed
    // field.
    if (!out.ok) {
        Log::error("ObjectSky::saveState(): can't write state\n");
        return 0;
    }
    if (grids && !clouds->saveState(stream)) {
        Log::error("ObjectSky::saveState(): can't save clouds state\n");
        return 0;
    }
    return Object::saveState(stream);
}

// The clouds' own state follows the sky's values: those are checked first, so that a bad
// stream leaves the sky as it was.
int ObjectSky::restoreState(Stream &stream) {
    // Everything is read into locals first; the sky's members change only after the stream and the
    // values have passed both checks.
    StateReader in(stream);
    int flags[2] = {};
    vec3 s, velocity, offset;
    int slices[2] = {}, layer = 0, grids = 0;
    float values[4] = {};
    String name;
    in.byte(flags[0]);
    in.byte(flags[1]);
    in.v3(s);
    in.i32(slices[0]);
    in.i32(slices[1]);
    for (float &value : values)
        in.f32(value);
    in.text(name);
    in.v3(velocity);
    in.v3(offset);
    in.i32(layer);
    in.byte(grids);
    if (!in.ok) {
        Log::error("ObjectSky::restoreState(): unexpected end of stream\n");
        return 0;
    }
    if (!sky_finite(s) || !sky_finite(velocity) || !sky_finite(offset)) {
        Log::error("ObjectSky::restoreState(): bad value\n");
        return 0;
    }
    sky_set(*this, flags, s, slices, values);
    // Only the name is stored at this point; the image is loaded further down, after the clouds
    // have their state.
    density_name = name;
    density_velocity = velocity;
    density_offset = offset;
    density_layer = layer;
    // The state holds the clouds' seed: restoring draws nothing from the game.
    if (grids) {
        // The clouds need their grids before they can take a state. Grids that exist already are
        // kept and overwritten by it.
        make_grids();
        // The sky holds its new values by now, so a failure from here on returns 0 without going
        // back to the old ones.
        if (!getClouds()->restoreState(stream)) {
            Log::error("ObjectSky::restoreState(): can't restore clouds state\n");
            return 0;
        }
        // Loads the named image into the shared clouds. The result is ignored: a missing file
        // clears the name, and the restore goes on.
        setDensityImageName(name.get());
    }
    return Object::restoreState(stream);
}
