/*
 * Shows one image in a dialog, with labels for its name, type and size, lists for the mipmap level
 * and the zoom, a toggle for each 8-bit channel and a scrollable view. Setting an image or a
 * texture name leads to show, which fills the labels, converts the image to a form the toggles can
 * edit, and then draws and fits it. From then on redraw answers the level and channel controls,
 * while apply_zoom answers the zoom list and the right drag. Both work from the same converted
 * image, so show must run after each change of it.
 */
#include "gui/WidgetDialogImage.h"

#include "corelib/Log.h"
#include "gui/Gui.h"
#include "gui/WidgetCallback.h"
#include "gui/WidgetComboBox.h"
#include "gui/WidgetGridBox.h"
#include "gui/WidgetHBox.h"
#include "gui/WidgetIcon.h"
#include "gui/WidgetLabel.h"
#include "gui/WidgetScrollBox.h"
#include "gui/WidgetSprite.h"
#include "gui/WidgetVBox.h"
#include "math/Transform.h"
#include "platform/App.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Indexed by channel, like the icons and the bytes of a pixel in redraw, so the order matters.
constexpr const char *IMAGE_ICONS[] = {"dialog_image_r.png", "dialog_image_g.png",
                                       "dialog_image_b.png", "dialog_image_a.png"};
// Percentages. Item 0 is a slot that apply_zoom overwrites with the current zoom; preset parses
// the others as numbers.
constexpr const char *IMAGE_ZOOMS[] = {"0", "10", "20", "50", "100", "200", "500", "1000"};
constexpr float IMAGE_ZOOM_MIN = 0.0625f;
constexpr float IMAGE_ZOOM_MAX = 16.0f;
// Room the dialog keeps around itself on the Gui.
constexpr int IMAGE_MARGIN = 64;

// The number of 8-bit channels of the formats whose channels toggle, else 0.
int imageChannels(int format) {
    // The result is also the number of bytes from one pixel to the next in redraw. With 0 the
    // image gets no icons and its pixels are left alone.
    switch (format) {
    case Image::IMAGE_FORMAT_R8: return 1;
    case Image::IMAGE_FORMAT_RG8: return 2;
    case Image::IMAGE_FORMAT_RGB8: return 3;
    case Image::IMAGE_FORMAT_RGBA8: return 4;
    default: return 0;
    }
}

} // namespace

// Records the widget for the destructor, which deletes in reverse order, so a parent has to pass
// through here before its children.
template <class W>
W *WidgetDialogImage::own(W *widget) {
    owned.push_back(widget);
    return widget;
}

// Cells fill in the order of the calls, so a label's place in the grid is decided by when it is
// added.
WidgetLabel *WidgetDialogImage::add_label(Widget *grid, const char *str, int flags) {
    auto *label = own(new WidgetLabel(getGui(), str));
    grid->addChild(label, flags);
    return label;
}

WidgetDialogImage::WidgetDialogImage(Gui *gui, const char *str)
    : WidgetDialog(gui, str ? str : gui ? gui->translate("Image Dialog") : nullptr) {
    auto *column = own(new WidgetVBox(gui, 0, 0));
    addChild(column, 0);
    auto *grid = own(new WidgetGridBox(gui, 5, 4, 4));
    column->addChild(grid, GUI_ALIGN_EXPAND);
    const int value = GUI_ALIGN_LEFT | GUI_ALIGN_EXPAND;

    add_label(grid, "Name: ", GUI_ALIGN_RIGHT);
    name_label = add_label(grid, nullptr, value);
    // Empty boxes fill the row: two labels and three boxes make the five cells, so "Type: " starts
    // the next row.
    for (int i = 0; i < 3; i++)
        grid->addChild(own(new WidgetVBox(gui, 0, 0)), 0);

    add_label(grid, "Type: ", GUI_ALIGN_RIGHT);
    type_label = add_label(grid, nullptr, value);
    add_label(grid, "Mip: ", GUI_ALIGN_RIGHT);
    mipmaps = own(new WidgetComboBox(gui));
    grid->addChild(mipmaps, value);
    grid->addChild(own(new WidgetVBox(gui, 4, 4)), 0);

    add_label(grid, "Size: ", GUI_ALIGN_RIGHT);
    size_label = add_label(grid, nullptr, value);
    add_label(grid, "Zoom: ", GUI_ALIGN_RIGHT);
    zooms = own(new WidgetComboBox(gui));
    for (const char *item : IMAGE_ZOOMS)
        zooms->addItem(item);
    grid->addChild(zooms, value);
    channels = own(new WidgetHBox(gui, 0, 0));
    grid->addChild(channels, 0);

    const std::string path = gui ? gui->getPath() : "";
    for (int i = 0; i < NUM_CHANNELS; i++) {
        icons[i] = own(new WidgetIcon(gui, (path + IMAGE_ICONS[i]).c_str()));
        icons[i]->setToggleable(1);
        // Toggles start on and show never resets them, so a channel switched off stays off for the
        // next image.
        icons[i]->setToggled(1);
        icons[i]->setCallback(GUI_CLICKED, new WidgetCallbackVoid<WidgetDialogImage>(
                                               this, &WidgetDialogImage::redraw));
    }
    // The view is not added to the dialog here; show adds it once there is an image.
    view = own(new WidgetScrollBox(gui, 0, 0));
    sprite = own(new WidgetSprite(gui));
    view->addChild(sprite, GUI_ALIGN_CENTER);

    mipmaps->setCallback(GUI_CLICKED, new WidgetCallbackVoid<WidgetDialogImage>(
                                          this, &WidgetDialogImage::redraw));
    zooms->setCallback(GUI_CLICKED, new WidgetCallbackVoid<WidgetDialogImage>(
                                        this, &WidgetDialogImage::preset));
    sprite->setCallback(GUI_PRESSED, new WidgetCallbackVoid<WidgetDialogImage>(
                                         this, &WidgetDialogImage::dragged));
}

// Children before their parents, each leaving its box (the channel icons and the view may
// be out of the dialog).
WidgetDialogImage::~WidgetDialogImage() {
    for (auto it = owned.rbegin(); it != owned.rend(); ++it)
        delete *it;
}

const char *WidgetDialogImage::getNameText() const {
    return name_label->getText();
}

const char *WidgetDialogImage::getTypeText() const {
    return type_label->getText();
}

const char *WidgetDialogImage::getSizeText() const {
    return size_label->getText();
}

void WidgetDialogImage::setImage(const Image &value) {
    texture.clear();
    image = value;
    show();
}

// A null or empty name just clears the image, and show then leaves the dialog in its empty state.
// A failed load is logged and forgets the name as well.
void WidgetDialogImage::setTexture(const char *name) {
    image.clear();
    texture = name ? name : "";
    if (!texture.empty() && !image.load(texture.get())) {
        Log::error("WidgetDialogImage::setTexture(): can't load \"%s\" image\n", texture.get());
        texture.clear();
    }
    show();
}

/* Showing.
 */

void WidgetDialogImage::show() {
    name_label->setText("");
    type_label->setText("");
    size_label->setText("");
    // The previous image may have used fewer than four icons, so only those now in the box are
    // removed.
    for (WidgetIcon *icon : icons) {
        if (icon->getParent() == channels)
            channels->removeChild(icon);
    }
    if (view->getParent())
        removeChild(view);
    sprite->setImage(Image());
    if (!image.isLoaded()) {
        zoom = 1.0f;
        zooms->setItemText(0, "100%");
        zooms->setCurrentItem(0);
        return;
    }

    char text[512];
    // The labels are written before the conversions below, so they describe the image as it was
    // given. A long name is cut to fit the buffer.
    std::snprintf(text, sizeof(text), "%s (%s)", String::basename(texture.get()).get(),
                  String::memory(image.getSize()).get());
    name_label->setText(text);
    const char *format = image.getFormatName();
    const int w = image.getWidth(), h = image.getHeight();
    switch (image.getType()) {
    case Image::IMAGE_2D:
        std::snprintf(text, sizeof(text), "2D %s", format);
        type_label->setText(text);
        std::snprintf(text, sizeof(text), "%dx%d", w, h);
        break;
    case Image::IMAGE_3D:
        std::snprintf(text, sizeof(text), "3D %s", format);
        type_label->setText(text);
        std::snprintf(text, sizeof(text), "%dx%dx%d", w, h, image.getDepth());
        break;
    case Image::IMAGE_CUBE:
        std::snprintf(text, sizeof(text), "Cube %s", format);
        type_label->setText(text);
        std::snprintf(text, sizeof(text), "%dx%d", w, h);
        break;
    case Image::IMAGE_2D_ARRAY:
        std::snprintf(text, sizeof(text), "Array %s", format);
        type_label->setText(text);
        std::snprintf(text, sizeof(text), "%dx%dx%d", w, h, image.getNumLayers());
        break;
    default:
        text[0] = '\0';
        break;
    }
    size_label->setText(text);
    if (image.getType() != Image::IMAGE_2D)
        image.convertToType(Image::IMAGE_2D);

    // The toggles edit 8-bit channels directly, so 16-bit formats are narrowed and packed ones
    // unpacked first. The icons and the mipmap list below follow the converted image.
    switch (image.getFormat()) {
    case Image::IMAGE_FORMAT_R16: image.convertToFormat(Image::IMAGE_FORMAT_R8); break;
    case Image::IMAGE_FORMAT_RG16: image.convertToFormat(Image::IMAGE_FORMAT_RG8); break;
    case Image::IMAGE_FORMAT_RGB16: image.convertToFormat(Image::IMAGE_FORMAT_RGB8); break;
    case Image::IMAGE_FORMAT_RGBA16: image.convertToFormat(Image::IMAGE_FORMAT_RGBA8); break;
    default:
        if (image.isCombinedFormat())
            image.decombine();
        else if (image.isCompressedFormat())
            image.decompress();
        break;
    }
    for (int i = 0; i < imageChannels(image.getFormat()); i++)
        channels->addChild(icons[i], 0);

    mipmaps->clearItems();
    for (int level = 0; level < image.getNumMipmaps(); level++) {
        std::snprintf(text, sizeof(text), "%d", level);
        mipmaps->addItem(text);
    }
    mipmaps->setCurrentItem(0);

    // The zoom that fits the image on the Gui beside the rest of the dialog.
    Gui *gui = getGui();
    int chrome_w = getWidth() + IMAGE_MARGIN, chrome_h = getHeight() + IMAGE_MARGIN;
    // When the view is smaller than the dialog both ways, its size is taken out of the dialog's.
    // With a dialog 400 wide, a view of 300 and a Gui of 1000, chrome_w is 400 + 64 - 300 = 164,
    // and an image 2000 wide fits at 836 / 2000 = 0.418.
    if (view->getWidth() < getWidth() && view->getHeight() < getHeight()) {
        chrome_w -= view->getWidth();
        chrome_h -= view->getHeight();
    }
    // Starting at 1 means a small image is not enlarged. If the Gui has no room the value can drop
    // to zero or below, and apply_zoom clamps it.
    float fit = 1.0f;
    if (gui) {
        fit = std::min(fit, float(gui->getWidth() - chrome_w) / float(image.getWidth()));
        fit = std::min(fit, float(gui->getHeight() - chrome_h) / float(image.getHeight()));
    }
    redraw();
    view->showPosition(sprite, 0, 0, 1, 1);
    addChild(view, GUI_ALIGN_EXPAND);
    apply_zoom(fit);
}

/* The view.
 */

void WidgetDialogImage::redraw() {
    // The frame counter is stopped during the pixel work and started again at the end, so an early
    // return between the two would leave it stopped.
    App *app = App::get();
    if (app)
        app->stopFps();
    sprite->setImage(Image());
    int on[NUM_CHANNELS];
    for (int i = 0; i < NUM_CHANNELS; i++)
        on[i] = icons[i]->isToggled();
    // Without mipmaps the upper bound is max(0 - 1, 0) = 0, so the level is valid whatever the
    // list returns.
    const int level =
        std::clamp(mipmaps->getCurrentItem(), 0, std::max(image.getNumMipmaps() - 1, 0));
    Image picture;
    if (level == 0 || !image.isLoaded()) {
        picture = image;
    } else {
        // A smaller level is stretched to the size of level 0, so zoom and scrolling do not depend
        // on the level: level 3 of a 256x256 image is 32x32 and is shown at 256x256. The copy
        // relies on both sides having the same size and format.
        picture.create2D(image.getWidth(level), image.getHeight(level), image.getFormat(), 1, 0);
        std::memcpy(picture.getPixels(), image.getPixels(level), image.getMipmapSize(level));
        picture.resize(image.getWidth(), image.getHeight());
    }
    const int count = imageChannels(picture.getFormat());
    // An absent channel may still be toggled off from an earlier image; the loop then runs but
    // changes nothing for it.
    if (count > 0 && !(on[0] && on[1] && on[2] && on[3])) {
        unsigned char *p = picture.getPixels();
        const size_t pixels = size_t(picture.getWidth()) * size_t(picture.getHeight());
        // Alpha on its own is shown as opaque gray: (10, 20, 30, 128) becomes (128, 128, 128,
        // 255).
        const int alpha_only = count == 4 && !on[0] && !on[1] && !on[2] && on[3];
        for (size_t i = 0; i < pixels; i++, p += count) {
            if (alpha_only) {
                p[0] = p[1] = p[2] = p[3];
                p[3] = 255;
                continue;
            }
            for (int c = 0; c < std::min(count, 3); c++) {
                if (!on[c])
                    p[c] = 0;
            }
            // Alpha switched off means opaque, not zero, which is why the loop above stops at
            // three channels.
            if (count == 4 && !on[3])
                p[3] = 255;
        }
    }
    sprite->setImage(picture);
    if (app)
        app->startFps();
}

// Changes the zoom while keeping the point at the middle of the view in place. The old size and
// centre are read first, because the resizing below changes them.
void WidgetDialogImage::apply_zoom(float value) {
    const float old = zoom;
    const int width = getWidth(), height = getHeight();
    const int center_x = view->getHScrollFrameSize() / 2 + view->getHScrollValue();
    const int center_y = view->getVScrollFrameSize() / 2 + view->getVScrollValue();
    zoom = std::clamp(value, IMAGE_ZOOM_MIN, IMAGE_ZOOM_MAX);

    Gui *gui = getGui();
    const float image_w = float(std::max(image.getWidth(), 1));
    const float image_h = float(std::max(image.getHeight(), 1));
    const float wanted_w = image_w * zoom, wanted_h = image_h * zoom;
    // What the Gui leaves for the view beside the rest of the dialog.
    const int rest_w = width + IMAGE_MARGIN - view->getWidth();
    const int rest_h = height + IMAGE_MARGIN - view->getHeight();
    const float room_w = gui ? float(gui->getWidth() - rest_w) : wanted_w;
    const float room_h = gui ? float(gui->getHeight() - rest_h) : wanted_h;
    // Each side is limited separately: an image of 1000x100 at zoom 1 with room for 836x600 gets a
    // view of 836x100. Without a Gui the room equals the wanted size, so the other branch runs.
    if (room_w < wanted_w || room_h < wanted_h) {
        view->setWidth(int(std::min(zoom, room_w / image_w) * image_w));
        view->setHeight(int(std::min(zoom, room_h / image_h) * image_h));
    } else {
        // The conversion to int truncates, and the extra pixel makes up for it: 333 * 0.5 = 166.5
        // gives 167.
        view->setWidth(int(wanted_w) + 1);
        view->setHeight(int(wanted_h) + 1);
    }

    sprite->setTransform(scale(zoom, zoom, 1.0f));
    // The new dialog size is needed by the next step, which moves the dialog by half its growth to
    // keep its centre: from 400 to 500 wide, it moves 50 to the left.
    arrange();
    setPosition(getPositionX() - (getWidth() - width) / 2,
                getPositionY() - (getHeight() - height) / 2);
    // Uses the clamped zoom, so at a limit the ratio is 1 and the centre stays. From zoom 1 to 2,
    // a centre at 200 moves to 400, and half the frame is subtracted to get the scroll value.
    const float ratio = old > 0.0f ? zoom / old : 1.0f;
    view->setHScrollValue(int(float(center_x) * ratio) - view->getHScrollFrameSize() / 2);
    view->setVScrollValue(int(float(center_y) * ratio) - view->getVScrollFrameSize() / 2);

    char text[32];
    std::snprintf(text, sizeof(text), "%.0f%%", double(zoom) * 100.0);
    // Item 0 shows the rounded zoom, 0.418 as "42%", and is selected again after each change,
    // presets included.
    zooms->setItemText(0, text);
    zooms->setCurrentItem(0);
}

// Item 0 is ignored because it only reports the zoom; "50" gives 0.5.
void WidgetDialogImage::preset() {
    const int item = zooms->getCurrentItem();
    if (item > 0)
        apply_zoom(float(std::atof(zooms->getItemText(item))) / 100.0f);
}

// A left drag pans the view, a right drag zooms: down enlarges, up shrinks.
void WidgetDialogImage::dragged() {
    Gui *top = getParentGui();
    if (top == nullptr)
        return;
    const int buttons = Gui::getMouseButton();
    if (buttons & App::BUTTON_LEFT) {
        const int scale = view->getScrollScale();
        // Subtracting makes the image follow the mouse: a move to the right lowers the scroll
        // value.
        view->setHScrollValue(view->getHScrollValue() - top->getMouseDX() * scale);
        view->setVScrollValue(view->getVScrollValue() - top->getMouseDY() * scale);
    } else if (buttons & App::BUTTON_RIGHT) {
        // One percent of the current zoom per pixel: 10 pixels down at zoom 2 give 2.2, 10 up give
        // 1.8.
        apply_zoom((1.0f + 0.01f * float(top->getMouseDY())) * zoom);
    }
}
