// The Direct3D 11 fonts and GUI on a real device of Wine's: glyph pages read back against
// FreeType's own rendering, text, bitmap fonts, nested clipping and the blend pairs against the
// OpenGL back end's pictures of the same scripts in the same program, the stencil levels read
// back, and the shared state objects' creations counted through the device's method table.

#include "render/d3d11/D3D11FontTTF.h"
#include "render/d3d11/D3D11FontTexture.h"
#include "render/d3d11/D3D11Gui.h"
#include "render/d3d11/D3D11Release.h"
#include "tests/render/d3d11/D3D11DrawTarget.h"
#include "tests/render/d3d11/D3D11Readback.h"
#include "tests/render/d3d11/D3D11RenderFixture.h"
#include "tests/render/d3d11/D3D11ScriptFfp.h"
#include "tests/render/gl/GLFontOracle.h"
#include "tests/support/GuiScripts.h"
#include "tests/support/MethodHook.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace d3d11_gui_test {

// Runs GUI scripts and fonts on a small Direct3D target and compares the pixels with those the
// OpenGL back end draws from the same script. In the comparing tests the OpenGL picture comes
// first; then draw adopts the device, binds a fresh target, runs the script and reads the colour
// back. Other tests call adopt themselves and work on fonts or a GUI directly, to follow when
// shared states and textures are made and released. Two helpers replace entries of the device's
// method table, one to count state creations and one to refuse textures.
constexpr int DEVICE_METHODS = 43;
constexpr int SIZE = 64;
constexpr float GREY[4] = {0.5f, 0.5f, 0.5f, 1.0f};
constexpr float CLEAR[4] = {0.0f, 0.0f, 0.0f, 0.0f};

// The largest difference of any byte. Pictures of different sizes, or empty ones, give 256, which
// is above any real difference and so fails both the limit 0 and the limit 1 used below.
int maxDifference(const std::vector<unsigned char> &a, const std::vector<unsigned char> &b) {
    if (a.size() != b.size() || a.empty())
        return 256;
    int worst = 0;
    for (size_t i = 0; i < a.size(); i++)
        worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
    return worst;
}

// Red, green and blue only: text writes alpha 0 + 0 here, OpenGL blends it as the colour.
std::vector<unsigned char> colourOf(const std::vector<unsigned char> &pixels) {
    std::vector<unsigned char> colour;
    for (size_t i = 0; i < pixels.size(); i++) {
        // The fourth byte of each pixel is alpha: the 16384 bytes of a 64 x 64 picture become
        // 12288.
        if (i % 4 != 3)
            colour.push_back(pixels[i]);
    }
    return colour;
}

// Creations of blend and depth-stencil states counted for as long as it lives.
struct StateCreations {
    using CreateBlend = HRESULT(WINAPI *)(ID3D11Device *, const D3D11_BLEND_DESC *,
                                          ID3D11BlendState **);
    using CreateDepth = HRESULT(WINAPI *)(ID3D11Device *, const D3D11_DEPTH_STENCIL_DESC *,
                                          ID3D11DepthStencilState **);
    // Static because the device calls countBlend and countDepth as plain functions, without a
    // StateCreations to refer to. Two objects alive at once would therefore share and reset the
    // same counts.
    static inline int blends = 0, depths = 0;
    static inline CreateBlend real_blend = nullptr;
    static inline CreateDepth real_depth = nullptr;
    // Blend states with a colour factor for alpha, which Direct3D refuses (Wine takes them).
    static inline int colour_for_alpha = 0;
    static HRESULT WINAPI countBlend(ID3D11Device *d, const D3D11_BLEND_DESC *desc,
                                     ID3D11BlendState **state) {
        blends++;
        // Each of the two alpha factors is tested by itself, so one state can add 0, 1 or 2. Only
        // the first render target's description is looked at.
        for (D3D11_BLEND factor : {desc->RenderTarget[0].SrcBlendAlpha,
                                   desc->RenderTarget[0].DestBlendAlpha}) {
            colour_for_alpha += factor == D3D11_BLEND_SRC_COLOR ||
                                factor == D3D11_BLEND_INV_SRC_COLOR ||
                                factor == D3D11_BLEND_DEST_COLOR ||
                                factor == D3D11_BLEND_INV_DEST_COLOR;
        }
        return real_blend(d, desc, state);
    }
    static HRESULT WINAPI countDepth(ID3D11Device *d, const D3D11_DEPTH_STENCIL_DESC *desc,
                                     ID3D11DepthStencilState **state) {
        depths++;
        return real_depth(d, desc, state);
    }

    // Both hooks are installed before the body stores the real functions, so no state may be
    // created in between. The counts start from zero with each new object, whatever an earlier
    // test left.
    explicit StateCreations(ID3D11Device *device)
        : blend(device, &ID3D11Device::CreateBlendState,
                reinterpret_cast<const void *>(&countBlend), DEVICE_METHODS),
          depth(device, &ID3D11Device::CreateDepthStencilState,
                reinterpret_cast<const void *>(&countDepth), DEVICE_METHODS) {
        real_blend = blend.original<CreateBlend>();
        real_depth = depth.original<CreateDepth>();
        blends = depths = colour_for_alpha = 0;
    }

    MethodHook blend;
    MethodHook depth;
};

// Refuses every 2D texture while it lives.
struct RefusedTextures {
    // Stands in for the device's function without ever calling it, so the real one isn't kept
    // here. The null result leaves the caller no stale pointer beside the error.
    static HRESULT WINAPI refuse(ID3D11Device *, const D3D11_TEXTURE2D_DESC *,
                                 const D3D11_SUBRESOURCE_DATA *, ID3D11Texture2D **texture) {
        *texture = nullptr;
        return E_OUTOFMEMORY;
    }
    explicit RefusedTextures(ID3D11Device *device)
        : hook(device, &ID3D11Device::CreateTexture2D, reinterpret_cast<const void *>(&refuse),
               DEVICE_METHODS) {}
    MethodHook hook;
};

/* A 64 x 64 RGBA8 target with a D24S8 depth-stencil buffer (stencil 7 left from earlier
 * drawing), bound with the viewport and without a depth test; the device adopted by D3D11Ext after the OpenGL picture
 * of the test was drawn (the OpenGL window replaces the fixed-function layer while it lives).
 */
class D3D11GuiDevice : public D3D11RenderFixture {
protected:
    // States and views go before the textures they look at, and all of them before the base
    // fixture ends.
    void TearDown() override {
        releaseObject(no_depth);
        releaseObject(depth_view);
        releaseObject(color_view);
        releaseObject(depth);
        releaseObject(color);
        D3D11RenderFixture::TearDown();
    }

    // Called once the OpenGL window is gone. The assertions return from this helper only, so a
    // caller that goes on afterwards has to check HasFatalFailure, as draw does.
    void adopt(const float clear[4]) {
        D3D11Device &made = device();
        ASSERT_TRUE(made.isCreated());
        ASSERT_EQ(D3D11Ext::init(made.adapter, made.device, made.context), 1);
        ASSERT_NE(Ffp::get(), nullptr);
        bindTarget(clear);
    }
    void bindTarget(const float clear[4]) {
        D3D11Device &made = device();
        createDrawTarget(made.device, SIZE, &color, &color_view);
        D3D11_TEXTURE2D_DESC desc = {};
        // Starting from the colour texture's description gives the depth buffer the same size and
        // sample count, which Direct3D requires of targets bound together; only format and binding
        // differ.
        color->GetDesc(&desc);
        desc.Format = DXGI_FORMAT_D24_UNORM_S8_UINT;
        desc.BindFlags = D3D11_BIND_DEPTH_STENCIL;
        made.device->CreateTexture2D(&desc, nullptr, &depth);
        ASSERT_TRUE(color_view && depth);
        made.device->CreateDepthStencilView(depth, nullptr, &depth_view);
        made.context->OMSetRenderTargets(1, &color_view, depth_view);
        made.context->ClearRenderTargetView(color_view, clear);
        made.context->ClearDepthStencilView(depth_view, D3D11_CLEAR_DEPTH | D3D11_CLEAR_STENCIL,
                                            1.0f, 7);
        D3D11Ext::setViewport(0, 0, SIZE, SIZE);
        // As the GUI finds it after the default font's begin.
        D3D11_DEPTH_STENCIL_DESC no_depth_desc = {};
        // The rest of the description is zero, so depth and stencil tests are both off until the
        // GUI sets a state of its own.
        no_depth_desc.DepthFunc = D3D11_COMPARISON_ALWAYS;
        made.device->CreateDepthStencilState(&no_depth_desc, &no_depth);
        made.context->OMSetDepthStencilState(no_depth, 0);
    }

    // The script through a D3D11Gui and a font of this back end, read back.
    std::vector<unsigned char> draw(const float clear[4], const char *font_name,
                                    const GuiScript &script) {
        adopt(clear);
        if (HasFatalFailure())
            return {};
        {
            // The inner block ends the font and the GUI before the pixels are read, so their
            // destructors run as part of what is tested. The font, made last, goes first.
            D3D11Gui gui;
            std::unique_ptr<Font> font = makeScriptFont<D3D11FontTTF, D3D11FontTexture>(font_name);
            script(gui, font.get(), SIZE, SIZE);
        }
        return pixels();
    }
    std::vector<unsigned char> pixels() {
        return readTexture(device().device, device().context, color);
    }
    std::vector<int> stencil() {
        // One value per pixel, row by row from the top: pixel x, y is at y * SIZE + x, 4096 values
        // in all.
        std::vector<unsigned char> texels = readTexture(device().device, device().context, depth);
        std::vector<int> values;
        // Wine's copy of a D24S8 texture holds the stencil in the low byte, as OpenGL packs it.
        for (size_t i = 0; i < texels.size(); i += 4)
            values.push_back(texels[i]);
        return values;
    }

    ID3D11Texture2D *color = nullptr, *depth = nullptr;
    ID3D11RenderTargetView *color_view = nullptr;
    ID3D11DepthStencilView *depth_view = nullptr;
    ID3D11DepthStencilState *no_depth = nullptr;
};

TEST_F(D3D11GuiDevice, GlyphPagesHoldWhiteTexelsWithFreeTypesCoverage) {
    adopt(CLEAR);
    constexpr int size = 18;
    D3D11FontTTF font(TEST_TTF_FONT);
    D3D11FontTTFGlyphs *cache = font.getFace()->getGlyphs(size);
    ASSERT_NE(cache, nullptr);
    const char *text = "Wg@j1";
    cache->preload(text);
    // All the preloaded characters have to fit one page, because only page 0 is read back and
    // compared.
    ASSERT_EQ(cache->getTextures().size(), 1);
    expectGlyphPage(*cache, text,
                    readTexture(device().device, device().context, cache->getTextures()[0]), 4);
}

TEST_F(D3D11GuiDevice, TextAndBitmapFontsDrawAsOpenGLDoes) {
    const std::string bitmap = gui_scripts::bitmapFontFile("d3d11");
    // Only level 0 of an image with mipmaps is the font's texture.
    const std::string mipmaps = gui_scripts::bitmapFontFile("d3d11", true);
    const float colour[4] = {0.9f, 0.6f, 0.2f, 0.8f};
    for (const char *name : {TEST_TTF_FONT, bitmap.c_str(), mipmaps.c_str()}) {
        const GuiScript script = gui_scripts::textLine("AgB Wy", 3, 5, 17, colour);
        // Drawn before the Direct3D picture, since the OpenGL window takes over the fixed-function
        // layer that adopt sets up again.
        const std::vector<unsigned char> expected =
            drawOpenGLGui(SIZE, SIZE, GREY, name, script, true);
        ASSERT_FALSE(expected.empty());
        std::vector<unsigned char> drawn = draw(GREY, name, script);
        EXPECT_EQ(maxDifference(colourOf(drawn), colourOf(expected)), 0) << name;
        // Each font gets a fresh fixture; draw adopts the device and makes a new target every
        // time.
        TearDown();
        SetUp();
    }
}

TEST_F(D3D11GuiDevice, ABitmapFontTextureThatCantBeMadeIsLoggedAtEveryDraw) {
    adopt(CLEAR);
    D3D11FontTexture font(gui_scripts::bitmapFontFile("d3d11").c_str());
    // Loading succeeds without a texture, which is only made when text is drawn; that is why the
    // refusal can start after this point.
    ASSERT_TRUE(font.isLoaded());
    // Leaves only the messages of the refused draws to be counted.
    log.clear();
    {
        // Lives just for this block, so that the draw after it reaches the real CreateTexture2D
        // again.
        RefusedTextures refused(device().device);
        font.begin(SIZE, SIZE);
        font.render(0, 0, 16, "AB");
        font.render(0, 0, 16, "A");
        font.end();
    }
    const std::string message = "D3D11FontTextureGlyphs::render_string(): can't create 256x128 texture\n";
    const std::string text = log.errors;
    size_t count = 0;
    // Two render calls give two messages: a failed attempt isn't remembered, and the second call
    // tries and logs again.
    for (size_t at = text.find(message); at != std::string::npos; at = text.find(message, at + 1))
        count++;
    EXPECT_EQ(count, 2u) << text;
    EXPECT_EQ(font.getGlyphs()->getTexture(), nullptr);
    font.begin(SIZE, SIZE);
    font.render(0, 0, 16, "A");
    font.end();
    EXPECT_NE(font.getGlyphs()->getTexture(), nullptr) << "tried again at the next draw";
}

TEST_F(D3D11GuiDevice, NestedClippingHoldsTwoInsideAndOneInTheRingAndDrawsAsOpenGLDoes) {
    const std::vector<unsigned char> expected =
        drawOpenGLGui(SIZE, SIZE, CLEAR, nullptr, gui_scripts::nestedClip(false));
    ASSERT_FALSE(expected.empty());
    // This run serves the stencil check alone and its picture is dropped; the picture is compared
    // in a second run below, with the same script argument as the OpenGL one.
    draw(CLEAR, nullptr, gui_scripts::nestedClip(true));
    std::vector<int> stencil_values = stencil();
    ASSERT_EQ(stencil_values.size(), size_t(SIZE * SIZE));
    // The right and bottom edges are outside: a rectangle from 2 to 5 covers the columns 2, 3 and
    // 4.
    auto inside = [](const gui_scripts::Rect &r, int x, int y) {
        return x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1;
    };
    int wrong = 0;
    for (int y = 0; y < SIZE; y++) {
        for (int x = 0; x < SIZE; x++) {
            const bool outer = inside(gui_scripts::OUTER, x, y);
            // Outside the outer rectangle 0, in the ring 1, and inside both 1 + 1 = 2. A level of
            // 7 or more would mean that the value from bindTarget had survived.
            const int level = outer ? 1 + inside(gui_scripts::INNER, x, y) : 0;
            wrong += stencil_values[size_t(y * SIZE + x)] != level;
        }
    }
    EXPECT_EQ(wrong, 0) << "the first region cleared the 7 left in the stencil";
    TearDown();
    SetUp();
    EXPECT_EQ(maxDifference(draw(CLEAR, nullptr, gui_scripts::nestedClip(false)), expected), 0);
}

TEST_F(D3D11GuiDevice, BlendPairsAndWriteMasksDrawAsOpenGLDoes) {
    const std::vector<unsigned char> expected =
        drawOpenGLGui(SIZE, SIZE, GREY, nullptr, gui_scripts::blendPairs());
    ASSERT_FALSE(expected.empty());
    // Hooked before draw, so the depth-stencil state made by bindTarget is counted as well; only
    // the blend counts are checked here.
    StateCreations creations(device().device);
    // A channel may be off by one step of 255.
    EXPECT_LE(maxDifference(draw(GREY, nullptr, gui_scripts::blendPairs()), expected), 1);
    // 121 pairs and 2 masks. A pair whose state was created twice would raise the count.
    EXPECT_EQ(StateCreations::blends, 123) << "one per pair, and the bands' masks 0 and 6";
    EXPECT_EQ(StateCreations::colour_for_alpha, 0);
}

// Each clear releases the shared states; the next use makes them again.
TEST_F(D3D11GuiDevice, StatesAreMadeAgainAfterTheGuisAndTheFontsClear) {
    adopt(CLEAR);
    // Made after adopt, so that the depth-stencil state of bindTarget isn't among the five
    // expected below.
    StateCreations creations(device().device);
    D3D11Gui gui;
    Font *font = gui.loadFont(TEST_TTF_FONT);
    ASSERT_NE(font, nullptr);
    // Touches each kind of shared state once: a blend pair, the stencil states and the font's own
    // states. The test repeats it to tell a first use from a later one.
    auto frame = [&] {
        gui.render();
        gui.setBlendFunc(GUI_BLEND_ONE, GUI_BLEND_ZERO);
        gui.beginStencil();
        gui.endStencil();
        font->begin(SIZE, SIZE);
        font->render(0, 0, 12, "x");
        font->end();
    };
    frame();
    EXPECT_EQ(creations.blends, 2) << "the GUI's pair and the font's state";
    EXPECT_EQ(creations.depths, 5) << "the GUI's four and the font's state";
    frame();
    // The second frame finds everything made. An extra depth-stencil state here would show in the
    // final count of 10.
    EXPECT_EQ(creations.blends, 2);
    // Has to release the shared states of the GUI and of the fonts but keep the loaded font
    // itself, as the next frame draws with the same pointer.
    gui.destroy(1);
    EXPECT_EQ(D3D11Gui::getNumStates(), 0);
    EXPECT_FALSE(D3D11FontTTF::isStateCreated());
    frame();
    // Twice the first frame's counts, 2 + 2 and 5 + 5: all states were made once more, and none a
    // third time.
    EXPECT_EQ(creations.blends, 4);
    EXPECT_EQ(creations.depths, 10);
}

TEST_F(D3D11GuiDevice, TheLastTrueTypeFontReleasesItsStatesAndANewOneMakesThem) {
    adopt(CLEAR);
    auto font = std::make_unique<D3D11FontTTF>(TEST_TTF_FONT);
    auto second = std::make_unique<D3D11FontTTF>(TEST_TTF_FONT);
    // The states appear at the first begin, not in the constructor; the third font below shows the
    // same after a release.
    font->begin(SIZE, SIZE);
    font->end();
    EXPECT_TRUE(D3D11FontTTF::isStateCreated());
    font.reset();
    EXPECT_TRUE(D3D11FontTTF::isStateCreated()) << "the second font still uses them";
    // With no font left the shared states must go, or they would outlive their last user and keep
    // references to the device.
    second.reset();
    EXPECT_FALSE(D3D11FontTTF::isStateCreated());
    D3D11FontTTF third(TEST_TTF_FONT);
    EXPECT_FALSE(D3D11FontTTF::isStateCreated());
    third.begin(SIZE, SIZE);
    third.end();
    EXPECT_TRUE(D3D11FontTTF::isStateCreated());
}

TEST_F(D3D11GuiDevice, FontCyclesLeaveTheDevicesReferenceCountWhereItWas) {
    adopt(CLEAR);
    const std::string bitmap = gui_scripts::bitmapFontFile("d3d11");
    ID3D11Device *d3d = device().device;
    // Even numbers use the bitmap font and odd ones the TrueType font. The font is destroyed at
    // the end of each cycle, so its shared objects are made and released every time.
    auto cycle = [&](int i) {
        std::unique_ptr<Font> font;
        if (i % 2)
            font = std::make_unique<D3D11FontTTF>(TEST_TTF_FONT);
        else
            font = std::make_unique<D3D11FontTexture>(bitmap.c_str());
        font->begin(SIZE, SIZE);
        font->render(0, 0, 14, "AB");
        font->end();
    };
    // The fixed-function layer makes its buffers and programs at its first draws.
    cycle(0);
    // With cycle 0 this runs both kinds once, so that objects made once and kept don't look like a
    // leak in the loop below.
    cycle(1);
    d3d->AddRef();
    // Direct3D has no call to read a reference count; Release returns the count left, and the
    // AddRef before it keeps the device's own count unchanged.
    const ULONG before = d3d->Release();
    for (int i = 0; i < 100; i++)
        cycle(i);
    // Unbinds what the last cycle left on the context, so that no binding holds a released object
    // when the count is read.
    device().context->ClearState();
    d3d->AddRef();
    EXPECT_EQ(d3d->Release(), before);
    // An equal count wouldn't say which object stayed, so the shared samplers and the bitmap
    // font's state are also asked for by name.
    EXPECT_FALSE(D3D11FontTTFGlyphs::isSamplerCreated());
    EXPECT_FALSE(D3D11FontTextureGlyphs::isSamplerCreated());
    EXPECT_FALSE(D3D11FontTexture::isStateCreated());
}

// The render state's restore at the start of a view sets every state again, past what the GUI
// set on the context behind its cache.
TEST_F(D3D11GuiDevice, AGuiFrameLeavesTheNextViewItsOwnPixels) {
    RenderState *state = makeD3D11().getState();
    // Draws the same render-state script on a target of its own each time, so any difference
    // between two calls comes from state left on the context in between.
    auto view = [&] {
        D3D11ScriptFfp ffp(state, SIZE);
        EXPECT_TRUE(ffp.isReady());
        ffp.bindTarget();
        runRenderStateScript(state, &ffp, SIZE, SIZE, scriptTransform(SIZE, SIZE),
                             depthFunctionScript());
        state->end();
        return ffp.read();
    };
    const std::vector<unsigned char> own = view();
    // A blank picture would equal another blank one and prove nothing, so the reference must hold
    // at least one non-zero byte.
    ASSERT_NE(own, std::vector<unsigned char>(own.size(), 0));
    for (bool close_clip : {true, false}) {
        // The GUI frame needs a target with a stencil of its own; the view afterwards binds
        // another one.
        bindTarget(CLEAR);
        {
            D3D11Gui gui;
            D3D11FontTTF font(TEST_TTF_FONT);
            // Run once with each value of close_clip; the GUI and the font are gone before the
            // view is drawn again.
            gui_scripts::disturbingFrame(close_clip)(gui, &font, SIZE, SIZE);
        }
        EXPECT_EQ(view(), own) << close_clip;
    }
}

} // namespace d3d11_gui_test
