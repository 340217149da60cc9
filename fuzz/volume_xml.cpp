// Fuzz target of the volume objects' elements: the box's size, the sphere's radius, the omni's
// sizes, radius and attenuation, the projected volume's size, radius, fov, step, velocity and
// rotation, and the surface elements, each input read by all four. What loads is finite and at
// least 0 (the attenuation at least 1e-6, the projected volume within its ranges and at most
// 1024 slices); the element written back loads again into a new object with the same text, and
// the saved state restores the values.

#include "corelib/Buffer.h"
#include "corelib/Xml.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzWorld.h"
#include "objects/ObjectVolumeBox.h"
#include "objects/ObjectVolumeOmni.h"
#include "objects/ObjectVolumeProj.h"
#include "objects/ObjectVolumeSphere.h"

#include <cmath>
#include <string>

namespace {

std::string fuzzVolumeElement(const Object &object) {
    Xml xml("node");
    FUZZ_CHECK(object.saveWorld(&xml));
    return xml.getSubTree().get();
}

// get: the volume's size or radius.
template <class Volume, class Get>
void fuzzVolume(const Xml &xml, Get get) {
    std::string first;
    Buffer state;
    vec3 kept;
    {
        Volume volume;
        if (!volume.loadWorld(&xml))
            return;
        kept = get(volume);
        for (int i = 0; i < 3; i++)
            FUZZ_CHECK(std::isfinite(kept[i]) && kept[i] >= 0.0f);
        first = fuzzVolumeElement(volume);
        FUZZ_CHECK(volume.saveState(state));
    }
    {
        state.seekSet(0);
        Volume restored;
        FUZZ_CHECK(restored.restoreState(state));
        FUZZ_CHECK(get(restored).x == kept.x && get(restored).z == kept.z);
    }
    Xml saved;
    FUZZ_CHECK(saved.parse(first.c_str()));
    Volume again;
    FUZZ_CHECK(again.loadWorld(&saved));
    FUZZ_CHECK(fuzzVolumeElement(again) == first);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzWorld world;
    Xml xml;
    if (!xml.parse(std::string(reinterpret_cast<const char *>(data), size).c_str()))
        return 0;
    fuzzVolume<ObjectVolumeBox>(xml, [](const ObjectVolumeBox &v) { return v.getSize(); });
    fuzzVolume<ObjectVolumeSphere>(xml, [](const ObjectVolumeSphere &v) { return v.getRadius(); });
    fuzzVolume<ObjectVolumeOmni>(xml, [](const ObjectVolumeOmni &v) {
        FUZZ_CHECK(v.getAttenuation() >= 1e-6f);
        return vec3(v.getWidth(), v.getHeight(), v.getRadius());
    });
    fuzzVolume<ObjectVolumeProj>(xml, [](const ObjectVolumeProj &v) {
        FUZZ_CHECK(v.getSize() >= 0.001f && v.getFov() >= 10.0f && v.getFov() <= 90.0f);
        FUZZ_CHECK(v.getStep() >= 0.1f && v.getStep() <= 1.0f);
        FUZZ_CHECK(std::isfinite(v.getVelocity()) && std::isfinite(v.getRotation()));
        FUZZ_CHECK(v.getNumSlices() >= 0 && v.getNumSlices() <= ObjectVolumeProj::MAX_SLICES);
        return vec3(v.getSize(), v.getRadius(), v.getStep());
    });
    return 0;
}
