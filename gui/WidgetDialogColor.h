/* WidgetDialogColor: a dialog that picks an RGBA colour.
 *
 * Seven channels, H (0 .. 360), S and V (0 .. 100), R, G, B and A (0 .. 255), each with a check
 * box (one radio group: the checked channel is the picking mode), a slider holding the value
 * times 1000 and a number field. A 2D area and a 1D bar show the colours the mode reaches and
 * pick by mouse; a strip shows the colour over a checkerboard; a hexadecimal field edits the
 * colour as text; 16 swatches take a click (the colour becomes theirs) and drags: the strip onto
 * a swatch stores the colour there, a swatch onto the strip or another swatch passes its colour
 * on. The pictures are drawn on the CPU with a display gamma, which the colour itself never
 * gets. Every redraw raises GUI_CHANGED on the dialog.
 *
 * Greys keep the hue and saturation the channels showed before.
 *
 * Rules of use:
 * - The dialog owns every widget and image it shows.
 * - Main thread only.
 */

#pragma once

#include "corelib/String.h"
#include "gui/WidgetDialog.h"
#include "image/Image.h"
#include "math/Vec3.h"
#include "math/Vec4.h"

#include <vector>

class WidgetCheckBox;
class WidgetEditLine;
class WidgetGroupBox;
class WidgetSlider;
class WidgetSprite;

class WidgetDialogColor : public WidgetDialog {
public:
    explicit WidgetDialogColor(Gui *gui, const char *str = nullptr);
    ~WidgetDialogColor() override;

    void setColor(const vec4 &color);
    const vec4 &getColor() const { return color; }
    // Six or eight hexadecimal digits, with or without "#"; written without "#", the alpha
    // digits only when the colour is not opaque.
    void setWebColor(const char *str);
    const char *getWebColor() const { return web.get(); }
    void setGamma(float gamma);
    float getGamma() const { return gamma; }
    // The swatches' colours, "#rrggbb;" or "#rrggbbaa;" each; a text sets them in order (16 at
    // most), those it does not reach keep theirs.
    void setPaletteColors(const char *str);
    const char *getPaletteColors();

    enum {
        CHANNEL_H = 0,
        CHANNEL_S,
        CHANNEL_V,
        CHANNEL_R,
        CHANNEL_G,
        CHANNEL_B,
        CHANNEL_A,
        NUM_CHANNELS,
    };
    static constexpr int NUM_SWATCHES = 16;

    // The checked channel.
    int getMode() const;
    // A channel's value as its slider holds it, in whole or fractional units.
    float getChannel(int channel) const;
    // The colour models in channel units: HSV (360, 100, 100) to RGB (255 each) with integer
    // steps as the pictures use them, the same in floats, and RGB to HSV, which leaves hue and
    // saturation as given for greys.
    static void hsvToRgb(int h, int s, int v, int &r, int &g, int &b);
    static vec3 hsvToRgb(const vec3 &hsv);
    static vec3 rgbToHsv(const vec3 &rgb, const vec3 &hsv);
    // The display gamma's byte table.
    const unsigned char *getGammaTable() const { return gamma_table; }
    // The pictures and the swatches, as drawn last.
    const Image &getAreaImage() const { return area_image; }
    const Image &getBarImage() const { return bar_image; }
    const Image &getPreviewImage() const { return preview_image; }
    WidgetSprite *getAreaSprite() const { return area; }
    WidgetSprite *getBarSprite() const { return bar; }
    WidgetSprite *getPreviewSprite() const { return preview; }
    WidgetSprite *getSwatchSprite(int num) const { return swatches[num].sprite; }
    WidgetCheckBox *getChannelCheckBox(int channel) const { return channels[channel].check; }
    WidgetSlider *getChannelSlider(int channel) const { return channels[channel].slider; }
    WidgetEditLine *getChannelEditLine(int channel) const { return channels[channel].line; }
    WidgetEditLine *getHexEditLine() const { return hex; }

private:
    struct Channel {
        WidgetCheckBox *check = nullptr;
        WidgetSlider *slider = nullptr;
        WidgetEditLine *line = nullptr;
    };
    struct Swatch {
        vec4 color;
        WidgetGroupBox *group = nullptr;
        WidgetSprite *sprite = nullptr;
    };

    template <class W>
    W *own(W *widget);
    WidgetSprite *make_sprite(Image &image, int width, int height, float scale_x,
                              float scale_y);

    // Sets sliders from channel values, without their fields' feedback.
    void set_channels(int first, int last, const float *values);
    void read_channels(float *values) const;
    void set_swatch(int num, const vec4 &value);

    void channel_edited(Widget *widget);
    void hex_edited();
    void picked(Widget *widget);
    void mode_changed(Widget *widget);
    void swatch_clicked(Widget *widget);
    void dropped(Widget *widget, Widget *target);

    void redraw();
    void draw_area(const int *units, int w, int h);
    void draw_bar(const int *units, int w, int h);
    void draw_preview(const int *units, int w, int h);
    void apply_gamma(Image &image, int w, int h);

    vec4 color = vec4(0.0f, 0.0f, 0.0f, 1.0f);
    String web;
    String palette_text;
    float gamma = 1.0f;
    unsigned char gamma_table[256];
    std::vector<unsigned char> distance;
    Channel channels[NUM_CHANNELS];
    WidgetEditLine *hex = nullptr;
    WidgetSprite *area = nullptr;
    WidgetSprite *bar = nullptr;
    WidgetSprite *preview = nullptr;
    Swatch swatches[NUM_SWATCHES];
    Image area_image, bar_image, preview_image, checker_image, white_image;
    // Every widget the dialog made, parents first.
    std::vector<Widget *> owned;
};
