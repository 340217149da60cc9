// A program that sets the same state and shader parameters twice through the OpenGL render
// state on a real context, for a trace of what reaches OpenGL: the frame lies between the
// binding of a vertex array and its unbinding, and within it each setting is made twice.

#include "platform/EngineGlobals.h"
#include "render/core/NULLRenderManager.h"
#include "render/gl/GLAppWindow.h"
#include "render/gl/GLExt.h"
#include "render/gl/GLFunctions.h"
#include "render/gl/GLRender.h"
#include "render/gl/GLRenderState.h"
#include "render/gl/GLShader.h"
#include "render/gl/GLWrapper.h"
#include "tests/render/gl/GLTestProgram.h"

namespace {

void setEverything(GLRenderState &state, GLShader &shader) {
    state.setDepthFunc(RenderState::DEPTH_LEQUAL);
    state.setBlendFunc(RenderState::BLEND_SRC_ALPHA, RenderState::BLEND_ONE_MINUS_SRC_ALPHA);
    state.setCullFace(RenderState::CULL_BACK);
    state.setScissor(0.0f, 0.0f, 0.5f, 1.0f);
    state.setShader(&shader);
    const float colour[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    const float depth = 0.5f;
    shader.setParameterFloat(shader.findParameter("colour", 0), colour, 4);
    shader.setParameterFloat(shader.findParameter("depth", 1), &depth, 1);
    state.flushShader();
    gl.glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

} // namespace

int main() {
    if (!GLWrapper::init())
        return 1;
    GLAppWindow window(1);
    if (!window.setVideoMode(64, 64, App::VIDEO_DEFAULT, 0))
        return 2;
    NULLRenderManager manager;
    engine_globals.render_manager = &manager;
    GLRender render;
    engine_globals.render = &render;
    auto &state = *static_cast<GLRenderState *>(render.getState());
    state.restore();
    GLShader shader(COLOUR_QUAD_SHADER, nullptr);
    GLuint vertex_array = 0;
    gl.glGenVertexArrays(1, &vertex_array);
    gl.glBindVertexArray(vertex_array);
    for (int i = 0; i < 2; i++)
        setEverything(state, shader);
    gl.glBindVertexArray(0);
    state.restore();
    gl.glDeleteVertexArrays(1, &vertex_array);
    shader.clear();
    int errors = GLExt::checkErrors();
    engine_globals.render = nullptr;
    return errors;
}
