// The GUI root on the null back end: colour texts and the look's limits, the drawing order of
// overlapping children, fonts, textures and skins shared by every Gui, releasing device
// objects, the material hook and the transform stack, batches, the skin box, the cursor, the
// tooltip, the keyboard's owners, the validators of numeric edit lines and the callback forms.

#include "gui/Gui.h"
#include "gui/Font.h"
#include "gui/FontRich.h"
#include "gui/WidgetCallback.h"
#include "gui/WidgetVBox.h"
#include "image/Image.h"
#include "math/Transform.h"
#include "platform/App.h"
#include "render/core/NULLGui.h"
#include "render/resources/TextureImage.h"
#include "tests/gui/GuiEvents.h"
#include "tests/support/FixedFontGui.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/RecordingFfp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// A widget that draws whatever the test gives it, inside its own translation.
class DrawingWidget : public Widget {
public:
    DrawingWidget(Gui *gui, std::function<void(DrawingWidget &)> draw)
        : Widget(WIDGET_UNKNOWN, gui), draw(std::move(draw)) {}
    using Widget::render;
    void render() override {
        pushTransform();
        translateTransform(getPositionX(), getPositionY());
        draw(*this);
        popTransform();
        Widget::render();
    }
    using Widget::beginTriangles;
    using Widget::endTriangles;
    using Widget::renderBox;
    using Widget::renderQuad;
    using Widget::setMouseCursor;

private:
    std::function<void(DrawingWidget &)> draw;
};

// A GUI whose font factory records the names it is asked for and fails for names holding
// "missing".
class NamingGui : public FixedFontGui {
public:
    std::vector<std::string> asked;

protected:
    Font *create_font(const char *name) override {
        asked.push_back(name ? name : "(null)");
        return name && strstr(name, "missing") ? nullptr : FixedFontGui::create_font(name);
    }
};

// A material hook that logs what the Gui hands it.
class LoggingMaterial : public GuiMaterialBase {
public:
    std::vector<std::string> calls;
    void clear() override { calls.push_back("clear"); }
    void begin() override { calls.push_back("begin"); }
    void end() override { calls.push_back("end"); }
    void setBufferMask(int mask) override { calls.push_back("mask " + std::to_string(mask)); }
    void setBlendFunc(int src, int dest) override {
        calls.push_back("blend " + std::to_string(src) + " " + std::to_string(dest));
    }
    void setTransform(const mat4 &m) override {
        calls.push_back("transform " + std::to_string(int(m.mat[12])) + " " +
                        std::to_string(int(m.mat[13])));
    }
};

int countEvents(const Events &events, const std::string &event) {
    return int(std::count(events.begin(), events.end(), event));
}

} // namespace

// Expected bytes from Python: int(text.lstrip("#"), 16) split into bytes.
TEST(Gui, ColorTexts) {
    struct Case {
        const char *text;
        int rgba[4];
    };
    const Case good[] = {
        {"ff8000", {255, 128, 0, 255}},     {"#FF8000", {255, 128, 0, 255}},
        {"#12345678", {18, 52, 86, 120}},   {"00000000", {0, 0, 0, 0}},
        {"abcdef80", {171, 205, 239, 128}}, {"#ddddff", {221, 221, 255, 255}},
        {"7F7F7F", {127, 127, 127, 255}},
    };
    for (const Case &c : good) {
        SCOPED_TRACE(c.text);
        vec4 color = Gui::getColor(c.text);
        EXPECT_FLOAT_EQ(color.x, c.rgba[0] / 255.0f);
        EXPECT_FLOAT_EQ(color.y, c.rgba[1] / 255.0f);
        EXPECT_FLOAT_EQ(color.z, c.rgba[2] / 255.0f);
        EXPECT_FLOAT_EQ(color.w, c.rgba[3] / 255.0f);
    }
    const char *bad[] = {"",       "#",        "fff",     "ff80000", "#ff8000ff0",
                         "gg8000", "##ff8000", " ff8000", "ff 800",  "0x1234"};
    for (const char *text : bad) {
        SCOPED_TRACE(text);
        LogRecorder log;
        vec4 color = Gui::getColor(text);
        EXPECT_EQ(log.errors, std::string("Gui::getColor(): bad color format \"") + text + "\"\n");
        EXPECT_EQ(color.x + color.y + color.z + color.w, 2.0f);
        EXPECT_EQ(color.x, 1.0f);
    }
}

TEST(Gui, SpeedsStayAboveAMillionth) {
    FixedFontGui gui;
    const std::pair<float, float> speeds[] = {
        {0.0f, 1e-6f}, {-3.0f, 1e-6f}, {NAN, 1e-6f}, {1e-7f, 1e-6f}, {5.0f, 5.0f}};
    for (const auto &[set, stored] : speeds) {
        gui.setFadeInSpeed(set);
        gui.setFadeOutSpeed(set);
        gui.setExposeSpeed(set);
        EXPECT_EQ(gui.getFadeInSpeed(), stored) << set;
        EXPECT_EQ(gui.getFadeOutSpeed(), stored) << set;
        EXPECT_EQ(gui.getExposeSpeed(), stored) << set;
    }
    gui.setSize(-4, 30);
    EXPECT_EQ(gui.getWidth(), 0);
    EXPECT_EQ(gui.getHeight(), 30);
}

// Overlapping children are drawn over the flow in z-order, the last added (or raised) on top.
TEST(Gui, OverlappingChildrenDrawLastAddedOnTop) {
    RecordingFfp ffp;
    FixedFontGui gui;
    GuiPad a(&gui, 0, 0, 10, 10), b(&gui, 100, 50, 10, 10), c(&gui, 0, 0, 10, 10);
    GuiPad *named[] = {&a, &b, &c};
    for (int i = 0; i < 3; i++)
        named[i]->color = vec4(float('a' + i) / 255.0f, 0.0f, 0.0f, 1.0f);
    gui.addChild(&a, GUI_ALIGN_OVERLAP);
    gui.addChild(&b, GUI_ALIGN_OVERLAP);
    gui.addChild(&c, GUI_ALIGN_LEFT);
    gui.addChild(&a, GUI_ALIGN_OVERLAP); // already a child: raised
    EXPECT_EQ(gui.getNumChilds(), 3);
    struct Step {
        std::function<void()> change;
        const char *order;
    };
    const Step steps[] = {
        {[] {}, "cba"},
        {[&] { b.raise(&b); }, "cab"},
        {[&] { c.raise(&c); }, "cab"}, // in the flow: stays below
        {[&] { gui.removeChild(&a); }, "cb"},
        {[&] { gui.addChild(&a, GUI_ALIGN_OVERLAP); }, "cba"},
        {[&] { gui.addChild(&b, GUI_ALIGN_OVERLAP | GUI_ALIGN_BACKGROUND); }, "bca"},
    };
    for (const Step &step : steps) {
        step.change();
        ffp.batches.clear();
        gui.render();
        std::string order;
        for (const RecordingFfp::Batch &batch : ffp.batches)
            order += char(batch.vertices[0].color[0]);
        EXPECT_EQ(order, step.order);
    }
    // b is drawn at its position through the transform.
    const RecordingFfp::Batch &drawn_b = ffp.batches.front();
    EXPECT_EQ(RecordingFfp::placed(drawn_b, drawn_b.vertices[2]), vec2(110.0f, 60.0f));
    EXPECT_EQ(drawn_b.indices, (std::vector<int>{0, 1, 2, 2, 3, 0}));
    EXPECT_EQ(gui.blending.back(),
              std::make_pair(int(GUI_BLEND_SRC_ALPHA), int(GUI_BLEND_ONE_MINUS_SRC_ALPHA)));
    EXPECT_EQ(gui.getNumTransforms(), 1) << "every push popped";
}

/* Resources.
 */

TEST(Gui, FontsAreMadeOnceAndFailuresStay) {
    LogRecorder log;
    NamingGui gui;
    Font *first = gui.loadFont("a.ttf");
    EXPECT_EQ(gui.loadFont("a.ttf"), first);
    EXPECT_EQ(gui.loadFont(nullptr), nullptr);
    EXPECT_EQ(gui.loadFont(""), nullptr);
    EXPECT_EQ(gui.loadFont("missing.ttf"), nullptr);
    EXPECT_EQ(gui.loadFont("missing.ttf"), nullptr);
    // "default" is the font the Gui started with, from its folder: made already.
    EXPECT_EQ(gui.loadFont("default"), gui.getFont());
    EXPECT_EQ(gui.asked, (std::vector<std::string>{"a.ttf", "missing.ttf"}));
    Font *before = gui.getFont();
    EXPECT_EQ(gui.setFont("missing.ttf"), 0);
    EXPECT_EQ(gui.getFont(), before);
    EXPECT_EQ(gui.setFont("a.ttf"), 1);
    EXPECT_EQ(gui.getFont(), first);
}

// The null back end's "default" font is the one the engine ships in the GUI folder, the font
// the Gui starts with: it measures text as FreeType does at that size. A folder without a font
// file says so by the file's name when the Gui starts, and "default" is that failed font.
TEST(Gui, DefaultFontOfTheNullBackEnd) {
    struct Case {
        std::string folder;
        int loaded;
        std::string errors;
    };
    const std::string shipped = VELORIN_SOURCE_DIR "/data/core/gui/";
    const Case cases[] = {
        {shipped, 1, ""},
        {FIXED_FONT_GUI_SKIN, 0,
         "FontTTF::FontTTF(): can't open \"" + std::string(FIXED_FONT_GUI_SKIN) +
             "font.ttf\" file\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.folder);
        LogRecorder log;
        NULLGui gui(c.folder.c_str());
        EXPECT_EQ(log.errors, c.errors);
        log.clear();
        Font *font = gui.loadFont("default");
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font, gui.getFont());
        EXPECT_EQ(font->isLoaded(), c.loaded);
        EXPECT_EQ(gui.setFont("default"), 1);
        EXPECT_EQ(log.errors, "");
        int width = 0, height = 0;
        font->getSize(20, "Wide", width, height);
        EXPECT_EQ(width > 0, c.loaded == 1);
    }
}

TEST(Gui, TexturesAreSharedUntilTheLastRelease) {
    LogRecorder log;
    FixedFontGui gui;
    const int skin = gui.textures->made;
    EXPECT_EQ(skin, Gui::NUM_SKIN_TEXTURES);
    log.clear();
    TextureImage *missing = gui.loadTexture("no such picture.png");
    ASSERT_NE(missing, nullptr);
    // The placeholder: 2 x 2 opaque red.
    const Image *image = missing->getImage();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getWidth(), 2);
    for (int y = 0; y < 2; y++) {
        for (int x = 0; x < 2; x++) {
            Image::Pixel p = image->get2D(x, y);
            EXPECT_EQ(std::vector<int>({p.i[0], p.i[1], p.i[2], p.i[3]}),
                      std::vector<int>({255, 0, 0, 255}));
        }
    }
    EXPECT_EQ(gui.loadTexture("no such picture.png"), missing);
    EXPECT_EQ(gui.loadTexture(static_cast<const char *>(nullptr)), nullptr);
    // An embedded resource that does not decode is the placeholder too, shared by resource.
    static const char *broken[] = {"bad header", nullptr};
    TextureImage *embedded = gui.loadTexture(broken);
    EXPECT_EQ(gui.loadTexture(broken), embedded);
    EXPECT_EQ(embedded->getWidth(), 2);
    Image picture;
    picture.create2D(3, 5, Image::IMAGE_FORMAT_RGBA8);
    TextureImage *made = gui.createTexture(picture);
    EXPECT_EQ(made->getWidth(), 3);
    EXPECT_EQ(gui.textures->made, skin + 3);

    auto gone = [&] { return gui.textures->made - gui.textures->live; };
    gui.releaseTexture(missing);
    EXPECT_EQ(gone(), 0);
    gui.releaseTexture(missing);
    EXPECT_EQ(gone(), 1);
    gui.releaseTexture(made);
    gui.releaseTexture(embedded);
    gui.releaseTexture(embedded);
    EXPECT_EQ(gone(), 3);
    // Loaded again after its last release: a new texture.
    gui.loadTexture("no such picture.png");
    EXPECT_EQ(gui.textures->made, skin + 4);
    log.clear();
    gui.releaseTexture(made);
    gui.releaseTexture(nullptr);
    EXPECT_EQ(log.errors, "Gui::releaseTexture(): unknown texture\n");
}

// The skin images come from the Gui's directory; half the border image is the frame thickness.
TEST(Gui, SkinOfTheDirectory) {
    LogRecorder log;
    FixedFontGui gui;
    EXPECT_EQ(log.errors, "");
    const Gui::Skin *skin = gui.getSkin();
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->path, String(FIXED_FONT_GUI_SKIN));
    EXPECT_EQ(skin->textures[Gui::SKIN_MOUSE]->getWidth(), 32);
    EXPECT_EQ(skin->textures[Gui::SKIN_WHITE]->getWidth(), 2);
    EXPECT_EQ(gui.getBorderWidth(), 4);
    EXPECT_EQ(gui.getBorderHeight(), 4);
    EXPECT_NE(gui.getTexture(Gui::SKIN_WHITE), nullptr);
    EXPECT_EQ(gui.getTexture(Gui::NUM_SKIN_TEXTURES), nullptr);
    EXPECT_EQ(gui.loadSkin(FIXED_FONT_GUI_SKIN), skin);
    // Another directory: every image missing is the placeholder, the skin still loads.
    EXPECT_EQ(gui.setSkin("/no/such/skin/"), 1);
    EXPECT_NE(gui.getSkin(), skin);
    EXPECT_EQ(gui.getBorderWidth(), 1);
}

// A second Gui shares the first one's fonts, textures, skins and layouts; they outlive the first
// while the second lives, and rich text names fonts through the one that is left.
TEST(Gui, CachesAreSharedByEveryGui) {
    auto first = std::make_unique<NamingGui>();
    FontRich *rich = Gui::getFontRich();
    TextureImage *texture = first->loadTexture("shared.png");
    NamingGui second;
    EXPECT_EQ(second.getFont(), first->getFont());
    EXPECT_EQ(second.getSkin(), first->getSkin());
    EXPECT_EQ(second.loadTexture("shared.png"), texture);
    EXPECT_EQ(Gui::getFontRich(), rich);
    EXPECT_TRUE(second.asked.empty());
    first.reset();
    EXPECT_EQ(Gui::getFontRich(), rich);
    EXPECT_EQ(second.getFont()->getWidth(10, 'x'), 5);
    int width = 0, height = 0;
    rich->parse(second.getFont(), 10, 1.0f, 0, vec4(1.0f), "<font face=named.ttf>x</font>", width,
                height);
    EXPECT_EQ(second.asked, std::vector<std::string>{"named.ttf"});
    second.releaseTexture(texture);
    second.releaseTexture(texture);
}

// Releasing device objects: with all set the fonts' and the cached textures' too, which come
// back on use; always the material's and every widget's.
TEST(Gui, DestroyReleasesDeviceObjects) {
    struct Clearing : public GuiPad {
        using GuiPad::GuiPad;
        void clear() override { clears++; }
        int clears = 0;
    };
    FixedFontGui gui;
    LoggingMaterial material;
    gui.setMaterial(&material);
    Clearing widget(&gui, 0, 0, 1, 1);
    TextureImage *texture = gui.loadTexture((std::string(FIXED_FONT_GUI_SKIN) + "gui_button.png").c_str());
    texture->getTexture();
    gui.destroy(0);
    EXPECT_EQ(gui.font()->clears, 0);
    EXPECT_EQ(countEvents(gui.textures->device, "gui destroyed"), 0);
    gui.destroy(1);
    EXPECT_EQ(gui.font()->clears, 1);
    EXPECT_EQ(countEvents(gui.textures->device, "gui destroyed"), 1);
    EXPECT_EQ(material.calls, (std::vector<std::string>{"clear", "clear"}));
    EXPECT_EQ(widget.clears, 2);
    EXPECT_NE(texture->getTexture(), nullptr) << "made again on use";
    gui.setMaterial(nullptr);
}

/* Drawing.
 */

// With a material hook the frame is bracketed by its begin and end and every transform goes to
// it; without one the fixed-function layer's transform is the base and comes back after.
TEST(Gui, MaterialHookAndTransformStack) {
    RecordingFfp ffp;
    FixedFontGui gui;
    GuiPad pad(&gui, 7, 9, 4, 4);
    gui.addChild(&pad, GUI_ALIGN_OVERLAP);
    LoggingMaterial material;
    gui.setMaterial(&material);
    gui.render();
    EXPECT_EQ(material.calls,
              (std::vector<std::string>{"begin", "transform 0 0", "transform 7 9", "transform 0 0",
                                        "transform 0 0", "transform 0 0", "end"}));
    gui.setMaterial(nullptr);
    ffp.transform = translate(100.0f, 200.0f, 0.0f);
    ffp.batches.clear();
    gui.render();
    ASSERT_EQ(ffp.batches.size(), 1u);
    EXPECT_EQ(RecordingFfp::placed(ffp.batches[0], ffp.batches[0].vertices[0]), vec2(107, 209));
    EXPECT_EQ(ffp.transform.mat[12], 100.0f);

    // Translations by (0, 0) and scales within a millionth of 1 change nothing.
    material.calls.clear();
    gui.setMaterial(&material);
    gui.pushTransform();
    gui.translateTransform(0, 0);
    gui.scaleTransform(1.0000005f, 0.9999995f);
    EXPECT_TRUE(material.calls.empty());
    gui.scaleTransform(2.0f, 1.0f);
    gui.translateTransform(3, 4);
    EXPECT_EQ(gui.getTransform().mat[12], 106.0f) << "scale, then translate inside it";
    gui.popTransform();
    EXPECT_EQ(material.calls.size(), 3u);
    gui.setMaterial(nullptr);
}

// A batch is drawn and opened again with the same texture once it holds more than 8191
// vertices.
TEST(Gui, FullBatchesAreDrawnAndContinued) {
    RecordingFfp ffp;
    FixedFontGui gui;
    DrawingWidget quads(&gui, [](DrawingWidget &w) {
        w.beginTriangles(nullptr);
        for (int i = 0; i < 3000; i++)
            w.renderQuad(i, 0, i + 1, 1, vec4(1.0f));
        w.endTriangles();
    });
    gui.addChild(&quads, GUI_ALIGN_OVERLAP);
    gui.render();
    ASSERT_EQ(ffp.batches.size(), 2u);
    EXPECT_EQ(ffp.batches[0].vertices.size(), 8192u);
    EXPECT_EQ(ffp.batches[1].vertices.size(), 12000u - 8192u);
    EXPECT_EQ(ffp.batches[1].indices.size(), 6u * (3000u - 2048u));
}

/* The skin box over (0, 0)-(20, 12) with corners of 4 x 4 pixels: the texture columns are s0,
 * the middle less and plus a quarter of the rectangle's width per corner pixel, and s1 (the
 * same for the rows), whatever texture rectangle it is cut from.
 */
TEST(Gui, SkinBoxCutsCornersAndAOneTexelCross) {
    RecordingFfp ffp;
    FixedFontGui gui;
    struct Case {
        float s0, t0, s1, t1;
    };
    const Case cases[] = {{0, 0, 1, 1}, {0, 0.5f, 0.5f, 1}, {0.5f, 0.5f, 1, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.s0 * 100 + c.t0 * 10);
        ffp.batches.clear();
        DrawingWidget box(&gui, [&](DrawingWidget &w) {
            w.beginTriangles(nullptr);
            w.renderBox(4, 4, 20, 12, c.s0, c.t0, c.s1, c.t1, vec4(1.0f));
            w.endTriangles();
        });
        gui.addChild(&box, GUI_ALIGN_OVERLAP);
        gui.render();
        gui.removeChild(&box);
        ASSERT_EQ(ffp.batches.size(), 1u);
        const std::vector<Ffp::Vertex> &v = ffp.batches[0].vertices;
        ASSERT_EQ(v.size(), 36u);
        const float x[4] = {0, 4, 16, 20}, y[4] = {0, 4, 8, 12};
        const float sm = (c.s0 + c.s1) / 2, ds = (c.s1 - c.s0) / 16;
        const float tm = (c.t0 + c.t1) / 2, dt = (c.t1 - c.t0) / 16;
        const float s[4] = {c.s0, sm - ds, sm + ds, c.s1}, t[4] = {c.t0, tm - dt, tm + dt, c.t1};
        for (int row = 0; row < 3; row++) {
            for (int column = 0; column < 3; column++) {
                const Ffp::Vertex &top_left = v[size_t((row * 3 + column) * 4)];
                const Ffp::Vertex &bottom_right = v[size_t((row * 3 + column) * 4 + 2)];
                EXPECT_EQ(top_left.position[0], x[column]);
                EXPECT_EQ(top_left.position[1], y[row]);
                EXPECT_EQ(bottom_right.position[0], x[column + 1]);
                EXPECT_EQ(bottom_right.position[1], y[row + 1]);
                EXPECT_FLOAT_EQ(top_left.texcoord[0], s[column]);
                EXPECT_FLOAT_EQ(top_left.texcoord[1], t[row]);
                EXPECT_FLOAT_EQ(bottom_right.texcoord[0], s[column + 1]);
                EXPECT_FLOAT_EQ(bottom_right.texcoord[1], t[row + 1]);
            }
        }
    }
}

// The cursor: one 8 x 8 cell of the 32 x 32 mouse image centred on the mouse, in white, the
// cell of the kind chosen this frame (other kinds: the arrow's cell; none: nothing).
TEST(Gui, CursorCells) {
    RecordingFfp ffp;
    FixedFontGui gui;
    struct Case {
        int kind;
        float u, v;
    };
    const Case cases[] = {
        {GUI_CURSOR_ARROW, 0, 0},     {GUI_CURSOR_NA, 0.25f, 0},      {GUI_CURSOR_DND, 0.5f, 0},
        {GUI_CURSOR_WIDTH, 0, 0.25f}, {GUI_CURSOR_HEIGHT, 0.25f, 0.25f},
        {GUI_CURSOR_NESW, 0.5f, 0.25f}, {GUI_CURSOR_NWSE, 0.75f, 0.25f},
        {GUI_CURSOR_MOVE, 0, 0.5f},   {GUI_CURSOR_ROTATE, 0.25f, 0.5f},
        {GUI_CURSOR_SCALE, 0.5f, 0.5f}, {99, 0, 0},                    {-1, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        ffp.batches.clear();
        gui.setMouseCursor(c.kind);
        gui.render(50, 40, 0, 1);
        ASSERT_EQ(ffp.batches.size(), 1u);
        const std::vector<Ffp::Vertex> &v = ffp.batches[0].vertices;
        ASSERT_EQ(v.size(), 4u);
        EXPECT_EQ(RecordingFfp::placed(ffp.batches[0], v[0]), vec2(46, 36));
        EXPECT_EQ(RecordingFfp::placed(ffp.batches[0], v[2]), vec2(54, 44));
        EXPECT_FLOAT_EQ(v[0].texcoord[0], c.u);
        EXPECT_FLOAT_EQ(v[0].texcoord[1], c.v);
        EXPECT_FLOAT_EQ(v[2].texcoord[0], c.u + 0.25f);
        EXPECT_FLOAT_EQ(v[2].texcoord[1], c.v + 0.25f);
        EXPECT_EQ(v[1].color[0] + v[1].color[3], 510);
    }
    ffp.batches.clear();
    gui.setMouseCursor(GUI_CURSOR_NONE);
    gui.render(50, 40, 0, 1);
    EXPECT_TRUE(ffp.batches.empty());
    // Unchosen in a frame, the kind falls back to the arrow; hidden, nothing is drawn.
    EXPECT_EQ(gui.getMouseCursor(), GUI_CURSOR_NONE);
    gui.render(50, 40, 0, 0);
    EXPECT_TRUE(ffp.batches.empty());
    EXPECT_EQ(gui.getMouseCursor(), GUI_CURSOR_ARROW);
    // A mouse sprite is drawn centred on the mouse instead.
    GuiPad sprite(&gui, 0, 0, 6, 4, 0);
    gui.setMouseSprite(&sprite);
    gui.render(50, 40, 0, 1);
    ASSERT_EQ(ffp.batches.size(), 1u);
    EXPECT_EQ(RecordingFfp::placed(ffp.batches[0], ffp.batches[0].vertices[0]), vec2(47, 38));
}

// The tooltip shows once the mouse rested on the widget for the tooltip time: below the widget,
// above it near the Gui's bottom, kept inside the Gui's width, at the mouse for lists; it is
// drawn in the skin's tooltip box with the text laid out as rich text at the tooltip size.
TEST(Gui, TooltipPlacement) {
    RecordingFfp ffp;
    struct Case {
        const char *name;
        int type, flags, x, y, mouse_x, mouse_y;
        int place_x, place_y; // with w the text width and h its height, known below
    };
    FixedFontGui gui;
    gui.setSize(200, 100);
    int w = 0, h = 0;
    Gui::getFontRich()->parse(gui.getFont(), 12, 1.0f, 0, vec4(1.0f), "Tip text", w, h);
    const int shift = Gui::getFontRich()->getGlyphs()[0].y;
    const Case cases[] = {
        {"below", WIDGET_UNKNOWN, 0, 60, 10, 80, 20, 80 - w / 2, 10 + 30 + 6},
        {"above near the bottom", WIDGET_UNKNOWN, 0, 60, 60, 80, 70, 80 - w / 2, 60 - 6 - h},
        {"kept off the left edge", WIDGET_UNKNOWN, 0, 0, 10, 2, 20, 4, 46},
        {"kept off the right edge", WIDGET_UNKNOWN, 0, 140, 10, 199, 20, 200 - 4 - w, 46},
        {"a list at the mouse", WIDGET_LISTBOX, GUI_ALIGN_EXPAND, 60, 10, 80, 20, 80 - w / 2,
         20 + 6 + 16},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        GuiPad tipped(&gui, c.x, c.y, 60, 30, 0, c.type);
        tipped.setToolTip("Tip text");
        gui.addChild(&tipped, GUI_ALIGN_OVERLAP | c.flags);
        gui.drawn.clear();
        gui.render(c.mouse_x, c.mouse_y, 0, 0);
        gui.update(0.3f);
        gui.render(c.mouse_x, c.mouse_y, 0, 0);
        EXPECT_TRUE(gui.drawn.empty()) << "not yet";
        gui.update(0.2f);
        ffp.batches.clear();
        gui.render(c.mouse_x, c.mouse_y, 0, 0);
        ASSERT_EQ(gui.drawn.size(), 1u);
        EXPECT_EQ(gui.drawn[0].text, "Tip text");
        EXPECT_EQ(gui.drawn[0].size, 12);
        EXPECT_EQ(gui.drawn[0].x, c.place_x);
        EXPECT_EQ(gui.drawn[0].y, c.place_y + shift);
        // The box: nine quads around the text, corners of half the 8 x 8 tooltip image.
        const RecordingFfp::Batch &box = ffp.batches.back();
        ASSERT_EQ(box.vertices.size(), 36u);
        EXPECT_EQ(RecordingFfp::placed(box, box.vertices[0]),
                  vec2(float(c.place_x - 4), float(c.place_y - 4)));
        EXPECT_EQ(RecordingFfp::placed(box, box.vertices[34]),
                  vec2(float(c.place_x + w + 4), float(c.place_y + h + 4)));
        EXPECT_EQ(box.vertices[0].color[3], int(0.95f * 255.0f));
        // A press takes it away until the mouse leaves.
        gui.drawn.clear();
        gui.render(c.mouse_x, c.mouse_y, App::BUTTON_LEFT, 0);
        gui.render(c.mouse_x, c.mouse_y, 0, 0);
        gui.update(1.0f);
        gui.render(c.mouse_x, c.mouse_y, 0, 0);
        EXPECT_TRUE(gui.drawn.empty());
        gui.removeChild(&tipped);
    }
}

/* The keyboard's owners.
 */

// The GUI owns the input while a modal widget exists or a widget (not a root) has the focus or
// grabs the mouse; a focused widget answers for the keys it uses.
TEST(Gui, ActivityAndKeyActivity) {
    FixedFontGui gui, other;
    struct Claiming : public GuiPad {
        using GuiPad::GuiPad;
        int getKeyActivity(unsigned int key) const override { return key == 'k'; }
    } widget(&gui, 0, 0, 1, 1);
    gui.addChild(&widget);
    struct Case {
        Widget *focus;
        int grab, modal, activity;
    };
    const Case cases[] = {
        {nullptr, 0, 0, 0},        {nullptr, 1, 0, 1},          {&widget, 0, 0, 1},
        {gui.getRoot(), 1, 0, 0},  {other.getRoot(), 1, 0, 0},  {nullptr, 0, 1, 1},
    };
    for (const Case &c : cases) {
        Gui::setFocus(c.focus);
        Gui::setMouseGrab(c.grab);
        if (c.modal)
            gui.addPermanentFocus(&widget);
        EXPECT_EQ(gui.getActivity(), c.activity) << (&c - cases);
        gui.removePermanentFocus(&widget);
    }
    Gui::setFocus(&widget);
    EXPECT_EQ(gui.getKeyActivity('k'), 1);
    EXPECT_EQ(other.getKeyActivity('k'), 1) << "one focus for every Gui";
    EXPECT_EQ(gui.getKeyActivity('j'), 0);
    Gui::setFocus(nullptr);
    Gui::setMouseGrab(0);
    EXPECT_EQ(gui.getKeyActivity('k'), 0);
}

// Which keys a numeric edit line lets through: for a text, a cursor position and a validator,
// the keys accepted and those refused (B backspace, D delete).
TEST(Gui, Validators) {
    struct Case {
        int validator;
        const char *text;
        int position;
        const char *accepted, *refused;
    };
    const Case cases[] = {
        {GUI_VALIDATOR_ANY, "abc", 1, "x-.B", ""},
        {GUI_VALIDATOR_INT, "", 0, "5-BD", "x.+e"},
        {GUI_VALIDATOR_INT, "-", 1, "5BD", "-x"},
        {GUI_VALIDATOR_INT, "-", 0, "BD", "5-"},
        {GUI_VALIDATOR_UINT, "12", 1, "5BD", "-x."},
        {GUI_VALIDATOR_FLOAT, "-", 1, "5.iIBD", "-+eEx"},
        {GUI_VALIDATOR_FLOAT, "-", 0, "D", "5-B"},
        {GUI_VALIDATOR_FLOAT, "1", 1, "5.eEi", "-+x"},
        {GUI_VALIDATOR_FLOAT, "1e", 2, "-+5BD", ".eE"},
        {GUI_VALIDATOR_FLOAT, "1e", 1, "5.D", "e-"},
        {GUI_VALIDATOR_FLOAT, "1e-", 3, "5B", "-+."},
        {GUI_VALIDATOR_FLOAT, "1e-", 2, "D", "5+B"},
        {GUI_VALIDATOR_FLOAT, "1e-", 1, "", "D"},
        {GUI_VALIDATOR_FLOAT, "1.5", 1, "5", "e."},
        {GUI_VALIDATOR_FLOAT, "1.5", 3, "eE5", "."},
        {GUI_VALIDATOR_FLOAT, "in", 2, "fFBD", "n5i-e"},
        {GUI_VALIDATOR_FLOAT, "in", 0, "-fBD", "5n"},
        {GUI_VALIDATOR_FLOAT, "I", 1, "nNBD", "f5"},
        {GUI_VALIDATOR_FLOAT, "-inf", 4, "BD", "f5-e"},
        {GUI_VALIDATOR_FLOAT, "-inf", 0, "BD", "-"},
    };
    auto code = [](char c) -> unsigned int {
        if (c == 'B')
            return App::KEY_BACKSPACE;
        if (c == 'D')
            return App::KEY_DELETE;
        return static_cast<unsigned char>(c);
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.position) + " validator " +
                     std::to_string(c.validator));
        std::vector<unsigned int> text(c.text, c.text + strlen(c.text));
        text.push_back(0);
        for (const char *k = c.accepted; *k; k++)
            EXPECT_EQ(Gui::validate(c.validator, text.data(), c.position, code(*k)), 1) << *k;
        for (const char *k = c.refused; *k; k++)
            EXPECT_EQ(Gui::validate(c.validator, text.data(), c.position, code(*k)), 0) << *k;
    }
}

/* Callback forms.
 */

TEST(WidgetCallback, FunctionFormsAndMemberForm) {
    FixedFontGui gui;
    GuiPad pad(&gui, 0, 0, 1, 1);
    static std::string log;
    log.clear();
    int data = 7;
    struct Owner {
        void clicked() { log += "member;"; }
    } owner;
    WidgetCallbackBase *forms[] = {
        makeWidgetCallback([] { log += "plain;"; }),
        makeWidgetCallback([](void *d) { log += "data " + std::to_string(*static_cast<int *>(d)) + ";"; },
                           &data),
        makeWidgetCallback([](Widget *w) { log += std::string("widget ") + w->getTypeName() + ";"; }),
        makeWidgetCallback(
            [](Widget *w, void *d) {
                log += std::string(w ? "both " : "none ") + std::to_string(*static_cast<int *>(d)) + ";";
            },
            &data),
        new WidgetCallbackVoid<Owner>(&owner, &Owner::clicked),
    };
    for (int i = 0; i < 5; i++) {
        ASSERT_NE(forms[i], nullptr);
        pad.setCallback(GUI_CLICKED + (i % 2) * 2, forms[i]);
        pad.runCallback(GUI_CLICKED + (i % 2) * 2);
        gui.render();
    }
    EXPECT_EQ(log, "plain;data 7;widget WidgetUnknown;both 7;member;");
}
