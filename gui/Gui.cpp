// The Gui's life, its frame and its look; resources, focus and drawing have files of their own.

#include "gui/Gui.h"

#include "corelib/DestroyListeners.h"
#include "corelib/Log.h"
#include "gui/Font.h"
#include "gui/FontRich.h"
#include "gui/FontWrap.h"
#include "gui/GuiFontManager.h"
#include "gui/GuiShared.h"
#include "gui/WidgetVBox.h"
#include "platform/Ffp.h"
#include "render/resources/TextureImage.h"

#include <cstring>

// The process-wide state every Gui works on. The constructor enters each Gui in its guis set, and
// the destructor that empties the set calls release.
GuiShared gui_shared;

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The bytes of six or eight hexadecimal digits; false for any other text.
bool readColor(const char *str, unsigned char (&rgba)[4]) {
    // Rgba may be partly written when a later digit fails, so callers must use it only after true.
    // "#869caa" gives 134, 156, 170 and alpha 255.
    if (str == nullptr)
        return false;
    if (*str == '#')
        str++;
    size_t length = strlen(str);
    if (length != 6 && length != 8)
        return false;
    // Six digits never reach index 3, so alpha stays opaque; with eight, the last pair (i = 6)
    // overwrites it.
    rgba[3] = 255;
    for (size_t i = 0; i < length; i += 2) {
        int high = hexDigit(str[i]), low = hexDigit(str[i + 1]);
        if (high < 0 || low < 0)
            return false;
        rgba[i / 2] = (unsigned char)(high * 16 + low);
    }
    return true;
}

// Ignores the result of parseColor, so it suits only literals known to be well formed. It can run
// in the constructor's initialiser list because parseColor is static.
vec4 colorOf(const char *text) {
    vec4 color;
    Gui::parseColor(text, color);
    return color;
}

// Speeds are at least 1e-6 per second; NaN as well.
float guiSpeed(float speed) {
    // The test is written so that NaN, for which the comparison is false, falls to the lower
    // bound; testing speed < 1e-6f instead would let NaN through.
    return speed >= 1e-6f ? speed : 1e-6f;
}

// The cell (u, v) of each cursor kind in the 4 x 4 grid of the mouse image.
struct GuiCursorCell {
    float u, v;
};

// Indexed by GUI_CURSOR_*, so the order must follow that enum. The first two entries are equal:
// GUI_CURSOR_NONE is never drawn, and its slot doubles as the arrow for unknown cursors.
constexpr GuiCursorCell GUI_CURSOR_CELLS[] = {
    {0.0f, 0.0f},   {0.0f, 0.0f},   {0.25f, 0.0f},  {0.5f, 0.0f},  {0.0f, 0.25f}, {0.25f, 0.25f},
    {0.5f, 0.25f},  {0.75f, 0.25f}, {0.0f, 0.5f},   {0.25f, 0.5f}, {0.5f, 0.5f},
};

} // namespace

void GuiShared::release() {
    for (auto &[name, cached] : fonts)
        delete cached;
    // Deleting a skin frees only its path and pointer array; the images are plain pointers and go
    // through the reference table below.
    for (auto &[path, cached] : skins)
        delete cached;
    for (auto &[texture, count] : references)
        delete texture;
    fonts.clear();
    skins.clear();
    references.clear();
    textures.clear();
    resources.clear();
    transforms.clear();
    delete font_wrap;
    delete font_rich;
    delete font_manager;
    // The next Gui's constructor tests font_wrap for null, so the pointers must be reset for the
    // three objects to be made again.
    font_wrap = nullptr;
    font_rich = nullptr;
    font_manager = nullptr;
}

Gui::Gui()
    : default_color(colorOf("#ddddff")), focused_color(colorOf("#ffffff")),
      disabled_color(colorOf("#869caa")), transparent_color(colorOf("#869caa")),
      tooltip_color(colorOf("#000000")) {
    GuiShared &shared = gui_shared;
    // Any new Gui resets the button and grab for all of them, while the shared focus is left as it
    // is.
    shared.button = 0;
    shared.grab = 0;
    shared.guis.insert(this);
    root = new WidgetVBox(this);
    root->setFlags(GUI_ALIGN_EXPAND);
    // font_wrap stands for all three objects: they are made together here and deleted together in
    // release.
    if (shared.font_wrap == nullptr) {
        shared.font_manager = new GuiFontManager(this);
        shared.font_rich = new FontRich(shared.font_manager);
        shared.font_wrap = new FontWrap();
    }
}

Gui::~Gui() {
    DestroyListeners::notify(this);
    save_dictionary();
    GuiShared &shared = gui_shared;
    // Erased before the font manager is handed on, so that begin() below can only name another
    // Gui.
    shared.guis.erase(this);
    // Rich text goes on naming fonts through a Gui that lives.
    if (shared.font_manager && shared.font_manager->getGui() == this)
        shared.font_manager->setGui(shared.guis.empty() ? nullptr : *shared.guis.begin());
    delete root;
    root = nullptr;
    if (!widgets.empty()) {
        Log::error("Gui::~Gui(): %d widgets is not removed from GUI\n", int(widgets.size()));
        // These widgets outlive the Gui; a null gui keeps them from reaching it through a dangling
        // pointer.
        for (const Widget *widget : widgets)
            const_cast<Widget *>(widget)->gui = nullptr;
        widgets.clear();
    }
    if (shared.guis.empty())
        shared.release();
}

int Gui::init() {
    // The path must already be set and end with its slash, since file names are appended directly.
    // The font may stay null, which the frame methods test for.
    font = loadFont((path + FONT_FILE).get());
    skin = loadSkin(path.get());
    setResource((path + "gui.rc").get());
    return 1;
}

/* The frame.
 */

void Gui::setSize(int new_width, int new_height) {
    width = new_width > 0 ? new_width : 0;
    height = new_height > 0 ? new_height : 0;
}

void Gui::beginFrame(int new_width, int new_height) {
    setSize(new_width, new_height);
    if (font)
        font->begin(width, height);
}

void Gui::endFrame() {
    if (font)
        font->end();
}

void Gui::update(float ifps) {
    time += ifps;
    root->update(ifps);
}

void Gui::destroy(int all) {
    GuiShared &shared = gui_shared;
    if (all) {
        // The caches belong to every Gui, so this affects the others too. Entries stay in place
        // and pointers to them remain valid; a null font is skipped.
        for (auto &[name, cached] : shared.fonts) {
            if (cached)
                cached->clear();
        }
        for (auto &[texture, count] : shared.references)
            texture->destroyTexture();
    }
    if (material)
        material->clear();
    // A widget's clear may touch the registry: walk a copy.
    std::vector<const Widget *> registered(widgets.begin(), widgets.end());
    for (const Widget *widget : registered) {
        // An earlier clear may have removed this widget, so the copied pointer is looked up in the
        // registry before it is used.
        if (isWidget(widget))
            const_cast<Widget *>(widget)->clear();
    }
}

void Gui::setMouse(int x, int y, int button, int show) {
    gui_shared.button = button;
    mouse_show = show;
    // The deltas need the previous position, so they come before it is overwritten: from 100 to
    // 108 gives 8.
    mouse_dx = x - mouse_x;
    mouse_dy = y - mouse_y;
    mouse_x = x;
    mouse_y = y;
    overlapped_focus = nullptr;
}

void Gui::render(int x, int y, int button, int show) {
    setMouse(x, y, button, show);
    render();
}

void Gui::render() {
    // A hidden root skips everything below, so queued callbacks, the tooltip and the cursor choice
    // wait for a visible frame.
    if (root->isHidden())
        return;
    if (material)
        material->begin();
    std::vector<mat4> &transforms = gui_shared.transforms;
    // The stack is shared, so each render starts it afresh with one base entry: identity with a
    // material, otherwise the current fixed-function transform.
    transforms.clear();
    mat4 start;
    start.setIdentity();
    if (material)
        material->setTransform(start);
    else if (Ffp *ffp = Ffp::get())
        ffp->getTransform(start);
    transforms.push_back(start);

    root->arrange();
    root->expand(width, height);
    root->updateMouse(mouse_x, mouse_y);
    root->render(0, 0, width, height);
    setBlendFunc(GUI_BLEND_SRC_ALPHA, GUI_BLEND_ONE_MINUS_SRC_ALPHA);

    // Callbacks run after the walk over the tree, so one that deletes widgets does not disturb the
    // drawing. The tooltip and cursor come last to lie on top.
    run_callbacks();
    update_empty_focus();
    render_tooltip();
    render_cursor();
    // The reset follows the drawing, so a cursor no longer chosen is drawn for one more frame
    // before the arrow returns.
    if (!cursor_set)
        mouse_cursor = GUI_CURSOR_ARROW;
    cursor_set = 0;
    if (material)
        material->end();
}

// A press on empty space belongs to the GUI until the release: the root holds the focus, so
// no widget takes it on the way.
void Gui::update_empty_focus() {
    GuiShared &shared = gui_shared;
    int inside = mouse_x >= 0 && mouse_x < width && mouse_y >= 0 && mouse_y < height;
    if (shared.focus == nullptr && shared.button != 0 && shared.grab == 0 && inside) {
        shared.grab = 1;
        shared.focus = root;
    } else if (shared.focus == root && shared.button == 0) {
        shared.grab = 0;
        shared.focus = nullptr;
    }
    // Tested after the release branch, so the top permanent focus regains the focus in the same
    // call that drops the root's.
    if (shared.focus == nullptr && !permanent_focus.empty())
        permanent_focus.back()->setFocus();
}

void Gui::setToolTip(int x, int y, const char *text) {
    tooltip_x = x;
    tooltip_y = y;
    tooltip_text = text ? text : "";
}

void Gui::render_tooltip() {
    if (tooltip_text.empty())
        return;
    FontRich *rich = gui_shared.font_rich;
    // The rich-text layout is shared by every Gui, so settings left by another user are reset
    // before parsing.
    rich->setOutline(0);
    rich->setHSpacing(0);
    rich->setVSpacing(0);
    int w = 0, h = 0;
    if (font)
        rich->parse(font, tooltip_size, 1.0f, 0, tooltip_color, tooltip_text.get(), w, h);
    else
        rich->clear();
    TextureImage *image = getSkinImage(SKIN_TOOLTIP);
    int hw = image ? image->getWidth() / 2 : 0;
    int hh = image ? image->getHeight() / 2 : 0;
    pushTransform();
    // The box starts half a skin image up and left, so the text itself lands on the tooltip
    // position: with x 100 and hw 8, the box starts at 92 and the text at 100.
    translateTransform(tooltip_x - hw, tooltip_y - hh);
    beginTriangles(getTexture(SKIN_TOOLTIP));
    renderBox(hw, hh, w + 2 * hw, h + 2 * hh, 0.0f, 0.0f, 1.0f, 1.0f,
              vec4(1.0f, 1.0f, 1.0f, tooltip_alpha));
    endTriangles();
    rich->render(hw, hh);
    popTransform();
    // A tooltip lasts one render; setToolTip must be called again for each frame that shows it.
    tooltip_text.clear();
}

void Gui::render_cursor() {
    if (!mouse_show)
        return;
    if (mouse_sprite) {
        mouse_sprite->arrange();
        mouse_sprite->setPosition(mouse_x - mouse_sprite->getWidth() / 2,
                                  mouse_y - mouse_sprite->getHeight() / 2);
        mouse_sprite->render();
        return;
    }
    TextureImage *image = getSkinImage(SKIN_MOUSE);
    if (mouse_cursor == GUI_CURSOR_NONE || image == nullptr)
        return;
    int cursor = mouse_cursor >= 0 && mouse_cursor <= GUI_CURSOR_SCALE ? mouse_cursor : 0;
    const GuiCursorCell &cell = GUI_CURSOR_CELLS[cursor];
    // A cell is a quarter of the image, so an eighth is half a cell. A 128-pixel image gives w 16:
    // a 32-pixel quad, unscaled and centred on the mouse.
    int w = image->getWidth() / 8, h = image->getHeight() / 8;
    const vec4 white(1.0f);
    beginTriangles(image->getTexture());
    renderQuad(float(mouse_x - w), float(mouse_y - h), cell.u, cell.v, white, white,
               float(mouse_x + w), float(mouse_y + h), cell.u + 0.25f, cell.v + 0.25f, white,
               white);
    endTriangles();
}

/* The tree.
 */

void Gui::addChild(Widget *widget, int flags) {
    root->addChild(widget, flags);
}

void Gui::removeChild(Widget *widget) {
    root->removeChild(widget);
}

void Gui::replaceChild(Widget *widget, Widget *old, int flags) {
    root->replaceChild(widget, old, flags);
}

int Gui::isChild(const Widget *widget) const {
    return root->isChild(widget);
}

int Gui::getNumChilds() const {
    return root->getNumChilds();
}

Widget *Gui::getChild(int num) const {
    return root->getChild(num);
}

void Gui::setEnabled(int value) {
    root->setEnabled(value);
}

int Gui::isEnabled() const {
    return root->isEnabled();
}

void Gui::setHidden(int value) {
    root->setHidden(value);
}

int Gui::isHidden() const {
    return root->isHidden();
}

/* The look.
 */

void Gui::setExposeSpeed(float speed) {
    expose_speed = guiSpeed(speed);
}

void Gui::setDefaultSize(int size) {
    if (size > Widget::MAX_FONT_SIZE || size < -Widget::MAX_FONT_SIZE)
        Log::error("Gui::setDefaultSize(): bad size %d\n", size);
    default_size = std::clamp(size, -Widget::MAX_FONT_SIZE, Widget::MAX_FONT_SIZE);
}

void Gui::setFadeInSpeed(float speed) {
    fade_in_speed = guiSpeed(speed);
}

void Gui::setFadeOutSpeed(float speed) {
    fade_out_speed = guiSpeed(speed);
}

void Gui::setMouseCursor(int cursor) {
    mouse_cursor = cursor;
    cursor_set = 1;
}

vec4 Gui::getColor(const char *str) {
    // parseColor leaves the colour untouched on failure, so this red is what a bad string returns.
    vec4 color(1.0f, 0.0f, 0.0f, 1.0f);
    if (!parseColor(str, color))
        Log::error("Gui::getColor(): bad color format \"%s\"\n", str ? str : "");
    return color;
}

int Gui::parseColor(const char *str, vec4 &color) {
    unsigned char rgba[4];
    if (!readColor(str, rgba))
        return 0;
    color = vec4(rgba[0] / 255.0f, rgba[1] / 255.0f, rgba[2] / 255.0f, rgba[3] / 255.0f);
    return 1;
}
