// Icons, buttons and check boxes on the null back end with the tests' skin (8 x 8 images),
// frame by frame: the click rules of toggles and plain buttons, setToggled, accelerators,
// sizes and caption places, check boxes alone and in radio groups, and the check box's
// cross-fade as the quads it draws.

#include "gui/Gui.h"
#include "gui/WidgetButton.h"
#include "gui/WidgetCheckBox.h"
#include "gui/WidgetIcon.h"
#include "platform/App.h"
#include "platform/AppWindow.h"
#include "tests/gui/GuiWidgetFixture.h"
#include "tests/support/RecordingFfp.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int LEFT_BUTTON = App::BUTTON_LEFT;
// The events these tests follow: the click rules', not the focus and hover ones.
constexpr int CLICK_EVENTS = (1 << GUI_CHANGED) | (1 << GUI_CLICKED) |
                             (1 << GUI_DOUBLE_CLICKED) | (1 << GUI_PRESSED) |
                             (1 << GUI_RELEASED);

class WidgetButtonTest : public GuiWidgetFixture {
protected:
    WidgetButtonTest() : GuiWidgetFixture(CLICK_EVENTS) {}

    // A button "ok" at (10, 10), 34 x 18, toggleable or not, on or not, its events taken.
    std::unique_ptr<WidgetButton> button(int toggleable, int on) {
        auto made = std::make_unique<WidgetButton>(&gui, "ok");
        place(*made, "B", 10, 10);
        made->setToggleable(toggleable);
        if (on)
            made->setToggled(1);
        frame(200, 150, 0);
        return made;
    }
};

} // namespace

/* Toggles and plain buttons.
 */

// A press inside, then the release inside or (after moving out with the button held) outside.
TEST_F(WidgetButtonTest, ReleaseInsideOrOutside) {
    struct Case {
        int toggleable, on, inside;
        int held;
        Events release;
        int after;
    };
    const Case cases[] = {
        {1, 0, 1, 1, {"B CLICKED", "B CHANGED", "B RELEASED"}, 1},
        {1, 0, 0, 1, {"B RELEASED"}, 0},
        {1, 1, 1, 0, {"B CLICKED", "B CHANGED", "B RELEASED"}, 0},
        {1, 1, 0, 0, {"B RELEASED"}, 1},
        {0, 0, 1, 1, {"B CLICKED", "B RELEASED"}, 0},
        {0, 0, 0, 1, {"B RELEASED"}, 0},
    };
    for (const Case &c : cases) {
        std::unique_ptr<WidgetButton> pressed = button(c.toggleable, c.on);
        const std::string name = std::to_string(c.toggleable) + std::to_string(c.on) +
                                 std::to_string(c.inside);
        EXPECT_EQ(frame(20, 15, LEFT_BUTTON), (Events{"B PRESSED"})) << name;
        EXPECT_EQ(pressed->isToggled(), c.held) << name << ": held down";
        const int x = c.inside ? 20 : 200;
        EXPECT_EQ(frame(x, 15, LEFT_BUTTON), (Events{"B PRESSED"})) << name;
        EXPECT_EQ(frame(x, 15, 0), c.release) << name;
        EXPECT_EQ(pressed->isToggled(), c.after) << name;
        EXPECT_EQ(Gui::getMouseGrab(), 0);
    }
}

TEST_F(WidgetButtonTest, DoubleClickAndOtherButtons) {
    WidgetIcon icon(&gui);
    icon.setImage(image(16, 16));
    place(icon, "I", 10, 10);
    icon.setToggleable(1);
    EXPECT_EQ(frame(12, 12, App::BUTTON_RIGHT), (Events{"I PRESSED"}));
    EXPECT_EQ(frame(12, 12, 0), (Events{"I RELEASED"})) << "only a left press toggles";
    EXPECT_EQ(icon.isToggled(), 0);
    EXPECT_EQ(frame(12, 12, LEFT_BUTTON | App::BUTTON_DCLICK),
              (Events{"I DOUBLE_CLICKED", "I PRESSED"}));
    EXPECT_EQ(frame(12, 12, 0), (Events{"I CLICKED", "I CHANGED", "I RELEASED"}));
    EXPECT_EQ(icon.isToggled(), 1);
}

// setToggled raises GUI_CLICKED in every case, GUI_CHANGED only on a change; plain buttons too.
TEST_F(WidgetButtonTest, SetToggled) {
    struct Case {
        int toggleable, on, value;
        Events events;
        int after;
    };
    const Case cases[] = {
        {1, 0, 1, {"B CLICKED", "B CHANGED"}, 1}, {1, 1, 1, {"B CLICKED"}, 1},
        {1, 1, 0, {"B CLICKED", "B CHANGED"}, 0}, {1, 0, 0, {"B CLICKED"}, 0},
        {0, 0, 5, {"B CLICKED", "B CHANGED"}, 1},
    };
    for (const Case &c : cases) {
        std::unique_ptr<WidgetButton> set = button(c.toggleable, c.on);
        set->setToggled(c.value);
        EXPECT_EQ(frame(200, 150, 0), c.events) << c.toggleable << c.on << c.value;
        EXPECT_EQ(set->isToggled(), c.after);
    }
    // Held down from off: already toggled, and setToggled leaves the press alone.
    WidgetButton held(&gui, "ok");
    place(held, "H", 10, 10);
    held.setToggleable(1);
    frame(20, 15, LEFT_BUTTON);
    held.setToggled(1);
    EXPECT_EQ(frame(20, 15, LEFT_BUTTON), (Events{"H CLICKED", "H PRESSED"}));
    EXPECT_EQ(frame(20, 15, 0), (Events{"H CLICKED", "H CHANGED", "H RELEASED"}));
    EXPECT_EQ(held.isToggled(), 1);
    held.setToggleable(1);
    EXPECT_EQ(held.isToggled(), 0) << "setToggleable resets the state";
}

// Accelerators press the widget; the key is taken even from a disabled one.
TEST_F(WidgetButtonTest, Accelerators) {
    AppWindow app{1};
    WidgetButton toggle(&gui, "t"), plain(&gui, "p");
    WidgetCheckBox box(&gui, "c");
    place(toggle, "T", 10, 10);
    place(plain, "P", 10, 50);
    place(box, "C", 10, 90);
    toggle.setToggleable(1);
    toggle.setCallbackAccel(GUI_PRESSED, 't', 0, 0, 0);
    plain.setCallbackAccel(GUI_RELEASED, 'p', 1, 0, 0);
    box.setCallbackAccel(GUI_CHANGED, 'c', 0, 0, 0);
    box.setCallbackEnabled(GUI_CHANGED, 0);
    struct Case {
        unsigned int key;
        int ctrl, enabled;
        Events events;
        int taken;
    };
    const Case cases[] = {
        {'t', 0, 1, {"T CLICKED", "T CHANGED", "T PRESSED"}, 1},
        {'t', 0, 1, {"T CLICKED", "T CHANGED", "T PRESSED"}, 1},
        {'t', 1, 1, {}, 0},
        {'t', 0, 0, {}, 1},
        {'p', 1, 1, {"P CLICKED", "P RELEASED"}, 1},
        // The callback is disabled, yet the box is pressed.
        {'c', 0, 1, {"C CLICKED"}, 1},
    };
    for (const Case &c : cases) {
        app.setKeyState(int(c.key), 1);
        app.setKeyState(App::KEY_CTRL, c.ctrl);
        toggle.setEnabled(c.enabled);
        gui.keyPress(c.key);
        EXPECT_EQ(frame(200, 150, 0), c.events) << char(c.key) << c.ctrl << c.enabled;
        EXPECT_EQ(app.getKeyState(int(c.key)), c.taken ? 0 : 1);
        app.setKeyState(int(c.key), 0);
    }
    EXPECT_EQ(toggle.isToggled(), 0) << "toggled twice";
    EXPECT_EQ(box.isChecked(), 1);
    // Held down, a toggle does not flip; the accelerator's event is still raised.
    frame(20, 15, LEFT_BUTTON);
    events.take();
    app.setKeyState('t', 1);
    gui.keyPress('t');
    EXPECT_EQ(frame(20, 15, LEFT_BUTTON), (Events{"T PRESSED"}));
    EXPECT_EQ(toggle.isToggled(), 1);
}

/* Sizes and places.
 */

TEST_F(WidgetButtonTest, IconSizes) {
    WidgetIcon icon(&gui);
    icon.setWidth(30);
    icon.arrange();
    EXPECT_EQ(icon.getWidth(), 30) << "the width set shows";
    EXPECT_EQ(icon.getHeight(), 0);
    EXPECT_FALSE(icon.getImage().isLoaded()) << "no texture, no image";
    icon.setImage(image(16, 12));
    icon.setWidth(0);
    icon.arrange();
    EXPECT_EQ(icon.getWidth(), 8);
    EXPECT_EQ(icon.getHeight(), 6);
    EXPECT_EQ(icon.getImage().getWidth(), 16);
    icon.setWidth(5);
    icon.arrange();
    EXPECT_EQ(icon.getWidth(), 5);
    EXPECT_EQ(icon.getHeight(), 6);
}

// 8 x 8 button image: corners of 2; captions of 8 x 16 characters.
TEST_F(WidgetButtonTest, ButtonSizesAndCaptionPlaces) {
    struct Case {
        int align, width, image, background, expand;
        int w, h;
        int text_x;
    };
    const Case cases[] = {
        // "ok" is 16 wide: + 16 (font size) + 2 across, + 2 down.
        {GUI_ALIGN_CENTER, 0, 0, 1, 0, 34, 18, 9},
        {GUI_ALIGN_CENTER, 60, 0, 1, 0, 60, 18, 22},
        {GUI_ALIGN_LEFT, 60, 0, 1, 0, 60, 18, 1},
        {GUI_ALIGN_RIGHT, 60, 0, 1, 0, 60, 18, 43},
        {0, 60, 0, 1, 0, 60, 18, 0},
        {GUI_ALIGN_CENTER, 0, 0, 0, 0, 16, 16, 0},
        {GUI_ALIGN_CENTER, 0, 0, 0, 50, 50, 16, -1}, // expanded: sizes only
        // A 10 x 20 image and 4 (a quarter of the font size) before the caption.
        {GUI_ALIGN_CENTER, 0, 1, 1, 0, 48, 22, (48 - 16 - 14) / 2 + 14},
        {GUI_ALIGN_RIGHT, 60, 1, 1, 0, 60, 22, 60 - 16 - 1},
    };
    for (const Case &c : cases) {
        WidgetButton button(&gui, "ok");
        place(button, "B", 10, 10);
        button.setTextAlign(c.align);
        button.setWidth(c.width);
        button.setBackground(c.background);
        if (c.image)
            button.setImage(image(10, 20));
        if (c.expand) {
            gui.removeChild(&button);
            button.arrange();
            button.setFlags(GUI_ALIGN_EXPAND);
            button.expand(c.expand, 0);
        } else {
            button.arrange();
        }
        EXPECT_EQ(button.getWidth(), c.w) << c.align << " " << c.width << " " << c.image;
        EXPECT_EQ(button.getHeight(), c.h);
        if (c.text_x < 0)
            continue; // in the Gui's root an overlapping button does not expand
        gui.drawn.clear();
        gui.addChild(&button, GUI_ALIGN_OVERLAP);
        frame(200, 150, 0);
        ASSERT_EQ(gui.drawn.size(), 1u);
        EXPECT_EQ(gui.drawn[0].x, 10 + c.text_x) << c.align << " " << c.width << " " << c.image;
        // The text's row is centred; plain text sits a quarter size higher, plus 1.
        EXPECT_EQ(gui.drawn[0].y, 10 + (c.h - 16) / 2 - 4 + 1);
        gui.removeChild(&button);
    }
}

// An on icon or button draws its caption a pixel right and down.
TEST_F(WidgetButtonTest, CaptionMovesWhileOn) {
    WidgetButton button(&gui, "ok");
    WidgetIcon icon(&gui);
    icon.setText("abc");
    icon.setWidth(40);
    icon.setHeight(20);
    icon.setImage(image(8, 8));
    place(button, "B", 10, 10);
    place(icon, "I", 100, 10);
    for (int on : {0, 1}) {
        button.setToggleable(1);
        icon.setToggleable(1);
        button.setToggled(on);
        icon.setToggled(on);
        gui.drawn.clear();
        frame(200, 150, 0);
        ASSERT_EQ(gui.drawn.size(), 2u);
        EXPECT_EQ(gui.drawn[0].place(), std::to_string(10 + 9 + on) + "," +
                                            std::to_string(10 - 2 + on) + ",16:ok");
        EXPECT_EQ(gui.drawn[1].place(), std::to_string(100 + 8 + on) + "," +
                                            std::to_string(10 + 2 - 3 + on) + ",16:abc");
    }
}

/* Check boxes.
 */

TEST_F(WidgetButtonTest, LoneCheckBoxStoresAnyValue) {
    WidgetCheckBox box(&gui, "check");
    place(box, "C", 10, 10);
    box.arrange();
    EXPECT_EQ(box.getWidth(), 40 + 2 + 4);
    EXPECT_EQ(box.getHeight(), 16);
    box.setChecked(5);
    EXPECT_EQ(box.isChecked(), 5);
    EXPECT_EQ(frame(200, 150, 0), (Events{"C CLICKED", "C CHANGED"}));
    box.setChecked(5);
    EXPECT_EQ(frame(200, 150, 0), Events{});
    // The box changes on the press, not on the release or while held.
    EXPECT_EQ(frame(12, 12, LEFT_BUTTON), (Events{"C CLICKED", "C CHANGED"}));
    EXPECT_EQ(box.isChecked(), 0);
    EXPECT_EQ(frame(12, 12, LEFT_BUTTON), Events{});
    EXPECT_EQ(frame(12, 12, 0), Events{});
    EXPECT_EQ(frame(12, 12, LEFT_BUTTON), (Events{"C CLICKED", "C CHANGED"}));
    EXPECT_EQ(box.isChecked(), 1);
}

TEST_F(WidgetButtonTest, RadioGroups) {
    auto a = std::make_unique<WidgetCheckBox>(&gui, "a");
    WidgetCheckBox b(&gui, "b"), c(&gui, "c"), lone(&gui, "l");
    place(*a, "A", 10, 10);
    place(b, "B", 10, 40);
    place(c, "C", 10, 70);
    using Group = std::vector<WidgetCheckBox *>;
    a->addAttach(&b);
    b.addAttach(&c);
    EXPECT_EQ(a->getGroup(), (Group{&c, &b}));
    EXPECT_EQ(b.getGroup(), (Group{a.get(), &c}));
    EXPECT_EQ(c.getGroup(), (Group{a.get(), &b}));
    // Attaching a member again, itself, or another widget changes nothing.
    c.addAttach(a.get());
    lone.addAttach(&lone);
    GuiPad pad(&gui, 0, 0, 1, 1, 1, WIDGET_CHECKBOX);
    lone.addAttach(&pad);
    EXPECT_EQ(c.getGroup(), (Group{a.get(), &b}));
    EXPECT_TRUE(lone.getGroup().empty());

    struct Step {
        int y;
        Events events;
        int checked[3];
    };
    const Step steps[] = {
        {12, {"A CLICKED", "A CHANGED"}, {1, 0, 0}},
        {12, {}, {1, 0, 0}}, // a radio button is only checked by the mouse
        {42, {"A CLICKED", "A CHANGED", "B CLICKED", "B CHANGED"}, {0, 1, 0}},
        {72, {"B CLICKED", "B CHANGED", "C CLICKED", "C CHANGED"}, {0, 0, 1}},
    };
    for (const Step &step : steps) {
        EXPECT_EQ(frame(12, step.y, LEFT_BUTTON), step.events) << step.y;
        frame(12, step.y, 0);
        EXPECT_EQ(a->isChecked(), step.checked[0]);
        EXPECT_EQ(b.isChecked(), step.checked[1]);
        EXPECT_EQ(c.isChecked(), step.checked[2]);
    }
    c.setChecked(0);
    EXPECT_EQ(frame(200, 150, 0), (Events{"C CLICKED", "C CHANGED"}));
    // A deleted member leaves the group; removeAttach takes this box out.
    a.reset();
    EXPECT_EQ(b.getGroup(), (Group{&c}));
    b.removeAttach(&lone);
    EXPECT_EQ(b.getGroup(), (Group{&c}));
    b.removeAttach(&c);
    EXPECT_TRUE(b.getGroup().empty());
    EXPECT_TRUE(c.getGroup().empty());
}

// The unchecked cell, then the checked one over it at the fade's alpha, for one second after a
// change at any fade speed; then only the final cell. Lone boxes take the left half of the
// image, radio buttons the right.
TEST_F(WidgetButtonTest, CheckBoxCrossFade) {
    RecordingFfp ffp;
    WidgetCheckBox box(&gui), other(&gui);
    place(box, "C", 10, 10);
    struct Case {
        float in, out;
        int value;
        float after;
        int quads;
        unsigned char alpha;
    };
    const Case cases[] = {
        {8.0f, 4.0f, 1, 0.0625f, 2, 127},  {8.0f, 4.0f, 1, 0.5f, 2, 255},
        {8.0f, 4.0f, 1, 1.0f, 1, 255},     {0.5f, 4.0f, 1, 0.5f, 2, 63},
        {0.5f, 4.0f, 1, 1.0f, 1, 255},     {8.0f, 0.25f, 0, 0.5f, 2, 223},
        {8.0f, 0.25f, 0, 1.0f, 1, 255},
    };
    for (const Case &c : cases) {
        gui.setFadeInSpeed(c.in);
        gui.setFadeOutSpeed(c.out);
        box.setChecked(!c.value);
        gui.update(2.0f);
        box.setChecked(c.value);
        gui.update(c.after);
        ffp.batches.clear();
        frame(200, 150, 0);
        ASSERT_EQ(ffp.batches.size(), 1u);
        const RecordingFfp::Batch &batch = ffp.batches[0];
        ASSERT_EQ(batch.vertices.size(), 4u * size_t(c.quads)) << c.in << " " << c.after;
        const RecordingFfp::Vertex &top = batch.vertices[batch.vertices.size() - 4];
        EXPECT_EQ(top.color[3], c.alpha) << c.in << " " << c.out << " " << c.after;
        const float t0 = c.quads == 2 || c.value ? 0.5f : 0.0f;
        EXPECT_FLOAT_EQ(top.texcoord[1], t0);
        EXPECT_FLOAT_EQ(top.texcoord[0], 0.0f);
    }
    box.addAttach(&other);
    ffp.batches.clear();
    frame(200, 150, 0);
    ASSERT_EQ(ffp.batches.size(), 1u);
    EXPECT_FLOAT_EQ(ffp.batches[0].vertices[0].texcoord[0], 0.5f) << "a radio button";
}
