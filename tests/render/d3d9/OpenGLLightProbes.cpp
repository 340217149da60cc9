/*
 * Draws the light-probe entries inside a callback that receives the white test shader from
 * drawOpenGLProgram. The callback puts a GLRender of its own into the engine's global render
 * pointer, sets up the state, runs the pass and then restores the previous pointer.
 */
#include "tests/render/d3d9/OpenGLLightProbes.h"

#include "platform/EngineGlobals.h"
#include "render/core/RenderLights.h"
#include "render/core/RenderState.h"
#include "render/gl/GLRender.h"
#include "tests/render/gl/GLTestProgram.h"
#include "tests/support/OpenGLQuad.h"

#include <string>

namespace {

// The base pass, which the OpenGL back end draws unchanged.
class TileLights : public RenderLights {
public:
    using RenderLights::render_light_prob_rect;
    using RenderLights::RenderLights;
};

} // namespace

std::vector<unsigned char> drawOpenGLLightProbRect(int width, int height, const float rect[4],
                                                   const Vector<vec4> &entries) {
    const std::string program = whiteShaderText("s_attribute_0.xy");
    return drawOpenGLProgram(width, height, program.c_str(), [&](Shader &shader) {
        Render *engine_render = engine_globals.render;
        {
            // The block ends before the old pointer returns, so render is still the global one
            // while lights and then render itself are destroyed.
            GLRender render;
            engine_globals.render = &render;
            RenderState *state = render.getState();
            state->setDepthFunc(RenderState::DEPTH_NONE);
            state->setCullFace(RenderState::CULL_NONE);
            state->setShader(&shader);
            TileLights lights(&render);
            lights.render_light_prob_rect(rect[0], rect[1], rect[2], rect[3], entries);
            // Unbinds the shader, which is only borrowed from the callback's caller.
            state->setShader(nullptr);
        }
        engine_globals.render = engine_render;
    });
}
