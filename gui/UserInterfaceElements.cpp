// The element parsers of user-interface files: one per element name, each creating its widget,
// reading the element's own attributes and text and, for containers, its children.

#include "corelib/Log.h"
#include "corelib/Xml.h"
#include "gui/Gui.h"
#include "gui/UserInterface.h"
#include "gui/WidgetButton.h"
#include "gui/WidgetCanvas.h"
#include "gui/WidgetCheckBox.h"
#include "gui/WidgetComboBox.h"
#include "gui/WidgetDialog.h"
#include "gui/WidgetEditLine.h"
#include "gui/WidgetEditText.h"
#include "gui/WidgetGridBox.h"
#include "gui/WidgetGroupBox.h"
#include "gui/WidgetHBox.h"
#include "gui/WidgetHPaned.h"
#include "gui/WidgetIcon.h"
#include "gui/WidgetLabel.h"
#include "gui/WidgetListBox.h"
#include "gui/WidgetMenuBar.h"
#include "gui/WidgetMenuBox.h"
#include "gui/WidgetScroll.h"
#include "gui/WidgetScrollBox.h"
#include "gui/WidgetSlider.h"
#include "gui/WidgetSpacer.h"
#include "gui/WidgetSpinBox.h"
#include "gui/WidgetSprite.h"
#include "gui/WidgetTabBox.h"
#include "gui/WidgetTreeBox.h"
#include "gui/WidgetVBox.h"
#include "gui/WidgetWindow.h"
#include "math/Transform.h"

namespace {

// The fallback covers only a missing attribute; one that is there is converted by getIntArg
// whatever it holds. The callers use it where several attributes make up one setter call, such as
// space_x and space_y.
int uiInt(const Xml *xml, const char *name, int value) {
    return xml->isArg(name) ? xml->getIntArg(name) : value;
}

float uiFloat(const Xml *xml, const char *name, float value) {
    return xml->isArg(name) ? xml->getFloatArg(name) : value;
}

// The first child of that name, or null.
Xml *uiChild(Xml *xml, const char *name) {
    // Only direct children are compared, in document order, so a second "text" child is never
    // found this way. The result points into the caller's tree, and null is a normal answer that
    // the parsers use to fall back or to skip the text.
    for (int i = 0; i < xml->getNumChilds(); i++) {
        if (xml->getChild(i)->getName() == name)
            return xml->getChild(i);
    }
    return nullptr;
}

// Reads a bool attribute into a setter when it is there.
template <class W, class Base>
void uiBool(const Xml *xml, const char *name, W *widget, void (Base::*setter)(int)) {
    // A missing attribute makes no call, so the widget keeps what its constructor or an earlier
    // step gave it. Base is deduced apart from W because the setter may be declared in a base
    // class, as WidgetToggleable::setToggled is for an icon.
    if (xml->isArg(name))
        (widget->*setter)(xml->getBoolArg(name));
}

// The integer form of uiBool, with the same rule that a missing attribute leaves the setting
// alone.
template <class W, class Base>
void uiIntTo(const Xml *xml, const char *name, W *widget, void (Base::*setter)(int)) {
    if (xml->isArg(name))
        (widget->*setter)(xml->getIntArg(name));
}

// The same for an item's setter, with the item's number.
template <class W, class Base>
void uiIntTo(const Xml *xml, const char *name, W *widget, void (Base::*setter)(int, int),
             int num) {
    // The setter takes the item number first and the value second. Callers must have checked that
    // num is a real item, since nothing here does.
    if (xml->isArg(name))
        (widget->*setter)(num, xml->getIntArg(name));
}

// The "face", "size" and "color" of a text, for the widget that draws it.
void uiFont(const Xml *xml, Widget *widget) {
    // The three attributes are independent: a text with only size="20" changes the size and leaves
    // the face and color the widget already has.
    if (xml->isArg("face"))
        widget->setFont(xml->getArg("face").get());
    if (xml->isArg("size"))
        widget->setFontSize(xml->getIntArg("size"));
    if (xml->isArg("color"))
        widget->setFontColor(Gui::getColor(xml->getArg("color").get()));
}

// W is a template parameter because the widgets with a setTexture(const char *) are used here by
// their own types, not through Widget.
template <class W>
void uiTexture(const Xml *xml, W *widget) {
    if (xml->isArg("texture"))
        widget->setTexture(xml->getArg("texture").get());
}

// "toggleable", "toggled" and "texture" of icons and buttons.
template <class W>
void uiToggles(const Xml *xml, W *widget) {
    // "toggleable" goes in first, so "toggled" reaches a widget whose toggling mode is already the
    // one the file asks for.
    uiBool(xml, "toggleable", widget, &WidgetToggleable::setToggleable);
    uiBool(xml, "toggled", widget, &WidgetToggleable::setToggled);
    uiTexture(xml, widget);
}

template <class Box>
void uiBoxFlags(const Xml *xml, Box *box) {
    // The setters are named through Box, so any box class that has or inherits both of them can be
    // passed.
    uiBool(xml, "stencil", box, &Box::setStencil);
    uiBool(xml, "background", box, &Box::setBackground);
}

} // namespace

// Maps an element name to its parser; a new widget element needs a row here. The names given to
// parse_skip, such as "text", are read by the parser of the widget that holds them, so meeting
// them again among the children must make nothing. "tab", "layer" and "menu" have no row because
// their parents' parsers look for them directly. The null row marks the end, as the header
// declares the array without a size.
const UserInterface::Element UserInterface::elements[] = {
    {"font", &UserInterface::parse_font_element},
    {"align", &UserInterface::parse_align_element},
    {"text", &UserInterface::parse_skip},
    {"attach", &UserInterface::parse_skip},
    {"callback", &UserInterface::parse_skip},
    {"data", &UserInterface::parse_skip},
    {"tooltip", &UserInterface::parse_skip},
    {"vbox", &UserInterface::parse_vbox},
    {"hbox", &UserInterface::parse_hbox},
    {"vpaned", &UserInterface::parse_vpaned},
    {"hpaned", &UserInterface::parse_hpaned},
    {"gridbox", &UserInterface::parse_gridbox},
    {"groupbox", &UserInterface::parse_groupbox},
    {"tabbox", &UserInterface::parse_tabbox},
    {"scrollbox", &UserInterface::parse_scrollbox},
    {"window", &UserInterface::parse_window},
    {"dialog", &UserInterface::parse_dialog},
    {"label", &UserInterface::parse_label},
    {"sprite", &UserInterface::parse_sprite},
    {"canvas", &UserInterface::parse_canvas},
    {"icon", &UserInterface::parse_icon},
    {"button", &UserInterface::parse_button},
    {"checkbox", &UserInterface::parse_checkbox},
    {"combobox", &UserInterface::parse_combobox},
    {"menubar", &UserInterface::parse_menubar},
    {"menubox", &UserInterface::parse_menubox},
    {"listbox", &UserInterface::parse_listbox},
    {"treebox", &UserInterface::parse_treebox},
    {"vspacer", &UserInterface::parse_vspacer},
    {"hspacer", &UserInterface::parse_hspacer},
    {"vslider", &UserInterface::parse_vslider},
    {"hslider", &UserInterface::parse_hslider},
    {"vscroll", &UserInterface::parse_vscroll},
    {"hscroll", &UserInterface::parse_hscroll},
    {"spinbox", &UserInterface::parse_spinbox},
    {"editline", &UserInterface::parse_editline},
    {"edittext", &UserInterface::parse_edittext},
    {nullptr, nullptr},
};

/* Attribute groups.
 */

template <class Box>
void UserInterface::parse_space(Xml *xml, Box *box) {
    // "space" wins over the single axes: space_x="4" with space="2" gives 2 and 2, while
    // space_x="4" alone gives 4 and 0. setSpace is called even when none is present, so the result
    // is then 0 and 0.
    int x = uiInt(xml, "space_x", 0);
    int y = uiInt(xml, "space_y", 0);
    if (xml->isArg("space"))
        x = y = xml->getIntArg("space");
    box->setSpace(x, y);
}

template <class Box>
void UserInterface::parse_padding(Xml *xml, Box *box) {
    // The wider attribute wins, whatever order the file has them in: padding_l="1" padding_lr="4"
    // padding_tb="2" gives left 4, right 4, top 2, bottom 2, and adding padding="3" makes all four
    // 3. The tests must stay in this order, from single sides to pairs to the whole.
    int left = uiInt(xml, "padding_l", 0);
    int right = uiInt(xml, "padding_r", 0);
    int top = uiInt(xml, "padding_t", 0);
    int bottom = uiInt(xml, "padding_b", 0);
    if (xml->isArg("padding_lr"))
        left = right = xml->getIntArg("padding_lr");
    if (xml->isArg("padding_tb"))
        top = bottom = xml->getIntArg("padding_tb");
    if (xml->isArg("padding"))
        left = right = top = bottom = xml->getIntArg("padding");
    box->setPadding(left, right, top, bottom);
}

void UserInterface::parse_window_group(Xml *xml, Widget *widget) {
    // The cast is unchecked: the widget must be a WidgetWindow or derived from it, as the one
    // parse_frame passes is.
    auto *window = static_cast<WidgetWindow *>(widget);
    uiBool(xml, "moveable", window, &WidgetWindow::setMoveable);
    uiBool(xml, "sizeable", window, &WidgetWindow::setSizeable);
    uiBool(xml, "titleable", window, &WidgetWindow::setTitleable);
    uiBool(xml, "blendable", window, &WidgetWindow::setBlendable);
    uiBool(xml, "floatable", window, &WidgetWindow::setFloatable);
    uiIntTo(xml, "snap_distance", window, &WidgetWindow::setSnapDistance);
}

void UserInterface::parse_layer(Xml *xml, Widget *widget) {
    auto *sprite = static_cast<WidgetSprite *>(widget);
    // The attributes go to the last layer, so with 2 layers they go to layer 1. A caller that
    // wants a new layer must add it before the call, and the sprite must have at least one layer.
    const int layer = sprite->getNumLayers() - 1;
    if (xml->isArg("color"))
        sprite->setLayerColor(layer, Gui::getColor(xml->getArg("color").get()));
    if (xml->isArg("texture"))
        sprite->setLayerTexture(layer, xml->getArg("texture").get());
    // As with the spacing, the single word overrides both axes: scale_x="2" scale="3" scales both
    // by 3. Missing attributes leave the scale at 1.
    float scale_x = uiFloat(xml, "scale_x", 1.0f);
    float scale_y = uiFloat(xml, "scale_y", 1.0f);
    if (xml->isArg("scale"))
        scale_x = scale_y = xml->getFloatArg("scale");
    // On a layer "translate" is an offset for both axes; on a text the same word is the flag that
    // turns translation on or off.
    float translate_x = uiFloat(xml, "translate_x", 0.0f);
    float translate_y = uiFloat(xml, "translate_y", 0.0f);
    if (xml->isArg("translate"))
        translate_x = translate_y = xml->getFloatArg("translate");
    // Set even when no attribute is there, which gives the identity. For column vectors the scale
    // acts first and the offset is not scaled: x = 10 with scale_x="2" and translate_x="5" goes to
    // 25.
    sprite->setLayerTransform(layer, translate(vec3(translate_x, translate_y, 0.0f)) *
                                         scale(vec3(scale_x, scale_y, 1.0f)));
    // Each component falls back by itself: texcoord_z="0.5" alone gives 0, 0, 0.5, 1.
    sprite->setLayerTexCoord(layer, vec4(uiFloat(xml, "texcoord_x", 0.0f),
                                         uiFloat(xml, "texcoord_y", 0.0f),
                                         uiFloat(xml, "texcoord_z", 1.0f),
                                         uiFloat(xml, "texcoord_w", 1.0f)));
}

/* Texts.
 */

// The text or title of the entry's widget, with the font it is drawn in.
void UserInterface::parse_text(Xml *xml, WidgetEntry *entry) {
    // parse_widget must have run before, since the entry carries the widget. The xml is either a
    // "text" child or the widget's own element, so for a widget without such a child these
    // attributes are looked up on the widget element itself.
    Widget *widget = entry->widget;
    uiFont(xml, widget);
    uiIntTo(xml, "outline", widget, &Widget::setFontOutline);
    uiIntTo(xml, "hspacing", widget, &Widget::setFontHSpacing);
    uiIntTo(xml, "vspacing", widget, &Widget::setFontVSpacing);
    uiBool(xml, "wrap", widget, &Widget::setFontWrap);
    // Unlike the font settings above, a missing "rich" is written as 0, and the mode is set before
    // the text so that the text arrives in a widget that already knows how to take it.
    const int rich = xml->isArg("rich") ? xml->getBoolArg("rich") : 0;
    widget->setFontRich(rich);
    const int translated = xml->isArg("translate") ? xml->getBoolArg("translate") : 1;
    // Rich text takes the subtree, since its markup is itself made of child elements; plain text
    // takes only the element's own data.
    const StringStack<256> text = rich ? xml->getSubTree("") : StringStack<256>(xml->getData());
    // Translation is on unless the file turns it off. The entry keeps the source text for
    // updateWidgets; an untranslated text leaves entry->text empty and goes only to the widget. In
    // both cases the widget first shows the text as the file has it.
    if (translated) {
        entry->text = text;
        set_text(widget, entry->text.get());
    } else {
        set_text(widget, text.get());
    }
}

// A "text" child whose "align" also sets the owner's text alignment.
template <class W>
void UserInterface::parse_aligned_text(Xml *xml, WidgetEntry *entry, W *widget) {
    parse_text(xml, entry);
    // Starts from the current alignment because parse_align leaves the value alone for a word it
    // does not know. It then returns 0, so setTextAlign is not called and the widget keeps its
    // alignment.
    int align = widget->getTextAlign();
    if (xml->isArg("align") && parse_align(xml->getArg("align").get(), align))
        widget->setTextAlign(align);
}

StringStack<256> UserInterface::parse_item(Xml *xml, WidgetEntry *entry) {
    Widget *widget = entry->widget;
    // The font belongs to the whole widget, not to the item: when two items give a "size", the
    // later one holds for all of them.
    uiFont(xml, widget);
    StringStack<256> text(xml->getData());
    // An untranslated item still takes a slot, an empty one, so that slots stay in step with the
    // texts. For "Open", an untranslated "v1" and "Quit" the slots are "Open", "" and "Quit";
    // without the empty one "Quit" would move from slot 2 to slot 1.
    if (xml->isArg("translate") && !xml->getBoolArg("translate"))
        entry->items.append(String());
    else
        entry->items.append(String(text));
    return text;
}

void UserInterface::parse_tab(Xml *xml, WidgetEntry *entry) {
    auto *tabs = static_cast<WidgetTabBox *>(entry->widget);
    // Both branches append exactly one string, so slot i of the entry's items belongs to the i-th
    // "tab" element, with or without a title.
    if (Xml *text = uiChild(xml, "text")) {
        const String title = text->getData();
        if (text->isArg("translate") && !text->getBoolArg("translate"))
            entry->items.append(String());
        else
            entry->items.append(title);
        // The title is added as the file has it, and the texture, an integer here and not a name,
        // is set afterwards and only on a tab that was really added.
        const int tab = tabs->addTab(title.get(), -1);
        if (tab >= 0 && text->isArg("texture"))
            tabs->setTabTexture(tab, text->getIntArg("texture"));
    } else {
        entry->items.append(String());
        tabs->addTab(nullptr, -1);
    }
    // Comes after addTab, so the tab exists before its widgets are made. A tab has no entry of its
    // own: the widgets inside it get the tab box's entry as their parent.
    parse(xml, entry);
}

/* Containers.
 */

template <class Box>
void UserInterface::parse_box(Xml *xml, Box *box, WidgetEntry *parent) {
    // parse_widget comes first because the nested parse needs the entry as its parent, and because
    // an element's entry must precede those of the elements inside it. The list holds pointers, so
    // entry stays valid while the nested widgets make the list grow.
    WidgetEntry *entry = parse_widget(xml, box, parent);
    parse_space(xml, box);
    parse_padding(xml, box);
    uiBoxFlags(xml, box);
    parse(xml, entry);
}

void UserInterface::parse_vbox(Xml *xml, WidgetEntry *parent) {
    parse_box(xml, new WidgetVBox(gui, 0, 0), parent);
}

void UserInterface::parse_hbox(Xml *xml, WidgetEntry *parent) {
    parse_box(xml, new WidgetHBox(gui, 0, 0), parent);
}

// The horizontal paned is a vertical one turned.
void UserInterface::parse_paned(Xml *xml, WidgetVPaned *paned, WidgetEntry *parent) {
    WidgetEntry *entry = parse_widget(xml, paned, parent);
    uiIntTo(xml, "value", paned, &WidgetVPaned::setValue);
    parse(xml, entry);
}

void UserInterface::parse_vpaned(Xml *xml, WidgetEntry *parent) {
    parse_paned(xml, new WidgetVPaned(gui), parent);
}

void UserInterface::parse_hpaned(Xml *xml, WidgetEntry *parent) {
    parse_paned(xml, new WidgetHPaned(gui), parent);
}

// One ratio per column: values past the last column have no column to go to.
void UserInterface::parse_gridbox(Xml *xml, WidgetEntry *parent) {
    auto *grid = new WidgetGridBox(gui, 2, 0, 0);
    WidgetEntry *entry = parse_widget(xml, grid, parent);
    parse_space(xml, grid);
    parse_padding(xml, grid);
    uiBoxFlags(xml, grid);
    // The column count must be set before the ratios, which are cut to it. With columns="3" and
    // four ratios the first three are applied and the fourth is warned about; read the other way
    // round, the limit would still be the constructor's 2. With fewer ratios than columns, the
    // remaining columns keep theirs.
    uiIntTo(xml, "columns", grid, &WidgetGridBox::setNumColumns);
    if (xml->isArg("ratio")) {
        Vector<int> ratios;
        xml->getIntArrayArg("ratio", ratios);
        const int columns = grid->getNumColumns();
        for (int i = 0; i < ratios.size() && i < columns; i++)
            grid->setColumnRatio(i, ratios[i]);
        if (ratios.size() > columns)
            Log::warning("UserInterface::parse(): %d ratios for %d columns, the rest are "
                         "ignored\n",
                         ratios.size(), columns);
    }
    parse(xml, entry);
}

void UserInterface::parse_groupbox(Xml *xml, WidgetEntry *parent) {
    auto *group = new WidgetGroupBox(gui, nullptr, 0, 0);
    WidgetEntry *entry = parse_widget(xml, group, parent);
    parse_space(xml, group);
    parse_padding(xml, group);
    uiBoxFlags(xml, group);
    // Only a "text" child gives the title. There is no fallback to the group's own element as
    // there is for a label, and an "align" on that child is not read here.
    if (Xml *text = uiChild(xml, "text"))
        parse_text(text, entry);
    parse(xml, entry);
}

// The tab box's children are its tabs; anything else inside it is left unread.
void UserInterface::parse_tabbox(Xml *xml, WidgetEntry *parent) {
    auto *tabs = new WidgetTabBox(gui, 0, 0);
    WidgetEntry *entry = parse_widget(xml, tabs, parent);
    parse_space(xml, tabs);
    parse_padding(xml, tabs);
    uiTexture(xml, tabs);
    for (int i = 0; i < xml->getNumChilds(); i++) {
        if (xml->getChild(i)->getName() == "tab")
            parse_tab(xml->getChild(i), entry);
    }
}

void UserInterface::parse_scrollbox(Xml *xml, WidgetEntry *parent) {
    auto *scroll = new WidgetScrollBox(gui, 0, 0);
    WidgetEntry *entry = parse_widget(xml, scroll, parent);
    parse_space(xml, scroll);
    parse_padding(xml, scroll);
    // The border, and also the enabled and hidden settings, are read as integers and handed on as
    // they are, not through getBoolArg.
    uiIntTo(xml, "border", scroll, &WidgetScrollBox::setBorder);
    uiIntTo(xml, "henabled", scroll, &WidgetScrollBox::setHScrollEnabled);
    uiIntTo(xml, "venabled", scroll, &WidgetScrollBox::setVScrollEnabled);
    uiIntTo(xml, "hhidden", scroll, &WidgetScrollBox::setHScrollHidden);
    uiIntTo(xml, "vhidden", scroll, &WidgetScrollBox::setVScrollHidden);
    parse(xml, entry);
}

// A dialog's children go into its content area (its own addChild).
void UserInterface::parse_frame(Xml *xml, WidgetWindow *window, WidgetEntry *parent) {
    WidgetEntry *entry = parse_widget(xml, window, parent);
    parse_space(xml, window);
    parse_padding(xml, window);
    parse_window_group(xml, window);
    // The title is read here, before the children. When parse then meets the same "text" child,
    // its row in the table is parse_skip, so it is not handled twice.
    if (Xml *text = uiChild(xml, "text"))
        parse_aligned_text(text, entry, window);
    parse(xml, entry);
}

void UserInterface::parse_window(Xml *xml, WidgetEntry *parent) {
    parse_frame(xml, new WidgetWindow(gui, nullptr, 0, 0), parent);
}

void UserInterface::parse_dialog(Xml *xml, WidgetEntry *parent) {
    parse_frame(xml, new WidgetDialog(gui, nullptr, 0, 0), parent);
}

/* Leaves.
 */

void UserInterface::parse_label(Xml *xml, WidgetEntry *parent) {
    auto *label = new WidgetLabel(gui, nullptr);
    WidgetEntry *entry = parse_widget(xml, label, parent);
    // Both forms work: the words may stand directly in the label element or in a "text" child.
    // With a child, the font attributes come from the child and the label's own data is not read
    // as its text.
    Xml *text = uiChild(xml, "text");
    parse_text(text ? text : xml, entry);
}

// The sprite's first layer takes the element's layer attributes, each "layer" child a new one.
void UserInterface::parse_sprite(Xml *xml, WidgetEntry *parent) {
    auto *sprite = new WidgetSprite(gui, nullptr);
    parse_widget(xml, sprite, parent);
    parse_layer(xml, sprite);
    for (int i = 0; i < xml->getNumChilds(); i++) {
        Xml *child = xml->getChild(i);
        if (child->getName() != "layer")
            continue;
        // The new layer must be there before parse_layer runs, which writes to the last one.
        // Without this call each "layer" child would overwrite the layer before it.
        sprite->addLayer();
        parse_layer(child, sprite);
    }
}

void UserInterface::parse_canvas(Xml *xml, WidgetEntry *parent) {
    auto *canvas = new WidgetCanvas(gui);
    parse_widget(xml, canvas, parent);
    uiTexture(xml, canvas);
}

// The "text" child with its alignment, or the element itself as the text.
template <class W>
void UserInterface::parse_caption(Xml *xml, W *widget, WidgetEntry *entry) {
    // Only a "text" child can set the text alignment; in the fallback, parse_text does not look at
    // the element's "align".
    if (Xml *text = uiChild(xml, "text"))
        parse_aligned_text(text, entry, widget);
    else
        parse_text(xml, entry);
}

void UserInterface::parse_icon(Xml *xml, WidgetEntry *parent) {
    auto *icon = new WidgetIcon(gui, nullptr);
    WidgetEntry *entry = parse_widget(xml, icon, parent);
    uiToggles(xml, icon);
    parse_caption(xml, icon, entry);
}

void UserInterface::parse_button(Xml *xml, WidgetEntry *parent) {
    auto *button = new WidgetButton(gui, nullptr);
    WidgetEntry *entry = parse_widget(xml, button, parent);
    uiToggles(xml, button);
    uiBool(xml, "background", button, &WidgetButton::setBackground);
    parse_caption(xml, button, entry);
}

void UserInterface::parse_checkbox(Xml *xml, WidgetEntry *parent) {
    auto *check = new WidgetCheckBox(gui, nullptr);
    WidgetEntry *entry = parse_widget(xml, check, parent);
    uiBool(xml, "checked", check, &WidgetCheckBox::setChecked);
    Xml *text = uiChild(xml, "text");
    parse_text(text ? text : xml, entry);
}

// Each "text" child adds an item with its own texture.
template <class W>
void UserInterface::parse_items(Xml *xml, W *widget, WidgetEntry *entry) {
    // The texture of the widget as a whole is a name, while the "texture" of an item below is an
    // integer.
    uiTexture(xml, widget);
    for (int i = 0; i < xml->getNumChilds(); i++) {
        Xml *child = xml->getChild(i);
        if (child->getName() != "text")
            continue;
        // parse_item returns its text by value, and that temporary lives until addItem has
        // returned, so the pointer is good for this call only. The entry's slot is appended before
        // the item is added.
        const int item = widget->addItem(parse_item(child, entry).get(), -1);
        if (item >= 0)
            uiIntTo(child, "texture", widget, &W::setItemTexture, item);
    }
}

void UserInterface::parse_combobox(Xml *xml, WidgetEntry *parent) {
    auto *combo = new WidgetComboBox(gui);
    // The argument is evaluated before parse_items starts, so the entry already exists when the
    // first item is recorded.
    parse_items(xml, combo, parse_widget(xml, combo, parent));
}

// A menu box comes before any item of its menu has no item to open it: it stays a widget of
// its own.
void UserInterface::parse_menubar(Xml *xml, WidgetEntry *parent) {
    auto *bar = new WidgetMenuBar(gui);
    WidgetEntry *entry = parse_widget(xml, bar, parent);
    for (int i = 0; i < xml->getNumChilds(); i++) {
        Xml *menu = xml->getChild(i);
        if (menu->getName() != "menu")
            continue;
        // The items of all "menu" elements go into the one bar and the one list of the entry: with
        // "File" in the first menu and "Edit" in the second, their texts take slots 0 and 1.
        for (int j = 0; j < menu->getNumChilds(); j++) {
            Xml *child = menu->getChild(j);
            if (child->getName() == "text") {
                bar->addItem(parse_item(child, entry).get(), nullptr);
            } else if (child->getName() == "menubox") {
                // The null parent keeps the menu box from becoming a child of the bar; the bar
                // learns of it through setItemMenu instead. The box still gets its own entry, so
                // this object owns it like the other widgets.
                parse_menubox(child, nullptr);
                // The box is found as the last entry, which holds only because parse_menubox makes
                // no widgets from its children. If it ever did, the last entry would be one of
                // those and this unchecked cast would be wrong.
                auto *box = static_cast<WidgetMenuBox *>(widgets[widgets.size() - 1]->widget);
                if (bar->getNumItems() > 0)
                    bar->setItemMenu(bar->getNumItems() - 1, box);
                else
                    Log::error("UserInterface::parse(): \"menubox\" before any item of its "
                               "\"menu\"\n");
            }
        }
    }
}

void UserInterface::parse_menubox(Xml *xml, WidgetEntry *parent) {
    auto *menu = new WidgetMenuBox(gui, 0, 0);
    WidgetEntry *entry = parse_widget(xml, menu, parent);
    parse_space(xml, menu);
    uiTexture(xml, menu);
    // A loop of its own rather than parse_items, because menu items also have "enabled" and
    // "separator". The children are not passed to parse, so no widget can nest in a menu box.
    for (int i = 0; i < xml->getNumChilds(); i++) {
        Xml *child = xml->getChild(i);
        if (child->getName() != "text")
            continue;
        const int item = menu->addItem(parse_item(child, entry).get(), -1);
        // Without a valid number there is no item to set anything on, so the item's remaining
        // attributes are passed over.
        if (item < 0)
            continue;
        if (child->isArg("enabled"))
            menu->setItemEnabled(item, child->getBoolArg("enabled"));
        uiIntTo(child, "texture", menu, &WidgetMenuBox::setItemTexture, item);
        if (child->isArg("separator"))
            menu->setItemSeparator(item, child->getBoolArg("separator"));
    }
}

void UserInterface::parse_listbox(Xml *xml, WidgetEntry *parent) {
    auto *list = new WidgetListBox(gui);
    WidgetEntry *entry = parse_widget(xml, list, parent);
    uiBool(xml, "multi_selection", list, &WidgetRows::setMultiSelection);
    parse_items(xml, list, entry);
}

void UserInterface::parse_treebox(Xml *xml, WidgetEntry *parent) {
    auto *tree = new WidgetTreeBox(gui);
    WidgetEntry *entry = parse_widget(xml, tree, parent);
    uiBool(xml, "editable", tree, &WidgetTreeBox::setEditable);
    uiBool(xml, "multi_selection", tree, &WidgetRows::setMultiSelection);
    // Only direct "text" children become items, so a "text" inside another is not looked at. The
    // flags above are set while the tree is still empty.
    parse_items(xml, tree, entry);
}

void UserInterface::parse_vspacer(Xml *xml, WidgetEntry *parent) {
    auto *spacer = new WidgetSpacer(gui);
    // The orientation is set before parse_widget, so the spacer already has its direction when the
    // common attributes are applied and it joins its parent.
    spacer->setOrientation(GUI_VERTICAL);
    parse_widget(xml, spacer, parent);
}

void UserInterface::parse_hspacer(Xml *xml, WidgetEntry *parent) {
    auto *spacer = new WidgetSpacer(gui);
    spacer->setOrientation(GUI_HORIZONTAL);
    parse_widget(xml, spacer, parent);
}

// Sliders and scroll bars of either orientation: the value range, then the button's size
// across the bar.
void UserInterface::parse_slider(Xml *xml, int orientation, WidgetEntry *parent) {
    auto *slider = new WidgetSlider(gui, 0, 100, 0);
    slider->setOrientation(orientation);
    parse_widget(xml, slider, parent);
    // The range goes in before the value: max="200" value="150" sets 150 on a slider that runs
    // from 0 to 200, not on the constructor's 0 to 100.
    uiIntTo(xml, "min", slider, &WidgetSlider::setMinValue);
    uiIntTo(xml, "max", slider, &WidgetSlider::setMaxValue);
    uiIntTo(xml, "value", slider, &WidgetSlider::setValue);
    // Only the attribute for the slider's own orientation is read; a "button_width" on a vertical
    // slider is left untouched here.
    if (orientation == GUI_VERTICAL)
        uiIntTo(xml, "button_height", slider, &WidgetSlider::setButtonHeight);
    else
        uiIntTo(xml, "button_width", slider, &WidgetSlider::setButtonWidth);
}

void UserInterface::parse_vslider(Xml *xml, WidgetEntry *parent) {
    parse_slider(xml, GUI_VERTICAL, parent);
}

void UserInterface::parse_hslider(Xml *xml, WidgetEntry *parent) {
    parse_slider(xml, GUI_HORIZONTAL, parent);
}

void UserInterface::parse_scroll(Xml *xml, int orientation, WidgetEntry *parent) {
    auto *scroll = new WidgetScroll(gui, 100, 10, 1, 0);
    scroll->setOrientation(orientation);
    parse_widget(xml, scroll, parent);
    // The sizes go in before the value for the same reason as a slider's range: object="500"
    // value="300" is set against 500 and not against the initial 100.
    uiIntTo(xml, "object", scroll, &WidgetScroll::setObjectSize);
    uiIntTo(xml, "frame", scroll, &WidgetScroll::setFrameSize);
    uiIntTo(xml, "step", scroll, &WidgetScroll::setStepSize);
    uiIntTo(xml, "value", scroll, &WidgetScroll::setValue);
}

void UserInterface::parse_vscroll(Xml *xml, WidgetEntry *parent) {
    parse_scroll(xml, GUI_VERTICAL, parent);
}

void UserInterface::parse_hscroll(Xml *xml, WidgetEntry *parent) {
    parse_scroll(xml, GUI_HORIZONTAL, parent);
}

void UserInterface::parse_spinbox(Xml *xml, WidgetEntry *parent) {
    auto *spin = new WidgetSpinBox(gui, 0, 100, 0);
    parse_widget(xml, spin, parent);
    // The limits come before the value here too, so the value meets the range from the file.
    uiIntTo(xml, "min", spin, &WidgetSpinBox::setMinValue);
    uiIntTo(xml, "max", spin, &WidgetSpinBox::setMaxValue);
    uiIntTo(xml, "value", spin, &WidgetSpinBox::setValue);
}

void UserInterface::parse_editline(Xml *xml, WidgetEntry *parent) {
    auto *line = new WidgetEditLine(gui, nullptr);
    WidgetEntry *entry = parse_widget(xml, line, parent);
    if (xml->isArg("validator")) {
        // Starts from the line's own validator, which stays in force when the word is unknown,
        // since the setter is then not called.
        int validator = line->getValidator();
        if (parse_validator(xml->getArg("validator").get(), validator))
            line->setValidator(validator);
    }
    uiBool(xml, "editable", line, &WidgetEditLine::setEditable);
    uiBool(xml, "password", line, &WidgetEditLine::setPassword);
    uiIntTo(xml, "capacity", line, &WidgetEditLine::setCapacity);
    // The text is set last, on a line that already has its validator, password mode and capacity.
    Xml *text = uiChild(xml, "text");
    parse_text(text ? text : xml, entry);
}

void UserInterface::parse_edittext(Xml *xml, WidgetEntry *parent) {
    auto *edit = new WidgetEditText(gui, nullptr);
    WidgetEntry *entry = parse_widget(xml, edit, parent);
    uiBool(xml, "editable", edit, &WidgetEditText::setEditable);
    // As with a label, the initial text may stand in the element itself, and it is recorded for
    // translation unless "translate" turns that off.
    Xml *text = uiChild(xml, "text");
    parse_text(text ? text : xml, entry);
}
