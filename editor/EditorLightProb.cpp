// EditorLightProb: the probe's cube image rendered at its position and handed to the probe.

#include "editor/EditorLightProb.h"

#include "corelib/Log.h"
#include "editor/Editor.h"
#include "image/Image.h"
#include "math/Projection.h"
#include "platform/EngineGlobals.h"
#include "render/core/Render.h"
#include "world/LightProb.h"

#include <cmath>

// Editor::renderLightProb passes its arguments through checkArguments and only then has render
// draw the cube image and hand it to the probe. render dereferences the probe and tests nothing
// itself, so the check must come first.
int EditorLightProb::checkArguments(const char *function, const LightProb *probe, float znear,
                                    float zfar, int size) {
    if (probe == nullptr) {
        Log::error("Editor::%s(): probe is NULL\n", function);
        return 0;
    }
    // NaN compares false with everything, so the range test alone would let it through.
    if (!std::isfinite(znear) || znear <= 0.0f) {
        Log::error("Editor::%s(): bad near distance %g\n", function, double(znear));
        return 0;
    }
    if (!std::isfinite(zfar) || zfar <= znear) {
        Log::error("Editor::%s(): bad far distance %g\n", function, double(zfar));
        return 0;
    }
    if (size < 1 || size > MAX_SIZE) {
        Log::error("Editor::%s(): bad image size %d\n", function, size);
        return 0;
    }
    return 1;
}

int EditorLightProb::render(LightProb *probe, float znear, float zfar, int size) {
    Image image;
    vec3 position = probe->getWorldTransform().getColumn3(3);
    // Half-width equals the near distance, so a face spans 2 * atan(znear / znear) = 90 degrees
    // for any znear, and six faces meet without gaps.
    mat4 projection = frustum(-znear, znear, -znear, znear, znear, zfar);
    if (engine_globals.render != nullptr)
        engine_globals.render->renderImageCube(projection, position, image, size, nullptr, 1);
    // Reached even without a renderer, so the 1 returned doesn't prove that anything was drawn.
    probe->setImageTexture(image);
    return 1;
}

int Editor::renderLightProb(LightProb *probe, float znear, float zfar, int size) {
    if (!EditorLightProb::checkArguments("renderLightProb", probe, znear, zfar, size))
        return 0;
    EditorLightProb capture;
    return capture.render(probe, znear, zfar, size);
}
