// The colour dialog on the null back end: its colour models against Python's colorsys and the
// integer rule written again in Python (tests/gui/scripts/color_models.py), the gamma table
// against numpy, the palette text against Python's formatting and the H-mode area against the
// script's picture; then the cases one by one: web colours, greys keeping their hue, a hue of
// 360, bad texts, palettes of 20 and 2 entries, gamma, picking by mouse in each mode, swatch
// clicks and drops.

#include "gui/WidgetCheckBox.h"
#include "gui/WidgetDialogColor.h"
#include "gui/WidgetEditLine.h"
#include "gui/WidgetSlider.h"
#include "gui/WidgetSprite.h"
#include "platform/AppWindow.h"
#include "tests/gui/GuiWidgetFixture.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Joined to the path as adjacent string literals, so VELORIN_SOURCE_DIR has to expand to a quoted
// string.
const std::string COLOR_SCRIPT = VELORIN_SOURCE_DIR "/tests/gui/scripts/color_models.py";

// The arguments come by value because the interpreter and the script path are put in front of
// them. A failed run is recorded with its output, yet the lines still come back: ASSERT cannot
// stand in a function that returns a value. Callers therefore assert the number of lines before
// they index into them.
std::vector<std::string> colorScript(std::vector<std::string> args) {
    args.insert(args.begin(), {"/usr/bin/python3", COLOR_SCRIPT});
    ProcessResult done = runProgram(args);
    EXPECT_EQ(done.status, 0) << done.output;
    std::vector<std::string> lines;
    std::istringstream in(done.output);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

} // namespace

TEST(WidgetDialogColorModels, EqualColorsysAndTheIntegerRule) {
    const std::vector<std::string> lines = colorScript({"models"});
    // 73 * 21 * 21 is 32193 lines. Without this check a script that printed nothing would leave
    // the loop below with no work and the test would pass.
    ASSERT_EQ(lines.size(), 73u * 21u * 21u);
    // Mismatches are counted and the first is kept as text, so a broken formula gives one readable
    // failure instead of thousands.
    int wrong = 0;
    std::string first;
    for (const std::string &line : lines) {
        int h, s, v, ri, gi, bi, grey;
        float rf, gf, bf, hb, sb, vb;
        // The fields in order: the HSV input, RGB by the integer rule, RGB as floats, the grey
        // flag, then the HSV expected on the way back. A line that does not yield all 13 ends the
        // test, as the later values would be unset.
        ASSERT_EQ(std::sscanf(line.c_str(), "%d %d %d %d %d %d %f %f %f %d %f %f %f", &h, &s, &v,
                              &ri, &gi, &bi, &rf, &gf, &bf, &grey, &hb, &sb, &vb),
                  13)
            << line;
        int r, g, b;
        WidgetDialogColor::hsvToRgb(h, s, v, r, g, b);
        const vec3 rgb = WidgetDialogColor::hsvToRgb(vec3(float(h), float(s), float(v)));
        // Back from colorsys's RGB: greys keep the hue and saturation given.
        const vec3 hsv = WidgetDialogColor::rgbToHsv(vec3(rf, gf, bf), vec3(-1.0f, -2.0f, 0.0f));
        // Hue is a circle, so the plain difference is not enough: 359.995 against 0.002 differs by
        // 359.993, and the comparison below takes the shorter way round, 0.007, which is within
        // 0.01.
        const float hue = std::fabs(hsv.x - hb);
        // The integer overload has to agree exactly, the float one within 0.001. For greys the
        // given hue -1 and saturation -2 must come back untouched; both lie outside the real
        // ranges, so a computed value could not be mistaken for them.
        const bool sound =
            r == ri && g == gi && b == bi && std::fabs(rgb.x - rf) < 1e-3f &&
            std::fabs(rgb.y - gf) < 1e-3f && std::fabs(rgb.z - bf) < 1e-3f &&
            std::fabs(hsv.z - vb) < 1e-3f &&
            (grey ? hsv.x == -1.0f && hsv.y == -2.0f
                  : std::min(hue, 360.0f - hue) < 1e-2f && std::fabs(hsv.y - sb) < 1e-3f);
        // The order of the two conditions matters: wrong goes up for each unsound line, but the
        // block is entered just for the first, while wrong was still 0.
        if (!sound && wrong++ == 0) {
            std::ostringstream out;
            out << line << " -> " << r << " " << g << " " << b << " | " << rgb.x << " " << rgb.y
                << " " << rgb.z << " | " << hsv.x << " " << hsv.y << " " << hsv.z;
            first = out.str();
        }
    }
    EXPECT_EQ(wrong, 0) << first;
}

namespace {

// Drives one dialog through frames of pointer position and buttons. The dialog is a plain member,
// so TearDown takes it out of the gui before the members are destroyed; otherwise the gui would
// still hold a child that no longer exists.
class WidgetDialogColorTest : public GuiWidgetFixture {
protected:
    WidgetDialogColorTest() : GuiWidgetFixture(1 << GUI_CHANGED) {}

    // The base set-up comes first because the gui is used right after it. Two frames with the
    // pointer near a corner and no button let the dialog settle, and events.take() then discards
    // what that produced, so a test sees just its own events.
    void SetUp() override {
        GuiWidgetFixture::SetUp();
        gui.setSize(640, 480);
        gui.addChild(&dialog, GUI_ALIGN_OVERLAP);
        events.watch(dialog, "D", 1 << GUI_CHANGED);
        frame(630, 470, 0);
        frame(630, 470, 0);
        events.take();
    }
    void TearDown() override { gui.removeChild(&dialog); }

    float channel(int num) const { return dialog.getChannel(num); }
    // A slider moved as the user moves it: its field and the other model follow in the frame.
    void slide(int num, float value) {
        // Sliders hold thousandths of a channel unit: a hue of 200 is set as 200000. The product
        // is cut to an integer, so finer steps than 0.001 are lost.
        dialog.getChannelSlider(num)->setValue(int(value * 1000.0f));
        frame(630, 470, 0);
    }
    // Where a widget of the dialog was drawn, plus (x, y).
    void pressOn(Widget &widget, int x, int y, int buttons) {
        // One call is one frame with the pointer there, whatever the buttons. A click therefore
        // takes several calls: 0 to hover, BUTTON_LEFT to press, 0 again to release.
        frame(widget.getScreenPositionX() + x, widget.getScreenPositionY() + y, buttons);
    }
    // Goes from centre to centre: hover, press, a move to the halfway point with the button held,
    // the target, then the release. The halfway frame gives the drag a movement before it reaches
    // the target. Positions are read once at the start, so both widgets must stay in place
    // meanwhile.
    void drag(Widget &from, Widget &to) {
        const int fx = from.getScreenPositionX() + from.getWidth() / 2;
        const int fy = from.getScreenPositionY() + from.getHeight() / 2;
        const int tx = to.getScreenPositionX() + to.getWidth() / 2;
        const int ty = to.getScreenPositionY() + to.getHeight() / 2;
        frame(fx, fy, 0);
        frame(fx, fy, App::BUTTON_LEFT);
        frame((fx + tx) / 2, (fy + ty) / 2, App::BUTTON_LEFT);
        frame(tx, ty, App::BUTTON_LEFT);
        frame(tx, ty, 0);
        frame(tx, ty, 0);
    }

    AppWindow app{1};
    WidgetDialogColor dialog{&gui};
};

} // namespace

TEST_F(WidgetDialogColorTest, StartsBlackWithTheDefaultPalette) {
    EXPECT_STREQ(dialog.getText(), "Color Dialog");
    EXPECT_EQ(dialog.getColor(), vec4(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_STREQ(dialog.getWebColor(), "000000");
    EXPECT_EQ(dialog.getMode(), WidgetDialogColor::CHANNEL_H);
    // The script gets each entry as red, green, blue and alpha bytes in swatch order. Later tests
    // rely on this order: 0 is black, 1 dark blue, 9 blue, 10 green, 12 red and 15 white.
    const std::vector<std::string> expected = colorScript(
        {"palette", "0,0,0,255", "0,0,128,255", "0,128,0,255", "0,128,128,255", "128,0,0,255",
         "128,0,128,255", "128,128,0,255", "192,192,192,255", "128,128,128,255", "0,0,255,255",
         "0,255,0,255", "0,255,255,255", "255,0,0,255", "255,0,255,255", "255,255,0,255",
         "255,255,255,255"});
    ASSERT_EQ(expected.size(), 1u);
    EXPECT_EQ(dialog.getPaletteColors(), expected[0]);
    // The pictures show 80 % of their images.
    EXPECT_EQ(dialog.getAreaSprite()->getWidth(), 204);
    // An image 256 pixels wide gives 204.8 at that scale, cut to 204.
    EXPECT_EQ(dialog.getAreaSprite()->getHeight(), 204);
    EXPECT_EQ(dialog.getBarSprite()->getWidth(), 16);
    EXPECT_EQ(dialog.getBarSprite()->getHeight(), 204);
    EXPECT_EQ(dialog.getPreviewSprite()->getWidth(), 204);
}

// Colours and texts as the channels show them.
TEST_F(WidgetDialogColorTest, ColoursAndWebTexts) {
    using C = WidgetDialogColor;
    // Web texts cut rather than round: 0.5 * 255 is 127.5 and shows as 7f. Alpha is written just
    // when it is below full, hence ff00007f beside ff0000. The hue of (0, 0.5, 1) is 240 + 60 * (0
    // - 0.5) = 210.
    const struct {
        vec4 color;
        float h, s, v;
        const char *web;
    } cases[] = {
        {vec4(1.0f, 0.0f, 0.0f, 1.0f), 0.0f, 100.0f, 100.0f, "ff0000"},
        {vec4(1.0f, 0.0f, 0.0f, 0.5f), 0.0f, 100.0f, 100.0f, "ff00007f"},
        {vec4(0.0f, 0.5f, 1.0f, 1.0f), 210.0f, 100.0f, 100.0f, "007fff"},
        {vec4(0.5f, 0.5f, 0.5f, 1.0f), 0.0f, 0.0f, 50.0f, "7f7f7f"},
    };
    // The cases share one dialog, and the grey comes after a colour with hue 210 and saturation
    // 100. It must still read 0 and 0: setColor does not carry the old hue over, unlike the
    // sliders in ChannelsFollowEachOther.
    for (const auto &c : cases) {
        dialog.setColor(c.color);
        EXPECT_NEAR(channel(C::CHANNEL_H), c.h, 0.01f) << c.web;
        EXPECT_NEAR(channel(C::CHANNEL_S), c.s, 0.01f) << c.web;
        EXPECT_NEAR(channel(C::CHANNEL_V), c.v, 0.01f) << c.web;
        EXPECT_STREQ(dialog.getWebColor(), c.web);
        EXPECT_STREQ(dialog.getHexEditLine()->getText(), c.web);
        EXPECT_NEAR(dialog.getColor().w, c.color.w, 1e-3f);
    }
    // Queued once for the frame.
    EXPECT_EQ(frame(630, 470, 0), Events{"D CHANGED"});

    // Every byte reads back as itself.
    int changed = 0;
    // The value v serves as red and as alpha, with green and blue derived from it: 16 gives
    // 10ef0810. At 255 the alpha digits are left out, because an opaque colour reads back with six
    // digits; the spare argument is then ignored by snprintf.
    for (int v = 0; v < 256; v++) {
        char text[16];
        std::snprintf(text, sizeof(text), v == 255 ? "%02x%02x%02x" : "%02x%02x%02x%02x", v,
                      255 - v, v / 2, v);
        dialog.setWebColor(text);
        changed += std::string(dialog.getWebColor()) != text;
    }
    EXPECT_EQ(changed, 0);
    // A leading # is accepted but is not part of the text read back.
    dialog.setWebColor("#00ff0080");
    EXPECT_STREQ(dialog.getWebColor(), "00ff0080");
    // The recorder has to exist before the call it listens to. Five digits are logged as an error,
    // and the colour does not stay at 00ff0080 either: it becomes opaque red.
    LogRecorder log;
    dialog.setWebColor("12345");
    EXPECT_TRUE(log.hasError("Gui::getColor(): bad color format \"12345\"\n")) << log.errors;
    EXPECT_STREQ(dialog.getWebColor(), "ff0000");
}

TEST_F(WidgetDialogColorTest, ChannelsFollowEachOther) {
    using C = WidgetDialogColor;
    // A grey shows hue 0 and saturation 0; moving its hue and saturation, then R, G and B
    // together, keeps them.
    dialog.setColor(vec4(0.4f, 0.4f, 0.4f, 1.0f));
    EXPECT_EQ(channel(C::CHANNEL_H), 0.0f);
    EXPECT_EQ(channel(C::CHANNEL_S), 0.0f);
    slide(C::CHANNEL_H, 200.0f);
    slide(C::CHANNEL_S, 50.0f);
    // Brightness is still about 40 here, so hue 200 at saturation 50 gives a red near 51 and a
    // blue near 102. The colour has to leave grey first, or keeping the hue below would prove
    // nothing.
    EXPECT_NE(channel(C::CHANNEL_R), channel(C::CHANNEL_B));
    // The three sliders move before a single frame. A frame in between would show a colour such as
    // (90, 77, 102), which has a hue of its own and would overwrite the 200 and 50 that must be
    // kept.
    for (int c : {C::CHANNEL_R, C::CHANNEL_G, C::CHANNEL_B})
        dialog.getChannelSlider(c)->setValue(90000);
    frame(630, 470, 0);
    EXPECT_EQ(channel(C::CHANNEL_H), 200.0f);
    EXPECT_EQ(channel(C::CHANNEL_S), 50.0f);
    EXPECT_NEAR(channel(C::CHANNEL_V), 90.0f * 100.0f / 255.0f, 1e-3f);
    EXPECT_STREQ(dialog.getChannelEditLine(C::CHANNEL_R)->getText(), "90");
    // The slider's end of the hue is red again.
    slide(C::CHANNEL_V, 100.0f);
    slide(C::CHANNEL_S, 100.0f);
    slide(C::CHANNEL_H, 360.0f);
    EXPECT_STREQ(dialog.getWebColor(), "ff0000");
    EXPECT_EQ(dialog.getColor(), vec4(1.0f, 0.0f, 0.0f, 1.0f));
    // A number typed into a field, then Return.
    WidgetEditLine *line = dialog.getChannelEditLine(C::CHANNEL_G);
    // Focus comes first because the key goes to the focused widget. Red is 255 and blue 0 from the
    // step before, so a green of 128, hex 80, gives ff8000, and the channel must hold exactly the
    // number typed.
    line->setFocus();
    line->setText("128");
    app.setKeyState(App::KEY_RETURN, 1);
    gui.keyPress(App::KEY_RETURN);
    app.setKeyState(App::KEY_RETURN, 0);
    frame(630, 470, 0);
    EXPECT_EQ(channel(C::CHANNEL_G), 128.0f);
    EXPECT_STREQ(dialog.getWebColor(), "ff8000");
}

// An opaque entry is eight characters, such as #0afe01; for i = 1. The dialog holds 16 entries:
// the last four of twenty are dropped, while a text of two replaces the first two and leaves the
// other fourteen as they were.
TEST_F(WidgetDialogColorTest, PalettesOfTwentyAndTwoEntries) {
    std::string twenty, sixteen;
    for (int i = 0; i < 20; i++) {
        char entry[16];
        std::snprintf(entry, sizeof(entry), "#%02x%02x%02x;", i * 10, 255 - i, i);
        twenty += entry;
        if (i < 16)
            sixteen += entry;
    }
    dialog.setPaletteColors(twenty.c_str());
    EXPECT_EQ(dialog.getPaletteColors(), sixteen);
    dialog.setPaletteColors("#ffffff80;#102030");
    // substr(2 * 8) skips the two replaced entries of the earlier text. The new first entry is ten
    // characters because of its alpha, and the closing semicolon missing from the input is present
    // in the output.
    EXPECT_EQ(std::string(dialog.getPaletteColors()),
              "#ffffff80;#102030;" + sixteen.substr(2 * 8));
}

TEST_F(WidgetDialogColorTest, GammaDarkensWhatIsShownOnly) {
    for (float g : {1.0f, 2.2f, 0.45f}) {
        dialog.setGamma(g);
        const std::vector<std::string> lines = colorScript({"gamma", std::to_string(g)});
        ASSERT_EQ(lines.size(), 1u);
        std::istringstream in(lines[0]);
        for (int i = 0; i < 256; i++) {
            // Once the line has run out of numbers the read leaves -1 in place, so a short table
            // fails here instead of being compared with an old value.
            int expected = -1;
            in >> expected;
            ASSERT_EQ(int(dialog.getGammaTable()[i]), expected) << g << " " << i;
        }
    }
    dialog.setGamma(1.0f);
    dialog.setColor(vec4(0.2f, 0.6f, 0.4f, 1.0f));
    // Held by value to keep the picture at gamma 1 while the dialog repaints at 2.2. The colour
    // has no channel at 0 or 1, as those look the same at any gamma; 0.6 falls from 153 to about
    // 83.
    const Image light = dialog.getPreviewImage();
    dialog.setGamma(2.2f);
    EXPECT_NEAR(dialog.getColor().y, 0.6f, 1e-3f);
    const Image &dark = dialog.getPreviewImage();
    for (int i = 0; i < 3; i++)
        EXPECT_LT(dark.getPixels()[i], light.getPixels()[i]) << i;
    // Swatch 1 is (0, 0, 128), so its blue should be about 0.21952. The narrow tolerance demands
    // the power itself: rounded to a byte it would be 56 / 255 = 0.21961 and miss.
    const vec4 swatch = dialog.getSwatchSprite(1)->getLayerColor(1);
    EXPECT_NEAR(swatch.z, std::pow(128.0f / 255.0f, 2.2f), 1e-5f);
}

// The area in the H mode equals the script's picture, cross-hair included.
TEST_F(WidgetDialogColorTest, TheAreaOfTheHueMode) {
    // The same 120, 40 and 70 go to the script, in thousandths here. Setting them on the HSV
    // sliders avoids a trip through RGB that could shift them slightly.
    dialog.getChannelSlider(WidgetDialogColor::CHANNEL_H)->setValue(120000);
    dialog.getChannelSlider(WidgetDialogColor::CHANNEL_S)->setValue(40000);
    dialog.getChannelSlider(WidgetDialogColor::CHANNEL_V)->setValue(70000);
    frame(630, 470, 0);
    const std::vector<std::string> rows = colorScript({"area", "120", "40", "70", "204", "204"});
    ASSERT_EQ(rows.size(), 204u);
    const Image &image = dialog.getAreaImage();
    int wrong = 0;
    for (int y = 0; y < 204; y++) {
        std::string ours;
        // The stride is the full image width of 256 pixels at three bytes each, although just the
        // first 204 of a row are compared.
        const unsigned char *row = image.getPixels() + size_t(y) * 256 * 3;
        char hex[3];
        for (int i = 0; i < 204 * 3; i++) {
            std::snprintf(hex, sizeof(hex), "%02x", row[i]);
            ours += hex;
        }
        wrong += ours != rows[size_t(y)];
    }
    EXPECT_EQ(wrong, 0);
}

// A press on the area or the bar picks by the mode, y counted from the bottom.
TEST_F(WidgetDialogColorTest, PickingByMode) {
    using C = WidgetDialogColor;
    WidgetSprite &area = *dialog.getAreaSprite(), &bar = *dialog.getBarSprite();
    const int w = area.getWidth(), h = area.getHeight();
    const struct {
        int mode;
        WidgetSprite *sprite;
        int x, y;
        int channel_a;
        float value_a;
        int channel_b;
        // With h = 204, h - 101 is row 103 from the top and 101 from the bottom. A full range is
        // reached at 202: 101 / 202 gives 50 of 100 or 127.5 of 255, and x = 202 gives 255. Where
        // one channel is picked, the second pair repeats the first.
        float value_b;
    } cases[] = {
        {C::CHANNEL_H, &area, 101, h - 101, C::CHANNEL_V, 50.0f, C::CHANNEL_S, 50.0f},
        {C::CHANNEL_R, &area, 202, h - 101, C::CHANNEL_B, 255.0f, C::CHANNEL_G, 127.5f},
        {C::CHANNEL_S, &bar, 4, h - 101, C::CHANNEL_S, 50.0f, C::CHANNEL_S, 50.0f},
        {C::CHANNEL_A, &area, 0, h - 1, C::CHANNEL_A, 0.0f, C::CHANNEL_A, 0.0f},
        {C::CHANNEL_A, &area, w - 1, 0, C::CHANNEL_A, 255.0f, C::CHANNEL_A, 255.0f},
    };
    for (const auto &c : cases) {
        // Each case starts from the same colour, so a value picked in the case before cannot carry
        // over. The mode is then switched and given a frame before the press, since it decides
        // which channels the position sets.
        dialog.setColor(vec4(0.2f, 0.4f, 0.6f, 1.0f));
        dialog.getChannelCheckBox(c.mode)->setChecked(1);
        frame(630, 470, 0);
        pressOn(*c.sprite, c.x, c.y, 0);
        pressOn(*c.sprite, c.x, c.y, App::BUTTON_LEFT);
        pressOn(*c.sprite, c.x, c.y, App::BUTTON_LEFT);
        pressOn(*c.sprite, c.x, c.y, 0);
        EXPECT_EQ(dialog.getMode(), c.mode);
        EXPECT_NEAR(channel(c.channel_a), c.value_a, 0.01f) << c.mode << " " << c.x;
        EXPECT_NEAR(channel(c.channel_b), c.value_b, 0.01f) << c.mode << " " << c.x;
    }
}

// Clicking a swatch takes its colour; the strip dropped on a swatch stores the colour there, a
// swatch dropped on the strip or on another swatch passes its colour on.
TEST_F(WidgetDialogColorTest, SwatchClicksAndDrops) {
    WidgetSprite &strip = *dialog.getPreviewSprite();
    WidgetSprite &blue = *dialog.getSwatchSprite(9), &white = *dialog.getSwatchSprite(15);
    pressOn(blue, 4, 4, 0);
    pressOn(blue, 4, 4, App::BUTTON_LEFT);
    pressOn(blue, 4, 4, 0);
    frame(630, 470, 0);
    EXPECT_STREQ(dialog.getWebColor(), "0000ff");

    // The strip carries the current colour, so this sets what the next drag stores in the white
    // swatch.
    dialog.setWebColor("336699");
    drag(strip, white);
    // Entry 15 begins at 15 * 8 as long as the entries before it are opaque and eight characters
    // each.
    EXPECT_EQ(std::string(dialog.getPaletteColors()).substr(15 * 8), "#336699;");
    drag(*dialog.getSwatchSprite(12), strip);
    EXPECT_STREQ(dialog.getWebColor(), "ff0000");
    drag(*dialog.getSwatchSprite(10), *dialog.getSwatchSprite(0));
    EXPECT_EQ(std::string(dialog.getPaletteColors()).substr(0, 8), "#00ff00;");
}

// The bar of the S mode: a grey ramp from the bottom, the row of the saturation inverted.
TEST_F(WidgetDialogColorTest, TheBarMarksTheChannel) {
    dialog.getChannelCheckBox(WidgetDialogColor::CHANNEL_S)->setChecked(1);
    frame(630, 470, 0);
    // The saturation is (0.5 - 0.25) / 0.5 = 50 %. No frame follows, so the bar has to be up to
    // date as soon as it is asked for.
    dialog.setColor(vec4(0.5f, 0.25f, 0.25f, 1.0f));
    const int h = dialog.getBarSprite()->getHeight(), w = 16;
    const int s = int(dialog.getChannel(WidgetDialogColor::CHANNEL_S));
    // 50 * 203 / 100 is 101 in whole numbers: the marked row, counted from the bottom.
    const int marked = s * (h - 1) / 100;
    const Image &bar = dialog.getBarImage();
    int wrong = 0;
    for (int i = 0; i < h; i++) {
        // For row 101 the ramp is 256 * 101 / 204 = 126 and the mark shows 129. The top row
        // reaches 254, not 255, because i stops at h - 1.
        const int ramp = 256 * i / h, shown = i == marked ? 255 - ramp : ramp;
        // Image rows run from the top while i counts from the bottom, hence h - 1 - i. Unlike the
        // area, the bar has no unused columns, so w is also the stride.
        const unsigned char *row = bar.getPixels() + size_t(h - 1 - i) * size_t(w) * 3;
        for (int j = 0; j < w * 3; j++)
            wrong += row[j] != shown;
    }
    EXPECT_EQ(s, 50);
    EXPECT_EQ(wrong, 0);
}
