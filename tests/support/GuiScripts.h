/* GUI scripts that every back end draws alike (the OpenGL back end's picture is the reference
 * of the Direct3D ones, see drawOpenGLGui): a line of text, nested clipping regions, and the
 * blend pairs and write masks of GuiBackEnd. Shapes are quads of the fixed-function layer in
 * pixels of the target (mode 7, colour only).
 *
 * Rules of use: main thread only, with the back end's Ffp installed.
 */

#pragma once

#include "gui/Font.h"
#include "gui/GuiBackEnd.h"
#include "image/Image.h"
#include "platform/Ffp.h"
#include "tests/support/OpenGLGui.h"

#include <gtest/gtest.h>

#include <string>

namespace gui_scripts {

struct Rect {
    int x0, y0, x1, y1;
};

inline void quad(const Rect &r, const unsigned char (&color)[4]) {
    Ffp::beginTriangles();
    Ffp::addQuadIndices(1);
    const float corners[4][2] = {{float(r.x0), float(r.y0)},
                                 {float(r.x1), float(r.y0)},
                                 {float(r.x1), float(r.y1)},
                                 {float(r.x0), float(r.y1)}};
    for (const auto &corner : corners) {
        Ffp::addVertex(corner[0], corner[1], 0.0f);
        Ffp::setColor(color[0], color[1], color[2], color[3]);
    }
    Ffp::endTriangles();
}

inline void beginShapes(int width, int height) {
    Ffp *ffp = Ffp::get();
    ffp->enable(7);
    ffp->setOrtho(width, height);
}

// A 256 x 128 bitmap font image in the test's folder: cells of 16 pixels, a grey stroke for
// 'A' and for 'B'; the prefix names the file. With mipmaps, a DDS file of the whole chain.
inline std::string bitmapFontFile(const char *prefix, bool mipmaps = false) {
    Image image;
    image.create2D(256, 128, Image::IMAGE_FORMAT_R8);
    for (int code : {'A', 'B'}) {
        const int x0 = (code % 16) * 16, y0 = (code / 16) * 16;
        for (int y = 2; y < 14; y++) {
            for (int x = 3; x < 9; x++)
                image.getPixels(0)[(y0 + y) * 256 + x0 + x] = (unsigned char)(20 * x + 9 * y);
        }
    }
    if (mipmaps)
        EXPECT_TRUE(image.createMipmaps());
    std::string path = testing::TempDir() + prefix + (mipmaps ? "_font_mipmaps.dds" : "_font_bitmap.png");
    EXPECT_TRUE(image.save(path.c_str()));
    Image saved;
    EXPECT_TRUE(saved.load(path.c_str()));
    EXPECT_EQ(saved.getNumMipmaps(), image.getNumMipmaps());
    return path;
}

// The text at (x, y) in the colour, between the font's begin and end.
inline GuiScript textLine(const char *text, int x, int y, int size, const float (&color)[4]) {
    return [=](GuiBackEnd &, Font *font, int width, int height) {
        font->begin(width, height);
        font->setColor(color[0], color[1], color[2], color[3]);
        font->render(x, y, size, text);
        font->end();
    };
}

// The inner rectangle reaches past the outer one: clipping keeps only their overlap.
constexpr Rect OUTER = {8, 6, 40, 30};
constexpr Rect INNER = {24, 18, 56, 42};

/* Two nested regions: red where both hold (level 2); unless stopping there, the inner one
 * closed again and green added (ONE, ONE) over the whole outer region (level 1).
 */
inline GuiScript nestedClip(bool stop_at_two) {
    return [=](GuiBackEnd &gui, Font *, int width, int height) {
        const Rect screen = {0, 0, width, height};
        gui.render();
        beginShapes(width, height);
        gui.setBlendFunc(GUI_BLEND_NONE, GUI_BLEND_NONE);
        gui.beginStencil();
        gui.incrementStencil();
        quad(OUTER, {0, 0, 0, 255});
        gui.beginStencil();
        gui.incrementStencil();
        quad(INNER, {0, 0, 0, 255});
        gui.testStencil();
        quad(screen, {255, 0, 0, 255});
        if (stop_at_two)
            return Ffp::get()->disable();
        gui.decrementStencil();
        quad(INNER, {0, 0, 0, 255});
        gui.endStencil();
        gui.testStencil();
        gui.setBlendFunc(GUI_BLEND_ONE, GUI_BLEND_ONE);
        quad(screen, {0, 255, 0, 255});
        gui.endStencil();
        Ffp::get()->disable();
    };
}

constexpr int BLEND_CELL = 5;
constexpr int NUM_FACTORS = 11;

/* Every pair of factors 0 to 10 in a cell of its own (source across, destination down) over a
 * background of varied colours and alphas drawn unblended; then, adding (ONE, ONE), a band with
 * the write mask 0 (no change), one with the mask 6 (green and blue only) and one with the mask
 * 15 again (still adding: the factors stay across mask changes).
 */
inline GuiScript blendPairs() {
    return [](GuiBackEnd &gui, Font *, int width, int height) {
        gui.render();
        beginShapes(width, height);
        for (int src = 0; src < NUM_FACTORS; src++) {
            for (int dest = 0; dest < NUM_FACTORS; dest++) {
                const Rect cell = {src * BLEND_CELL, dest * BLEND_CELL, (src + 1) * BLEND_CELL,
                                   (dest + 1) * BLEND_CELL};
                gui.setBlendFunc(GUI_BLEND_NONE, GUI_BLEND_NONE);
                quad(cell, {(unsigned char)(20 * src), (unsigned char)(240 - 20 * dest), 90,
                            (unsigned char)(30 + 20 * dest)});
                gui.setBlendFunc(src, dest);
                quad(cell, {200, 100, (unsigned char)(20 * dest), (unsigned char)(40 + 15 * src)});
            }
        }
        gui.setBlendFunc(GUI_BLEND_ONE, GUI_BLEND_ONE);
        const int right = NUM_FACTORS * BLEND_CELL;
        gui.setBufferMask(0);
        quad({0, 0, right, 12}, {255, 255, 255, 255});
        gui.setBufferMask(GUI_BUFFER_GREEN | GUI_BUFFER_BLUE);
        quad({0, 20, right, 32}, {60, 60, 60, 60});
        gui.setBufferMask(GUI_BUFFER_ALL);
        quad({0, 36, right, 48}, {60, 60, 60, 60});
        Ffp::get()->disable();
    };
}

/* A GUI frame that leaves the device as a view would not want it: additive blending, green and
 * blue writes only, a text's state; its clipping region closed as widgets close theirs, or left
 * open (the stencil test on, passing inside OUTER only).
 */
inline GuiScript disturbingFrame(bool close_clip = true) {
    return [=](GuiBackEnd &gui, Font *font, int width, int height) {
        gui.render();
        beginShapes(width, height);
        gui.beginStencil();
        gui.incrementStencil();
        quad(OUTER, {255, 255, 255, 255});
        gui.testStencil();
        quad(INNER, {255, 255, 255, 255});
        if (close_clip)
            gui.endStencil();
        gui.setBlendFunc(GUI_BLEND_ONE, GUI_BLEND_ONE);
        gui.setBufferMask(GUI_BUFFER_GREEN | GUI_BUFFER_BLUE);
        quad(INNER, {255, 255, 255, 255});
        Ffp::get()->disable();
        font->begin(width, height);
        font->render(2, 2, 12, "Gui");
        font->end();
    };
}

} // namespace gui_scripts
