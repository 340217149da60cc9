// The Direct3D 9 fonts and GUI on a real device of Wine's: A8L8 glyph pages read back against
// FreeType's own rendering and capped at the device's largest texture, text, bitmap fonts,
// nested clipping, the blend pairs and write masks against the OpenGL back end's pictures of
// the same scripts in the same program, and the textures made again after a font's clear.

#include "render/d3d9/D3D9FontTTF.h"
#include "render/d3d9/D3D9FontTexture.h"
#include "render/d3d9/D3D9Gui.h"
#include "tests/render/d3d9/D3D9RenderFixture.h"
#include "tests/render/d3d9/D3D9Surface.h"
#include "tests/render/d3d9/D3D9TextureCreations.h"
#include "tests/render/gl/GLFontOracle.h"
#include "tests/support/GuiScripts.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace d3d9_gui_test {

constexpr float GREY[4] = {0.5f, 0.5f, 0.5f, 1.0f};
constexpr float CLEAR[4] = {0.0f, 0.0f, 0.0f, 0.0f};

D3DCOLOR packed(const float (&colour)[4]) {
    auto byte = [](float value) { return unsigned(value * 255.0f + 0.5f); };
    return D3DCOLOR_ARGB(byte(colour[3]), byte(colour[0]), byte(colour[1]), byte(colour[2]));
}

/* An A8R8G8B8 target of the device's size over its D24S8 buffer (stencil 7 left from earlier
 * drawing), no culling; the device adopted by D3D9Ext after the OpenGL picture of the test was
 * drawn (the OpenGL window replaces the fixed-function layer while it lives).
 */
class D3D9GuiDevice : public D3D9RenderFixture {
protected:
    void TearDown() override {
        if (target)
            target->Release();
        target = nullptr;
        D3D9RenderFixture::TearDown();
    }

    void adopt(const float (&clear)[4]) {
        ASSERT_EQ(D3D9Ext::init(device->d3d, device->device), 1);
        ASSERT_NE(Ffp::get(), nullptr);
        bindTarget(clear);
    }
    void bindTarget(const float (&clear)[4]) {
        IDirect3DDevice9 *d3d = device->device;
        if (target)
            target->Release();
        target = D3D9Surface::createTarget(d3d, DEVICE_SIZE, DEVICE_SIZE);
        ASSERT_NE(target, nullptr);
        d3d->SetRenderTarget(0, target);
        D3D9Ext::setViewport(0, 0, DEVICE_SIZE, DEVICE_SIZE);
        d3d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        d3d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL,
                   packed(clear), 1.0f, 7);
    }

    // The script through a D3D9Gui and a font of this back end, read back.
    std::vector<unsigned char> draw(const float (&clear)[4], const char *font_name,
                                    const GuiScript &script) {
        adopt(clear);
        if (HasFatalFailure())
            return {};
        IDirect3DDevice9 *d3d = device->device;
        d3d->BeginScene();
        {
            D3D9Gui gui;
            std::unique_ptr<Font> font = makeScriptFont<D3D9FontTTF, D3D9FontTexture>(font_name);
            script(gui, font.get(), DEVICE_SIZE, DEVICE_SIZE);
        }
        d3d->EndScene();
        return D3D9Surface::readTarget(d3d);
    }

    // Level 0 of a glyph page as (luminance, alpha) pairs, rows top first.
    static std::vector<unsigned char> readPage(IDirect3DTexture9 *texture, int width, int height) {
        std::vector<unsigned char> texels;
        D3DLOCKED_RECT locked = {};
        if (FAILED(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY)))
            return texels;
        for (int y = 0; y < height; y++) {
            const auto *row = static_cast<const unsigned char *>(locked.pBits) + size_t(y) * locked.Pitch;
            texels.insert(texels.end(), row, row + width * 2);
        }
        texture->UnlockRect(0);
        return texels;
    }

    IDirect3DSurface9 *target = nullptr;
};

TEST_F(D3D9GuiDevice, GlyphPagesHoldFullLuminanceWithFreeTypesCoverage) {
    adopt(CLEAR);
    constexpr int size = 18;
    D3D9FontTTF font(TEST_TTF_FONT);
    D3D9FontTTFGlyphs *cache = font.getFace()->getGlyphs(size);
    ASSERT_NE(cache, nullptr);
    const char *text = "Wg@j1";
    cache->preload(text);
    ASSERT_EQ(cache->getTextures().size(), 1);
    D3DSURFACE_DESC desc = {};
    cache->getTextures()[0]->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Format, D3DFMT_A8L8);
    EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
    expectGlyphPage(*cache, text,
                    readPage(cache->getTextures()[0], cache->getTextureWidth(),
                             cache->getTextureHeight()),
                    2);
}

TEST_F(D3D9GuiDevice, AGlyphPageLargerThanTheDeviceAllowsIsMadeAtItsMaximum) {
    adopt(CLEAR);
    auto *caps = const_cast<D3DCAPS9 *>(D3D9Ext::getCaps());
    const DWORD saved[2] = {caps->MaxTextureWidth, caps->MaxTextureHeight};
    caps->MaxTextureWidth = 128;
    caps->MaxTextureHeight = 64;
    D3D9FontTTF font(TEST_TTF_FONT);
    D3D9FontTTFGlyphs *cache = font.getFace()->getGlyphs(18);
    cache->preload("W");
    caps->MaxTextureWidth = saved[0];
    caps->MaxTextureHeight = saved[1];
    ASSERT_EQ(cache->getTextures().size(), 1);
    D3DSURFACE_DESC desc = {};
    cache->getTextures()[0]->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Width, 128u);
    EXPECT_EQ(desc.Height, 64u);
}

TEST_F(D3D9GuiDevice, TextAndBitmapFontsDrawAsOpenGLDoes) {
    const std::string bitmap = gui_scripts::bitmapFontFile("d3d9");
    // Only level 0 of an image with mipmaps is the font's texture.
    const std::string mipmaps = gui_scripts::bitmapFontFile("d3d9", true);
    const float colour[4] = {0.9f, 0.6f, 0.2f, 0.8f};
    for (const char *name : {TEST_TTF_FONT, bitmap.c_str(), mipmaps.c_str()}) {
        const GuiScript script = gui_scripts::textLine("AgB Wy", 3, 5, 17, colour);
        const std::vector<unsigned char> expected =
            drawOpenGLGui(DEVICE_SIZE, DEVICE_SIZE, GREY, name, script);
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(D3D9Surface::maxDifference(draw(GREY, name, script), expected), 0)
            << name;
        TearDown();
        SetUp();
    }
}

TEST_F(D3D9GuiDevice, ClearedFontsMakeAndFillNewTexturesAtTheNextDraw) {
    adopt(CLEAR);
    D3D9TextureCreations creations(device->device);
    D3D9FontTTF truetype(TEST_TTF_FONT);
    D3D9FontTexture bitmap(gui_scripts::bitmapFontFile("d3d9_clear").c_str());
    device->device->BeginScene();
    for (Font *font : {static_cast<Font *>(&truetype), static_cast<Font *>(&bitmap)}) {
        font->begin(DEVICE_SIZE, DEVICE_SIZE);
        font->render(0, 0, 16, "AB");
        font->end();
    }
    EXPECT_EQ(creations.count(D3DPOOL_MANAGED, D3DFMT_A8L8), 2) << "a glyph page and the bitmap font's texture";
    D3D9FontTTFGlyphs *cache = truetype.getFace()->getGlyphs(16);
    auto readFirstPage = [&] {
        return readPage(cache->getTextures()[0], cache->getTextureWidth(), cache->getTextureHeight());
    };
    const std::vector<unsigned char> page = readFirstPage();
    const std::vector<unsigned char> before = D3D9Surface::readTarget(device->device);
    truetype.clear();
    bitmap.clear();
    EXPECT_EQ(bitmap.getGlyphs()->getTexture(), nullptr);
    device->device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    for (Font *font : {static_cast<Font *>(&truetype), static_cast<Font *>(&bitmap)}) {
        font->begin(DEVICE_SIZE, DEVICE_SIZE);
        font->render(0, 0, 16, "AB");
        font->end();
    }
    device->device->EndScene();
    EXPECT_EQ(creations.count(D3DPOOL_MANAGED, D3DFMT_A8L8), 4);
    cache = truetype.getFace()->getGlyphs(16);
    ASSERT_EQ(cache->getTextures().size(), 1);
    EXPECT_EQ(readFirstPage(), page);
    EXPECT_NE(bitmap.getGlyphs()->getTexture(), nullptr);
    EXPECT_EQ(D3D9Surface::readTarget(device->device), before);
    // Glyph pages are packed edge to edge: a wrapping sampler would blend in the far edge.
    for (int state : {D3DSAMP_ADDRESSU, D3DSAMP_ADDRESSV, D3DSAMP_ADDRESSW})
        EXPECT_EQ(D3D9Ext::getSamplerState(0, state), unsigned(D3DTADDRESS_CLAMP)) << state;
}

/* The device's reset cycle, on a device of the test's own: glyph pages are managed, so a font
 * that keeps them does not hold the reset up; after it the same pages hold the same texels and
 * the same font draws OpenGL's picture of the line again.
 */
TEST_F(D3D9GuiDevice, GlyphPagesSurviveAResetAndDrawTheSameAfter) {
    const float colour[4] = {0.9f, 0.6f, 0.2f, 0.8f};
    const GuiScript script = gui_scripts::textLine("AgB Wy", 3, 5, 17, colour);
    const std::vector<unsigned char> expected =
        drawOpenGLGui(DEVICE_SIZE, DEVICE_SIZE, GREY, TEST_TTF_FONT, script);
    ASSERT_FALSE(expected.empty());
    D3D9Device own(DEVICE_SIZE, DEVICE_SIZE);
    ASSERT_TRUE(own.isCreated());
    D3D9Ext::shutdown();
    // The fixture's helpers draw on the device it points to; the shared one comes back last.
    struct AtEnd {
        std::function<void()> run;
        ~AtEnd() { run(); }
    } shared_back{[this, shared = device] {
        if (target)
            target->Release();
        target = nullptr;
        D3D9Ext::shutdown();
        device = shared;
    }};
    device = &own;
    adopt(GREY);
    D3D9FontTTF font(TEST_TTF_FONT);
    auto drawLine = [&] {
        own.device->BeginScene();
        {
            D3D9Gui gui;
            script(gui, &font, DEVICE_SIZE, DEVICE_SIZE);
        }
        own.device->EndScene();
        return D3D9Surface::readTarget(own.device);
    };
    EXPECT_EQ(D3D9Surface::maxDifference(drawLine(), expected), 0);
    D3D9FontTTFGlyphs *cache = font.getFace()->getGlyphs(17);
    ASSERT_EQ(cache->getTextures().size(), 1);
    IDirect3DTexture9 *page = cache->getTextures()[0];
    auto readFirstPage = [&] {
        return readPage(page, cache->getTextureWidth(), cache->getTextureHeight());
    };
    const std::vector<unsigned char> texels = readFirstPage();
    // The target and the fixed-function layer's rings are the default pool's.
    target->Release();
    target = nullptr;
    D3D9Ext::shutdown();
    ASSERT_EQ(own.reset(), D3D_OK);
    adopt(GREY);
    ASSERT_EQ(cache->getTextures().size(), 1);
    EXPECT_EQ(cache->getTextures()[0], page);
    EXPECT_EQ(readFirstPage(), texels);
    EXPECT_EQ(D3D9Surface::maxDifference(drawLine(), expected), 0);
}

TEST_F(D3D9GuiDevice, NestedClippingDrawsAsOpenGLDoes) {
    for (bool stop_at_two : {true, false}) {
        const GuiScript script = gui_scripts::nestedClip(stop_at_two);
        const std::vector<unsigned char> expected =
            drawOpenGLGui(DEVICE_SIZE, DEVICE_SIZE, CLEAR, nullptr, script);
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(D3D9Surface::maxDifference(draw(CLEAR, nullptr, script), expected), 0)
            << stop_at_two;
        TearDown();
        SetUp();
    }
}

// Also after the render state's additive blending, which leaves separate alpha factors on.
TEST_F(D3D9GuiDevice, BlendPairsAndWriteMasksDrawAsOpenGLDoes) {
    const std::vector<unsigned char> expected =
        drawOpenGLGui(DEVICE_SIZE, DEVICE_SIZE, GREY, nullptr, gui_scripts::blendPairs());
    ASSERT_FALSE(expected.empty());
    EXPECT_LE(D3D9Surface::maxDifference(draw(GREY, nullptr, gui_scripts::blendPairs()), expected),
              1);
    makeD3D9().getState()->setBlendFunc(RenderState::BLEND_ONE, RenderState::BLEND_ONE);
    EXPECT_LE(D3D9Surface::maxDifference(draw(GREY, nullptr, gui_scripts::blendPairs()), expected),
              1);
}

// The render state's restore at the start of a view sets every state again, past what the GUI
// set on the device behind its cache, the stencil test of a clipping region left open included.
TEST_F(D3D9GuiDevice, AGuiFrameLeavesTheNextViewItsOwnPixels) {
    RenderState *state = makeD3D9().getState();
    IDirect3DDevice9 *d3d = device->device;
    auto view = [&] {
        bindTarget(CLEAR);
        d3d->BeginScene();
        runRenderStateScript(state, Ffp::get(), DEVICE_SIZE, DEVICE_SIZE,
                             scriptTransform(DEVICE_SIZE, DEVICE_SIZE, -1.0f / DEVICE_SIZE,
                                             1.0f / DEVICE_SIZE),
                             depthFunctionScript());
        d3d->EndScene();
        return D3D9Surface::readTarget(d3d);
    };
    const std::vector<unsigned char> own = view();
    ASSERT_NE(own, std::vector<unsigned char>(own.size(), 0));
    for (bool close_clip : {true, false}) {
        bindTarget(CLEAR);
        d3d->BeginScene();
        {
            D3D9Gui gui;
            D3D9FontTTF font(TEST_TTF_FONT);
            gui_scripts::disturbingFrame(close_clip)(gui, &font, DEVICE_SIZE, DEVICE_SIZE);
        }
        d3d->EndScene();
        EXPECT_EQ(view(), own) << close_clip;
    }
}

} // namespace d3d9_gui_test
