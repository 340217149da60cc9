/* GLFont: what the OpenGL TrueType and bitmap fonts share: the 2D text state between begin and
 * end, and the making of a glyph texture.
 *
 * begin_text (width, height) draws with the fixed-function program 0 in pixels of the target,
 * top left origin, without depth writes, depth test or culling, blending by source alpha;
 * end_text turns the program and blending off again. These calls go straight to OpenGL, past
 * the renderer's state cache, which RenderState::restore puts right at the start of each view.
 *
 * Rules of use: main thread only, with the context current.
 */

#pragma once

class GLFont {
public:
    static void begin_text(int width, int height);
    static void end_text();

    // A texture on unit 0, clamped, linearly filtered, anisotropy 16, of RGBA8 texels.
    static unsigned int create_texture(int width, int height, const unsigned char *pixels);
};
