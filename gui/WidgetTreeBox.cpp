/*
 * Shows a tree of items as rows of equal height, with folding, selection and moving by mouse. The
 * items lie in a vector ordered by id and refer to each other by id, so find leads from an id to
 * its item. Changes to the structure, the texts or the folding only set dirty; update_layout then
 * rebuilds the rows, spans and content width in one pass. Code that needs rows, such as the mouse,
 * key and render methods, calls update_layout first. A mouse press picks a grab mode, and later
 * updateMouse calls carry on in that mode until the left button is up.
 */
#include "gui/WidgetTreeBox.h"

#include "corelib/Log.h"
#include "gui/Gui.h"
#include "platform/App.h"

#include <algorithm>
#include <climits>

namespace {

// Without an App no key counts as held.
int treeKeyHeld(int key) {
    App *app = App::get();
    return app && app->getKeyState(key);
}

} // namespace

WidgetTreeBox::WidgetTreeBox(Gui *gui) : WidgetRows(WIDGET_TREEBOX, gui) {}

WidgetTreeBox::Item *WidgetTreeBox::find(int id) {
    return const_cast<Item *>(static_cast<const WidgetTreeBox *>(this)->find(id));
}

// Ids ascend from 0 without repeats, so the item of an id lies at most at that index: there
// itself while nothing was removed.
const WidgetTreeBox::Item *WidgetTreeBox::find(int id) const {
    if (id < 0)
        return nullptr;
    // Adding 1 as size_t cannot overflow, even for INT_MAX. With the ids 0, 1, 3, 4 left, id 1 is
    // hit directly at index 1; id 3 finds 4 at index 3, and the search below it ends at index 2.
    const size_t last = std::min(size_t(id) + 1, items.size());
    if (last > 0 && items[last - 1].id == id)
        return &items[last - 1];
    auto found = std::lower_bound(items.begin(), items.begin() + ptrdiff_t(last), id,
                                  [](const Item &item, int key) { return item.id < key; });
    return found != items.begin() + ptrdiff_t(last) && found->id == id ? &*found : nullptr;
}

/* Items.
 */

int WidgetTreeBox::addItem(const char *str, int icon) {
    // Ids are not reused after a removal, only clearItems starts again at 0; this keeps items
    // sorted by id when new ones are appended. The INT_MAX test keeps next_id from overflowing.
    if (next_id == INT_MAX || items.size() >= MAX_ITEMS) {
        Log::error("WidgetTreeBox::addItem(): too many items\n");
        return -1;
    }
    const int id = next_id++;
    // This may move the items in memory, so an Item pointer from find must not be kept across
    // addItem.
    items.emplace_back();
    items.back().id = id;
    items.back().texture = icon;
    // The new item stands last in display until the next layout puts it in its place; setItemText
    // marks the layout dirty.
    display.push_back(id);
    setItemText(id, str);
    return id;
}

// The children are not removed with the item: they become roots and keep their own subtrees. The
// links, the selection and the current item are put right before the erase, so no id of the
// removed item stays behind in the lists.
void WidgetTreeBox::removeItem(int id) {
    Item *item = find(id);
    if (item == nullptr)
        return;
    if (item->parent != -1)
        removeItemChild(item->parent, id);
    for (int child : item->children)
        find(child)->parent = -1;
    if (item->selected)
        erase_selected(id);
    auto row = std::find(display.begin(), display.end(), id);
    // The current item moves to the row above; removing the first row, or an item without a row,
    // leaves none.
    if (id == current)
        current = row != display.end() && row != display.begin() ? *(row - 1) : -1;
    if (row != display.end())
        display.erase(row);
    // item is still valid here, since the steps above change only id lists and fields; from the
    // erase on it is not. The indexes in rows are outdated too, until the layout is rebuilt.
    items.erase(items.begin() + (item - items.data()));
    dirty = 1;
}

void WidgetTreeBox::clearItems() {
    next_id = 0;
    items.clear();
    display.clear();
    selected.clear();
    current = -1;
    dirty = 1;
}

// num counts the rows of display, not ids, so items below a folded parent are not reached after a
// layout.
int WidgetTreeBox::getItem(int num) const {
    return num >= 0 && num < int(display.size()) ? display[size_t(num)] : -1;
}

// The ids come in ascending order, whatever the tree looks like, and include items that have no
// row.
std::vector<int> WidgetTreeBox::getItems() const {
    std::vector<int> ids;
    ids.reserve(items.size());
    for (const Item &item : items)
        ids.push_back(item.id);
    return ids;
}

void WidgetTreeBox::getItems(Vector<int> &ids) const {
    ids.clear();
    ids.reserve(int(items.size()));
    for (const Item &item : items)
        ids.append(item.id);
}

void WidgetTreeBox::setItemText(int id, const char *str) {
    if (Item *item = find(id)) {
        item->text = str ? str : "";
        // The width is kept in the item for update_layout, which takes the widest row from it; the
        // height is not used.
        int height = 0;
        get_text_size(item->text.get(), item->width, height);
        dirty = 1;
    }
}

const char *WidgetTreeBox::getItemText(int id) const {
    const Item *item = find(id);
    return item ? item->text.get() : "";
}

void WidgetTreeBox::setItemColor(int id, const vec4 &color) {
    if (Item *item = find(id))
        item->color = color;
}

vec4 WidgetTreeBox::getItemColor(int id) const {
    const Item *item = find(id);
    return get_item_color(item ? item->color : vec4(0.0f));
}

void WidgetTreeBox::setItemTexture(int id, int icon) {
    if (Item *item = find(id)) {
        item->texture = icon;
        dirty = 1;
    }
}

int WidgetTreeBox::getItemTexture(int id) const {
    const Item *item = find(id);
    return item ? item->texture : -1;
}

// Folds the item: its descendants lose their rows at the next layout, while the item keeps its
// own. GUI_CHANGED is raised only when the flag really changes.
void WidgetTreeBox::setItemHidden(int id, int hidden) {
    Item *item = find(id);
    const unsigned char flag = hidden != 0;
    if (item == nullptr || item->folded == flag)
        return;
    item->folded = flag;
    dirty = 1;
    runCallback(GUI_CHANGED);
}

int WidgetTreeBox::isItemHidden(int id) const {
    const Item *item = find(id);
    return item ? item->folded : 0;
}

/* The tree: every change goes through addItemChild and removeItemChild, which keep the
 * children lists ascending and the parents without cycles.
 */

void WidgetTreeBox::setItemParent(int id, int parent) {
    const Item *item = find(id);
    // A parent of -1 makes the item a root. An item cannot go below itself or one of its
    // descendants, and an unknown parent is refused in addItemChild, which leaves the item where
    // it was.
    if (item == nullptr || parent == id || parent == item->parent || isItemChild(id, parent))
        return;
    if (parent == -1)
        removeItemChild(item->parent, id);
    else
        addItemChild(parent, id);
}

int WidgetTreeBox::getItemParent(int id) const {
    const Item *item = find(id);
    return item ? item->parent : -1;
}

void WidgetTreeBox::addItemChild(int id, int child) {
    Item *item = find(child);
    Item *parent = find(id);
    // The last test prevents a cycle: with 1 below 0, adding 0 as a child of 1 is refused because
    // 1 already descends from 0.
    if (item == nullptr || parent == nullptr || item->parent == id || id == child ||
        isItemChild(child, id))
        return;
    // An item is in one children list at a time, so it leaves the old one first. Both pointers
    // stay valid, since no item moves in memory.
    if (item->parent != -1)
        removeItemChild(item->parent, child);
    item->parent = id;
    parent->children.insert(
        std::lower_bound(parent->children.begin(), parent->children.end(), child), child);
    dirty = 1;
}

void WidgetTreeBox::removeItemChild(int id, int child) {
    Item *parent = find(id);
    Item *item = find(child);
    if (parent == nullptr || item == nullptr || item->parent != id)
        return;
    item->parent = -1;
    // The search relies on item->parent == id meaning that child is in this sorted list; the two
    // are changed together, otherwise the erase could hit another child or the end.
    parent->children.erase(
        std::lower_bound(parent->children.begin(), parent->children.end(), child));
    dirty = 1;
}

int WidgetTreeBox::getNumItemChilds(int id) const {
    const Item *item = find(id);
    return item ? int(item->children.size()) : 0;
}

int WidgetTreeBox::getItemChild(int id, int num) const {
    const Item *item = find(id);
    return item && num >= 0 && num < int(item->children.size()) ? item->children[size_t(num)]
                                                                 : -1;
}

// Up child's parents: the parents have no cycle, so the walk ends at a root.
int WidgetTreeBox::isItemChild(int id, int child) const {
    const Item *item = find(child);
    for (size_t steps = 0; item && item->parent != -1 && steps < items.size(); steps++) {
        if (item->parent == id)
            return 1;
        item = find(item->parent);
    }
    return 0;
}

/* Selection.
 */

void WidgetTreeBox::setCurrentItem(int id) {
    if (id == current)
        return;
    // The id is stored unchecked and the selection is left as it is, so code that needs the
    // current item looks it up with find and tests for null.
    current = id;
    runCallback(GUI_CHANGED);
}

const char *WidgetTreeBox::getCurrentItemText() const {
    const Item *item = find(current);
    return item ? item->text.get() : nullptr;
}

void WidgetTreeBox::setItemSelected(int id, int value) {
    Item *item = find(id);
    if (item == nullptr)
        return;
    const unsigned char flag = value != 0;
    // The first item of an empty selection also becomes the current one, from which a Shift range
    // can then start.
    if (flag && selected.empty())
        current = id;
    if (item->selected == flag)
        return;
    item->selected = flag;
    if (flag)
        insert_selected(id);
    else
        erase_selected(id);
    runCallback(GUI_CHANGED);
}

int WidgetTreeBox::isItemSelected(int id) const {
    const Item *item = find(id);
    return item ? item->selected : 0;
}

void WidgetTreeBox::clearSelection() {
    // find needs no null test here, as removeItem takes an item out of selected before it goes.
    // The current item stays and no GUI_CHANGED is raised.
    for (int id : selected)
        find(id)->selected = 0;
    selected.clear();
}

void WidgetTreeBox::select_alone(int id) {
    clearSelection();
    current = id;
    setItemSelected(id, 1);
}

void WidgetTreeBox::showItem(int id) {
    // Rows are known only after a layout. An item below a folded parent has row -1 and is not
    // scrolled to.
    update_layout();
    const Item *item = find(id);
    if (item == nullptr || item->row < 0)
        return;
    const int r = get_row();
    // Both edges of the row are shown: row 10 at 16 pixels asks for 160 and then 176.
    showPosition(this, 0, item->row * r, 0, 1);
    showPosition(this, 0, (item->row + 1) * r, 0, 1);
}

/* Layout: the roots by id, each followed depth first by its shown descendants, over an
 * explicit stack (a script may chain as many items as it likes). An item's span is first its
 * own row, then the row of each child in turn as the child is reached, and, once its children
 * are done, the rows between: last child's row - own row - 1, -1 without one.
 */

void WidgetTreeBox::update_layout() {
    // Cheap when nothing changed, so callers may ask for the layout as often as they need it.
    if (!dirty)
        return;
    dirty = 0;
    display.clear();
    rows.clear();
    content_width = 0;
    const long long size = getFontSize();
    // Items the walk below does not reach, those under a folded parent, keep -1 as the sign of
    // having no row.
    for (Item &item : items)
        item.row = -1;
    struct Level {
        size_t item;
        size_t next;
    };
    std::vector<Level> stack;
    // Runs once for each shown item, after its last descendant. An item in row 0 with children in
    // rows 1 and 3 comes here with span 3 and leaves with 3 - 1 = 2; one without shown children
    // leaves with -1.
    auto finish = [this](Item &item) {
        content_width = std::max(content_width, int(std::min<long long>(
                                                    (long long)item.width + item.indent, INT_MAX)));
        item.span -= item.row + 1;
    };
    auto visit = [&](size_t index, size_t depth) {
        Item &item = items[index];
        // Roots have depth 1, which leaves one font size to their left for the fold glyph: at size
        // 16 a root is indented by 16 and its child by 32.
        item.indent = int(std::min<long long>((long long)depth * size, INT_MAX));
        item.row = int(display.size());
        item.span = item.row;
        display.push_back(item.id);
        // rows holds the index in items and display the id, both for the same row, so they must
        // grow together.
        rows.push_back(index);
        if (!item.children.empty() && !item.folded)
            stack.push_back({index, 0});
        else
            finish(item);
    };
    for (size_t root = 0; root < items.size(); root++) {
        if (items[root].parent != -1)
            continue;
        visit(root, 1);
        while (!stack.empty()) {
            // A copy, because visit may push to the stack and move its levels; for the same reason
            // next is advanced before the visit.
            const Level level = stack.back();
            Item &parent = items[level.item];
            if (level.next == parent.children.size()) {
                finish(parent);
                stack.pop_back();
                continue;
            }
            stack.back().next++;
            const Item *child = find(parent.children[level.next]);
            // The next row to be filled is this child's. Each later child overwrites it, so the
            // last one's row remains.
            parent.span = int(display.size());
            // The stack holds the child's ancestors, so its size plus 1 is the depth: 2 for a
            // child of a root.
            visit(size_t(child - items.data()), stack.size() + 1);
        }
    }
    if (texture.get())
        content_width = int(std::min<long long>((long long)content_width + texture.getWidth(),
                                                INT_MAX));
}

void WidgetTreeBox::arrange() {
    update_layout();
    resize(content_width, get_row() * int(display.size()));
}

/* The mouse. Grabs: 1 a press and its drag, 2 an Alt-drag moving items, 3 a Ctrl press, 4 a
 * Shift range, 5 a press beside the items or on a fold glyph.
 */

int WidgetTreeBox::get_clamped_row(int y) const {
    // With 10 rows of 16 pixels, y = -40 gives row 0 and y = 400 gives row 9. An empty tree also
    // gives 0, which is no valid index then; callers must check for rows first.
    return std::clamp(y / get_row(), 0, std::max(int(display.size()) - 1, 0));
}

void WidgetTreeBox::updateMouse(int x, int y) {
    update_layout();
    Widget::updateMouse(x, y);
    if (!isEnabled() || !isFocused())
        return;
    const int count = int(display.size());
    const int button = Gui::getMouseButton();
    if ((button & App::BUTTON_DCLICK) && x >= 0 && x < getArrangedWidth() && y >= 0 &&
        y < getArrangedHeight()) {
        // Taking the flag out of the button state keeps the double click from being handled again.
        // With the grab dropped as well, a left button still down is treated as a new press
        // further on.
        Gui::setMouseButton(button & ~App::BUTTON_DCLICK);
        const int row = y / get_row();
        if (row >= 0 && row < count && x >= at_row(row).indent) {
            Gui::setMouseGrab(GRAB_NONE);
            runCallback(GUI_DOUBLE_CLICKED);
        }
    }
    const int left = Gui::getMouseButton() & App::BUTTON_LEFT;
    const int grab = Gui::getMouseGrab();
    if (grab != GRAB_NONE && !left) {
        // The release ends every mode alike, and only a move reports a drop. The items already
        // have their new parents by then.
        Gui::setMouseGrab(GRAB_NONE);
        if (grab == GRAB_MOVE)
            runCallback(GUI_DRAG_DROP);
        return;
    }
    // A callback may have removed the items while the button is held.
    if (grab != GRAB_NONE && count == 0)
        return;
    const int row = get_clamped_row(y);
    switch (grab) {
    case GRAB_PRESS:
        hold_press(x, row);
        break;
    case GRAB_MOVE:
        hold_move(x, row);
        break;
    case GRAB_TOGGLE:
        showItem(display[size_t(row)]);
        break;
    case GRAB_RANGE:
        hold_range(row);
        break;
    case GRAB_NONE:
        if (left)
            press(x, y / get_row());
        break;
    default:
        break;
    }
}

// Rows being dragged to another widget leave the tree as it is, unless it is editable; with
// Alt held the drag starts moving items once it leaves the current item.
void WidgetTreeBox::hold_press(int x, int row) {
    // The row under the mouse is followed while the button is held: it becomes the current item
    // or, with multiple selection, the only selected one, unless it is selected already.
    if (getCallback(GUI_DRAG_DROP) && !editable)
        return;
    const int id = display[size_t(row)];
    if (editable && treeKeyHeld(App::KEY_ALT)) {
        if (id != current || x < 0 || x >= getArrangedWidth())
            Gui::setMouseGrab(GRAB_MOVE);
    } else if (!multi_selection) {
        setCurrentItem(id);
    } else if (!find(id)->selected) {
        select_alone(id);
    }
    setMouseCursor(GUI_CURSOR_ARROW);
    showItem(id);
}

// Left of the tree the result is -1 for a root, right of it the parent of the row's item, and in
// between the item itself.
int WidgetTreeBox::get_move_parent(int x, int row) const {
    const int id = display[size_t(row)];
    if (x < 0)
        return -1;
    return x >= getArrangedWidth() ? find(id)->parent : id;
}

// The items move live, under the item of the row or beside it; with multiple selection the
// row passes over the selected items' own rows first.
void WidgetTreeBox::hold_move(int x, int row) {
    const int count = int(display.size());
    if (!multi_selection) {
        // setItemParent ignores the item's own row and rows of its descendants, so dragging across
        // them changes nothing.
        setItemParent(current, get_move_parent(x, row));
    } else {
        for (int id : selected) {
            // Selected items below a folded parent have row -1 and never match.
            if (row == find(id)->row)
                row++;
        }
        if (row < count) {
            const int parent = get_move_parent(x, row);
            const std::vector<int> moving = selected;
            for (int id : moving)
                setItemParent(id, parent);
        } else {
            row = count - 1;
        }
    }
    setMouseCursor(GUI_CURSOR_DND);
    // display still has the rows from before the move; showItem lays the tree out again before it
    // scrolls to the item picked here.
    showItem(display[size_t(row)]);
}

// Every item between the current item's row and this one, and only those.
void WidgetTreeBox::hold_range(int row) {
    const Item *anchor = find(current);
    if (anchor == nullptr || anchor->row < 0)
        return;
    const int low = std::min(anchor->row, row), high = std::max(anchor->row, row);
    // While no selected item lies outside the range nothing is cleared, and setItemSelected passes
    // over items already selected; a mouse held still thus raises no GUI_CHANGED.
    if (std::any_of(selected.begin(), selected.end(), [this, low, high](int id) {
            const int at = find(id)->row;
            return at < low || at > high;
        }))
        clearSelection();
    for (int at = low; at <= high; at++)
        setItemSelected(display[size_t(at)], 1);
    showItem(display[size_t(row)]);
}

void WidgetTreeBox::press(int x, int row) {
    // Set first, so that each early return below leaves a press that does nothing more until the
    // button is up.
    Gui::setMouseGrab(GRAB_BESIDE);
    if (row < 0 || row >= int(display.size()))
        return;
    const int id = display[size_t(row)];
    const Item *item = find(id);
    const int size = getFontSize();
    // The fold glyph takes the font size left of the indent: at size 16 and indent 32 it is hit
    // from x = 16 to 31.
    if (x >= item->indent - size && x < item->indent && !item->children.empty())
        setItemHidden(id, !item->folded);
    if (x < item->indent)
        return;
    if (!multi_selection) {
        setCurrentItem(id);
        showItem(id);
        Gui::setMouseGrab(GRAB_PRESS);
        return;
    }
    const Item *anchor = find(current);
    // The range itself is selected by hold_range on the following updates. Without a current item
    // on a row there is no start for it, and the press falls through to the other cases.
    if (treeKeyHeld(App::KEY_SHIFT) && anchor && anchor->row >= 0) {
        showItem(id);
        Gui::setMouseGrab(GRAB_RANGE);
    } else if (treeKeyHeld(App::KEY_CTRL)) {
        // current is set before the selection changes, so the item is current whether it is being
        // selected or deselected.
        current = id;
        setItemSelected(id, !item->selected);
        showItem(id);
        Gui::setMouseGrab(GRAB_TOGGLE);
    } else {
        // Alt leaves the selection as it is, so that several selected items can be dragged
        // together.
        if (!treeKeyHeld(App::KEY_ALT) && (id != current || selected.size() > 1)) {
            clearSelection();
            setItemSelected(id, 1);
        }
        current = id;
        showItem(id);
        Gui::setMouseGrab(GRAB_PRESS);
    }
}

/* Keys.
 */

// A current item not on a row moves nowhere.
void WidgetTreeBox::keyPress(unsigned int key) {
    update_layout();
    const Item *item = find(current);
    int target = 0;
    // target is a row, so display turns it into an id. Widget::keyPress gets the key in any case.
    if (item && item->row >= 0 && get_key_target(key, item->row, target))
        key_choose(display[size_t(target)]);
    Widget::keyPress(key);
}

/* Drawing: the selection, the lines, connectors and fold glyphs, the texts and the icons. A
 * line from an item down to its last shown child may cross the band from rows outside it.
 */

void WidgetTreeBox::render(int, int y0, int, int y1) {
    update_layout();
    const int r = get_row(), count = int(display.size()), size = getFontSize();
    int first = 0, end = 0;
    get_band(y0, y1, r, count, first, end);
    const int side = texture.getWidth();
    const vec4 color = get_color(1);
    const vec4 selection = get_button_color(get_focus_animation(), 1);
    const int w = get_skin_width(Gui::SKIN_TREEBOX), h = get_skin_height(Gui::SKIN_TREEBOX);
    // A quad is half the skin wide and high. dx and dy centre it on a square of the row's height:
    // with a skin of 64 and rows of 16 both are 8, and the 32 pixel quad begins 8 pixels before
    // the square.
    const int k = h / 2, dx = (w / 2 - r) / 2, dy = (h / 2 - r) / 2;
    pushTransform();
    translateTransform(getPositionX(), getPositionY());
    setBlendFunc(GUI_BLEND_SRC_ALPHA, GUI_BLEND_ONE_MINUS_SRC_ALPHA);
    // Bars, tree lines and icons use different textures, so each gets a pass of its own over the
    // rows, and later passes are drawn over earlier ones.
    beginTriangles(get_skin_texture(Gui::SKIN_SELECTION));
    for (int row = first; row < end; row++) {
        const Item &item = at_row(row);
        if (multi_selection ? item.selected != 0 : item.id == current)
            render_bar(row * r, r, selection);
    }
    endTriangles();
    beginTriangles(get_skin_texture(Gui::SKIN_TREEBOX));
    for (int row = 0; row < count; row++) {
        const Item &item = at_row(row);
        const int u = item.indent - dx, g = row * r - dy;
        if (item.span != -1) {
            // For an item in row 2 whose last child is in row 5 the span is 2: the line starts at
            // 3 * r - dy, below the item, and ends at 5 * r - dy + r / 2, in the child's row.
            const int top = (row + 1) * r - dy, bottom = (row + item.span + 1) * r - dy + r / 2;
            if (bottom > y0 && top < y1)
                renderQuad(u, top, 0.5f, 0.0f, u + w / 2, bottom, 1.0f, 0.5f, color);
        }
        if (row < first || row >= end)
            continue;
        if (item.parent != -1)
            renderQuad(u - size, g, 0.5f, 0.5f, u - size + w / 2, g + k, 1.0f, 1.0f, color);
        if (!item.children.empty()) {
            // The lower half of the skin's left column is the glyph of a folded item, the upper
            // half that of an open one.
            const float t0 = item.folded ? 0.5f : 0.0f;
            renderQuad(u - size, g, 0.0f, t0, u - size + w / 2, g + k, 0.5f, t0 + 0.5f, color);
        }
    }
    endTriangles();
    for (int row = first; row < end; row++) {
        const Item &item = at_row(row);
        // The text moves right by the icon's width whenever a texture is set, so texts of one
        // depth line up.
        render_row_text(item.indent + (texture.get() ? side : 0), row * r + (r - size) / 2,
                        item.color, multi_selection ? item.selected : item.id == current,
                        item.text.get());
    }
    if (texture.get()) {
        beginTriangles(texture.getTexture());
        for (int row = first; row < end; row++) {
            const Item &item = at_row(row);
            render_icon(item.indent + (r - side) / 2, row * r + (r - side) / 2, item.texture,
                        color);
        }
        endTriangles();
    }
    popTransform();
    Widget::render();
}
