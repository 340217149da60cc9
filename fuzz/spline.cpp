// Fuzz target of the ".spline" reader. A spline that loads is evaluated, queried for its
// closest frame and time, saved and must load again with the same number of frames.
#include "fuzz/FuzzInput.h"
#include "render/resources/Spline.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    TempFile input(data, size, "spline");
    Spline spline;
    if (spline.load(input.get())) {
        spline.getTransform(0.5f, 1);
        spline.getAngularVelocity(-3.0f, 1);
        spline.getClosestFrame(vec3(1.0f, 2.0f, 3.0f));
        spline.getClosestTime(vec3(-1.0f, 0.0f, 1.0f));
        FUZZ_CHECK(spline.save(input.get()));
        Spline again(input.get());
        FUZZ_CHECK(again.getNumFrames() == spline.getNumFrames());
    }
    return 0;
}
