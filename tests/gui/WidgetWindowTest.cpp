// Windows and dialogs on the null back end with the tests' skin (the window image is 8 x 8, so
// the frame's side is m = 2, its top and bottom 4 together with the title's 16) and the
// injected clock of Gui::update: moving with snapping and the reachable margin, sizing at the
// edges with the slack rule, collapsing, blending and floating, GUI_PRESSED on size changes;
// the float transform against the product built with GLM and its inverse on random points; the
// dialogs' close rules for the mouse, Return, Space and Escape.

#include "gui/WidgetButton.h"
#include "gui/WidgetDialog.h"
#include "gui/WidgetEditLine.h"
#include "gui/WidgetWindow.h"
#include "platform/AppWindow.h"
#include "tests/gui/GuiWidgetFixture.h"

#include <gtest/gtest.h>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int WIN_LEFT = App::BUTTON_LEFT;
// The window's content: a pad of 60 x 40 under a title of 16 (three characters of 8).
constexpr int WIN_W = 60 + 4, WIN_H = 40 + 16 + 8;
constexpr int WIN_X = 50, WIN_Y = 50;

class WidgetWindowTest : public GuiWidgetFixture {
protected:
    WidgetWindowTest() : GuiWidgetFixture(0) {}

    void SetUp() override {
        GuiWidgetFixture::SetUp();
        window.addChild(&pad, 0);
        window.setFontSize(16);
        window.setPosition(WIN_X, WIN_Y);
        gui.addChild(&window, GUI_ALIGN_OVERLAP);
        settle();
    }
    void TearDown() override { gui.removeChild(&window); }

    // The animations run to their ends.
    void settle() {
        for (int i = 0; i < 4; i++) {
            gui.update(1.0f);
            frame(290, 190, 0);
        }
    }
    // A drag with the left button from (x, y) by (dx, dy), a frame each for the press, the
    // move and the release.
    void drag(int x, int y, int dx, int dy) {
        frame(x, y, WIN_LEFT);
        frame(x + dx, y + dy, WIN_LEFT);
        frame(x + dx, y + dy, 0);
    }
    // A point on the title band.
    int titleX() const { return window.getPositionX() + 30; }
    int titleY() const { return window.getPositionY() + 8; }

    WidgetWindow window{&gui, "Win"};
    GuiPad pad{&gui, 0, 0, 60, 40, 0};
};

struct SnapCase {
    int snap;
    int dx, dy;
    int x, y;
};

} // namespace

/* Moving.
 */

TEST_F(WidgetWindowTest, SizeIsTheContentTitleAndFrame) {
    EXPECT_EQ(window.getWidth(), WIN_W);
    EXPECT_EQ(window.getHeight(), WIN_H);
}

// Dragging the title moves the window by the mouse's way, snapped to an edge of the area within
// the snap distance, and never beyond the point where m = 2 pixels stay inside.
TEST_F(WidgetWindowTest, DraggingSnapsAndKeepsTheMargin) {
    const int right = 300 - WIN_W, bottom = 200 - WIN_H;
    const SnapCase cases[] = {
        {10, 20, 30, 70, 80},
        {10, -43, 0, 0, 50},
        {10, -41, 0, 0, 50},
        {10, -40, 0, 10, 50},
        {0, -43, 0, 7, 50},
        {10, right - WIN_X - 7, 0, right, 50},
        {10, right - WIN_X - 10, 0, right - 10, 50},
        {10, 0, bottom - WIN_Y - 3, 50, bottom},
        {10, 0, -39, 50, 11},
        {10, 0, -41, 50, 0},
        {10, -400, 0, 2 - WIN_W, 50},
        {10, 400, 0, 298, 50},
        {0, 0, -300, 50, 2 - WIN_H},
        {0, 0, 300, 50, 198},
    };
    for (const SnapCase &c : cases) {
        window.setPosition(WIN_X, WIN_Y);
        window.setSnapDistance(c.snap);
        drag(titleX(), titleY(), c.dx, c.dy);
        EXPECT_EQ(window.getPositionX(), c.x) << c.snap << " " << c.dx << " " << c.dy;
        EXPECT_EQ(window.getPositionY(), c.y) << c.snap << " " << c.dx << " " << c.dy;
    }
}

TEST_F(WidgetWindowTest, ANotMoveableWindowStays) {
    window.setMoveable(0);
    drag(titleX(), titleY(), 20, 30);
    EXPECT_EQ(window.getPositionX(), WIN_X);
    EXPECT_EQ(window.getPositionY(), WIN_Y);
}

// Held, the window raises GUI_PRESSED every frame and GUI_RELEASED when let go.
TEST_F(WidgetWindowTest, PressAndRelease) {
    events.watch(window, "W", (1 << GUI_PRESSED) | (1 << GUI_RELEASED));
    frame(titleX(), titleY(), WIN_LEFT);
    EXPECT_EQ(events.take(), (Events{}));
    EXPECT_EQ(frame(titleX(), titleY(), WIN_LEFT), (Events{"W PRESSED"}));
    EXPECT_EQ(frame(titleX(), titleY(), WIN_LEFT), (Events{"W PRESSED"}));
    EXPECT_EQ(frame(titleX(), titleY(), 0), (Events{"W RELEASED"}));
    EXPECT_EQ(frame(titleX(), titleY(), 0), (Events{}));
}

/* Sizing.
 */

struct EdgeCase {
    int moveable;
    // Where the press is, from the window's corner, and the two moves after it.
    int px, py;
    int dx0, dy0, dx1, dy1;
    int x, y, w, h;
};

// The edges take the mouse 6 pixels in; the right and bottom edges size the content, the left
// and top ones size it and move the window by as much, while the size is above the content's
// own (the slack).
TEST_F(WidgetWindowTest, EdgesSizeWithTheSlackRule) {
    const EdgeCase cases[] = {
        // The right edge: 30 wider, then 50 narrower stops at the content's width.
        {1, WIN_W - 2, 30, 30, 0, 0, 0, WIN_X, WIN_Y, WIN_W + 30, WIN_H},
        {1, WIN_W - 2, 30, 30, 0, -50, 0, WIN_X, WIN_Y, WIN_W, WIN_H},
        // The bottom edge.
        {1, 30, WIN_H - 2, 0, 25, 0, 0, WIN_X, WIN_Y, WIN_W, WIN_H + 25},
        // The left edge: 30 wider to the left, then 50 back moves only by the slack of 30.
        {1, 1, 30, -30, 0, 0, 0, WIN_X - 30, WIN_Y, WIN_W + 30, WIN_H},
        {1, 1, 30, -30, 0, 50, 0, WIN_X, WIN_Y, WIN_W, WIN_H},
        {1, 1, 30, -30, 0, 10, 0, WIN_X - 20, WIN_Y, WIN_W + 20, WIN_H},
        // Past the minimum at once: no slack, no move.
        {1, 1, 30, 20, 0, 0, 0, WIN_X, WIN_Y, WIN_W, WIN_H},
        // The top edge.
        {1, 30, 1, 0, -20, 0, 0, WIN_X, WIN_Y - 20, WIN_W, WIN_H + 20},
        // The corner: both ways.
        {1, WIN_W - 2, WIN_H - 2, 10, 12, 0, 0, WIN_X, WIN_Y, WIN_W + 10, WIN_H + 12},
        // Not moveable: the left edge sizes but does not move.
        {0, 1, 30, -30, 0, 0, 0, WIN_X, WIN_Y, WIN_W + 30, WIN_H},
        {0, WIN_W - 2, 30, 30, 0, 0, 0, WIN_X, WIN_Y, WIN_W + 30, WIN_H},
    };
    window.setSizeable(1);
    for (const EdgeCase &c : cases) {
        window.setMoveable(c.moveable);
        window.setPosition(WIN_X, WIN_Y);
        window.setWidth(WIN_W);
        window.setHeight(WIN_H);
        frame(290, 190, 0);
        const int x = WIN_X + c.px, y = WIN_Y + c.py;
        frame(x, y, 0);
        frame(x, y, WIN_LEFT);
        frame(x + c.dx0, y + c.dy0, WIN_LEFT);
        frame(x + c.dx0 + c.dx1, y + c.dy0 + c.dy1, WIN_LEFT);
        frame(x + c.dx0 + c.dx1, y + c.dy0 + c.dy1, 0);
        const std::string label = std::to_string(c.px) + "," + std::to_string(c.py) + " " +
                                  std::to_string(c.dx0) + "," + std::to_string(c.dy0) + " " +
                                  std::to_string(c.dx1) + "," + std::to_string(c.dy1);
        EXPECT_EQ(window.getPositionX(), c.x) << label;
        EXPECT_EQ(window.getPositionY(), c.y) << label;
        EXPECT_EQ(window.getWidth(), c.w) << label;
        EXPECT_EQ(window.getHeight(), c.h) << label;
    }
}

// A requested size of a sizeable window is the window's, frame and title included.
TEST_F(WidgetWindowTest, RequestedSizeOfASizeableWindow) {
    window.setSizeable(1);
    window.setWidth(150);
    window.setHeight(120);
    frame(290, 190, 0);
    EXPECT_EQ(window.getWidth(), 150);
    EXPECT_EQ(window.getHeight(), 120);
    window.setWidth(10);
    frame(290, 190, 0);
    EXPECT_EQ(window.getWidth(), WIN_W);
}

// The size last seen changes: GUI_PRESSED once.
TEST_F(WidgetWindowTest, SizeChangesRaisePressedOnce) {
    events.watch(window, "W", 1 << GUI_PRESSED);
    EXPECT_EQ(frame(290, 190, 0), (Events{}));
    pad.setWidth(80);
    EXPECT_EQ(frame(290, 190, 0), (Events{"W PRESSED"}));
    EXPECT_EQ(frame(290, 190, 0), (Events{}));
    pad.setHeight(10);
    pad.setWidth(70);
    EXPECT_EQ(frame(290, 190, 0), (Events{"W PRESSED"}));
    EXPECT_EQ(frame(290, 190, 0), (Events{}));
    EXPECT_EQ(window.getWidth(), 70 + 4);
    EXPECT_EQ(window.getHeight(), 10 + 16 + 8);
}

/* Collapsing.
 */

TEST_F(WidgetWindowTest, DoubleClicksCollapseAndExpandATitleableWindow) {
    events.watch(window, "W", 1 << GUI_DOUBLE_CLICKED);
    window.setTitleable(1);
    click(titleX(), titleY());
    EXPECT_EQ(frame(titleX(), titleY(), WIN_LEFT | App::BUTTON_DCLICK),
              (Events{"W DOUBLE_CLICKED"}));
    frame(titleX(), titleY(), 0);
    EXPECT_TRUE(window.isCollapsed());
    settle();
    EXPECT_EQ(window.getWidth(), WIN_W);
    EXPECT_EQ(window.getHeight(), 16 + 8);
    EXPECT_EQ(frame(titleX(), titleY(), WIN_LEFT | App::BUTTON_DCLICK),
              (Events{"W DOUBLE_CLICKED"}));
    frame(titleX(), titleY(), 0);
    EXPECT_FALSE(window.isCollapsed());
    settle();
    EXPECT_EQ(window.getHeight(), WIN_H);

    // Half way through the animation the content is half as high.
    frame(titleX(), titleY(), WIN_LEFT | App::BUTTON_DCLICK);
    frame(titleX(), titleY(), 0);
    gui.update(0.5f / gui.getFadeOutSpeed());
    frame(290, 190, 0);
    EXPECT_EQ(window.getHeight(), 20 + 16 + 8);

    // setTitleable expands at once.
    window.setTitleable(1);
    frame(290, 190, 0);
    EXPECT_FALSE(window.isCollapsed());
    EXPECT_EQ(window.getHeight(), WIN_H);
}

TEST_F(WidgetWindowTest, DoubleClicksOnAWindowThatIsNotTitleable) {
    events.watch(window, "W", 1 << GUI_DOUBLE_CLICKED);
    click(titleX(), titleY());
    EXPECT_EQ(frame(titleX(), titleY(), WIN_LEFT | App::BUTTON_DCLICK),
              (Events{"W DOUBLE_CLICKED"}));
    frame(titleX(), titleY(), 0);
    EXPECT_FALSE(window.isCollapsed());
    settle();
    EXPECT_EQ(window.getHeight(), WIN_H);
}

/* Blending and floating.
 */

// Without the focus a blendable window fades to 0 and a floatable one floats to 0.5; with it
// both come back.
TEST_F(WidgetWindowTest, BlendAndFloatFactorsFollowTheFocus) {
    window.setBlendable(1);
    window.setFloatable(1);
    gui.update(0.1f);
    EXPECT_NEAR(window.getBlendFactor(), 1.0f - 0.1f * gui.getFadeOutSpeed(), 1e-5f);
    EXPECT_NEAR(window.getFloatFactor(), 0.1f * gui.getFadeOutSpeed(), 1e-5f);
    settle();
    EXPECT_EQ(window.getBlendFactor(), 0.0f);
    EXPECT_EQ(window.getFloatFactor(), 0.5f);
    window.setFocus();
    gui.update(0.01f);
    EXPECT_NEAR(window.getBlendFactor(), 0.01f * gui.getFadeInSpeed(), 1e-5f);
    EXPECT_NEAR(window.getFloatFactor(), 0.5f - 0.01f * gui.getFadeInSpeed(), 1e-5f);
    gui.update(1.0f);
    EXPECT_EQ(window.getBlendFactor(), 1.0f);
    EXPECT_EQ(window.getFloatFactor(), 0.0f);
}

// Floated to 0.5 the window is drawn at about (1 - 0.5)^2 = 0.25 of its size (the tilt towards
// the edges takes a little more), and takes no hover.
TEST_F(WidgetWindowTest, AFloatingWindowShrinksAndTakesNoHover) {
    events.watch(pad, "P", (1 << GUI_ENTER) | (1 << GUI_LEAVE));
    window.setPosition(118, 68);
    window.setFloatable(1);
    settle();
    events.take();
    EXPECT_EQ(window.getFloatFactor(), 0.5f);
    const mat4 &t = window.getWindowTransform();
    const mat4 expected = WidgetWindow::getFloatTransform(118, 68, WIN_W, WIN_H, 0, 0, 300, 200,
                                                          0.5f);
    for (int i = 0; i < 16; i++)
        EXPECT_FLOAT_EQ(t.mat[i], expected.mat[i]) << i;
    auto project = [&t](float x, float y) {
        const vec4 p = t * vec4(x, y, 0.0f, 1.0f);
        return vec2(p.x / p.w, p.y / p.w);
    };
    const vec2 a = project(0.0f, 0.0f), b = project(float(WIN_W), float(WIN_H));
    EXPECT_NEAR((b.x - a.x) / WIN_W, 0.25f, 0.0125f);
    EXPECT_NEAR((b.y - a.y) / WIN_H, 0.25f, 0.0125f);
    const int cx = window.getPositionX() + int((a.x + b.x) / 2.0f);
    const int cy = window.getPositionY() + int((a.y + b.y) / 2.0f);
    EXPECT_EQ(frame(cx, cy, 0), (Events{}));
    EXPECT_EQ(frame(cx + 1, cy, 0), (Events{}));
    // Focused again it comes back, and the pad under the mouse is entered.
    window.setFocus();
    gui.update(1.0f);
    frame(290, 190, 0);
    EXPECT_EQ(window.getFloatFactor(), 0.0f);
    EXPECT_EQ(frame(window.getPositionX() + 30, window.getPositionY() + 30, 0),
              (Events{"P ENTER"}));
}

/* The float transform: the engine's against the product built with GLM (radians for its
 * rotations, OpenGL's clip space), and its inverse.
 */

namespace {

float glmWeight(float closeness) {
    return std::pow(std::clamp(closeness, 0.0f, 1.0f), 16.0f);
}

glm::vec2 glmProject(const glm::mat4 &m, float x, float y) {
    const glm::vec4 p = m * glm::vec4(x, y, 0.0f, 1.0f);
    return glm::vec2(p.x / p.w, p.y / p.w);
}

float glmAnchor(float low, float high, int size) {
    const float d = std::fabs(low) - std::fabs(float(size) - high);
    const float k = std::clamp(std::fabs(d) / 2.0f, 0.0f, 1.0f);
    return d < 0.0f ? -low * k : (float(size) - high) * k;
}

glm::mat4 glmFloat(int x, int y, int w, int h, int x0, int y0, int x1, int y1, float f) {
    const float aw = float(x1 - x0), ah = float(y1 - y0), fw = float(w), fh = float(h);
    const float l = glmWeight(2.0f * float(x1 - x - x0) / aw - 1.0f);
    const float r = glmWeight(2.0f * float(x + w) / aw - 1.0f);
    const float t = glmWeight(2.0f * float(y1 - y - y0) / ah - 1.0f);
    const float b = glmWeight(2.0f * float(y + h) / ah - 1.0f);
    const float px = fw / 2.0f - fw * l / 3.0f + fw * r / 3.0f;
    const float py = fh / 2.0f - fh * t / 3.0f + fh * b / 3.0f;
    const float a = glm::radians(1.0f - std::pow(1.0f - f, 0.2f));
    const float s = (1.0f - f) * (1.0f - f);
    const glm::mat4 one(1.0f);
    const glm::vec3 ax(1.0f, 0.0f, 0.0f), ay(0.0f, 1.0f, 0.0f);
    glm::mat4 tilt = one;
    if (l + r + t + b > 0.0f) {
        tilt = glm::rotate(one, a, ay) * l +
               glm::translate(one, glm::vec3(fw, 0.0f, 0.0f)) * glm::rotate(one, -a, ay) *
                   glm::translate(one, glm::vec3(-fw, 0.0f, 0.0f)) * r +
               glm::rotate(one, -a, ax) * t +
               glm::translate(one, glm::vec3(0.0f, fh, 0.0f)) * glm::rotate(one, a, ax) *
                   glm::translate(one, glm::vec3(0.0f, -fh, 0.0f)) * b;
    }
    const glm::mat4 m = glm::translate(one, glm::vec3(px, py, 0.0f)) *
                        glm::perspective(glm::radians(60.0f), 1.0f, 0.01f, 100.0f) *
                        glm::scale(one, glm::vec3(s, s, 1.0f)) *
                        glm::translate(one, glm::vec3(-px, -py, -std::tan(glm::radians(60.0f)))) *
                        tilt;
    glm::vec2 low(1e30f), high(-1e30f);
    for (const glm::vec2 &c : {glm::vec2(0.0f), glm::vec2(fw, 0.0f), glm::vec2(0.0f, fh),
                               glm::vec2(fw, fh)}) {
        const glm::vec2 p = glmProject(m, c.x, c.y);
        low = glm::min(low, p);
        high = glm::max(high, p);
    }
    return glm::translate(one, glm::vec3(glmAnchor(low.x, high.x, w),
                                         glmAnchor(low.y, high.y, h), 0.0f)) *
           m;
}

struct FloatCase {
    int x, y, w, h;
    int x0, y0, x1, y1;
    float f;
};

const FloatCase FLOAT_CASES[] = {
    {118, 68, 64, 64, 0, 0, 300, 200, 0.5f},   {0, 0, 64, 64, 0, 0, 300, 200, 0.5f},
    {236, 136, 64, 64, 0, 0, 300, 200, 0.25f}, {0, 100, 120, 40, 0, 0, 300, 200, 0.01f},
    {250, 10, 40, 90, 0, 0, 300, 200, 0.4f},   {10, 150, 200, 48, 0, 0, 300, 200, 0.5f},
    {30, 40, 64, 64, 20, 30, 340, 250, 0.3f},  {-20, -10, 80, 60, 0, 0, 300, 200, 0.5f},
};

} // namespace

TEST(WidgetWindowFloat, TransformEqualsTheGlmProduct) {
    for (const FloatCase &c : FLOAT_CASES) {
        const mat4 ours = WidgetWindow::getFloatTransform(c.x, c.y, c.w, c.h, c.x0, c.y0, c.x1,
                                                          c.y1, c.f);
        const glm::mat4 theirs = glmFloat(c.x, c.y, c.w, c.h, c.x0, c.y0, c.x1, c.y1, c.f);
        for (int column = 0; column < 4; column++) {
            for (int row = 0; row < 4; row++) {
                const float theirs_element = theirs[column][row];
                EXPECT_NEAR(ours.element(row, column), theirs_element,
                            1e-5f * std::max(1.0f, std::fabs(theirs_element)))
                    << c.x << "," << c.y << " " << c.f << " [" << row << "][" << column << "]";
            }
        }
    }
}

// Random points of the window, projected, come back within half a pixel.
TEST(WidgetWindowFloat, InverseMapsPointsBack) {
    std::mt19937 random(153);
    for (const FloatCase &c : FLOAT_CASES) {
        const mat4 t = WidgetWindow::getFloatTransform(c.x, c.y, c.w, c.h, c.x0, c.y0, c.x1,
                                                       c.y1, c.f);
        std::uniform_real_distribution<float> across(0.0f, float(c.w)), down(0.0f, float(c.h));
        for (int i = 0; i < 200; i++) {
            const float x = across(random), y = down(random);
            const vec4 p = t * vec4(x, y, 0.0f, 1.0f);
            const vec2 back = WidgetWindow::getFloatInverse(t, c.w, c.h, p.x / p.w, p.y / p.w);
            EXPECT_NEAR(back.x, x, 0.5f) << c.x << "," << c.y << " " << x << "," << y;
            EXPECT_NEAR(back.y, y, 0.5f) << c.x << "," << c.y << " " << x << "," << y;
        }
    }
}

// An area of no size gives the edges no weight, and finite numbers.
TEST(WidgetWindowFloat, AnEmptyAreaGivesAFiniteTransform) {
    const mat4 t = WidgetWindow::getFloatTransform(0, 0, 64, 64, 0, 0, 0, 0, 0.5f);
    for (float element : t.mat)
        EXPECT_TRUE(std::isfinite(element));
    const vec4 corner = t * vec4(64.0f, 64.0f, 0.0f, 1.0f);
    const vec4 origin = t * vec4(0.0f, 0.0f, 0.0f, 1.0f);
    EXPECT_NEAR(corner.x / corner.w - origin.x / origin.w, 16.0f, 0.01f);
    const vec2 back = WidgetWindow::getFloatInverse(mat4(0.0f), 64, 64, 10.0f, 10.0f);
    EXPECT_EQ(back.x, 0.0f);
    EXPECT_EQ(back.y, 0.0f);
}

/* Dialogs.
 */

namespace {

class WidgetDialogTest : public GuiWidgetFixture {
protected:
    WidgetDialogTest() : GuiWidgetFixture(1 << GUI_CLICKED) {}

    void SetUp() override {
        GuiWidgetFixture::SetUp();
        dialog.addChild(&line, 0);
        dialog.setFontSize(16);
        gui.addChild(&dialog, GUI_ALIGN_OVERLAP);
        events.watch(dialog, "D", 1 << GUI_CLICKED);
        frame(290, 190, 0);
    }
    void TearDown() override { gui.removeChild(&dialog); }

    // The key pressed while the App holds it down; then the frame that runs the callbacks.
    Events press(unsigned int key) {
        app.setKeyState(int(key), 1);
        gui.keyPress(key);
        app.setKeyState(int(key), 0);
        return frame(290, 190, 0);
    }
    // A click on the middle of a widget of the dialog (where the last frame drew it).
    Events clickOn(Widget &widget) {
        frame(290, 190, 0);
        const int x = widget.getScreenPositionX() + widget.getWidth() / 2;
        const int y = widget.getScreenPositionY() + widget.getHeight() / 2;
        frame(x, y, 0);
        frame(x, y, App::BUTTON_LEFT);
        return frame(x, y, 0);
    }

    AppWindow app{1};
    WidgetDialog dialog{&gui, "Dlg"};
    WidgetEditLine line{&gui, "text"};
};

} // namespace

TEST_F(WidgetDialogTest, ChildrenGoToTheContentAndButtonsAreEquallyWide) {
    EXPECT_EQ(dialog.getType(), 9);
    EXPECT_STREQ(dialog.getTypeName(), "WidgetDialog");
    EXPECT_EQ(dialog.getNumChilds(), 1);
    EXPECT_EQ(dialog.getChild(0), &line);
    EXPECT_TRUE(dialog.isChild(dialog.getOkButton()));
    EXPECT_EQ(dialog.getOkButton()->getWidth(), dialog.getCancelButton()->getWidth());
    EXPECT_STREQ(dialog.getOkText(), "Ok");
    EXPECT_STREQ(dialog.getCancelText(), "Cancel");
    EXPECT_LT(dialog.getOkButton()->getScreenPositionX(),
              dialog.getCancelButton()->getScreenPositionX());
    EXPECT_EQ(dialog.getOkButton()->getScreenPositionY(),
              dialog.getCancelButton()->getScreenPositionY());
}

TEST_F(WidgetDialogTest, IsDoneOncePerClose) {
    EXPECT_EQ(clickOn(*dialog.getOkButton()), (Events{"D CLICKED"}));
    EXPECT_EQ(dialog.isDone(), 1);
    EXPECT_EQ(dialog.isDone(), 0);
    EXPECT_TRUE(dialog.isOkClicked());
    EXPECT_FALSE(dialog.isCancelClicked());
    EXPECT_EQ(dialog.isDone(), 0);
    EXPECT_TRUE(dialog.isOkClicked());
    EXPECT_EQ(clickOn(*dialog.getCancelButton()), (Events{"D CLICKED"}));
    EXPECT_EQ(dialog.isDone(), 1);
    EXPECT_TRUE(dialog.isCancelClicked());
    // Shown again, the result is cleared.
    gui.removeChild(&dialog);
    gui.addChild(&dialog, GUI_ALIGN_OVERLAP);
    frame(290, 190, 0);
    EXPECT_EQ(dialog.isDone(), 0);
    EXPECT_FALSE(dialog.isOkClicked());
    EXPECT_FALSE(dialog.isCancelClicked());
}

struct DialogKeyCase {
    const char *focus; // "dialog", "line", "ok", "cancel" or "none"
    unsigned int key;
    int result; // 1 OK, -1 Cancel, 0 still open
};

// Return clicks OK unless the focused widget takes it; Space the focused button; Escape
// cancels anywhere in the dialog; nothing happens without the focus inside.
TEST_F(WidgetDialogTest, KeysCloseAsTheRulesSay) {
    const DialogKeyCase cases[] = {
        {"dialog", App::KEY_RETURN, 1}, {"ok", App::KEY_RETURN, 1},
        {"cancel", App::KEY_RETURN, 1}, {"line", App::KEY_RETURN, 0},
        {"dialog", App::KEY_SPACE, 0},  {"ok", App::KEY_SPACE, 1},
        {"cancel", App::KEY_SPACE, -1}, {"line", App::KEY_SPACE, 0},
        {"dialog", App::KEY_ESC, -1},   {"line", App::KEY_ESC, -1},
        {"ok", App::KEY_ESC, -1},       {"none", App::KEY_RETURN, 0},
        {"none", App::KEY_ESC, 0},
    };
    for (const DialogKeyCase &c : cases) {
        gui.removeChild(&dialog);
        gui.addChild(&dialog, GUI_ALIGN_OVERLAP);
        frame(290, 190, 0);
        const std::string focus = c.focus;
        Widget *target = focus == "dialog"   ? static_cast<Widget *>(&dialog)
                         : focus == "line"   ? static_cast<Widget *>(&line)
                         : focus == "ok"     ? static_cast<Widget *>(dialog.getOkButton())
                         : focus == "cancel" ? static_cast<Widget *>(dialog.getCancelButton())
                                             : nullptr;
        if (target)
            target->setFocus();
        else if (Gui::getFocus())
            Gui::getFocus()->removeFocus();
        const Events closed = press(c.key);
        EXPECT_EQ(closed, c.result ? Events{"D CLICKED"} : Events{}) << c.focus << " " << c.key;
        EXPECT_EQ(dialog.isDone(), c.result != 0) << c.focus << " " << c.key;
        EXPECT_EQ(dialog.isOkClicked(), c.result == 1) << c.focus << " " << c.key;
        EXPECT_EQ(dialog.isCancelClicked(), c.result == -1) << c.focus << " " << c.key;
        // Every key is taken while the focus is inside.
        EXPECT_EQ(dialog.getKeyActivity('x'), target ? 1 : 0) << c.focus;
    }
}

// The App's key state is cleared as a key is used: one Return closes one of two dialogs.
TEST_F(WidgetDialogTest, OneKeyClosesOneDialog) {
    dialog.setFocus();
    app.setKeyState(App::KEY_RETURN, 1);
    dialog.keyPress(App::KEY_RETURN);
    dialog.keyPress(App::KEY_RETURN);
    app.setKeyState(App::KEY_RETURN, 0);
    EXPECT_EQ(frame(290, 190, 0), (Events{"D CLICKED"}));
}

// A press on Cancel focuses it (also from the edit line); released off it, it does not click,
// and Space then clicks it.
TEST_F(WidgetDialogTest, PressedAwayCancelTakesSpace) {
    WidgetButton &cancel = *dialog.getCancelButton();
    EXPECT_EQ(clickOn(line), (Events{}));
    EXPECT_TRUE(line.isFocused());
    const int x = cancel.getScreenPositionX() + cancel.getWidth() / 2;
    const int y = cancel.getScreenPositionY() + cancel.getHeight() / 2;
    frame(x, y, 0);
    frame(x, y, App::BUTTON_LEFT);
    frame(x, y, App::BUTTON_LEFT);
    EXPECT_TRUE(cancel.isFocused());
    frame(290, 190, App::BUTTON_LEFT);
    EXPECT_EQ(frame(290, 190, 0), (Events{}));
    EXPECT_EQ(dialog.isDone(), 0);
    EXPECT_EQ(press(App::KEY_SPACE), (Events{"D CLICKED"}));
    EXPECT_TRUE(dialog.isCancelClicked());
}

TEST_F(WidgetDialogTest, ACallbackOnOkReplacesTheDialogsOwn) {
    events.watch(*dialog.getOkButton(), "OK", 1 << GUI_CLICKED);
    EXPECT_EQ(clickOn(*dialog.getOkButton()), (Events{"OK CLICKED"}));
    EXPECT_EQ(dialog.isDone(), 0);
    EXPECT_FALSE(dialog.isOkClicked());
}

TEST(WidgetDialogMessage, TitleAndMessage) {
    FixedFontGui gui;
    WidgetDialogMessage empty(&gui);
    EXPECT_STREQ(empty.getText(), "Message Dialog");
    EXPECT_STREQ(empty.getMessageText(), "");
    WidgetDialogMessage named(&gui, "Hello");
    EXPECT_STREQ(named.getText(), "Hello");
    EXPECT_STREQ(named.getMessageText(), "Hello");
    named.setMessageText("A message");
    EXPECT_STREQ(named.getMessageText(), "A message");
    EXPECT_EQ(named.getNumChilds(), 2);
    named.setMessageHidden(1);
    EXPECT_TRUE(named.isMessageHidden());
    EXPECT_TRUE(named.getChild(0)->isHidden());
    EXPECT_TRUE(named.getChild(1)->isHidden());
    named.setMessageHidden(0);
    EXPECT_FALSE(named.isMessageHidden());
}
