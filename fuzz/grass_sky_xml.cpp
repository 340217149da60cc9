// Fuzz target of the grass object's element: every parameter, the mask name and flips and the
// surface elements. What loads is finite; the element written back loads again into a new
// object with the same text and the saved state restores it. The input's bytes then serve as
// a mask image of each 8-bit format (and of a refused one): averages over the field's quarters
// and samples at its corners stay within 0 and 1.

#include "corelib/Buffer.h"
#include "corelib/Xml.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzWorld.h"
#include "image/Image.h"
#include "objects/ObjectGrass.h"

#include <cmath>
#include <cstring>
#include <string>

namespace {

std::string fuzzGrassElement(const ObjectGrass &grass) {
    Xml xml("node");
    FUZZ_CHECK(grass.saveWorld(&xml));
    return xml.getSubTree().get();
}

bool fuzzUnit(float value) {
    return value >= 0.0f && value <= 1.0f;
}

void fuzzGrassMask(ObjectGrass &grass, const uint8_t *data, size_t size) {
    const int formats[] = {Image::IMAGE_FORMAT_R8, Image::IMAGE_FORMAT_RG8,
                           Image::IMAGE_FORMAT_RGB8, Image::IMAGE_FORMAT_RGBA8,
                           Image::IMAGE_FORMAT_R16};
    ObjectGrassWorld *world = grass.getGrassWorld();
    for (int format : formats) {
        Image image;
        image.create2D(7, 5, format);
        std::memcpy(image.getPixels(), data, std::min(size, image.getSize()));
        int kept = world->setImage(&image, "fuzz");
        FUZZ_CHECK(kept == (format != Image::IMAGE_FORMAT_R16));
        float x = grass.getSizeX(), y = grass.getSizeY();
        for (int q = 0; q < 4; q++) {
            vec2 min(q & 1 ? x * 0.5f : 0.0f, q & 2 ? y * 0.5f : 0.0f);
            vec4 average;
            world->getMask(average, min, min + vec2(x * 0.5f, y * 0.5f));
            for (int c = 0; c < 4; c++)
                FUZZ_CHECK(fuzzUnit(average[c]));
            for (int c = -1; c <= 4; c++)
                FUZZ_CHECK(fuzzUnit(world->getMask(min, c)));
        }
        world->setImage(nullptr, nullptr);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzWorld world;
    Xml xml;
    if (!xml.parse(std::string(reinterpret_cast<const char *>(data), size).c_str()))
        return 0;
    std::string first;
    Buffer state;
    {
        ObjectGrass grass;
        if (!grass.loadWorld(&xml))
            return 0;
        FUZZ_CHECK(std::isfinite(grass.getSizeX()) && grass.getSizeX() >= 0.0f);
        FUZZ_CHECK(grass.getStep() >= 1e-6f && grass.getShadowRadius() >= 0.0f);
        FUZZ_CHECK(grass.getSubdivision() >= 1 && grass.getSubdivision() <= 32);
        first = fuzzGrassElement(grass);
        FUZZ_CHECK(grass.saveState(state));
        fuzzGrassMask(grass, data, size);
    }
    state.seekSet(0);
    {
        ObjectGrass restored;
        FUZZ_CHECK(restored.restoreState(state));
        FUZZ_CHECK(fuzzGrassElement(restored) == first);
    }
    Xml saved;
    FUZZ_CHECK(saved.parse(first.c_str()));
    ObjectGrass again;
    FUZZ_CHECK(again.loadWorld(&saved));
    FUZZ_CHECK(fuzzGrassElement(again) == first);
    return 0;
}
