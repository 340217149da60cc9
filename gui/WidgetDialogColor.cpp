/*
 * Lets the user choose a colour through seven sliders, three pictures, a hex field and a palette,
 * keeping the HSV and RGB models in step. The sliders hold the state in thousandths of a unit: a
 * change writes channels with set_channels, converts one model into the other and ends in redraw.
 * From the sliders redraw derives the pictures, color and the hex text, then runs GUI_CHANGED.
 * Gamma alters what is shown, not the values. The checked channel is the mode, which picks the
 * axes of area and bar, so drawing and picking must agree on them.
 */
#include "gui/WidgetDialogColor.h"

#include "gui/Gui.h"
#include "gui/WidgetCallback.h"
#include "gui/WidgetCheckBox.h"
#include "gui/WidgetEditLine.h"
#include "gui/WidgetGridBox.h"
#include "gui/WidgetGroupBox.h"
#include "gui/WidgetHBox.h"
#include "gui/WidgetLabel.h"
#include "gui/WidgetSlider.h"
#include "gui/WidgetSprite.h"
#include "gui/WidgetVBox.h"
#include "math/Transform.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Both tables are indexed by the CHANNEL_ constants in the order H, S, V, R, G, B, A; the loops
// over channel ranges rely on that order too.
constexpr const char *COLOR_LETTERS[] = {"H", "S", "V", "R", "G", "B", "A"};
constexpr int COLOR_MAXIMA[] = {360, 100, 100, 255, 255, 255, 255};
// The pictures' images; their sprites show 80 % of the long sides.
constexpr int COLOR_IMAGE = 256;
constexpr int COLOR_THIN = 16;
constexpr float COLOR_SHOWN = 0.8f;

constexpr unsigned char COLOR_PALETTE[16][3] = {
    {0, 0, 0},       {0, 0, 128},   {0, 128, 0},   {0, 128, 128},
    {128, 0, 0},     {128, 0, 128}, {128, 128, 0}, {192, 192, 192},
    {128, 128, 128}, {0, 0, 255},   {0, 255, 0},   {0, 255, 255},
    {255, 0, 0},     {255, 0, 255}, {255, 255, 0}, {255, 255, 255},
};

int colorClamp(int value, int low, int high) {
    return value < low ? low : value > high ? high : value;
}

// The checkerboard's grey under a pixel: light where bit 3 of x XOR y is set, or the other way
// round.
int colorChecker(int x, int y, int set, int unset) {
    return ((x ^ y) & 8) ? set : unset;
}

// A pixel of a picture whose row 0 is the bottom of the shown region of h rows.
unsigned char *colorPixel(Image &image, int x, int y, int h) {
    // The row is flipped: with h = 204, y = 0 is image row 203 and y = 203 is row 0. A pixel is 3
    // bytes (RGB8), and the caller keeps x and y within the region.
    return image.getPixels() + (size_t(h - 1 - y) * size_t(image.getWidth()) + size_t(x)) * 3;
}

void colorPut(Image &image, int x, int y, int h, int r, int g, int b) {
    unsigned char *p = colorPixel(image, x, y, h);
    p[0] = (unsigned char)r;
    p[1] = (unsigned char)g;
    p[2] = (unsigned char)b;
}

// Inverts row y and column x of the region (the crossing once).
void colorCross(Image &image, int x, int y, int w, int h) {
    auto invert = [&](int px, int py) {
        unsigned char *p = colorPixel(image, px, py, h);
        for (int c = 0; c < 3; c++)
            p[c] = (unsigned char)(255 - p[c]);
    };
    x = colorClamp(x, 0, w - 1);
    y = colorClamp(y, 0, h - 1);
    for (int i = 0; i < w; i++)
        invert(i, y);
    for (int j = 0; j < h; j++) {
        // Row y was inverted by the loop above; inverting its pixel again would restore it and
        // leave a hole at the crossing.
        if (j != y)
            invert(x, j);
    }
}

void colorRow(Image &image, int y, int w, int h) {
    y = colorClamp(y, 0, h - 1);
    for (int i = 0; i < w; i++) {
        unsigned char *p = colorPixel(image, i, y, h);
        for (int c = 0; c < 3; c++)
            p[c] = (unsigned char)(255 - p[c]);
    }
}

// "rrggbb" or "rrggbbaa" of whole channel values.
StringStack<16> colorHex(int r, int g, int b, int a) {
    // Full alpha is left out: 255, 0, 0, 255 gives "ff0000", while alpha 128 gives "ff000080".
    char text[16];
    if (a == 255)
        std::snprintf(text, sizeof(text), "%02x%02x%02x", r, g, b);
    else
        std::snprintf(text, sizeof(text), "%02x%02x%02x%02x", r, g, b, a);
    return StringStack<16>(text);
}

} // namespace

template <class W>
W *WidgetDialogColor::own(W *widget) {
    owned.push_back(widget);
    return widget;
}

WidgetSprite *WidgetDialogColor::make_sprite(Image &image, int width, int height, float scale_x,
                                             float scale_y) {
    image.create2D(width, height, Image::IMAGE_FORMAT_RGB8);
    auto *sprite = own(new WidgetSprite(getGui()));
    sprite->setImage(image, 1);
    // Transform and texture coordinates use the same scale, so the sprite shows a part of the
    // image unstretched: 0.8 of 256 pixels over 0.8 of the width.
    sprite->setTransform(scale(scale_x, scale_y, 1.0f));
    sprite->setTexCoord(vec4(0.0f, 0.0f, scale_x, scale_y));
    return sprite;
}

WidgetDialogColor::WidgetDialogColor(Gui *gui, const char *str)
    : WidgetDialog(gui, str ? str : gui ? gui->translate("Color Dialog") : nullptr),
      distance(65536) {
    // Both tables must be filled before the first redraw: gamma_table starts as the identity, and
    // distance holds whole square roots up to 255 (16384 gives 128), which spares the alpha
    // picture a root per pixel.
    for (int i = 0; i < 256; i++)
        gamma_table[i] = (unsigned char)i;
    for (int x = 0; x < 65536; x++)
        distance[size_t(x)] = (unsigned char)std::min(255, int(std::sqrt(double(x))));

    auto *row = own(new WidgetHBox(gui, 0, 0));
    addChild(row, GUI_ALIGN_EXPAND);
    auto *pictures = own(new WidgetGridBox(gui, 2));
    row->addChild(pictures, GUI_ALIGN_TOP);
    area = make_sprite(area_image, COLOR_IMAGE, COLOR_IMAGE, COLOR_SHOWN, COLOR_SHOWN);
    bar = make_sprite(bar_image, COLOR_THIN, COLOR_IMAGE, 1.0f, COLOR_SHOWN);
    preview = make_sprite(preview_image, COLOR_IMAGE, COLOR_THIN, COLOR_SHOWN, 1.0f);
    for (WidgetSprite *sprite : {area, bar, preview}) {
        auto *group = own(new WidgetGroupBox(gui));
        pictures->addChild(group);
        group->addChild(sprite);
    }

    auto *side = own(new WidgetVBox(gui, 4, 0));
    row->addChild(side, GUI_ALIGN_EXPAND);
    auto *grid = own(new WidgetGridBox(gui, 3, 2, 2));
    side->addChild(grid, GUI_ALIGN_EXPAND);
    const int size = getFontSize();
    for (int i = 0; i < NUM_CHANNELS; i++) {
        Channel &channel = channels[i];
        channel.check = own(new WidgetCheckBox(gui, COLOR_LETTERS[i]));
        // The slider counts thousandths, so hue runs from 0 to 360000 and conversions keep
        // fractions; the attached field shows the value divided by 1000.
        channel.slider = own(new WidgetSlider(gui, 0, COLOR_MAXIMA[i] * 1000, 0));
        channel.line = own(new WidgetEditLine(gui));
        channel.line->setCapacity(3);
        channel.line->setWidth(size * 2);
        channel.slider->addAttach(channel.line, "%.0f", 1000);
        // Attaching the checks to the first one makes them a group, whose checked member is the
        // mode getMode reads.
        if (i > 0)
            channel.check->addAttach(channels[0].check);
        grid->addChild(channel.check, GUI_ALIGN_LEFT);
        grid->addChild(channel.slider, GUI_ALIGN_EXPAND);
        grid->addChild(channel.line, 0);
        channel.check->setCallback(
            GUI_CHANGED,
            new WidgetCallbackWidget<WidgetDialogColor>(this, &WidgetDialogColor::mode_changed));
        channel.line->setCallback(GUI_PRESSED, new WidgetCallbackWidget<WidgetDialogColor>(
                                                   this, &WidgetDialogColor::channel_edited));
    }
    channels[CHANNEL_H].check->setChecked(1);

    auto *hex_row = own(new WidgetHBox(gui, 0, 0));
    side->addChild(hex_row, 0);
    hex_row->addChild(own(new WidgetLabel(gui, "hex# ")), 0);
    hex = own(new WidgetEditLine(gui));
    hex->setCapacity(8);
    hex->setWidth(size * 4);
    hex_row->addChild(hex, GUI_ALIGN_EXPAND);
    hex->setCallback(GUI_PRESSED, new WidgetCallbackVoid<WidgetDialogColor>(
                                      this, &WidgetDialogColor::hex_edited));
    for (int i = 0; i < NUM_CHANNELS; i++)
        channels[i].line->setNextFocus(i + 1 < NUM_CHANNELS ? channels[i + 1].line : hex);
    hex->setNextFocus(channels[0].line);

    // The swatches share these two images: the checkerboard lies below, and the white layer above
    // is tinted with the swatch's colour, so a low alpha lets the board show through.
    checker_image.create2D(COLOR_THIN, COLOR_THIN, Image::IMAGE_FORMAT_RGB8);
    white_image.create2D(COLOR_THIN, COLOR_THIN, Image::IMAGE_FORMAT_RGB8);
    std::memset(white_image.getPixels(), 255, white_image.getSize());
    for (int y = 0; y < COLOR_THIN; y++) {
        for (int x = 0; x < COLOR_THIN; x++) {
            const int grey = colorChecker(x, y, 102, 153);
            colorPut(checker_image, x, y, COLOR_THIN, grey, grey, grey);
        }
    }
    auto *palette = own(new WidgetGridBox(gui, 8, 2, 2));
    side->addChild(palette, GUI_ALIGN_EXPAND);
    for (int i = 0; i < NUM_SWATCHES; i++) {
        Swatch &swatch = swatches[i];
        swatch.group = own(new WidgetGroupBox(gui));
        swatch.sprite = own(new WidgetSprite(gui));
        swatch.sprite->setImage(checker_image);
        swatch.sprite->addLayer();
        swatch.sprite->setLayerImage(1, white_image);
        palette->addChild(swatch.group, GUI_ALIGN_EXPAND);
        swatch.group->addChild(swatch.sprite, GUI_ALIGN_EXPAND);
        swatch.sprite->setCallback(GUI_CLICKED, new WidgetCallbackWidget<WidgetDialogColor>(
                                                    this, &WidgetDialogColor::swatch_clicked));
        swatch.sprite->setCallback(GUI_DRAG_DROP,
                                   new WidgetCallbackWidgetData<WidgetDialogColor>(
                                       this, &WidgetDialogColor::dropped, swatch.sprite));
        const unsigned char *rgb = COLOR_PALETTE[i];
        set_swatch(i, vec4(rgb[0] / 255.0f, rgb[1] / 255.0f, rgb[2] / 255.0f, 1.0f));
    }
    for (WidgetSprite *sprite : {area, bar})
        sprite->setCallback(GUI_PRESSED, new WidgetCallbackWidget<WidgetDialogColor>(
                                             this, &WidgetDialogColor::picked));
    preview->setCallback(GUI_DRAG_DROP, new WidgetCallbackWidgetData<WidgetDialogColor>(
                                            this, &WidgetDialogColor::dropped, preview));

    // The layout runs first, since it gives the groups the widths that make them square and the
    // sprites the sizes redraw uses. setColor comes last because redraw touches the channels,
    // pictures, swatches and hex field.
    arrange();
    for (Swatch &swatch : swatches)
        swatch.group->setHeight(swatch.group->getWidth());
    setColor(swatches[0].color);
}

// Children before their parents, each leaving its box.
WidgetDialogColor::~WidgetDialogColor() {
    // This body runs before the base destructor, so the content box still exists while its
    // children leave it.
    for (auto it = owned.rbegin(); it != owned.rend(); ++it)
        delete *it;
}

/* Colour models.
 */

void WidgetDialogColor::hsvToRgb(int h, int s, int v, int &r, int &g, int &b) {
    // Whole numbers throughout, h in degrees, s and v in percent; f is the position within a 60
    // degree sector. For h = 30, s = v = 100: f = 30, p = 0, t = 100 - 30 * 100 / 60 = 50, so
    // sector 0 gives 100, 50, 0 percent, which is 255, 127, 0.
    if (s == 0) {
        r = g = b = v * 255 / 100;
        return;
    }
    // 360 is the same hue as 0; left alone it would reach the default case with f = 0 and q = v,
    // turning red into magenta.
    if (h >= 360)
        h = 0;
    const int f = h % 60;
    const int p = (100 - s) * v / 100;
    const int q = (100 - s * f / 60) * v / 100;
    const int t = (100 - (60 - f) * s / 60) * v / 100;
    switch (h / 60) {
    case 0: r = v, g = t, b = p; break;
    case 1: r = q, g = v, b = p; break;
    case 2: r = p, g = v, b = t; break;
    case 3: r = p, g = q, b = v; break;
    case 4: r = t, g = p, b = v; break;
    default: r = v, g = p, b = q; break;
    }
    r = r * 255 / 100;
    g = g * 255 / 100;
    b = b * 255 / 100;
}

// The same steps without rounding, for the sliders: hue 30 at full saturation and value gives 255,
// 127.5, 0.
vec3 WidgetDialogColor::hsvToRgb(const vec3 &hsv) {
    float h = hsv.x;
    const float s = hsv.y, v = hsv.z;
    if (s == 0.0f)
        return vec3(v * 255.0f / 100.0f);
    if (h >= 360.0f)
        h = 0.0f;
    const int sector = int(h / 60.0f);
    const float f = h - 60.0f * float(sector);
    const float p = (100.0f - s) * v / 100.0f;
    const float q = (100.0f - s * f / 60.0f) * v / 100.0f;
    const float t = (100.0f - (60.0f - f) * s / 60.0f) * v / 100.0f;
    vec3 rgb;
    switch (sector) {
    case 0: rgb = vec3(v, t, p); break;
    case 1: rgb = vec3(q, v, p); break;
    case 2: rgb = vec3(p, v, t); break;
    case 3: rgb = vec3(p, q, v); break;
    case 4: rgb = vec3(t, p, v); break;
    default: rgb = vec3(v, p, q); break;
    }
    return rgb * (255.0f / 100.0f);
}

vec3 WidgetDialogColor::rgbToHsv(const vec3 &rgb, const vec3 &hsv) {
    const float high = std::max(rgb.x, std::max(rgb.y, rgb.z));
    const float low = std::min(rgb.x, std::min(rgb.y, rgb.z));
    vec3 out = hsv;
    out.z = high * 100.0f / 255.0f;
    // With equal components d would be 0 and the hue undefined, so hue and saturation stay as
    // passed in. Black, where high is 0 too, also leaves here before the divisions.
    if (high == low)
        return out;
    const float d = high - low;
    out.y = d * 100.0f / high;
    // The largest component picks the base angle 0, 120 or 240, and the other two shift it by up
    // to 60. With red largest it can fall below 0: 255, 0, 128 gives 60 * (0 - 128) / 255 = -30.1,
    // which becomes 329.9.
    if (rgb.x == high)
        out.x = 60.0f * (rgb.y - rgb.z) / d;
    else if (rgb.y == high)
        out.x = 120.0f + 60.0f * (rgb.z - rgb.x) / d;
    else
        out.x = 240.0f + 60.0f * (rgb.x - rgb.y) / d;
    if (out.x < 0.0f)
        out.x += 360.0f;
    return out;
}

/* Channels.
 */

int WidgetDialogColor::getMode() const {
    for (int i = 0; i < NUM_CHANNELS; i++) {
        if (channels[i].check->isChecked())
            return i;
    }
    return CHANNEL_H;
}

float WidgetDialogColor::getChannel(int channel) const {
    return float(channels[channel].slider->getValue()) / 1000.0f;
}

void WidgetDialogColor::set_channels(int first, int last, const float *values) {
    for (int i = first; i <= last; i++) {
        Channel &channel = channels[i];
        // Setting the slider rewrites its attached field, whose GUI_PRESSED would call
        // channel_edited in the middle of the update, with the channels half written.
        channel.line->setCallbackEnabled(GUI_PRESSED, 0);
        channel.slider->setValue(int(values[i] * 1000.0f));
        channel.line->setCallbackEnabled(GUI_PRESSED, 1);
    }
}

void WidgetDialogColor::read_channels(float *values) const {
    for (int i = 0; i < NUM_CHANNELS; i++)
        values[i] = getChannel(i);
}

void WidgetDialogColor::setColor(const vec4 &value) {
    float values[NUM_CHANNELS];
    const vec3 rgb = vec3(value.x, value.y, value.z) * 255.0f;
    // Converting against a zero hsv gives a grey hue 0 and saturation 0 rather than those of the
    // previous colour.
    const vec3 hsv = rgbToHsv(rgb, vec3(0.0f));
    const float all[NUM_CHANNELS] = {hsv.x, hsv.y, hsv.z, rgb.x, rgb.y, rgb.z, value.w * 255.0f};
    std::copy(all, all + NUM_CHANNELS, values);
    set_channels(CHANNEL_H, CHANNEL_A, values);
    redraw();
}

void WidgetDialogColor::setWebColor(const char *str) {
    setColor(Gui::getColor(str));
}

// An edited field (or a moved slider, whose field takes the value): the other model follows.
void WidgetDialogColor::channel_edited(Widget *widget) {
    // Alpha is the default and belongs to neither model: nothing is converted then, and redraw
    // alone follows.
    int edited = CHANNEL_A;
    for (int i = 0; i < NUM_CHANNELS; i++) {
        if (channels[i].line == widget)
            edited = i;
    }
    float values[NUM_CHANNELS];
    read_channels(values);
    const vec3 hsv(values[CHANNEL_H], values[CHANNEL_S], values[CHANNEL_V]);
    const vec3 rgb(values[CHANNEL_R], values[CHANNEL_G], values[CHANNEL_B]);
    // Just the other model is written, so the edited one keeps its values instead of taking ones
    // that went through two conversions.
    if (edited <= CHANNEL_V) {
        const vec3 out = hsvToRgb(hsv);
        values[CHANNEL_R] = out.x, values[CHANNEL_G] = out.y, values[CHANNEL_B] = out.z;
        set_channels(CHANNEL_R, CHANNEL_B, values);
    } else if (edited <= CHANNEL_B) {
        const vec3 out = rgbToHsv(rgb, hsv);
        values[CHANNEL_H] = out.x, values[CHANNEL_S] = out.y, values[CHANNEL_V] = out.z;
        set_channels(CHANNEL_H, CHANNEL_V, values);
    }
    redraw();
}

void WidgetDialogColor::hex_edited() {
    setWebColor(hex->getText());
}

// A press held on the area or the bar picks by the mode, y counted from the bottom.
void WidgetDialogColor::picked(Widget *widget) {
    auto *sprite = static_cast<WidgetSprite *>(widget);
    const int w = sprite->getWidth(), h = sprite->getHeight();
    const int x = colorClamp(sprite->getMouseX(), 0, w - 1);
    const int y = colorClamp(h - sprite->getMouseY(), 0, h - 1);
    // The divisor is at least 1, so a tiny sprite causes no division by 0. For w = 204, x = 202
    // gives 1.0 and the last pixel, 203, slightly more.
    const float fx = float(x) / float(std::max(w - 2, 1));
    const float fy = float(y) / float(std::max(h - 2, 1));
    const int mode = getMode();
    float values[NUM_CHANNELS];
    read_channels(values);
    if (sprite == area) {
        // Apart from alpha, a case sets the two channels that draw_area varies in the same mode,
        // the horizontal one first; the mode's own channel is left to the bar.
        switch (mode) {
        case CHANNEL_H: values[CHANNEL_V] = 100.0f * fx, values[CHANNEL_S] = 100.0f * fy; break;
        case CHANNEL_S: values[CHANNEL_V] = 100.0f * fx, values[CHANNEL_H] = 360.0f * fy; break;
        case CHANNEL_V: values[CHANNEL_S] = 100.0f * fx, values[CHANNEL_H] = 360.0f * fy; break;
        case CHANNEL_R: values[CHANNEL_B] = 255.0f * fx, values[CHANNEL_G] = 255.0f * fy; break;
        case CHANNEL_G: values[CHANNEL_B] = 255.0f * fx, values[CHANNEL_R] = 255.0f * fy; break;
        case CHANNEL_B: values[CHANNEL_G] = 255.0f * fx, values[CHANNEL_R] = 255.0f * fy; break;
        default: {
            // Alpha grows with the distance from the bottom left corner. Each axis adds 0x7f00
            // (32512) at w - 2 or h - 2, so both together give 65024, whose root is cut to 254.
            // One pixel further the sum can pass the table's last index, hence the clamp, which
            // yields 255.
            const long long wx = std::max(w - 2, 1), hy = std::max(h - 2, 1);
            const long long at = (long long)y * y * 0x7f00 / (hy * hy) +
                                 (long long)x * x * 0x7f00 / (wx * wx);
            values[CHANNEL_A] = float(distance[size_t(std::clamp(at, 0LL, 0xffffLL))]);
            break;
        }
        }
    } else {
        values[mode] = float(COLOR_MAXIMA[mode]) * fy;
    }
    if (mode <= CHANNEL_V) {
        set_channels(CHANNEL_H, CHANNEL_V, values);
        // Reading back takes what the sliders hold, so the other model is computed from the values
        // shown rather than from the raw pick.
        read_channels(values);
        const vec3 rgb = hsvToRgb(vec3(values[CHANNEL_H], values[CHANNEL_S], values[CHANNEL_V]));
        values[CHANNEL_R] = rgb.x, values[CHANNEL_G] = rgb.y, values[CHANNEL_B] = rgb.z;
        set_channels(CHANNEL_R, CHANNEL_B, values);
    } else {
        set_channels(CHANNEL_R, CHANNEL_A, values);
        read_channels(values);
        const vec3 hsv = rgbToHsv(vec3(values[CHANNEL_R], values[CHANNEL_G], values[CHANNEL_B]),
                                  vec3(values[CHANNEL_H], values[CHANNEL_S], values[CHANNEL_V]));
        values[CHANNEL_H] = hsv.x, values[CHANNEL_S] = hsv.y, values[CHANNEL_V] = hsv.z;
        set_channels(CHANNEL_H, CHANNEL_V, values);
        set_channels(CHANNEL_A, CHANNEL_A, values);
    }
    redraw();
}

void WidgetDialogColor::mode_changed(Widget *) {
    redraw();
}

/* Drawing.
 */

void WidgetDialogColor::setGamma(float value) {
    gamma = value;
    for (int i = 0; i < 256; i++) {
        const double level = std::pow(double(i) / 255.0, double(gamma)) * 255.0;
        // NaN or infinite levels fall to the clamp's ends.
        gamma_table[i] = (unsigned char)(level >= 255.0 ? 255 : level > 0.0 ? int(level) : 0);
    }
    redraw();
}

// Maps the drawn region in place, markers included. It must run once after each drawing: a second
// pass over the same pixels would apply the curve twice.
void WidgetDialogColor::apply_gamma(Image &image, int w, int h) {
    for (int y = 0; y < h; y++) {
        unsigned char *p = colorPixel(image, 0, y, h);
        for (int i = 0; i < w * 3; i++)
            p[i] = gamma_table[p[i]];
    }
}

// Row i counts from the bottom and column j from the left; outside alpha mode they run over the
// two channels that are not the mode. In hue mode with w = h = 204, i = j = 102 gives s = 50 and v
// = 50.
void WidgetDialogColor::draw_area(const int *u, int w, int h) {
    const int mode = getMode();
    for (int i = 0; i < h; i++) {
        for (int j = 0; j < w; j++) {
            int r = 0, g = 0, b = 0;
            switch (mode) {
            case CHANNEL_H: hsvToRgb(u[CHANNEL_H], 100 * i / h, 100 * j / w, r, g, b); break;
            case CHANNEL_S: hsvToRgb(360 * i / h, u[CHANNEL_S], 100 * j / w, r, g, b); break;
            case CHANNEL_V: hsvToRgb(360 * i / h, 100 * j / w, u[CHANNEL_V], r, g, b); break;
            case CHANNEL_R: r = u[CHANNEL_R], g = 256 * i / h, b = 256 * j / w; break;
            case CHANNEL_G: r = 256 * i / h, g = u[CHANNEL_G], b = 256 * j / w; break;
            case CHANNEL_B: r = 256 * i / h, g = 256 * j / w, b = u[CHANNEL_B]; break;
            default: {
                // Alpha mode lays the colour over a checkerboard with an opacity e that grows from
                // the bottom left corner, matching picked.
                const long long at = (long long)j * j * 0x7f00 / ((long long)w * w) +
                                     (long long)i * i * 0x7f00 / ((long long)h * h);
                const int e = distance[size_t(std::clamp(at, 0LL, 0xffffLL))];
                const int grey = colorChecker(i, j, 153, 102);
                r = (grey * (255 - e) + e * u[CHANNEL_R]) >> 8;
                g = (grey * (255 - e) + e * u[CHANNEL_G]) >> 8;
                b = (grey * (255 - e) + e * u[CHANNEL_B]) >> 8;
                break;
            }
            }
            colorPut(area_image, j, i, h, r, g, b);
        }
    }
    int x = 0, y = 0;
    // The marker shows where the present values fall. In alpha mode it moves along the diagonal:
    // alpha 128 with w = h = 204 puts it at 102, 102, where the distance table gives 127.
    switch (mode) {
    case CHANNEL_H: x = u[CHANNEL_V] * (w - 1) / 100, y = u[CHANNEL_S] * (h - 1) / 100; break;
    case CHANNEL_S: x = u[CHANNEL_V] * (w - 1) / 100, y = u[CHANNEL_H] * (h - 1) / 360; break;
    case CHANNEL_V: x = u[CHANNEL_S] * (w - 1) / 100, y = u[CHANNEL_H] * (h - 1) / 360; break;
    case CHANNEL_R: x = (w * u[CHANNEL_B]) >> 8, y = (h * u[CHANNEL_G]) >> 8; break;
    case CHANNEL_G: x = (w * u[CHANNEL_B]) >> 8, y = (h * u[CHANNEL_R]) >> 8; break;
    case CHANNEL_B: x = (w * u[CHANNEL_G]) >> 8, y = (h * u[CHANNEL_R]) >> 8; break;
    default: x = (u[CHANNEL_A] * w) >> 8, y = (u[CHANNEL_A] * h) >> 8; break;
    }
    colorCross(area_image, x, y, w, h);
}

void WidgetDialogColor::draw_bar(const int *u, int w, int h) {
    const int mode = getMode();
    for (int i = 0; i < h; i++) {
        int rgb[3] = {0, 0, 0};
        const int ramp = 256 * i / h;
        // Hue shows the full spectrum, R, G and B their own component alone, and S, V and A a grey
        // ramp, whatever the other channels hold.
        if (mode == CHANNEL_H)
            hsvToRgb(360 * i / h, 100, 100, rgb[0], rgb[1], rgb[2]);
        else if (mode >= CHANNEL_R && mode <= CHANNEL_B)
            rgb[mode - CHANNEL_R] = ramp;
        else
            rgb[0] = rgb[1] = rgb[2] = ramp;
        for (int j = 0; j < w; j++)
            colorPut(bar_image, j, i, h, rgb[0], rgb[1], rgb[2]);
    }
    // The scaling takes the highest value to the top row: at h = 204, hue 360 gives 203, and so
    // does 204 * 255 / 256.
    int y = 0;
    switch (mode) {
    case CHANNEL_H: y = u[CHANNEL_H] * (h - 1) / 360; break;
    case CHANNEL_S: y = u[CHANNEL_S] * (h - 1) / 100; break;
    case CHANNEL_V: y = u[CHANNEL_V] * (h - 1) / 100; break;
    default: y = h * u[mode] / 256; break;
    }
    colorRow(bar_image, y, w, h);
}

void WidgetDialogColor::draw_preview(const int *u, int w, int h) {
    const int a = u[CHANNEL_A];
    for (int i = 0; i < h; i++) {
        for (int j = 0; j < w; j++) {
            // Dividing by 255 keeps both ends exact: alpha 255 gives the pure colour, alpha 0 the
            // checkerboard. Alpha 128 with red 255 over grey 102 gives (32640 + 12954) / 255 =
            // 178.
            const int grey = colorChecker(i, j, 102, 153);
            colorPut(preview_image, j, i, h, (a * u[CHANNEL_R] + (255 - a) * grey) / 255,
                     (a * u[CHANNEL_G] + (255 - a) * grey) / 255,
                     (a * u[CHANNEL_B] + (255 - a) * grey) / 255);
        }
    }
}

void WidgetDialogColor::redraw() {
    int units[NUM_CHANNELS];
    for (int i = 0; i < NUM_CHANNELS; i++)
        units[i] = channels[i].slider->getValue() / 1000;
    struct Picture {
        WidgetSprite *sprite;
        Image *image;
        void (WidgetDialogColor::*draw)(const int *, int, int);
    };
    for (const Picture &picture : {Picture{area, &area_image, &WidgetDialogColor::draw_area},
                                   Picture{bar, &bar_image, &WidgetDialogColor::draw_bar},
                                   Picture{preview, &preview_image,
                                           &WidgetDialogColor::draw_preview}}) {
        // The region the sprite shows: its size, within the image.
        const int w = std::clamp(picture.sprite->getWidth(), 1, picture.image->getWidth());
        // The lower bound of 1 keeps the draw functions from dividing by 0, the upper one keeps
        // them inside the image.
        const int h = std::clamp(picture.sprite->getHeight(), 1, picture.image->getHeight());
        (this->*picture.draw)(units, w, h);
        apply_gamma(*picture.image, w, h);
        picture.sprite->setImage(*picture.image, 1);
    }
    // Setting a swatch to its own colour refreshes its tint, which follows a changed gamma.
    for (int i = 0; i < NUM_SWATCHES; i++)
        set_swatch(i, swatches[i].color);
    // color is taken from the thousandths, not the whole units: 127500 / 255000 = 0.5, where 127 /
    // 255 would give 0.498.
    for (int i = 0; i < 4; i++)
        color[i] = std::clamp(float(channels[CHANNEL_R + i].slider->getValue()) / 255000.0f,
                              0.0f, 1.0f);
    web = colorHex(units[CHANNEL_R], units[CHANNEL_G], units[CHANNEL_B], units[CHANNEL_A]);
    hex->setText(web.get());
    // This comes last, so a listener finds color and the hex text up to date. It runs after a
    // change of mode or gamma too, and a listener that calls setColor comes back here.
    runCallback(GUI_CHANGED);
}

/* The palette.
 */

void WidgetDialogColor::set_swatch(int num, const vec4 &value) {
    Swatch &swatch = swatches[num];
    swatch.color = value;
    vec4 shown = value;
    // The stored colour stays as given; gamma bends the shown red, green and blue, and alpha
    // passes unchanged.
    for (int c = 0; c < 3; c++)
        shown[c] = std::pow(value[c], gamma);
    swatch.sprite->setLayerColor(1, shown);
}

void WidgetDialogColor::setPaletteColors(const char *str) {
    const char *s = str ? str : "";
    // One ';' before an entry is skipped, so "a;b" fills two swatches and a trailing ';' ends the
    // loop at the break. In "a;;b" the empty entry takes up a swatch of its own. Swatches without
    // an entry keep their colours, and surplus entries are ignored.
    for (int i = 0; *s && i < NUM_SWATCHES; i++) {
        if (*s == ';')
            s++;
        if (*s == '\0')
            break;
        const char *end = std::strchr(s, ';');
        if (end == nullptr)
            end = s + std::strlen(s);
        StringStack<64> entry;
        entry.copy(s, int(end - s));
        set_swatch(i, Gui::getColor(entry.get()));
        s = end;
    }
}

const char *WidgetDialogColor::getPaletteColors() {
    // The text lives in a member, so the pointer holds until the next call rebuilds it. Each entry
    // ends in ';', a form setPaletteColors reads back.
    palette_text.clear();
    for (const Swatch &swatch : swatches) {
        const vec4 &c = swatch.color;
        palette_text += "#";
        palette_text += colorHex(int(c.x * 255.0f), int(c.y * 255.0f), int(c.z * 255.0f),
                                 int(c.w * 255.0f))
                            .get();
        palette_text += ";";
    }
    return palette_text.get();
}

void WidgetDialogColor::swatch_clicked(Widget *widget) {
    for (const Swatch &swatch : swatches) {
        if (swatch.sprite == widget)
            setColor(swatch.color);
    }
}

// The strip onto a swatch stores the colour there; a swatch onto the strip sets the colour, onto
// another swatch its colour.
void WidgetDialogColor::dropped(Widget *widget, Widget *target) {
    int from = -1, to = -1;
    for (int i = 0; i < NUM_SWATCHES; i++) {
        if (swatches[i].sprite == widget)
            from = i;
        if (swatches[i].sprite == target)
            to = i;
    }
    // A drag from a widget that is neither swatch nor strip matches no branch. Storing into a
    // swatch leaves the dialog's colour alone and runs no GUI_CHANGED.
    if (widget == preview && to >= 0)
        set_swatch(to, color);
    else if (from >= 0 && target == preview)
        setColor(swatches[from].color);
    else if (from >= 0 && to >= 0)
        set_swatch(to, swatches[from].color);
}
