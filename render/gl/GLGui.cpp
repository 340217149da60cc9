#include "render/gl/GLGui.h"

#include "platform/EngineGlobals.h"
#include "render/core/RenderManager.h"
#include "render/gl/GLExt.h"
#include "render/gl/GLFontTTF.h"
#include "render/gl/GLFontTexture.h"
#include "render/gl/GLFunctions.h"
#include "render/gl/GLTexture.h"

#include <cstring>

namespace {

constexpr int GUI_TEXTURE_FLAGS = Texture::CLAMP_X | Texture::CLAMP_Y | Texture::CLAMP_Z |
                                  Texture::FILTER_LINEAR | Texture::ANISOTROPY_16;

// OpenGL's factor for each of the GUI's blend factors 1 to 10.
const GLenum BLEND_FACTORS[] = {
    GL_ZERO,      GL_ONE,           GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR, GL_SRC_ALPHA,
    GL_ONE_MINUS_SRC_ALPHA, GL_DST_COLOR, GL_ONE_MINUS_DST_COLOR, GL_DST_ALPHA,
    GL_ONE_MINUS_DST_ALPHA,
};

bool isFactor(int factor) {
    return factor >= GUI_BLEND_ZERO && factor <= GUI_BLEND_ONE_MINUS_DEST_ALPHA;
}

void stencil(GLenum pass, int reference) {
    gl.glStencilOp(GL_KEEP, GL_KEEP, pass);
    gl.glStencilFunc(GL_LEQUAL, reference, ~0u);
}

} // namespace

GLGui::GLGui() {
    init();
}

GLGui::GLGui(const char *skin_path) {
    if (skin_path)
        path = skin_path;
    init();
}

void GLGui::reset_cache() {
    buffer_mask = GUI_BUFFER_ALL;
    blend_src = GUI_BLEND_SRC_ALPHA;
    blend_dest = GUI_BLEND_ONE_MINUS_SRC_ALPHA;
    stencil_level = -1;
}

void GLGui::render() {
    reset_cache();
    Gui::render();
}

Font *GLGui::create_font(const char *name) {
    if (name == nullptr || strstr(name, ".ttf") || strstr(name, ".TTF"))
        return new GLFontTTF(name);
    return new GLFontTexture(name);
}

TextureImage *GLGui::create_texture(const Image &image, int) {
    RenderManager *manager = engine_globals.render_manager;
    return manager ? manager->createTextureImage(image, GUI_TEXTURE_FLAGS) : nullptr;
}

// Every texture of this back end is a GLTexture; null leaves unit 0 without one.
void GLGui::bind_texture(Texture *texture) {
    if (texture)
        static_cast<GLTexture *>(texture)->bind(0);
    else
        GLExt::setTexture(0, GL_TEXTURE_2D, 0);
}

void GLGui::setBufferMask(int mask) {
    if (GuiMaterialBase *material = getMaterial())
        return material->setBufferMask(mask);
    if (mask == buffer_mask)
        return;
    buffer_mask = mask;
    gl.glColorMask(GLboolean((mask & GUI_BUFFER_RED) != 0), GLboolean((mask & GUI_BUFFER_GREEN) != 0),
                   GLboolean((mask & GUI_BUFFER_BLUE) != 0), GLboolean((mask & GUI_BUFFER_ALPHA) != 0));
}

void GLGui::setBlendFunc(int src, int dest) {
    if (GuiMaterialBase *material = getMaterial())
        return material->setBlendFunc(src, dest);
    if (src == blend_src && dest == blend_dest)
        return;
    blend_src = src;
    blend_dest = dest;
    // Factors outside the table turn blending off, as 0 does.
    if (isFactor(src) && isFactor(dest)) {
        gl.glEnable(GL_BLEND);
        gl.glBlendFunc(BLEND_FACTORS[src - 1], BLEND_FACTORS[dest - 1]);
    } else {
        gl.glDisable(GL_BLEND);
    }
}

void GLGui::beginStencil() {
    if (stencil_level == -1) {
        gl.glClear(GL_STENCIL_BUFFER_BIT);
        stencil_level = 0;
    }
    if (stencil_level++ == 0)
        gl.glEnable(GL_STENCIL_TEST);
}

void GLGui::endStencil() {
    // An end without its begin would leave a level that no begin of the frame recovers from.
    if (stencil_level <= 0)
        return;
    stencil_level--;
    if (stencil_level == 0)
        gl.glDisable(GL_STENCIL_TEST);
    else
        gl.glStencilFunc(GL_LEQUAL, stencil_level, ~0u);
}

void GLGui::enableStencil() {
    if (stencil_level > 0)
        gl.glEnable(GL_STENCIL_TEST);
}

void GLGui::disableStencil() {
    if (stencil_level > 0)
        gl.glDisable(GL_STENCIL_TEST);
}

void GLGui::incrementStencil() {
    stencil(GL_INCR, stencil_level - 1);
    setBufferMask(0);
}

void GLGui::decrementStencil() {
    stencil(GL_DECR, stencil_level);
    setBufferMask(0);
}

void GLGui::testStencil() {
    stencil(GL_KEEP, stencil_level);
    setBufferMask(GUI_BUFFER_ALL);
}
