// Fuzz target of the particle object's element: every parameter, the mean and spread pairs
// (read only together), and any number of force and deflector elements with short, huge or
// missing values. What loads is finite and within the simulator's clamps; a refused element
// changes nothing; the element written back loads again into a new object with the same text,
// and the saved state restores it. A few frames then run over the loaded settings.

#include "corelib/Buffer.h"
#include "corelib/Xml.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzWorld.h"
#include "math/Transform.h"
#include "objects/ObjectParticles.h"
#include "render/core/RenderHost.h"

#include <cmath>
#include <string>

namespace {

// A game running at 50 frames a second.
class FuzzClock : public RenderHost {
public:
    FuzzClock() { RenderHost::set(this); }
    ~FuzzClock() override { RenderHost::set(nullptr); }
    float getGameIFps() const override { return 0.02f; }
};

// Without the node identifier, which the copies alive beside the object cannot share.
std::string fuzzElement(const ObjectParticles &object) {
    Xml xml("node");
    FUZZ_CHECK(object.saveWorld(&xml));
    xml.setArg("id", "0");
    return xml.getSubTree().get();
}

bool fuzzFinite(const vec3 &v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

void fuzzCheck(const ObjectParticles &p) {
    FUZZ_CHECK(p.getSpawnRate() >= 0.0f && p.getSpawnScale() >= 0.0f && p.getSpawnScale() <= 1.0f);
    FUZZ_CHECK(p.getRestitution() >= 0.0f && p.getRestitution() <= 1.0f);
    FUZZ_CHECK(p.getLifeMean() >= 1e-6f && p.getRadiusMean() >= 1e-6f);
    FUZZ_CHECK(p.getEmitterLimit() >= 0 && p.getEmitterSequence() >= 0);
    FUZZ_CHECK(fuzzFinite(p.getEmitterSize()) && fuzzFinite(p.getGravity()));
    for (int i = 0; i < p.getNumForces(); i++) {
        FUZZ_CHECK(p.getForceRadius(i) >= 0.0f && p.getForceAttenuation(i) >= 1e-6f);
        FUZZ_CHECK(fuzzFinite(p.getForceTransform(i).getColumn3(3)));
    }
    for (int i = 0; i < p.getNumDeflectors(); i++) {
        const vec3 &s = p.getDeflectorSize(i);
        FUZZ_CHECK(s.x >= 0.0f && s.y >= 0.0f && s.z >= 0.0f && fuzzFinite(s));
    }
}

// A handful of short frames, whatever the settings: no crash, a bounded count.
void fuzzFrames(ObjectParticles &p) {
    p.setEmitterLimit(std::min(p.getEmitterLimit(), 64));
    p.setLife(std::min(p.getLifeMean(), 2.0f), std::min(std::fabs(p.getLifeSpread()), 1.0f));
    p.setWarming(0);
    p.setWorldTransform(translate(1.0f, 2.0f, 3.0f));
    FuzzClock clock;
    for (int frame = 0; frame < 3; frame++) {
        p.setFrame(p.getFrame() + 1);
        p.update(0.02f);
    }
    FUZZ_CHECK(p.getNumParticles() <= 64 * 3);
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
        ObjectParticles object;
        std::string fresh = fuzzElement(object);
        if (!object.loadWorld(&xml)) {
            FUZZ_CHECK(fuzzElement(object) == fresh);
            return 0;
        }
        fuzzCheck(object);
        first = fuzzElement(object);
        FUZZ_CHECK(object.saveState(state));
    }
    {
        state.seekSet(0);
        ObjectParticles restored;
        FUZZ_CHECK(restored.restoreState(state));
        FUZZ_CHECK(fuzzElement(restored) == first);
        fuzzFrames(restored);
    }
    Xml saved;
    FUZZ_CHECK(saved.parse(first.c_str()));
    ObjectParticles again;
    FUZZ_CHECK(again.loadWorld(&saved));
    FUZZ_CHECK(fuzzElement(again) == first);
    return 0;
}
