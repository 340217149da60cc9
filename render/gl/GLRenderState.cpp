#include "render/gl/GLRenderState.h"

#include "math/MathLib.h"
#include "platform/App.h"
#include "render/gl/GLExt.h"
#include "render/gl/GLFunctions.h"
#include "render/gl/GLRender.h"
#include "render/gl/GLShader.h"
#include "render/gl/GLTexture.h"

#include <cmath>

namespace {

constexpr float STATE_EPSILON = 1e-6f;

const GLenum DEPTH_FUNCS[] = {0,          GL_NEVER,    GL_LESS,   GL_EQUAL, GL_LEQUAL,
                              GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};

const GLenum BLEND_FACTORS[] = {
    0,
    GL_ZERO,
    GL_ONE,
    GL_SRC_COLOR,
    GL_ONE_MINUS_SRC_COLOR,
    GL_SRC_ALPHA,
    GL_ONE_MINUS_SRC_ALPHA,
    GL_DST_COLOR,
    GL_ONE_MINUS_DST_COLOR,
    GL_DST_ALPHA,
    GL_ONE_MINUS_DST_ALPHA,
    GL_SRC1_COLOR,
    GL_ONE_MINUS_SRC1_COLOR,
    GL_SRC1_ALPHA,
    GL_ONE_MINUS_SRC1_ALPHA,
};

const GLenum FRONT_FACES[] = {GL_CCW, GL_CW};
const GLenum CULL_FACES[] = {0, GL_BACK, GL_FRONT};
const GLenum POLYGON_MODES[] = {GL_FILL, GL_LINE};
const int FIRST_UNITS[RenderState::NUM_STAGES] = {16, 18, 20, 22, 0, 0};

template <class Type, int size>
bool inTable(const Type (&)[size], int index) {
    return index >= 0 && index < size;
}

// (factor scale, units scale) when rendering into 16-bit depth, then into any other.
struct OffsetScales {
    float d16[2];
    float other[2];
};

OffsetScales offsetScales(int gpu) {
    switch (gpu) {
    case Render::ATI_UNKNOWN:
    case Render::ATI_R600:
    case Render::ATI_R700:
    case Render::ATI_R800:
    case Render::ATI_R900:
        return {{0.227812f, 0.925258f}, {41.842613f, 0.947561f}};
    case Render::ATI_R500:
        return {{0.519296f, 0.915765f}, {166.66667f, 0.948704f}};
    case Render::NVIDIA_UNKNOWN:
    case Render::NVIDIA_NV60:
        return {{0.227812f, 0.865868f}, {83.79448f, 0.863947f}};
    case Render::NVIDIA_NV40:
        return {{0.227812f, 0.925258f}, {83.78445f, 0.947811f}};
    case Render::NVIDIA_NV50:
        return {{0.555642f, 0.925258f}, {167.66876f, 0.947811f}};
    }
    return {{0.5f, 1.0f}, {10.0f, 1.0f}};
}

void setEnabled(GLenum cap, int enable) {
    if (enable)
        gl.glEnable(cap);
    else
        gl.glDisable(cap);
}

} // namespace

GLRenderState::GLRenderState(GLRender *owner) : render(owner) {}

int GLRenderState::getFirstUnit(int stage) {
    return FIRST_UNITS[stage];
}

void GLRenderState::begin() {
    RenderState::begin();
    texture_filter = render->getTextureFilter();
    texture_anisotropy = render->getTextureAnisotropy();
}

/* Forcing the defaults, after drawing that went around the cache. The render state never tests
 * the stencil, but the GUI's clip regions do: a frame that ends inside one must not clip the next
 * view.
 */

void GLRenderState::restore() {
    gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl.glDepthMask(GL_TRUE);
    gl.glDisable(GL_STENCIL_TEST);
    disable_scissor();
    disable_depth_test();
    disable_blending();
    // The cache is set the other way, so that the setter always acts.
    alpha_to_coverage = 1;
    setAlphaToCoverage(0);
    disable_culling();
    if (!render->getGeometryShader())
        gl.glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    disable_polygon_offset();
    setShader(nullptr);
    setMaterial(nullptr);
    clearTextures();
    reset();
}

void GLRenderState::clearTextures() {
    RenderState::clearTextures();
    GLExt::bindTexture(0, GL_TEXTURE_2D, 0);
}

void GLRenderState::clear(int mask, const vec4 *color, float depth, int stencil) {
    GLbitfield bits = 0;
    if (mask & BUFFER_COLOR) {
        vec4 value = color ? *color : vec4(0.0f, 0.0f, 0.0f, 0.0f);
        gl.glClearColor(value.x, value.y, value.z, value.w);
        bits |= GL_COLOR_BUFFER_BIT;
    }
    if (mask & BUFFER_DEPTH) {
        gl.glClearDepth(depth);
        bits |= GL_DEPTH_BUFFER_BIT;
    }
    if (mask & BUFFER_STENCIL) {
        gl.glClearStencil(stencil);
        bits |= GL_STENCIL_BUFFER_BIT;
    }
    if (bits)
        gl.glClear(bits);
}

void GLRenderState::flushShader() {
    if (shader)
        shader->flush();
}

void GLRenderState::finish() {
    gl.glFinish();
}

/* The viewport and scissoring.
 */

void GLRenderState::setViewport(int x, int y, int width, int height) {
    GLExt::setViewport(x, y, width, height);
}

int GLRenderState::getWidth() const {
    return GLExt::getViewport()[2];
}

int GLRenderState::getHeight() const {
    return GLExt::getViewport()[3];
}

void GLRenderState::setScissor(float x, float y, float width, float height) {
    if (x > STATE_EPSILON || y > STATE_EPSILON || width < 1.0f - STATE_EPSILON ||
        height < 1.0f - STATE_EPSILON) {
        float w = float(getWidth());
        float h = float(getHeight());
        gl.glScissor(GLint(x * w), GLint(y * h), GLsizei(width * w), GLsizei(height * h));
        if (scissor == 0)
            gl.glEnable(GL_SCISSOR_TEST);
        scissor = 1;
    } else if (scissor) {
        disable_scissor();
    }
}

void GLRenderState::disable_scissor() {
    const int *viewport = GLExt::getViewport();
    gl.glDisable(GL_SCISSOR_TEST);
    gl.glScissor(viewport[0], viewport[1], viewport[2], viewport[3]);
    scissor = 0;
}

/* Masks, depth and blending.
 */

void GLRenderState::setBufferMask(int target, int mask) {
    if (target < 0 || target >= NUM_TARGETS || mask == buffer_masks[target])
        return;
    int old = buffer_masks[target];
    if ((old ^ mask) & BUFFER_COLOR)
        gl.glColorMaski(GLuint(target), (mask & BUFFER_RED) != 0, (mask & BUFFER_GREEN) != 0,
                        (mask & BUFFER_BLUE) != 0, (mask & BUFFER_ALPHA) != 0);
    if (target == 0 && ((old ^ mask) & BUFFER_DEPTH))
        gl.glDepthMask((mask & BUFFER_DEPTH) != 0);
    buffer_masks[target] = static_cast<unsigned char>(mask);
}

void GLRenderState::setDepthFunc(int func) {
    if (func == depth_func || !inTable(DEPTH_FUNCS, func))
        return;
    if (func == DEPTH_NONE) {
        disable_depth_test();
        return;
    }
    gl.glDepthFunc(DEPTH_FUNCS[func]);
    if (depth_func == DEPTH_NONE)
        gl.glEnable(GL_DEPTH_TEST);
    depth_func = static_cast<signed char>(func);
}

void GLRenderState::disable_depth_test() {
    gl.glDisable(GL_DEPTH_TEST);
    gl.glDepthFunc(GL_LESS);
    depth_func = DEPTH_NONE;
}

void GLRenderState::setBlendFunc(int src, int dest) {
    if ((src == blend_src && dest == blend_dest) || !inTable(BLEND_FACTORS, src) ||
        !inTable(BLEND_FACTORS, dest))
        return;
    if (src == BLEND_NONE || dest == BLEND_NONE) {
        if (blend_src != BLEND_NONE)
            disable_blending();
        return;
    }
    gl.glBlendFuncSeparate(BLEND_FACTORS[src], BLEND_FACTORS[dest], GL_ONE, BLEND_FACTORS[dest]);
    if (blend_src == BLEND_NONE)
        gl.glEnable(GL_BLEND);
    blend_src = static_cast<signed char>(src);
    blend_dest = static_cast<signed char>(dest);
}

void GLRenderState::disable_blending() {
    gl.glDisable(GL_BLEND);
    gl.glBlendFuncSeparate(GL_ONE, GL_ZERO, GL_ONE, GL_ZERO);
    blend_src = BLEND_NONE;
    blend_dest = BLEND_NONE;
}

// Sample shading stands in for alpha to coverage where it can be used.
void GLRenderState::setAlphaToCoverage(int enable) {
    if (enable == alpha_to_coverage)
        return;
    alpha_to_coverage = static_cast<signed char>(enable);
    App *app = App::get();
    if (app == nullptr || app->getMultisample() == 0 || !GLExt::getMultisample())
        return;
    setEnabled(render->useSampleShading() ? GL_SAMPLE_SHADING : GL_SAMPLE_ALPHA_TO_COVERAGE,
               enable);
}

/* Faces.
 */

void GLRenderState::setFrontFace(int face) {
    if (face == FRONT_INVERT)
        face = front_face == FRONT_CCW ? FRONT_CW : FRONT_CCW;
    else if (face == front_face || !inTable(FRONT_FACES, face))
        return;
    gl.glFrontFace(FRONT_FACES[face]);
    front_face = static_cast<signed char>(face);
}

void GLRenderState::setCullFace(int face) {
    if (face == cull_face || !inTable(CULL_FACES, face))
        return;
    if (face == CULL_NONE) {
        disable_culling();
        return;
    }
    gl.glCullFace(CULL_FACES[face]);
    if (cull_face == CULL_NONE)
        gl.glEnable(GL_CULL_FACE);
    cull_face = static_cast<signed char>(face);
}

void GLRenderState::disable_culling() {
    gl.glDisable(GL_CULL_FACE);
    gl.glCullFace(GL_BACK);
    cull_face = CULL_NONE;
}

// Devices with geometry shaders draw lines with their own shaders.
void GLRenderState::setPolygonMode(int mode) {
    if (mode == polygon_mode || !inTable(POLYGON_MODES, mode))
        return;
    if (!render->getGeometryShader())
        gl.glPolygonMode(GL_FRONT_AND_BACK, POLYGON_MODES[mode]);
    polygon_mode = static_cast<signed char>(mode);
}

/* The depth offset: drivers turn the same factor and units into different offsets, by GPU
 * family and by the depth format. The units (the render's slope) scale the depth's slope as well
 * as its resolution: an offset of a few resolution steps alone leaves a decal behind the surface
 * it lies on wherever the two triangulations of one plane round their depths apart by more,
 * which they do by a part of the slope.
 */
void GLRenderState::setPolygonOffset(float factor, float units, Texture *depth) {
    if (fabsf(factor - polygon_offset_bias) < STATE_EPSILON &&
        fabsf(units - polygon_offset_slope) < STATE_EPSILON)
        return;
    if (fabsf(factor) < STATE_EPSILON && fabsf(units) < STATE_EPSILON) {
        disable_polygon_offset();
        return;
    }
    OffsetScales scales = offsetScales(render->getGPUName());
    const float *scale =
        depth && depth->getFormat() == Texture::FORMAT_D16 ? scales.d16 : scales.other;
    gl.glPolygonOffset(factor * scale[0] + units * scale[1], units * scale[1]);
    if (polygon_offset_bias == 0.0f && polygon_offset_slope == 0.0f) {
        gl.glEnable(GL_POLYGON_OFFSET_FILL);
        gl.glEnable(GL_POLYGON_OFFSET_LINE);
    }
    polygon_offset_bias = factor;
    polygon_offset_slope = units;
}

void GLRenderState::disable_polygon_offset() {
    gl.glDisable(GL_POLYGON_OFFSET_FILL);
    gl.glDisable(GL_POLYGON_OFFSET_LINE);
    polygon_offset_bias = 0.0f;
    polygon_offset_slope = 0.0f;
}

/* The shader and the textures.
 */

/* Shaders and textures of another back end (the null factory's, which tests pair with this
 * render) have nothing to bind: they count as none.
 */
void GLRenderState::setShader(Shader *value) {
    hand_over_shader<GLShader>(value);
}

void GLRenderState::setTexture(int stage, int unit, Texture *texture) {
    if (stage < 0 || stage >= NUM_STAGES || unit < 0 || unit >= NUM_UNITS ||
        textures[stage][unit] == texture)
        return;
    int gl_unit = FIRST_UNITS[stage] + unit;
    if (gl_unit < render->getMaxTextureUnits() && gl_unit < GLExt::NUM_TEXTURES) {
        auto *next = dynamic_cast<GLTexture *>(texture);
        auto *old = dynamic_cast<GLTexture *>(textures[stage][unit]);
        if (next)
            bind_texture(gl_unit, next);
        else if (old)
            old->unbind(gl_unit);
    }
    textures[stage][unit] = texture;
}

/* The render's filter replaces a mipmapped one of the texture's, and its anisotropy the
 * texture's own. A texture made without anisotropy (a frame's render target, read texel for
 * texel by the post passes) keeps none: anisotropic sampling may blend neighbouring texels
 * even where the texture covers the screen one to one, which blurs the whole image.
 */
void GLRenderState::bind_texture(int unit, GLTexture *texture) const {
    texture->bind(unit);
    apply_default_filter(texture, texture_filter, texture_anisotropy);
}
