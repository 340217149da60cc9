// The Gui's focus and keyboard, its registry of widgets and the queue of their callbacks.

#include "gui/Gui.h"

#include "gui/GuiShared.h"
#include "gui/WidgetCallback.h"
#include "gui/WidgetVBox.h"

#include <algorithm>
#include <cstdint>

/* Focus and mouse state.
 */

Widget *Gui::getFocus() {
    return gui_shared.focus;
}

void Gui::setFocus(Widget *widget) {
    gui_shared.focus = widget;
}

int Gui::getMouseButton() {
    return gui_shared.button;
}

void Gui::setMouseButton(int button) {
    gui_shared.button = button;
}

int Gui::getMouseGrab() {
    return gui_shared.grab;
}

void Gui::setMouseGrab(int grab) {
    gui_shared.grab = grab;
}

Widget *Gui::getPermanentFocus() const {
    return permanent_focus.empty() ? nullptr : permanent_focus.back();
}

void Gui::addPermanentFocus(Widget *widget) {
    if (widget && std::find(permanent_focus.begin(), permanent_focus.end(), widget) ==
                      permanent_focus.end())
        permanent_focus.push_back(widget);
}

void Gui::removePermanentFocus(Widget *widget) {
    auto found = std::find(permanent_focus.begin(), permanent_focus.end(), widget);
    if (found == permanent_focus.end())
        return;
    permanent_focus.erase(found);
    Widget *next = permanent_focus.empty() ? saved_focus : permanent_focus.back();
    if (next == nullptr)
        return;
    for (Gui *gui : gui_shared.guis) {
        if (gui->isChild(next)) {
            next->setFocus();
            return;
        }
    }
}

void Gui::setSavedFocus(Widget *widget) {
    if (permanent_focus.empty())
        saved_focus = widget;
}

/* Keyboard.
 */

void Gui::keyPress(unsigned int key) {
    if (key_press_func && key_press_func(key))
        return;
    Widget *focus = gui_shared.focus;
    for (Gui *gui : gui_shared.guis) {
        if (gui->isChild(focus)) {
            gui->root->keyPress(key);
            if (gui == this)
                return;
            break;
        }
    }
    root->keyPress(key);
}

int Gui::getKeyActivity(unsigned int key) const {
    Widget *focus = gui_shared.focus;
    return focus ? focus->getKeyActivity(key) : 0;
}

int Gui::getActivity() const {
    if (!permanent_focus.empty())
        return 1;
    const GuiShared &shared = gui_shared;
    for (const Gui *gui : shared.guis) {
        if (shared.focus == gui->root)
            return 0;
    }
    return shared.focus != nullptr || shared.grab != 0;
}

/* Widgets.
 */

void Gui::addWidget(Widget *widget) {
    widgets.insert(widget);
}

void Gui::removeWidget(Widget *widget) {
    widgets.erase(widget);
    forget_everywhere(widget);
}

int Gui::isWidget(const Widget *widget) const {
    return widgets.count(widget) != 0;
}

// The shared mouse state goes with the focus; every Gui may keep the widget as its saved,
// overlapped or permanent focus or its mouse sprite, and queue its callbacks.
void Gui::forget_everywhere(const Widget *widget) {
    GuiShared &shared = gui_shared;
    if (shared.focus == widget) {
        shared.focus = nullptr;
        shared.button = 0;
        shared.grab = 0;
    }
    // Refocusing may run widget code: walk a copy of the live set.
    std::vector<Gui *> guis(shared.guis.begin(), shared.guis.end());
    for (Gui *gui : guis) {
        if (shared.guis.count(gui))
            gui->forget(widget);
    }
}

void Gui::forget(const Widget *widget) {
    if (saved_focus == widget)
        saved_focus = nullptr;
    if (overlapped_focus == widget)
        overlapped_focus = nullptr;
    if (mouse_sprite == widget)
        mouse_sprite = nullptr;
    forget_callbacks(widget);
    removePermanentFocus(const_cast<Widget *>(widget));
}

/* Callbacks.
 */

namespace {

size_t guiPairHash(const void *callback, const void *widget) {
    uint64_t h = uint64_t(uintptr_t(callback)) * 0x9E3779B97F4A7C15ull ^
                 uint64_t(uintptr_t(widget)) * 0xC2B2AE3D27D4EB4Full;
    return size_t(h ^ (h >> 29));
}

} // namespace

int Gui::is_queued(const WidgetCallbackBase *callback, const Widget *widget) const {
    if (queued_set.empty())
        return 0;
    const size_t mask = queued_set.size() - 1;
    for (size_t i = guiPairHash(callback, widget) & mask;; i = (i + 1) & mask) {
        const QueuedCallback &slot = queued_set[i];
        if (slot.callback == nullptr)
            return 0;
        if (slot.callback == callback && slot.widget == widget)
            return 1;
    }
}

// Blank entries (of deleted widgets) stay out.
void Gui::index_queued(size_t slots) {
    queued_set.assign(slots, QueuedCallback{nullptr, nullptr});
    queued_count = 0;
    const size_t mask = slots - 1;
    for (const QueuedCallback &queued : callbacks) {
        if (queued.callback == nullptr)
            continue;
        size_t i = guiPairHash(queued.callback, queued.widget) & mask;
        while (queued_set[i].callback != nullptr)
            i = (i + 1) & mask;
        queued_set[i] = queued;
        queued_count++;
    }
}

void Gui::addCallback(WidgetCallbackBase *callback, Widget *widget) {
    if (is_queued(callback, widget))
        return;
    callbacks.push_back({callback, widget});
    if (2 * (queued_count + 1) > queued_set.size()) {
        index_queued(std::max<size_t>(64, 2 * queued_set.size()));
        return;
    }
    const size_t mask = queued_set.size() - 1;
    size_t i = guiPairHash(callback, widget) & mask;
    while (queued_set[i].callback != nullptr)
        i = (i + 1) & mask;
    queued_set[i] = {callback, widget};
    queued_count++;
}

int Gui::getNumCallbacks() const {
    return int(std::count_if(callbacks.begin(), callbacks.end(),
                             [](const QueuedCallback &queued) { return queued.callback; }));
}

/* Entries are run by index while callbacks may queue more and delete widgets: a deleted
 * widget's entries are blanked (forget_callbacks), never removed, so no entry moves under the
 * running index, and a pair that ran stays in the queue, so it is not queued again this frame.
 */
void Gui::run_callbacks() {
    running_callbacks++;
    for (size_t i = 0; i < callbacks.size(); i++) {
        QueuedCallback queued = callbacks[i];
        if (queued.callback)
            queued.callback->run(queued.widget);
    }
    running_callbacks--;
    if (running_callbacks == 0) {
        callbacks.clear();
        std::fill(queued_set.begin(), queued_set.end(), QueuedCallback{nullptr, nullptr});
        queued_count = 0;
    }
}

// A deleted widget's or replaced callback's entries: blanked while the queue runs, else
// removed.
template <class Named>
void Gui::drop_callbacks(Named named) {
    size_t dropped = 0;
    if (running_callbacks == 0) {
        dropped = std::erase_if(callbacks, named);
    } else {
        for (QueuedCallback &queued : callbacks) {
            if (queued.callback && named(queued)) {
                queued = {nullptr, nullptr};
                dropped++;
            }
        }
    }
    if (dropped > 0)
        index_queued(queued_set.size());
}

// Entries that name the widget, or one of its callbacks (a drop queues the target's callback
// with the dragged widget).
void Gui::forget_callbacks(const Widget *widget) {
    drop_callbacks([widget](const QueuedCallback &queued) {
        if (queued.widget == widget)
            return true;
        return std::any_of(std::begin(widget->callbacks), std::end(widget->callbacks),
                           [&queued](const Widget::Callback &record) {
                               return record.callback && record.callback == queued.callback;
                           });
    });
}

void Gui::forget_callback(const WidgetCallbackBase *callback) {
    drop_callbacks([callback](const QueuedCallback &queued) { return queued.callback == callback; });
}

void Gui::forget_callback_everywhere(const WidgetCallbackBase *callback) {
    for (Gui *gui : gui_shared.guis)
        gui->forget_callback(callback);
}
