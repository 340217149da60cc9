/* D3D9Font: what the Direct3D 9 TrueType and bitmap fonts share: the 2D text state of begin
 * and end, the sampler state of stage 0 for drawing text, and the making of a glyph texture.
 *
 * begin_text draws with the fixed-function program 0 in pixels of the target, top left origin,
 * without depth test, depth writes or culling, blending by source alpha; end_text turns the
 * program and blending off again. These render states go straight to the device, past the
 * renderer's state cache, which the renderer puts right again at the start of each view.
 *
 * bind_sampler: text is sampled clamped (glyph pages are packed edge to edge: wrapping would
 * blend a glyph at a page's edge with one at the opposite edge), filtered linearly without
 * mipmaps, through D3D9Ext's sampler cache.
 *
 * Rules of use: main thread only, with D3D9Ext holding the device.
 */

#pragma once

struct IDirect3DTexture9;

class D3D9Font {
public:
    static void begin_text(int width, int height);
    static void end_text();
    static void bind_sampler();

    // A managed A8L8 texture of one level (null when it can't be made, after message, which
    // takes the width and height, was logged).
    static IDirect3DTexture9 *create_texture(int width, int height, const char *message);
};
