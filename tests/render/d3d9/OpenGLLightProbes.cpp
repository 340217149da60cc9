#include "tests/render/d3d9/OpenGLLightProbes.h"

#include "platform/EngineGlobals.h"
#include "render/core/RenderLights.h"
#include "render/core/RenderState.h"
#include "render/gl/GLRender.h"
#include "tests/support/OpenGLQuad.h"

namespace {

const char PROGRAM[] = R"(
#ifdef VERTEX
##version 150
in vec4 s_attribute_0;
void main() { gl_Position = vec4(s_attribute_0.xy, 0.0, 1.0); }
#endif
#ifdef FRAGMENT
##version 150
out vec4 s_frag_color;
void main() { s_frag_color = vec4(1.0); }
#endif
)";

// The base pass, which the OpenGL back end draws unchanged.
class TileLights : public RenderLights {
public:
    using RenderLights::render_light_prob_rect;
    using RenderLights::RenderLights;
};

} // namespace

std::vector<unsigned char> drawOpenGLLightProbRect(int width, int height, const float rect[4],
                                                   const Vector<vec4> &entries) {
    return drawOpenGLProgram(width, height, PROGRAM, [&](Shader &shader) {
        Render *engine_render = engine_globals.render;
        {
            GLRender render;
            engine_globals.render = &render;
            RenderState *state = render.getState();
            state->setDepthFunc(RenderState::DEPTH_NONE);
            state->setCullFace(RenderState::CULL_NONE);
            state->setShader(&shader);
            TileLights lights(&render);
            lights.render_light_prob_rect(rect[0], rect[1], rect[2], rect[3], entries);
            state->setShader(nullptr);
        }
        engine_globals.render = engine_render;
    });
}
