// The GUI root and the widget base under a recording back end: colour texts, the drawing order
// of overlapping children, keys through the focused widget, the texture cache, the release of
// device objects, and the widgets' batches through the fixed-function layer.
#include "gui/Gui.h"
#include "gui/Font.h"
#include "gui/Widget.h"
#include "image/Image.h"
#include "render/resources/TextureImage.h"
#include "tests/support/FixedFontGui.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/RecordingFfp.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Draws a 10 x 10 rectangle in its own colour and logs its name; takes the key it names.
class NamedWidget : public Widget {
public:
    NamedWidget(Gui *gui, char name, std::string &log) : Widget(0, gui), name(name), log(log) {}

    int keyPress(unsigned int key) override {
        log += std::string("k") + name;
        return key == (unsigned int)name;
    }
    void keyPressUnicode(unsigned int key) override { log += char(key); }
    int getKeyActivity(unsigned int key) const override { return key == (unsigned int)name; }
    void render() override {
        log += name;
        beginTriangles(nullptr);
        addRectangle(0, 0, 10, 10, vec4(float(name) / 255.0f, 0.0f, 0.0f, 1.0f));
        endTriangles();
    }

private:
    char name;
    std::string &log;
};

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

TEST(Gui, OverlappingChildrenDrawLastAddedOnTop) {
    RecordingFfp ffp;
    FixedFontGui gui;
    std::string log;
    NamedWidget a(&gui, 'a', log), b(&gui, 'b', log), c(&gui, 'c', log);
    b.setPosition(100, 50);
    gui.addChild(&a, GUI_ALIGN_OVERLAP);
    gui.addChild(&b, GUI_ALIGN_OVERLAP);
    gui.addChild(&c, 0);
    gui.addChild(&a, GUI_ALIGN_OVERLAP); // already a child
    EXPECT_EQ(gui.getNumChildren(), 3);

    struct Step {
        std::function<void()> change;
        const char *order;
    };
    const Step steps[] = {
        {[] {}, "cab"},
        {[&] { gui.raise(&a); }, "cba"},
        {[&] { gui.raise(&c); }, "cba"}, // not overlapping: stays below
        {[&] { gui.removeChild(&b); }, "ca"},
        {[&] { gui.addChild(&b, GUI_ALIGN_OVERLAP); }, "cab"},
    };
    for (const Step &step : steps) {
        step.change();
        log.clear();
        gui.render();
        EXPECT_EQ(log, step.order);
    }
    EXPECT_EQ(ffp.isEnabled(), 0);
    EXPECT_EQ(gui.blending.front(),
              std::make_pair(int(Gui::BLEND_SRC_ALPHA), int(Gui::BLEND_ONE_MINUS_SRC_ALPHA)));
    EXPECT_EQ(gui.blending.back(), std::make_pair(0, 0));

    // The last frame's batches: c, a, then b drawn at its position in its colour.
    ASSERT_GE(ffp.batches.size(), 3u);
    const RecordingFfp::Batch &last = ffp.batches.back();
    ASSERT_EQ(last.vertices.size(), 4u);
    EXPECT_EQ(last.indices, (std::vector<int>{0, 1, 2, 2, 3, 0}));
    EXPECT_EQ(last.vertices[0].position[0], 100.0f);
    EXPECT_EQ(last.vertices[2].position[1], 60.0f);
    EXPECT_EQ(last.vertices[2].color[0], 'b');
    EXPECT_EQ(last.mode, 0);
}

TEST(Gui, KeysGoToTheFocusedWidgetFirst) {
    FixedFontGui gui;
    std::string log;
    auto *a = new NamedWidget(&gui, 'a', log);
    NamedWidget b(&gui, 'b', log);
    gui.addChild(a, GUI_ALIGN_OVERLAP);
    // Without focus the engine has every key.
    EXPECT_EQ(gui.keyPress('a'), 0);
    EXPECT_EQ(gui.getKeyActivity('a'), 0);
    a->setFocus();
    EXPECT_EQ(gui.getFocus(), a);
    EXPECT_EQ(gui.keyPress('a'), 1);
    EXPECT_EQ(gui.keyPress('b'), 0);
    EXPECT_EQ(gui.getKeyActivity('a'), 1);
    EXPECT_EQ(gui.getKeyActivity('b'), 0);
    gui.keyPressUnicode('x');
    EXPECT_EQ(log, "kakax");
    b.removeFocus(); // not b's to remove
    EXPECT_EQ(gui.getFocus(), a);
    a->setPermanentFocus();
    EXPECT_EQ(gui.getPermanentFocus(), a);
    // A widget that goes leaves no focus or child behind.
    delete a;
    EXPECT_EQ(gui.getFocus(), nullptr);
    EXPECT_EQ(gui.getPermanentFocus(), nullptr);
    EXPECT_EQ(gui.getNumChildren(), 0);
    EXPECT_EQ(gui.keyPress('a'), 0);
}

// The GUI handles the buttons pressed over a child (the topmost gets the pointer) or while a
// widget grabs the pointer; elsewhere they are the engine's.
TEST(Gui, PointerButtonsOverChildrenAreTheGuis) {
    FixedFontGui gui;
    std::string log;
    struct Pointed : public NamedWidget {
        using NamedWidget::NamedWidget;
        void checkCallbacks(int x, int y) override { points.push_back({x, y}); }
        std::vector<std::vector<int>> points;
    } below(&gui, 'a', log), above(&gui, 'b', log);
    below.setWidth(100);
    below.setHeight(100);
    above.setPosition(50, 50);
    above.setWidth(20);
    above.setHeight(20);
    gui.addChild(&below, GUI_ALIGN_OVERLAP);
    gui.addChild(&above, GUI_ALIGN_OVERLAP);
    struct Case {
        int x, y, grab, handled;
    };
    const Case cases[] = {{10, 10, 0, 1}, {60, 60, 0, 1}, {150, 10, 0, 0}, {150, 10, 1, 1}};
    for (const Case &c : cases) {
        gui.setMouseGrab(c.grab);
        gui.setMouse(c.x, c.y, 1, 0);
        EXPECT_EQ(gui.getMouseButton(), c.handled) << c.x << " " << c.y;
        gui.update(0.01f);
    }
    EXPECT_EQ(below.points, (std::vector<std::vector<int>>{{10, 10}}));
    EXPECT_EQ(above.points, (std::vector<std::vector<int>>{{10, 10}}));
}

TEST(Gui, TexturesAreSharedByNameUntilTheLastRelease) {
    FixedFontGui gui;
    LogRecorder log;
    TextureImage *missing = gui.loadTexture("no such picture.png");
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->getWidth(), 2);
    EXPECT_EQ(missing->getHeight(), 2);
    EXPECT_EQ(gui.loadTexture("no such picture.png"), missing);
    TextureImage *other = gui.loadTexture("another.png");
    EXPECT_NE(other, missing);
    Image image;
    image.create2D(3, 5, Image::IMAGE_FORMAT_RGBA8);
    TextureImage *made = gui.createTexture(image);
    EXPECT_EQ(made->getWidth(), 3);
    EXPECT_EQ(gui.textures->made, 3);

    gui.releaseTexture(missing);
    EXPECT_EQ(gui.textures->made - gui.textures->live, 0);
    gui.releaseTexture(missing);
    EXPECT_EQ(gui.textures->made - gui.textures->live, 1);
    gui.releaseTexture(made);
    EXPECT_EQ(gui.textures->made - gui.textures->live, 2);
    // Loaded again after its last release: a new texture.
    gui.loadTexture("no such picture.png");
    EXPECT_EQ(gui.textures->made, 4);
    log.clear();
    gui.releaseTexture(made);
    EXPECT_EQ(log.errors, "Gui::releaseTexture(): unknown texture\n");
    EXPECT_EQ(gui.textures->made - gui.textures->live, 2);
}

TEST(Gui, DestroyReleasesDeviceObjectsAndKeepsTheRest) {
    std::shared_ptr<FixedFontGuiTextures> textures;
    {
        FixedFontGui gui;
        textures = gui.textures;
        LogRecorder log;
        TextureImage *texture = gui.loadTexture("no such picture.png");
        gui.loadTexture("another.png");
        gui.destroy(1);
        EXPECT_EQ(gui.font()->clears, 1);
        // The image stays for the texture to be made again.
        EXPECT_EQ(texture->getWidth(), 2);
        EXPECT_EQ(gui.textures->made - gui.textures->live, 0);
    }
    // Textures still held go with the GUI.
    EXPECT_EQ(textures->made - textures->live, 2);
}

TEST(Widget, DrawsTranslatedLinesAndText) {
    RecordingFfp ffp;
    FixedFontGui gui;
    struct Lines : public Widget {
        explicit Lines(Gui *gui) : Widget(0, gui) {}
        void render() override {
            beginTranslate(5, 7);
            beginLines();
            addLinePoint(0, 0, vec4(1.0f, 0.5f, 0.0f, 1.0f));
            addLinePoint(10, 0, vec4(1.0f));
            addLinePoint(0, 10, vec4(1.0f));
            addLinePoint(10, 10, vec4(1.0f));
            endLines();
            endTranslate(5, 7);
            int width, height;
            get_text_size("abcd", width, height);
            measured = {width, height, get_glyph_width('a')};
        }
        std::vector<int> measured;
    } lines(&gui);
    lines.setPosition(100, 200);
    lines.setFontSize(20);
    gui.addChild(&lines, GUI_ALIGN_OVERLAP);
    gui.render();
    ASSERT_EQ(ffp.batches.size(), 1u);
    const RecordingFfp::Batch &batch = ffp.batches[0];
    EXPECT_TRUE(batch.lines);
    EXPECT_EQ(batch.indices, (std::vector<int>{0, 1, 2, 3}));
    ASSERT_EQ(batch.vertices.size(), 4u);
    EXPECT_EQ(batch.vertices[0].position[0], 105.0f);
    EXPECT_EQ(batch.vertices[3].position[1], 217.0f);
    EXPECT_EQ(batch.vertices[0].color[1], 127);
    EXPECT_EQ(lines.measured, (std::vector<int>{40, 20, 10}));
    EXPECT_EQ(lines.getFontSize(), 20);
    EXPECT_FLOAT_EQ(lines.getFontColor().x, 221.0f / 255.0f);
}
