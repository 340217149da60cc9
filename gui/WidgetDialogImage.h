/* WidgetDialogImage: a dialog that shows an image for inspection.
 *
 * It shows the image's name and memory size, type, format and size, a choice of mipmap level,
 * toggles of the channels the format has, and a view that scrolls and zooms (0.0625 .. 16;
 * presets from 10 % to 1000 %, a left drag pans, a right drag zooms). Every image is shown as
 * a 2D image of 8-bit channels where it can be: volumes, cube maps and arrays are laid out in
 * 2D, 16-bit channels become 8-bit, packed formats are expanded and compressed ones
 * decompressed. A new image opens at a zoom that fits it on the Gui, at most 100 %.
 *
 * Rules of use:
 * - The dialog keeps a copy of the image and owns every widget it shows.
 * - Main thread only.
 */

#pragma once

#include "corelib/String.h"
#include "gui/WidgetDialog.h"
#include "image/Image.h"

#include <vector>

class WidgetComboBox;
class WidgetHBox;
class WidgetIcon;
class WidgetLabel;
class WidgetScrollBox;
class WidgetSprite;

class WidgetDialogImage : public WidgetDialog {
public:
    explicit WidgetDialogImage(Gui *gui, const char *str = nullptr);
    ~WidgetDialogImage() override;

    void setImage(const Image &image);
    // Loads the file (logged when it cannot be read); an empty name shows nothing.
    void setTexture(const char *name);
    const Image &getImage() const { return image; }
    const char *getTexture() const { return texture.get(); }

    float getZoom() const { return zoom; }

    static constexpr int NUM_CHANNELS = 4;
    WidgetIcon *getChannelIcon(int num) const { return icons[num]; }
    WidgetComboBox *getMipmapComboBox() const { return mipmaps; }
    WidgetComboBox *getZoomComboBox() const { return zooms; }
    WidgetScrollBox *getScrollBox() const { return view; }
    WidgetSprite *getSprite() const { return sprite; }
    const char *getNameText() const;
    const char *getTypeText() const;
    const char *getSizeText() const;

private:
    template <class W>
    W *own(W *widget);
    WidgetLabel *add_label(Widget *grid, const char *str, int flags);

    void show();
    void redraw();
    void apply_zoom(float value);
    void preset();
    void dragged();

    Image image;
    String texture;
    float zoom = 1.0f;
    WidgetLabel *name_label;
    WidgetLabel *type_label;
    WidgetLabel *size_label;
    WidgetComboBox *mipmaps;
    WidgetComboBox *zooms;
    WidgetHBox *channels;
    WidgetIcon *icons[NUM_CHANNELS];
    WidgetScrollBox *view;
    WidgetSprite *sprite;
    // Every widget the dialog made, parents first.
    std::vector<Widget *> owned;
};
