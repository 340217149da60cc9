/* GLFont: what the OpenGL TrueType and bitmap fonts share: the text colour, the 2D text state
 * between begin and end, and the making of a glyph texture.
 *
 * begin (width, height) draws with the fixed-function program 0 in pixels of the target, top
 * left origin, without depth writes, depth test or culling, blending by source alpha; end
 * turns the program and blending off again. These calls go straight to OpenGL, past the
 * renderer's state cache, which RenderState::restore puts right at the start of each view.
 *
 * Rules of use: main thread only, with the context current; the colour is four bytes R, G, B, A
 * (each component times 255, truncated; outside 0 to 1 clamped), white at first.
 */

#pragma once

#include "gui/Font.h"

class GLFont : public Font {
public:
    void begin(int width, int height) override;
    void end() override;
    void setColor(float r, float g, float b, float a) override;
    void setColor(const vec4 &color) override;
    // Each form at (0, 0), and the formatted ones through vrenderf (x, y, ...).
    void render(int size, const unsigned int *str) override { render(0, 0, size, str); }
    void render(int size, const char *str) override { render(0, 0, size, str); }
    void renderf(int x, int y, int size, const char *format, ...) override;
    void renderf(int size, const char *format, ...) override;
    void vrenderf(int size, const char *format, va_list args) override;
    using Font::render;
    using Font::vrenderf;

    const unsigned char *getColor() const { return color; }

    // A texture on unit 0, clamped, linearly filtered, anisotropy 16, of RGBA8 texels.
    static unsigned int create_texture(int width, int height, const unsigned char *pixels);

protected:
    unsigned char color[4] = {255, 255, 255, 255};
};
