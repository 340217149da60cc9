/*
 * Turns the GUI's drawing state into direct OpenGL calls and picks the font class for a name. Both
 * constructors end in init, called here because virtual calls made in the base constructor would
 * not reach these overrides.
 */
#include "render/gl/GLGui.h"

#include "render/gl/GLExt.h"
#include "render/gl/GLFontTTF.h"
#include "render/gl/GLFontTexture.h"
#include "render/gl/GLFunctions.h"
#include "render/gl/GLTexture.h"

namespace {

// OpenGL's factor for each of the GUI's blend factors 1 to 10.
const GLenum GUI_BLEND_FACTORS[] = {
    GL_ZERO,      GL_ONE,           GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR, GL_SRC_ALPHA,
    GL_ONE_MINUS_SRC_ALPHA, GL_DST_COLOR, GL_ONE_MINUS_DST_COLOR, GL_DST_ALPHA,
    GL_ONE_MINUS_DST_ALPHA,
};

const GLenum GUI_STENCIL_PASSES[] = {GL_KEEP, GL_INCR, GL_DECR};

} // namespace

GLGui::GLGui() : GuiBackEnd(0) {
    init();
}

GLGui::GLGui(const char *skin_path) : GuiBackEnd(0) {
    // A null skin path leaves path as the base set it.
    if (skin_path)
        path = skin_path;
    init();
}

Font *GLGui::create_font(const char *name) {
    if (isTrueType(name))
        return new GLFontTTF(name);
    return new GLFontTexture(name);
}

// Every texture of this back end is a GLTexture; null leaves unit 0 without one.
void GLGui::bind_texture(Texture *texture) {
    if (texture)
        static_cast<GLTexture *>(texture)->bind(0);
    else
        GLExt::setTexture(0, GL_TEXTURE_2D, 0);
}

void GLGui::apply_buffer_mask(int mask) {
    gl.glColorMask(GLboolean((mask & GUI_BUFFER_RED) != 0), GLboolean((mask & GUI_BUFFER_GREEN) != 0),
                   GLboolean((mask & GUI_BUFFER_BLUE) != 0), GLboolean((mask & GUI_BUFFER_ALPHA) != 0));
}

void GLGui::apply_blend(int src, int dest) {
    // Factor 0 on either side turns blending off. Factors count from 1, so src 5 and dest 6 read
    // entries 4 and 5, which is ordinary alpha blending.
    if (src && dest) {
        gl.glEnable(GL_BLEND);
        gl.glBlendFunc(GUI_BLEND_FACTORS[src - 1], GUI_BLEND_FACTORS[dest - 1]);
    } else {
        gl.glDisable(GL_BLEND);
    }
}

void GLGui::clear_stencil() {
    gl.glClear(GL_STENCIL_BUFFER_BIT);
}

void GLGui::switch_stencil(int on) {
    if (on)
        gl.glEnable(GL_STENCIL_TEST);
    else
        gl.glDisable(GL_STENCIL_TEST);
}

void GLGui::stencil_reference(int reference) {
    // Passes where the reference is at most the stored value: reference 2 draws on stencil 2 and
    // above.
    gl.glStencilFunc(GL_LEQUAL, reference, ~0u);
}

void GLGui::stencil_operation(StencilPass pass, int reference) {
    // Only pixels that pass the stencil and depth tests change the stencil; pass indexes the
    // table, so its order must follow StencilPass.
    gl.glStencilOp(GL_KEEP, GL_KEEP, GUI_STENCIL_PASSES[pass]);
    gl.glStencilFunc(GL_LEQUAL, reference, ~0u);
}
