#include "render/gl/GLRenderPost.h"

// Before GLBufferHelpers.h, which uses its types.
#include "render/gl/GLFunctions.h"

#include "corelib/Log.h"
#include "platform/App.h"
#include "render/core/Material.h"
#include "render/core/RenderRenderer.h"
#include "render/core/RenderState.h"
#include "render/gl/GLBufferHelpers.h"
#include "render/gl/GLRender.h"
#include "render/gl/GLRenderState.h"
#include "render/gl/GLVertexLayout.h"


namespace {

// The bokeh points carry no data of their own: the geometry stage places each sprite from
// its vertex and instance numbers. The attribute only gives the draw something to read.
const GLVertexAttribute BOKEH_ATTRIBUTES[] = {{0, 1, GL_FLOAT, GL_FALSE, 0}};
const GLVertexLayout BOKEH_LAYOUT = {BOKEH_ATTRIBUTES, 1, 4};

} // namespace

GLRenderPost::GLRenderPost(GLRender *render) : RenderPost(render), gl_render(render) {}

GLRenderPost::~GLRenderPost() {
    GLuint no_index_buffer = 0;
    GLBufferHelpers::deleteMeshObjects(bokeh_vertex_array, bokeh_vertex_buffer, no_index_buffer);
}

void GLRenderPost::destroyResources() {
    RenderPost::destroyResources();
    bokeh_vertex_array = 0;
    bokeh_vertex_buffer = 0;
    bokeh_capacity = 0;
}

void GLRenderPost::begin() {
    saved_frame_buffer = GLuint(GLBufferHelpers::getBinding(GL_FRAMEBUFFER_BINDING));
    gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void GLRenderPost::end() {
    RenderPost::end();
    gl.glBindFramebuffer(GL_FRAMEBUFFER, saved_frame_buffer);
}

/* Scattering.
 */

/* One pass does both halves of the base's two: the shader's first output is the light
 * scattered towards the camera and its second what survives the way through the air, so the
 * target becomes first + target x second.
 */
void GLRenderPost::renderScattering(Light *light, const RenderDeferredTextures *deferred) {
    if (!gl_render->useBlendFuncExtended()) {
        RenderPost::renderScattering(light, deferred);
        return;
    }
    Material *material =
        get_scattering_material("GLRenderPost::renderScattering()", light, deferred);
    if (material == nullptr)
        return;
    renderer->pushView();
    state->restore();
    state->setBufferMask(0, RenderState::BUFFER_COLOR);
    state->setBlendFunc(RenderState::BLEND_ONE, GLRenderState::BLEND_SRC1_COLOR);
    App *app = App::get();
    if (app != nullptr && app->getMultisample() != 0 && gl_render->useSampleShading())
        render_scattering_per_sample(material, deferred->depth);
    else
        renderMaterial(material, "deferred_depth", deferred->depth);
    state->setBlendFunc(RenderState::BLEND_NONE, RenderState::BLEND_NONE);
    renderer->popView();
}

/* Per-sample shading is costly, so the first pass runs per pixel and draws only where the
 * samples of a pixel agree (the shader discards the others); the stencil marks what it drew,
 * and the per-sample pass covers only the rest (edges of geometry).
 */
void GLRenderPost::render_scattering_per_sample(Material *material, Texture *depth) {
    state->clear(RenderState::BUFFER_STENCIL, nullptr, 1.0f, 0);
    gl.glEnable(GL_STENCIL_TEST);
    gl.glStencilOp(GL_REPLACE, GL_REPLACE, GL_REPLACE);
    gl.glStencilFunc(GL_ALWAYS, 1, ~0u);
    set_named_state(material, "multisample", 0);
    renderMaterial(material, "deferred_depth", depth);
    gl.glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    gl.glStencilFunc(GL_EQUAL, 0, ~0u);
    set_named_state(material, "multisample", 1);
    renderMaterial(material, "deferred_depth", depth);
    gl.glDisable(GL_STENCIL_TEST);
}

/* Bokeh.
 */

void GLRenderPost::renderHDRBokeh(Material *material, Texture *color, Texture *depth) {
    if (material == nullptr || !render->getGeometryShader())
        return;
    if (get_bokeh_shader("GLRenderPost::render_hdr_bokeh()", material, color, depth) == nullptr)
        return;
    state->flushShader();
    draw_bokeh_points();
    render->addDips(1);
}

void GLRenderPost::draw_bokeh_points() {
    int width = state->getWidth();
    int height = state->getHeight();
    if (bokeh_vertex_buffer == 0)
        gl.glGenBuffers(1, &bokeh_vertex_buffer);
    if (bokeh_capacity < width) {
        bokeh_capacity = width * 2;
        gl.glBindBuffer(GL_ARRAY_BUFFER, bokeh_vertex_buffer);
        gl.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(bokeh_capacity) * 4, nullptr, GL_STATIC_DRAW);
    }
    if (bokeh_vertex_array == 0)
        bokeh_vertex_array = BOKEH_LAYOUT.createArray(bokeh_vertex_buffer);
    gl.glBindVertexArray(bokeh_vertex_array);
    gl.glBindBuffer(GL_ARRAY_BUFFER, bokeh_vertex_buffer);
    gl.glDrawArraysInstanced(GL_POINTS, 0, width / 2, height / 2);
    gl.glBindVertexArray(0);
}
