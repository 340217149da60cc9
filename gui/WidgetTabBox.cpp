/*
 * Shows a row of tab buttons above a stack of pages, one page to a button, and forwards child, key
 * and layout calls to those pages. arrange measures the buttons and sets tab_height, which expand,
 * hit testing and drawing all read, so it has to run before them. The buttons take the mouse in
 * updateMouse, while the current page gets it during render. setCurrentTab records the previous
 * tab and the switch time, and render_pages works out the slide between the two pages from them. A
 * tab is hidden when its page is, and hidden tabs take no part in layout, hit testing or drawing.
 */
#include "gui/WidgetTabBox.h"

#include "corelib/Log.h"
#include "gui/Gui.h"
#include "gui/WidgetFocusLoan.h"
#include "gui/WidgetTexture.h"
#include "gui/WidgetVBox.h"
#include "math/Transform.h"
#include "platform/App.h"
#include "render/resources/TextureImage.h"

#include <algorithm>
#include <tuple>

namespace {

// Below this hover factor a tab shows no highlight.
constexpr float TAB_HOVER_MIN = 1e-6f;
// Where the pages that get no mouse during a slide see it.
constexpr int TAB_NO_MOUSE = -1000000;

} // namespace

WidgetTabBox::WidgetTabBox(Gui *gui, int space_x, int space_y)
    : Widget(WIDGET_TABBOX, gui),
      space{short(std::max(space_x, 0)), short(std::max(space_y, 0))} {}

WidgetTabBox::~WidgetTabBox() {
    release_texture();
    clearTabs();
}

/* Tabs.
 */

int WidgetTabBox::addTab(const char *text, int icon) {
    if (tabs.size() >= MAX_ITEMS) {
        Log::error("WidgetTabBox::addTab(): too many tabs\n");
        return -1;
    }
    Tab tab;
    tab.text = text ? text : "";
    tab.texture = icon;
    tab.page = std::make_unique<WidgetVBox>(getGui(), space[0], space[1]);
    // A new page starts with the box's present spacing and padding; setSpace and setPadding later
    // reach every page, so all pages stay alike.
    tab.page->setPadding(padding[0], padding[1], padding[2], padding[3]);
    tab.page->setFlags(GUI_ALIGN_EXPAND);
    tab.page->setParent(this);
    tabs.push_back(std::move(tab));
    previous = current;
    current = int(tabs.size()) - 1;
    // A switch time this far back puts the slide in render_pages long past its end, so the new
    // page appears at once. Adding a tab selects it but does not run GUI_CHANGED.
    switch_time = -1e9f;
    return current;
}

void WidgetTabBox::delete_page(Tab &tab) {
    // The page is detached while it still exists; the reset then frees it, as the tab is its
    // owner.
    detach(tab.page.get());
    tab.page.reset();
}

void WidgetTabBox::removeTab(int num) {
    if (!is_tab(num))
        return;
    delete_page(tabs[size_t(num)]);
    tabs.erase(tabs.begin() + num);
    if (current < num)
        return;
    // Removing the current tab selects the last one left, or -1 when none is. Equal indices also
    // rule out a slide from a page that is gone.
    current = previous = int(tabs.size()) - 1;
    switch_time = -1e9f;
    runCallback(GUI_CHANGED);
}

// Runs from the destructor as well, and tells no callback that the selection is gone.
void WidgetTabBox::clearTabs() {
    for (Tab &tab : tabs)
        delete_page(tab);
    tabs.clear();
    current = previous = -1;
    switch_time = -1e9f;
}

void WidgetTabBox::setTabHidden(int num, int hidden) {
    // The page's own flag is the only record of a hidden tab, and the button follows it. Hiding
    // the current tab does not select another: the page area is then drawn empty.
    if (is_tab(num))
        tabs[size_t(num)].page->setHidden(hidden);
}

int WidgetTabBox::isTabHidden(int num) const {
    return is_tab(num) ? tabs[size_t(num)].page->isHidden() : 0;
}

void WidgetTabBox::setTabText(int num, const char *text) {
    if (is_tab(num))
        tabs[size_t(num)].text = text ? text : "";
}

const char *WidgetTabBox::getTabText(int num) const {
    return is_tab(num) ? tabs[size_t(num)].text.get() : nullptr;
}

void WidgetTabBox::setTabTexture(int num, int icon) {
    if (is_tab(num))
        tabs[size_t(num)].texture = icon;
}

int WidgetTabBox::getTabTexture(int num) const {
    return is_tab(num) ? tabs[size_t(num)].texture : -1;
}

void WidgetTabBox::setCurrentTab(int num) {
    // Choosing the tab that is already current neither restarts the slide nor runs the callback.
    if (num == current || !is_tab(num))
        return;
    Gui *gui = getGui();
    switch_time = gui ? gui->getTime() : 0.0f;
    previous = current;
    current = num;
    tabs[size_t(num)].page->expose(switch_time);
    // The callback comes last: a handler sees the finished switch, and nothing here reads the tabs
    // after it has run.
    runCallback(GUI_CHANGED);
}

const char *WidgetTabBox::getCurrentTabText() const {
    return is_tab(current) ? tabs[size_t(current)].text.get() : nullptr;
}

WidgetVBox *WidgetTabBox::get_current_page() const {
    return is_tab(current) ? tabs[size_t(current)].page.get() : nullptr;
}

void WidgetTabBox::setSpace(int x, int y) {
    space[0] = short(std::max(x, 0));
    space[1] = short(std::max(y, 0));
    for (Tab &tab : tabs)
        tab.page->setSpace(space[0], space[1]);
}

void WidgetTabBox::setPadding(int left, int right, int top, int bottom) {
    padding[0] = short(left);
    padding[1] = short(right);
    padding[2] = short(top);
    padding[3] = short(bottom);
    for (Tab &tab : tabs)
        tab.page->setPadding(padding[0], padding[1], padding[2], padding[3]);
}

/* The icon strip, a shared GUI texture.
 */

void WidgetTabBox::release_texture() {
    Gui::releaseTexture(texture);
    texture = nullptr;
}

void WidgetTabBox::setTexture(const char *name) {
    // The old texture is released before the pointer is overwritten. A name, an image and a
    // resource are alternative sources, so each setter clears what the others left.
    release_texture();
    texture_name = name ? name : "";
    texture_resource = nullptr;
    if (getGui() && !texture_name.empty())
        texture = getGui()->loadTexture(texture_name.get());
}

void WidgetTabBox::setImage(const Image &image) {
    release_texture();
    texture_name = "";
    texture_resource = nullptr;
    if (getGui())
        texture = getGui()->createTexture(image);
}

const Image &WidgetTabBox::getImage() const {
    return WidgetTexture::getImage(texture);
}

void WidgetTabBox::setTextureResource(const char **resource) {
    release_texture();
    texture_name = "";
    texture_resource = resource;
    if (getGui() && resource)
        texture = getGui()->loadTexture(resource);
}

int WidgetTabBox::get_num_icons() const {
    const int w = texture ? texture->getWidth() : 0;
    // Icons are square and stacked downwards, so the strip's width is the icon size: 32x128 holds
    // 4 icons, and 32x20 holds none.
    return w > 0 ? texture->getHeight() / w : 0;
}

// A strip without a whole icon counts as no strip.
int WidgetTabBox::get_icon_size() const {
    return get_num_icons() > 0 ? texture->getWidth() : 0;
}

int WidgetTabBox::has_icon(const Tab &tab) const {
    return tab.texture >= 0 && get_num_icons() > 0;
}

/* Children: the current page's.
 */

void WidgetTabBox::addChild(Widget *widget, int flags) {
    if (WidgetVBox *page = get_current_page())
        page->addChild(widget, flags);
    else
        Log::error("WidgetTabBox::addChild(): there is no current tab\n");
}

void WidgetTabBox::removeChild(Widget *widget) {
    // The box does not record which page holds a widget, so every page is asked, hidden ones
    // included.
    for (Tab &tab : tabs)
        tab.page->removeChild(widget);
}

void WidgetTabBox::replaceChild(Widget *widget, Widget *old, int flags) {
    for (Tab &tab : tabs)
        tab.page->replaceChild(widget, old, flags);
}

int WidgetTabBox::isChild(const Widget *widget) const {
    // The box counts as its own child here, and widgets on any page are found, whereas
    // getNumChilds and getChild look at the current page alone.
    return widget && (widget == this ||
                      std::any_of(tabs.begin(), tabs.end(),
                                  [widget](const Tab &tab) { return tab.page->isChild(widget); }));
}

int WidgetTabBox::getNumChilds() const {
    WidgetVBox *page = get_current_page();
    return page ? page->getNumChilds() : 0;
}

Widget *WidgetTabBox::getChild(int num) const {
    WidgetVBox *page = get_current_page();
    return page ? page->getChild(num) : nullptr;
}

void WidgetTabBox::expose(float time) {
    for (Tab &tab : tabs) {
        if (!tab.page->isHidden())
            tab.page->expose(time);
    }
    Widget::expose(time);
}

void WidgetTabBox::update(float ifps) {
    // Pages behind the current one are updated too, so their contents keep running while out of
    // sight.
    for (Tab &tab : tabs) {
        if (!tab.page->isHidden())
            tab.page->update(ifps);
    }
    Widget::update(ifps);
}

void WidgetTabBox::keyPress(unsigned int key) {
    // The current page sees the key before the box's own handling does.
    if (WidgetVBox *page = get_current_page())
        page->keyPress(key);
    Widget::keyPress(key);
}

int WidgetTabBox::getKeyActivity(unsigned int key) const {
    WidgetVBox *page = get_current_page();
    return page ? page->getKeyActivity(key) : 0;
}

/* Layout: the buttons in a row of the common tab height above the framed page area.
 */

void WidgetTabBox::arrange() {
    Gui *gui = getGui();
    const int ih = get_skin_height(Gui::SKIN_TABBOX), iw = get_skin_width(Gui::SKIN_TABBOX);
    const int bw = gui ? gui->getBorderWidth() : 0, bh = gui ? gui->getBorderHeight() : 0;
    const int icon = get_icon_size();
    int w = 0, h = 0;
    tab_height = 0;
    // Three passes are needed: the first measures each button and finds the tallest, the second
    // gives all of them that height and adds up the widths, and the third arranges the pages and
    // takes the largest.
    for (Tab &tab : tabs) {
        if (tab.page->isHidden())
            continue;
        int tw = 0, th = 0;
        get_text_size(tab.text.get(), tw, th);
        // With a 64x64 skin image, a 50x16 text gets a width of 50 + 16 = 66, or 98 with a 32
        // pixel icon. A very short text still gets 32, half the image's width.
        tab.width = std::max(tw + ih / 4 + (has_icon(tab) ? icon : 0), iw / 2);
        tab.height = th + ih / 4;
        tab_height = std::max({tab_height, tab.height, icon});
    }
    for (Tab &tab : tabs) {
        if (tab.page->isHidden())
            continue;
        tab.height = tab_height;
        w += tab.width;
    }
    // The border is taken off because resize adds it back, which lets the button row be compared
    // with the pages' inner widths. Buttons of 200 and a border of 8 give 192: a 150 wide page
    // leaves the box at 200, a 220 wide one makes it 228.
    w = std::max(w - bw, 0);
    for (Tab &tab : tabs) {
        if (tab.page->isHidden())
            continue;
        tab.page->arrange();
        w = std::max(w, tab.page->getWidth());
        h = std::max(h, tab.page->getHeight());
    }
    resize(w + bw, h + tab_height + bh);
}

void WidgetTabBox::expand(int width, int height) {
    Gui *gui = getGui();
    // The pages are sized from the box's own size as it stands after this call, not from the
    // arguments. A 300x200 box with 8 pixel borders and 32 pixel tabs leaves them 292x160.
    expand_frame(width, height);
    const int bw = gui ? gui->getBorderWidth() : 0, bh = gui ? gui->getBorderHeight() : 0;
    for (Tab &tab : tabs) {
        if (!tab.page->isHidden())
            tab.page->expand(getWidth() - bw, getHeight() - tab_height - bh);
    }
}

/* The mouse: the buttons here, the current page in render.
 */

int WidgetTabBox::get_tab_at(int x, int y) const {
    if (y < 0 || y >= tab_height)
        return -1;
    int left = 0;
    for (size_t i = 0; i < tabs.size(); i++) {
        const Tab &tab = tabs[i];
        if (tab.page->isHidden())
            continue;
        // The left edge belongs to a button and the right edge to the next one: with widths 66 and
        // 98, x 65 hits the first, 66 the second and 164 none. The result is an index into tabs
        // with hidden ones counted, not a position in the visible row.
        if (x >= left && x < left + tab.width)
            return int(i);
        left += tab.width;
    }
    return -1;
}

void WidgetTabBox::updateMouse(int x, int y) {
    // Read before the base class handles the mouse, since that may move the focus here; this is
    // the widget the focus is given back to.
    Widget *previous_focus = Gui::getFocus();
    Widget::updateMouse(x, y);
    update_hover(x, y);
    if (isFocused() && isEnabled()) {
        update_press(x, y, previous_focus);
    } else if (isFocused()) {
        // A box disabled while it holds the focus drops its grab as well, or the mouse would stay
        // captured by a widget that ignores it.
        Gui::setMouseGrab(0);
        WidgetFocusLoan::giveBack(this, previous_focus);
    }
}

// Each button fades its highlight in and out on its own, continuous when it turns round.
void WidgetTabBox::update_hover(int x, int y) {
    Gui *gui = getGui();
    if (gui == nullptr)
        return;
    Widget *permanent = gui->getPermanentFocus();
    // No button lights up while the box is disabled, while another widget holds the mouse, or
    // while a permanent focus lies on a widget that does not contain this box.
    const int blocked = !isEnabled() || (Gui::getMouseGrab() && !isFocused()) ||
                        (permanent && !isInside(permanent));
    const int hovered = blocked ? -1 : get_tab_at(x, y);
    for (size_t i = 0; i < tabs.size(); i++) {
        Tab &tab = tabs[i];
        const int on = int(i) == hovered;
        // The animation restarts only when the pointer enters or leaves a button; doing it every
        // frame would keep the fade from progressing.
        if (on == tab.entered)
            continue;
        tab.entered = on;
        tab.hover_time = restart_animation(tab.hover_time, on ? gui->getFadeOutSpeed()
                                                              : gui->getFadeInSpeed());
    }
}

void WidgetTabBox::update_press(int x, int y, Widget *previous_focus) {
    const int on = get_tab_at(x, y);
    const int button = Gui::getMouseButton();
    // The bit is taken out of the shared mouse state before the callback, so one double click is
    // reported once. The other bits stay, and the code below can still treat the event as a press.
    if ((button & App::BUTTON_DCLICK) && on >= 0) {
        Gui::setMouseButton(button & ~App::BUTTON_DCLICK);
        runCallback(GUI_DOUBLE_CLICKED);
    }
    // While the grab lasts only the release matters, so dragging across the row with the button
    // held does not switch tabs.
    if (Gui::getMouseGrab()) {
        if (!(Gui::getMouseButton() & App::BUTTON_LEFT))
            Gui::setMouseGrab(0);
    } else if (on < 0) {
        WidgetFocusLoan::giveBack(this, previous_focus);
    } else if (Gui::getMouseButton() & App::BUTTON_LEFT) {
        // Tabs switch on the press, not the release. The grab is taken first, so it is already in
        // place when setCurrentTab runs its callback.
        Gui::setMouseGrab(1);
        setCurrentTab(on);
    }
}

/* Drawing.
 */

void WidgetTabBox::render() {
    render(0, 0, getWidth(), getHeight());
}

void WidgetTabBox::render(int x0, int y0, int x1, int y1) {
    Gui *gui = getGui();
    if (gui == nullptr)
        return;
    const int bw = gui->getBorderWidth(), bh = gui->getBorderHeight();
    pushTransform();
    translateTransform(getPositionX(), getPositionY());
    // The loop below shifts the origin by each button's width; the inner transform is popped after
    // it, so the frame and pages are placed from the box's corner again.
    pushTransform();
    for (size_t i = 0; i < tabs.size(); i++) {
        if (tabs[i].page->isHidden())
            continue;
        render_tab(tabs[i], int(i));
        translateTransform(tabs[i].width, 0);
    }
    popTransform();
    setBlendFunc(GUI_BLEND_SRC_ALPHA, GUI_BLEND_ONE_MINUS_SRC_ALPHA);
    beginTriangles(get_skin_texture(Gui::SKIN_BORDER));
    renderFrame(bw, bh, 0, tab_height, getWidth(), getHeight(), get_color(1));
    endTriangles();
    // The loan spans render_pages because the current page handles its mouse there, and it is
    // settled once the page is done.
    WidgetFocusLoan loan(this, 1);
    translateTransform(bw / 2, tab_height + bh / 2);
    // The clip rectangle moves by the opposite of the translation above, as the page reads it in
    // its own coordinates. With 8 pixel borders and 32 pixel tabs, (0, 0, 300, 200) becomes (-4,
    // -36, 296, 164).
    render_pages(x0 - bw / 2, y0 - tab_height - bh / 2, x1 - bw / 2, y1 - tab_height - bh / 2);
    loan.settle();
    popTransform();
    Widget::render();
}

// The button from the image's left half (its lower quarter for the current tab), the hover
// highlight from the right half, the text and icon centred together.
void WidgetTabBox::render_tab(const Tab &tab, int num) {
    Gui *gui = getGui();
    const int ih = get_skin_height(Gui::SKIN_TABBOX), iw = get_skin_width(Gui::SKIN_TABBOX);
    const int bh = gui->getBorderHeight();
    const float a = get_animation(tab.hover_time, tab.entered);
    const float t = num == current ? 0.5f : 0.0f;
    setBlendFunc(GUI_BLEND_SRC_ALPHA, GUI_BLEND_ONE_MINUS_SRC_ALPHA);
    beginTriangles(get_skin_texture(Gui::SKIN_TABBOX));
    renderBox(iw / 4, ih / 4, tab.width, tab_height, 0.0f, t, 0.5f, t + 0.5f, get_color(1));
    if (a > TAB_HOVER_MIN)
        renderBox(iw / 4, ih / 4, tab.width, tab_height, 0.5f, t, 1.0f, t + 0.5f,
                  get_focused_color(a, 1));
    endTriangles();
    int tw = 0, th = 0;
    get_text_size(tab.text.get(), tw, th);
    const int icon = has_icon(tab) ? get_icon_size() : 0;
    // x is where the text starts, with the icon just left of it. A 98 wide tab with a 50 wide text
    // and a 32 wide icon gives 8 + 32 = 40, so the icon starts at 8 and 8 pixels remain on the
    // right.
    const int x = (tab.width - tw - icon) / 2 + icon, y = (tab_height + bh - th) / 2;
    // Tabs that are not current use the disabled colour, though they can still be clicked, when
    // the GUI has that colour switched on.
    const vec4 color = num != current && gui->isDisabledEnabled()
                           ? get_text_color(gui->getDisabledColor(), a, 1)
                           : get_font_color(a, 1);
    render_text(x, y, color, tab.text.get());
    if (icon)
        render_icon(tab, x - icon, (tab_height + bh - icon) / 2);
}

void WidgetTabBox::render_icon(const Tab &tab, int x, int y) {
    const int size = get_icon_size(), n = get_num_icons();
    // In a strip of 4, icon 1 spans 0.25 to 0.5 of the height. The caller has checked has_icon, so
    // n is not 0 here.
    const float t0 = float(tab.texture) / float(n), t1 = float(tab.texture + 1) / float(n);
    setBlendFunc(GUI_BLEND_SRC_ALPHA, GUI_BLEND_ONE_MINUS_SRC_ALPHA);
    beginTriangles(texture->getTexture());
    renderQuad(x, y, 0.0f, t0, x + size, y + size, 1.0f, t1, get_color(1));
    endTriangles();
}

// Once the switch is over the current page gets the mouse and is clipped; while it lasts both
// pages slide, squeezed across, and neither gets the mouse.
void WidgetTabBox::render_pages(int x0, int y0, int x1, int y1) {
    Gui *gui = getGui();
    WidgetVBox *page = get_current_page();
    if (page == nullptr || page->isHidden())
        return;
    // Squaring makes the slide start slowly and speed up. At an expose speed of 4, k is 0.25 after
    // 0.125 s and reaches 1 after 0.25 s.
    const float s = gui->getExposeSpeed() * (gui->getTime() - switch_time);
    const float k = s * s;
    if (!is_tab(previous) || previous == current || tabs[size_t(previous)].page->isHidden() ||
        k > 1.0f) {
        // The mouse is moved into the page's coordinates by the same offset that render applied to
        // the origin, so hits match what is drawn.
        page->updateMouse(getMouseX() - gui->getBorderWidth() / 2,
                          getMouseY() - tab_height - gui->getBorderHeight() / 2);
        page->render(x0, y0, x1, y1);
        return;
    }
    WidgetVBox *old = tabs[size_t(previous)].page.get();
    old->updateMouse(TAB_NO_MOUSE, TAB_NO_MOUSE);
    page->updateMouse(TAB_NO_MOUSE, TAB_NO_MOUSE);
    const float room = float(getWidth() - gui->getBorderWidth());
    // The pages keep the order of their buttons, so a later tab comes in from the right. With room
    // 292 and k 0.25, the old page covers 0 to 219 and the new one 219 to 292; going back, the new
    // page grows from the left edge instead.
    if (previous < current)
        render_sliding(old, 1.0f - k, page, k, room * (1.0f - k));
    else
        render_sliding(page, k, old, 1.0f - k, room * k);
}

// The left page at x 0 and the right one at right_x, each squeezed to its share across and
// faded by it.
void WidgetTabBox::render_sliding(WidgetVBox *left, float left_scale, WidgetVBox *right,
                                  float right_scale, float right_x) {
    Gui *gui = getGui();
    // Read once before the loop, so each page is faded from the same base and not from the other
    // page's result, and put back at the end for whatever is drawn next.
    const float alpha = gui->getDefaultAlpha();
    for (auto [page, share, x] : {std::tuple{left, left_scale, 0.0f},
                                  std::tuple{right, right_scale, right_x}}) {
        pushTransform();
        mulTransform(translate(x, 0.0f, 0.0f));
        scaleTransform(share, 1.0f);
        gui->setDefaultAlpha(alpha * share);
        page->render();
        popTransform();
    }
    gui->setDefaultAlpha(alpha);
}
