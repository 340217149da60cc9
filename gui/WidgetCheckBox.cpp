#include "gui/WidgetCheckBox.h"

#include "gui/Gui.h"
#include "platform/App.h"

#include <algorithm>

WidgetCheckBox::WidgetCheckBox(Gui *gui, const char *str) : Widget(WIDGET_CHECKBOX, gui) {
    setText(str);
}

WidgetCheckBox::~WidgetCheckBox() {
    leave_group();
    std::vector<Widget *> attached;
    attached.swap(holders);
    for (Widget *widget : attached)
        widget->removeAttach(this);
}

void WidgetCheckBox::setChecked(int value) {
    if (group.empty()) {
        if (value != checked)
            change(value);
    } else if (value) {
        if (checked)
            return;
        checked = 1;
        for (WidgetCheckBox *member : std::vector<WidgetCheckBox *>(group))
            member->setChecked(0);
        change(1);
    } else if (checked == 1) {
        change(0);
    }
}

void WidgetCheckBox::change(int value) {
    checked = value;
    change_time = getGui() ? getGui()->getTime() : 0.0f;
    runCallback(GUI_CLICKED);
    runCallback(GUI_CHANGED);
}

void WidgetCheckBox::press() {
    setChecked(!group.empty() || !checked);
}

/* Radio groups.
 */

int WidgetCheckBox::in_group(const WidgetCheckBox *box) const {
    return std::find(group.begin(), group.end(), box) != group.end();
}

// The widget brings its whole group; then every member lists all the others, in this box's
// order, with this box last.
void WidgetCheckBox::addAttach(Widget *widget, const char *, int, int) {
    auto *box = dynamic_cast<WidgetCheckBox *>(widget);
    if (box == nullptr) {
        if (widget && holds_record(widget) &&
            std::find(holders.begin(), holders.end(), widget) == holders.end())
            holders.push_back(widget);
        return;
    }
    if (box == this || in_group(box))
        return;
    for (WidgetCheckBox *member : box->group) {
        if (member != this && !in_group(member))
            group.push_back(member);
    }
    group.push_back(box);
    for (WidgetCheckBox *member : group) {
        member->group.clear();
        for (WidgetCheckBox *other : group) {
            if (other != member)
                member->group.push_back(other);
        }
        member->group.push_back(this);
    }
}

// Another widget asks the box from its own addAttach, after its record of the box is made; a
// box asked by a script or a file directly attaches nothing.
int WidgetCheckBox::holds_record(const Widget *widget) const {
    for (int i = 0; i < widget->getNumAttaches(); i++) {
        if (widget->getAttachWidget(i) == this)
            return 1;
    }
    return 0;
}

void WidgetCheckBox::removeAttach(Widget *widget) {
    auto *box = dynamic_cast<WidgetCheckBox *>(widget);
    if (box == nullptr)
        std::erase(holders, widget);
    else if (in_group(box))
        leave_group();
}

void WidgetCheckBox::leave_group() {
    for (WidgetCheckBox *member : group)
        std::erase(member->group, this);
    group.clear();
}

/* Input.
 */

// The box changes on the press; the release only ends the grab.
void WidgetCheckBox::updateMouse(int x, int y) {
    Widget::updateMouse(x, y);
    if (!isEnabled() || !isFocused())
        return;
    update_double_click(x, y);
    const int left = Gui::getMouseButton() & App::BUTTON_LEFT;
    if (Gui::getMouseGrab()) {
        if (!left)
            Gui::setMouseGrab(0);
    } else if (left) {
        press();
        Gui::setMouseGrab(1);
    }
}

void WidgetCheckBox::keyPress(unsigned int key) {
    if (!is_key_taken(key))
        key_click_accelerators([](Widget *widget) { static_cast<WidgetCheckBox *>(widget)->press(); });
}

/* Layout and drawing.
 */

void WidgetCheckBox::arrange() {
    int width = 0, height = 0;
    get_text_size(text.get(), width, height);
    resize(width + 2 + get_skin_width(Gui::SKIN_CHECKBOX) / 2,
           std::max(height, get_skin_height(Gui::SKIN_CHECKBOX) / 2));
}

// For one second after a change both cells show, the checked one faded in or out over the
// other; then only the final one.
void WidgetCheckBox::render() {
    const int cw = get_skin_width(Gui::SKIN_CHECKBOX) / 2;
    const int ch = get_skin_height(Gui::SKIN_CHECKBOX) / 2;
    const float s = group.empty() ? 0.0f : 0.5f;
    const int y = (getArrangedHeight() - ch) / 2;
    const Gui *gui = getGui();
    const float t = gui->getTime() - change_time;
    const float fade = std::clamp(checked ? t * gui->getFadeInSpeed()
                                          : 1.0f - t * gui->getFadeOutSpeed(),
                                  0.0f, 1.0f);
    const vec4 color = get_color(1);
    pushTransform();
    translateTransform(getPositionX(), getPositionY());
    setBlendFunc(GUI_BLEND_SRC_ALPHA, GUI_BLEND_ONE_MINUS_SRC_ALPHA);
    beginTriangles(get_skin_texture(Gui::SKIN_CHECKBOX));
    if (t < 1.0f) {
        vec4 faded = color;
        faded.w *= fade;
        renderQuad(0, y, s, 0.0f, cw, y + ch, s + 0.5f, 0.5f, color);
        renderQuad(0, y, s, 0.5f, cw, y + ch, s + 0.5f, 1.0f, faded);
    } else {
        const float top = checked ? 0.5f : 0.0f;
        renderQuad(0, y, s, top, cw, y + ch, s + 0.5f, top + 0.5f, color);
    }
    endTriangles();
    render_text(cw + 2, 0, get_font_color(get_hover_animation(), 1), text.get());
    popTransform();
    Widget::render();
}
