// Fuzz target of the grass and sky objects' elements, each input read by both: every
// parameter, the grass's mask name and flips, the sky's density image name (a file that is not
// there is logged and dropped) and the surface elements. What loads is finite and within its
// clamps; the element written back loads again into a new object with the same text and the
// saved state restores it. The input's bytes then serve as a grass mask of each 8-bit format
// (and of a refused one): averages over the field's quarters and samples at its corners stay
// within 0 and 1; and the sky's slice count stays within its bounds at any camera height.

#include "corelib/Buffer.h"
#include "corelib/Xml.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzWorld.h"
#include "image/Image.h"
#include "objects/ObjectGrass.h"
#include "objects/ObjectSky.h"

#include <cmath>
#include <cstring>
#include <string>

namespace {

// Without the node identifier, which the copies alive beside the object cannot share.
std::string fuzzElement(const Object &object) {
    Xml xml("node");
    FUZZ_CHECK(object.saveWorld(&xml));
    xml.setArg("id", "0");
    return xml.getSubTree().get();
}

// Loaded, checked, written back, restored and reloaded, the object keeps its element. The
// state is restored once the object is gone, as its node identifier is taken while it lives.
template <class Type, class Check>
void fuzzObject(const Xml &xml, Check check) {
    std::string first;
    Buffer state;
    {
        Type object;
        if (!object.loadWorld(&xml))
            return;
        check(object);
        first = fuzzElement(object);
        FUZZ_CHECK(object.saveState(state));
    }
    {
        state.seekSet(0);
        Type restored;
        FUZZ_CHECK(restored.restoreState(state));
        FUZZ_CHECK(fuzzElement(restored) == first);
    }
    Xml saved;
    FUZZ_CHECK(saved.parse(first.c_str()));
    Type again;
    FUZZ_CHECK(again.loadWorld(&saved));
    FUZZ_CHECK(fuzzElement(again) == first);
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
    fuzzObject<ObjectGrass>(xml, [&](ObjectGrass &grass) {
        FUZZ_CHECK(std::isfinite(grass.getSizeX()) && grass.getSizeX() >= 0.0f);
        FUZZ_CHECK(grass.getStep() >= 1e-6f && grass.getShadowRadius() >= 0.0f);
        FUZZ_CHECK(grass.getSubdivision() >= 1 && grass.getSubdivision() <= 32);
        fuzzGrassMask(grass, data, size);
    });
    fuzzObject<ObjectSky>(xml, [](ObjectSky &sky) {
        const vec3 &s = sky.getSize();
        FUZZ_CHECK(s.x >= 0.0f && s.y >= 0.0f && s.z >= 0.0f && std::isfinite(s.z));
        for (float height : {0.0f, -1e30f, 1e30f, s.z * 1.5f}) {
            int slices = sky.getNumSlices(height);
            FUZZ_CHECK(slices >= 0 && slices <= ObjectSky::MAX_SLICES && slices % 32 == 0);
        }
    });
    return 0;
}
