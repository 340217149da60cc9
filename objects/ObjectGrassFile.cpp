// The grass object's clone, world-file element and saved state: every value goes through one
// record, read from the object or the input first and handed to the setters only when it is
// whole and finite.

#include "objects/ObjectGrass.h"

#include "corelib/Log.h"
#include "corelib/Xml.h"
#include "objects/ObjectXmlValues.h"
#include "render/resources/StateStream.h"

#include <cmath>
#include <cstring>

namespace {

// Probability stands alone at index 0 and the mean and spread pairs start at 1: four pairs at 1,
// 3, 5 and 7 make up the nine vectors.
enum { GRASS_PROBABILITY, GRASS_PAIRS = 1, NUM_GRASS_VECTORS = 9 };

// The order is that of GrassValues::flags, filled by the constructor and read by apply(); changing
// one means changing all three.
const char *const grass_flag_keys[4] = {"thinning", "variation", "orientation", "intersection"};
// These names share their index with GrassValues::floats, so index 3 is density in the
// constructor, in apply() and in both file formats.
const char *const grass_float_keys[6] = {"size_x", "size_y", "step", "density", "threshold",
                                         "angle"};
// Each mean must be followed directly by its spread, because the reader takes entry i + 1 as the
// partner of entry i.
const char *const grass_vector_keys[NUM_GRASS_VECTORS] = {
    "probability",     "min_height_mean", "min_height_spread", "max_height_mean",
    "max_height_spread", "aspect_mean",   "aspect_spread",     "offset_mean",
    "offset_spread"};

// Every value of a grass object but its Object part.
struct GrassValues {
    // The constructor's list sets every member, so these defaults do not reach a finished record.
    int spacer_mask = 1;
    int flags[4] = {};
    int num_textures = 4;
    float shadow_radius = 0.0f;
    int spawn_rate = 1;
    int seed = 0;
    float floats[6] = {};
    int subdivision = 1;
    vec4 vectors[NUM_GRASS_VECTORS];
    String mask_name;
    int flip_x = 0;
    int flip_y = 0;

    // Starting from a live object means that a value absent from the input keeps what the object
    // already has.
    explicit GrassValues(const ObjectGrass &grass);
    void apply(ObjectGrass &grass) const;
    // The name of the first value that is not finite, or null.
    const char *findBad() const;
};

// Values are taken through the getters, so the record holds what the setters and the resource made
// of them, after any clamping.
GrassValues::GrassValues(const ObjectGrass &grass)
    : spacer_mask(grass.getSpacerMask()),
      flags{grass.getThinning(), grass.getVariation(), grass.getOrientation(),
            grass.getIntersection()},
      num_textures(grass.getNumTextures()), shadow_radius(grass.getShadowRadius()),
      spawn_rate(grass.getSpawnRate()), seed(grass.getSeed()),
      floats{grass.getSizeX(), grass.getSizeY(), grass.getStep(), grass.getDensity(),
             grass.getThreshold(), grass.getAngle()},
      subdivision(grass.getSubdivision()),
      vectors{grass.getProbability(),     grass.getMinHeightMean(), grass.getMinHeightSpread(),
              grass.getMaxHeightMean(),   grass.getMaxHeightSpread(), grass.getAspectMean(),
              grass.getAspectSpread(),    grass.getOffsetMean(),    grass.getOffsetSpread()},
      mask_name(grass.getMaskImageName()), flip_x(grass.getMaskFlipX()),
      flip_y(grass.getMaskFlipY()) {}

// The values pass through the public setters, so clamping, dropping of cells and spatial updates
// happen just as for any other caller. Callers with outside input run findBad() first.
void GrassValues::apply(ObjectGrass &grass) const {
    grass.setSpacerMask(spacer_mask);
    grass.setThinning(flags[0]);
    grass.setVariation(flags[1]);
    grass.setOrientation(flags[2]);
    grass.setIntersection(flags[3]);
    grass.setNumTextures(num_textures);
    grass.setShadowRadius(shadow_radius);
    grass.setSpawnRate(spawn_rate);
    grass.setSeed(seed);
    grass.setSizeX(floats[0]);
    grass.setSizeY(floats[1]);
    grass.setStep(floats[2]);
    grass.setSubdivision(subdivision);
    grass.setDensity(floats[3]);
    grass.setThreshold(floats[4]);
    grass.setAngle(floats[5]);
    grass.setProbability(vectors[0]);
    grass.setMinHeight(vectors[1], vectors[2]);
    grass.setMaxHeight(vectors[3], vectors[4]);
    grass.setAspect(vectors[5], vectors[6]);
    grass.setOffset(vectors[7], vectors[8]);
    // An unchanged name is left alone, since setting it would release the mask and request the
    // same file again.
    if (std::strcmp(mask_name.get(), grass.getMaskImageName()) != 0)
        grass.setMaskImageName(mask_name.get());
    grass.setMaskFlipX(flip_x);
    grass.setMaskFlipY(flip_y);
}

// Only floating-point values are tested, for both infinity and not a number. The returned key is a
// string constant, so the caller can log it without owning it.
const char *GrassValues::findBad() const {
    if (!std::isfinite(shadow_radius))
        return "shadow_radius";
    for (int i = 0; i < 6; i++) {
        if (!std::isfinite(floats[i]))
            return grass_float_keys[i];
    }
    for (int i = 0; i < NUM_GRASS_VECTORS; i++) {
        const vec4 &v = vectors[i];
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z) ||
            !std::isfinite(v.w))
            return grass_vector_keys[i];
    }
    return nullptr;
}

// Only elements that are present overwrite the record. Nothing touches the object here, so the
// caller can still reject the whole result.
void grass_xml_read(const Xml *xml, GrassValues &values) {
    objectXmlInt(xml, "spacer_mask", values.spacer_mask);
    for (int i = 0; i < 4; i++) {
        if (xml->isChild(grass_flag_keys[i]))
            values.flags[i] = xml->getChild(grass_flag_keys[i])->getBoolData();
    }
    objectXmlInt(xml, "num_textures", values.num_textures);
    objectXmlFloat(xml, "shadow_radius", values.shadow_radius);
    objectXmlInt(xml, "spawn_rate", values.spawn_rate);
    objectXmlInt(xml, "seed", values.seed);
    for (int i = 0; i < 6; i++)
        objectXmlFloat(xml, grass_float_keys[i], values.floats[i]);
    objectXmlInt(xml, "subdivision", values.subdivision);
    objectXmlVector(xml, "probability", values.vectors[GRASS_PROBABILITY]);
    // A mean without its spread (or the other way round) would mix two distributions.
    for (int i = GRASS_PAIRS; i < NUM_GRASS_VECTORS; i += 2) {
        // Both keys must be present, otherwise the pair keeps its current values. With i = 3,
        // max_height_mean is read only if max_height_spread at index 4 is there too.
        if (xml->isChild(grass_vector_keys[i]) && xml->isChild(grass_vector_keys[i + 1])) {
            objectXmlVector(xml, grass_vector_keys[i], values.vectors[i]);
            objectXmlVector(xml, grass_vector_keys[i + 1], values.vectors[i + 1]);
        }
    }
    if (xml->isChild("mask_image"))
        values.mask_name = xml->getChild("mask_image")->getData();
    if (xml->isChild("mask_flip_x"))
        values.flip_x = xml->getChild("mask_flip_x")->getBoolData();
    if (xml->isChild("mask_flip_y"))
        values.flip_y = xml->getChild("mask_flip_y")->getBoolData();
}

} // namespace

// The new object builds its own grass, material and world, and only values are carried over.
// copy() then completes the object and supplies the result.
Node *ObjectGrass::clone() const {
    ObjectGrass *object = new ObjectGrass();
    GrassValues(*this).apply(*object);
    return copy(object);
}

int ObjectGrass::loadWorld(const Xml *xml) {
    // Filled from this object first, so an element that is absent leaves its setting unchanged.
    GrassValues values(*this);
    grass_xml_read(xml, values);
    // A bad number ends the load before apply() and before the Object part, so neither has changed
    // by then.
    if (const char *bad = values.findBad()) {
        Log::error("ObjectGrass::loadWorld(): bad %s\n", bad);
        return 0;
    }
    values.apply(*this);
    return Object::loadWorld(xml);
}

int ObjectGrass::saveWorld(Xml *xml) const {
    GrassValues values(*this);
    // The usual value 1 is not written; a newly made object already starts with it.
    if (values.spacer_mask != 1)
        xml->addChild("spacer_mask")->setIntData(values.spacer_mask);
    for (int i = 0; i < 4; i++)
        xml->addChild(grass_flag_keys[i])->setBoolData(values.flags[i]);
    xml->addChild("num_textures")->setIntData(values.num_textures);
    xml->addChild("shadow_radius")->setFloatData(values.shadow_radius);
    xml->addChild("spawn_rate")->setIntData(values.spawn_rate);
    xml->addChild("seed")->setIntData(values.seed);
    // Size and step come before the subdivision and the other three floats after it, hence two
    // loops over one array.
    for (int i = 0; i < 3; i++)
        xml->addChild(grass_float_keys[i])->setFloatData(values.floats[i]);
    xml->addChild("subdivision")->setIntData(values.subdivision);
    for (int i = 3; i < 6; i++)
        xml->addChild(grass_float_keys[i])->setFloatData(values.floats[i]);
    for (int i = 0; i < NUM_GRASS_VECTORS; i++)
        xml->addChild(grass_vector_keys[i])->setFloatArrayData(&values.vectors[i].x, 4);
    // The mask name and the flips are written only when set, which keeps the element short for
    // grass without a mask.
    if (!values.mask_name.empty())
        xml->addChild("mask_image")->setData(values.mask_name.get());
    if (values.flip_x)
        xml->addChild("mask_flip_x")->setBoolData(1);
    if (values.flip_y)
        xml->addChild("mask_flip_y")->setBoolData(1);
    return Object::saveWorld(xml);
}

// The stream carries no names, so order and width of the fields are the format. Any change here
// needs the same change in restoreState(), and states saved earlier will no longer fit.
int ObjectGrass::saveState(Stream &stream) const {
    GrassValues values(*this);
    StateWriter out(stream);
    out.i32(values.spacer_mask);
    for (int flag : values.flags)
        out.byte(flag);
    out.i32(values.num_textures);
    out.f32(values.shadow_radius);
    out.i32(values.spawn_rate);
    out.i32(values.seed);
    for (int i = 0; i < 3; i++)
        out.f32(values.floats[i]);
    out.i32(values.subdivision);
    for (int i = 3; i < 6; i++)
        out.f32(values.floats[i]);
    for (const vec4 &v : values.vectors)
        out.v4(v);
    // This byte tells the reader whether a text follows, so an empty name is never written as one.
    out.byte(!values.mask_name.empty());
    if (!values.mask_name.empty())
        out.text(values.mask_name.get());
    out.byte(values.flip_x);
    out.byte(values.flip_y);
    // One test after the last write covers the whole grass part; the Object part is not written
    // once it has failed.
    if (!out.ok) {
        Log::error("ObjectGrass::saveState(): can't write state\n");
        return 0;
    }
    return Object::saveState(stream);
}

// Everything is read before anything changes, so a short or bad stream leaves the grass as it
// was.
int ObjectGrass::restoreState(Stream &stream) {
    GrassValues values(*this);
    // Reads go into the local record in exactly the order used by saveState().
    StateReader in(stream);
    in.i32(values.spacer_mask);
    for (int &flag : values.flags)
        in.byte(flag);
    in.i32(values.num_textures);
    in.f32(values.shadow_radius);
    in.i32(values.spawn_rate);
    in.i32(values.seed);
    for (int i = 0; i < 3; i++)
        in.f32(values.floats[i]);
    in.i32(values.subdivision);
    for (int i = 3; i < 6; i++)
        in.f32(values.floats[i]);
    for (vec4 &v : values.vectors)
        in.v4(v);
    int has_mask = 0;
    in.byte(has_mask);
    if (has_mask)
        in.text(values.mask_name);
    in.byte(values.flip_x);
    in.byte(values.flip_y);
    // Tested before findBad(), because after a short read the record may mix values from the
    // stream with those of the object.
    if (!in.ok) {
        Log::error("ObjectGrass::restoreState(): unexpected end of stream\n");
        return 0;
    }
    // A stream of full length can still hold an infinite or undefined float, which must not reach
    // the bounds or the generator.
    if (const char *bad = values.findBad()) {
        Log::error("ObjectGrass::restoreState(): bad %s\n", bad);
        return 0;
    }
    values.apply(*this);
    // The Object part follows the grass part in the stream, so it can be read only from here.
    return Object::restoreState(stream);
}
