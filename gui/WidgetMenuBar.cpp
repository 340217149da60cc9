/*
 * Lays titles out in a row and shows the menu box of the one pressed or, once a menu is open, the
 * one under the mouse. updateMouse drives it all: it opens and closes items, hands the focus to
 * the menu when the button is released, and closes everything when the focus or the grab is lost.
 * An open menu is a child of the bar's parent or of the Gui, and the item remembers that holder.
 * Menus can be deleted elsewhere, so each item watches its menu and a shared listener clears the
 * pointers in the bars alive.
 */
#include "gui/WidgetMenuBar.h"

#include "corelib/DestroyListeners.h"
#include "corelib/Log.h"
#include "gui/Gui.h"
#include "gui/WidgetMenuBox.h"
#include "gui/WidgetVBox.h"
#include "platform/App.h"

#include <algorithm>

namespace {

// Every bar alive, for the listener that hears of deleted menu boxes.
std::vector<WidgetMenuBar *> &liveMenuBars() {
    // Built on the first call, so it exists before the first bar registers.
    static std::vector<WidgetMenuBar *> bars;
    return bars;
}

} // namespace

WidgetMenuBar::WidgetMenuBar(Gui *gui) : Widget(WIDGET_MENUBAR, gui) {
    // A static initializer runs once, so the listener is added with the first bar and serves the
    // later ones too.
    static const int listening = DestroyListeners::add(&WidgetMenuBar::menu_deleted);
    (void)listening;
    liveMenuBars().push_back(this);
}

WidgetMenuBar::~WidgetMenuBar() {
    // Each item with a menu holds one watch and gives back one, also where two items share a menu.
    for (Item &item : items)
        unwatch(item.menu);
    // Once off the list, the bar is no longer reached by menu_deleted.
    std::erase(liveMenuBars(), this);
}

// A menu box in its destructor is a Widget still: closing it only takes it out of its holder.
void WidgetMenuBar::menu_deleted(const void *object) {
    for (WidgetMenuBar *bar : liveMenuBars()) {
        for (Item &item : bar->items) {
            // The comparison, watch and unwatch all convert to Widget first, so that they use the
            // same address. The loop goes on after a match because several items may name one
            // menu.
            if (static_cast<const Widget *>(item.menu) != object)
                continue;
            // Closing and unwatching both need the pointer, so it is cleared last.
            bar->close_item(item);
            bar->unwatch(item.menu);
            item.menu = nullptr;
        }
    }
}

void WidgetMenuBar::watch(WidgetMenuBox *menu) {
    if (menu)
        DestroyListeners::watch(static_cast<const Widget *>(menu));
}

void WidgetMenuBar::unwatch(WidgetMenuBox *menu) {
    if (menu)
        DestroyListeners::unwatch(static_cast<const Widget *>(menu));
}

/* Items.
 */

int WidgetMenuBar::addItem(const char *str, WidgetMenuBox *menu) {
    if (items.size() >= MAX_ITEMS) {
        Log::error("WidgetMenuBar::addItem(): too many items\n");
        return -1;
    }
    items.push_back({String(str ? str : ""), 0, 0, 0, menu, nullptr});
    watch(menu);
    return int(items.size()) - 1;
}

void WidgetMenuBar::removeItem(int num) {
    Item &item = items[size_t(num)];
    // Must come before the erase: the item holds the only record of where its open menu was added.
    close_item(item);
    unwatch(item.menu);
    items.erase(items.begin() + num);
}

void WidgetMenuBar::clearItems() {
    close_all();
    for (Item &item : items) {
        // Covers menus the bar has not opened as well, which close_all passes over.
        if (item.menu && getGui())
            getGui()->removeChild(item.menu);
        unwatch(item.menu);
    }
    items.clear();
}

void WidgetMenuBar::setItemText(int num, const char *str) {
    items[size_t(num)].text = str ? str : "";
}

void WidgetMenuBar::setItemMenu(int num, WidgetMenuBox *menu) {
    Item &item = items[size_t(num)];
    // Works on the old menu, so it runs before the pointer changes. The new one stays closed until
    // updateMouse opens it.
    close_item(item);
    unwatch(item.menu);
    item.menu = menu;
    watch(menu);
}

/* Opening and closing.
 */

// Under the title, where the mouse is in the holder's coordinates less where it is on the bar.
void WidgetMenuBar::open_item(int num, int x, int y) {
    Item &item = items[size_t(num)];
    Widget *parent = getParent();
    Gui *gui = getGui();
    if (parent)
        parent->addChild(item.menu, GUI_ALIGN_OVERLAP);
    else if (gui)
        gui->addChild(item.menu, GUI_ALIGN_OVERLAP);
    else
        return;
    item.open = 1;
    // Read back after the add, as close_item compares the menu's parent with this value.
    item.holder = item.menu->getParent();
    const int mx = parent ? parent->getMouseX() : gui->getMouseX();
    const int my = parent ? parent->getMouseY() : gui->getMouseY();
    // With the mouse at 130, 45 in the holder and 30, 5 on the bar, the bar starts at 100, 40. A
    // title starting at 60 on a bar 20 high puts its menu at 160, 60.
    item.menu->setPosition(mx - x + get_item_start(num), my - y + getArrangedHeight());
    // A focused bar keeps the focus while the button is down; updateMouse passes it on at the
    // release.
    if (!isFocused())
        item.menu->setFocus();
    Gui::setMouseGrab(1);
}

// The menu leaves the holder it was added to, unless something moved it since.
void WidgetMenuBar::close_item(Item &item) {
    if (!item.open)
        return;
    item.open = 0;
    if (item.menu && item.holder && item.menu->getParent() == item.holder)
        item.holder->removeChild(item.menu);
    item.holder = nullptr;
}

void WidgetMenuBar::close_all() {
    for (Item &item : items)
        close_item(item);
}

/* The mouse.
 */

void WidgetMenuBar::updateMouse(int x, int y) {
    Widget::updateMouse(x, y);
    int any_open = 0, menu_focused = 0;
    for (const Item &item : items) {
        any_open |= item.open;
        menu_focused |= item.open && item.menu && item.menu->isFocused();
    }
    const int active = isEnabled() && isFocused();
    const int left = Gui::getMouseButton() & App::BUTTON_LEFT;
    const int inside = x >= 0 && x < getArrangedWidth() && y >= 0 && y < getArrangedHeight();
    // The first menu needs a left press with no grab; after that, moving along the bar is enough
    // to switch menus.
    if ((active || any_open) && ((Gui::getMouseGrab() == 0 && left) || any_open) && inside) {
        const int under = get_item_at(x);
        for (int i = 0; i < int(items.size()); i++) {
            if (i != under)
                close_item(items[size_t(i)]);
        }
        if (under >= 0 && !items[size_t(under)].open && items[size_t(under)].menu)
            open_item(under, x, y);
    }
    if (active && Gui::getMouseGrab() == 1) {
        // The press that opened a menu is over: the menu takes the focus.
        if (!left) {
            for (const Item &item : items) {
                if (item.open && item.menu)
                    item.menu->setFocus();
            }
        }
        // While the bar has the focus and the grab, this counts as a focused menu, so the check
        // below does not close what the press just opened.
        menu_focused = 1;
    }
    // Counted again, since the steps above may have opened or closed menus.
    any_open = std::any_of(items.begin(), items.end(), [](const Item &item) { return item.open; });
    // An open menu stays only while the bar is enabled, the focus is on a menu or held as above,
    // and the mouse is grabbed. If the grab falls to 0 with a menu focused, all close and the bar
    // takes the focus back.
    if (!(isEnabled() && (menu_focused || !any_open) && (Gui::getMouseGrab() || !any_open))) {
        close_all();
        if (isEnabled() && menu_focused)
            setFocus();
    }
}

/* Layout and drawing.
 */

int WidgetMenuBar::get_item_start(int num) const {
    // Sums the widths of the last arrange; an item added since then counts as 0.
    int start = 0;
    for (int i = 0; i < num; i++)
        start += items[size_t(i)].width;
    return start;
}

int WidgetMenuBar::get_item_at(int x) const {
    int start = 0;
    for (size_t i = 0; i < items.size(); i++) {
        const int end = start + items[i].width;
        // The first title also takes what lies left of it and the last what lies right. With
        // widths 40, 50 and 60, x = 45 gives 1 and x = 200 gives 2; -1 comes only from an empty
        // bar.
        if ((x >= start || i == 0) && (x < end || i + 1 == items.size()))
            return int(i);
        start = end;
    }
    return -1;
}

void WidgetMenuBar::arrange() {
    const int size = getFontSize();
    int width = 0, height = 0;
    for (Item &item : items) {
        get_text_size(item.text.get(), item.width, item.height);
        // The padding is split by render: at font size 16 a text 32 wide gets a cell of 40 and
        // starts 4 in.
        item.width += size / 2;
        width += item.width;
        height = std::max(height, item.height);
    }
    if (!items.empty())
        width += size * (int(items.size()) - 1);
    resize(width, height);
}

void WidgetMenuBar::render() {
    const int size = getFontSize();
    pushTransform();
    translateTransform(getPositionX(), getPositionY());
    setBlendFunc(GUI_BLEND_SRC_ALPHA, GUI_BLEND_ONE_MINUS_SRC_ALPHA);
    int start = 0;
    for (const Item &item : items) {
        if (item.open) {
            // Drawn before the title so that it lies beneath the text.
            beginTriangles(get_skin_texture(Gui::SKIN_SELECTION));
            renderQuad(start, -size / 4, 0.0f, 0.0f, start + item.width, getArrangedHeight(),
                       0.5f, 1.0f, get_color(1));
            endTriangles();
        }
        render_text(start + size / 4, 0, get_font_color(0.0f, 1), item.text.get());
        start += item.width;
    }
    popTransform();
    Widget::render();
}
