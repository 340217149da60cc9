/*
 * Runs a GUI script on a headless window, reads the framebuffer back and turns its rows over. When
 * an isotropic picture is wanted, the first run only brings the textures into being, makeIsotropic
 * then changes them, and the second run draws over a fresh clear what is read.
 */
#include "tests/support/OpenGLGui.h"

#include "render/gl/GLAppWindow.h"
#include "render/gl/GLFontTTF.h"
#include "render/gl/GLFontTexture.h"
#include "render/gl/GLFunctions.h"
#include "render/gl/GLGui.h"
#include "render/gl/GLWrapper.h"

#include <cstring>

namespace {

// Texture names are handed out from 1 upwards: the first ones cover what a script makes.
constexpr GLuint MAX_SCRIPT_TEXTURE = 256;

void makeIsotropic() {
    for (GLuint name = 1; name <= MAX_SCRIPT_TEXTURE; name++) {
        // Names without a texture object are skipped, so that only existing textures are bound and
        // changed.
        if (gl.glIsTexture(name)) {
            gl.glBindTexture(GL_TEXTURE_2D, name);
            gl.glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY, 1.0f);
        }
    }
}

} // namespace

std::vector<unsigned char> drawOpenGLGui(int width, int height, const float clear[4],
                                         const char *font_name, const GuiScript &script,
                                         bool isotropic) {
    if (!GLWrapper::isInitialized() && !GLWrapper::init())
        return {};
    GLAppWindow window(AppWindow::FORM_HEADLESS);
    if (!window.setVideoMode(width, height, App::VIDEO_DEFAULT, 0) || Ffp::get() == nullptr)
        return {};
    gl.glDisable(GL_DEPTH_TEST);
    gl.glDisable(GL_CULL_FACE);
    gl.glDisable(GL_BLEND);
    gl.glClearColor(clear[0], clear[1], clear[2], clear[3]);
    gl.glClearStencil(0);
    std::vector<unsigned char> pixels(size_t(width) * height * 4);
    {
        // Destroyed in reverse order: the font before the GUI, and both while the window still
        // exists.
        GLGui gui(nullptr);
        std::unique_ptr<Font> font = makeScriptFont<GLFontTTF, GLFontTexture>(font_name);
        for (int run = 0; run < (isotropic ? 2 : 1); run++) {
            if (run == 1)
                makeIsotropic();
            // A script may leave these states changed, so they are set again before each run. The
            // colour mask matters to the clear itself: glClear leaves masked channels as they
            // were, and the first run would show through.
            gl.glDisable(GL_BLEND);
            gl.glDisable(GL_STENCIL_TEST);
            gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            gl.glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
            script(gui, font.get(), width, height);
        }
        gl.glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        gl.glFinish();
    }
    // OpenGL's rows come bottom first.
    std::vector<unsigned char> flipped(pixels.size());
    const size_t row = size_t(width) * 4;
    for (int y = 0; y < height; y++)
        memcpy(&flipped[size_t(y) * row], &pixels[size_t(height - 1 - y) * row], row);
    return flipped;
}
