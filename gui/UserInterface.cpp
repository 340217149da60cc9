/*
 * Builds widgets from a "ui" XML file and keeps a record of each one in the order of parsing.
 * UserInterface::load checks the file and lets parse hand every known element to its parser
 * method. The focus order, the "next" names and the attachments are settled after that, because a
 * name may belong to a widget further down the document. Last, updateWidgets fills in the
 * translated texts from the source strings in the records. Callbacks are stored as plain records,
 * which the caller reads by widget index and callback index.
 */
#include "gui/UserInterface.h"

#include "corelib/DestroyListeners.h"
#include "corelib/Log.h"
#include "corelib/Map.h"
#include "corelib/VectorStack.h"
#include "corelib/Xml.h"
#include "gui/Gui.h"
#include "gui/WidgetButton.h"
#include "gui/WidgetCheckBox.h"
#include "gui/WidgetComboBox.h"
#include "gui/WidgetEditLine.h"
#include "gui/WidgetEditText.h"
#include "gui/WidgetGroupBox.h"
#include "gui/WidgetIcon.h"
#include "gui/WidgetLabel.h"
#include "gui/WidgetListBox.h"
#include "gui/WidgetMenuBar.h"
#include "gui/WidgetMenuBox.h"
#include "gui/WidgetTabBox.h"
#include "gui/WidgetTreeBox.h"
#include "gui/WidgetWindow.h"
#include "platform/App.h"

#include <cstring>

namespace {

// A word of the file format and its constant. Words are compared exactly, capitals included.
struct UiWord {
    const char *word;
    int value;
};

constexpr UiWord UI_ALIGNS[] = {
    {"center", GUI_ALIGN_CENTER},   {"left", GUI_ALIGN_LEFT},
    {"right", GUI_ALIGN_RIGHT},     {"top", GUI_ALIGN_TOP},
    {"bottom", GUI_ALIGN_BOTTOM},   {"expand", GUI_ALIGN_EXPAND},
    {"overlap", GUI_ALIGN_OVERLAP}, {"background", GUI_ALIGN_BACKGROUND},
    {"fixed", GUI_ALIGN_FIXED},
};

// The values are bits that get_words joins; "expand" is short for "min_expand" and "max_expand"
// together.
constexpr UiWord UI_ATTACH_FLAGS[] = {
    {"log10", GUI_ATTACH_LOG10},
    {"expand", GUI_ATTACH_MIN_EXPAND | GUI_ATTACH_MAX_EXPAND},
    {"min_expand", GUI_ATTACH_MIN_EXPAND},
    {"max_expand", GUI_ATTACH_MAX_EXPAND},
};

constexpr UiWord UI_EVENTS[] = {
    {"show", GUI_SHOW},
    {"hide", GUI_HIDE},
    {"focus_in", GUI_FOCUS_IN},
    {"focus_out", GUI_FOCUS_OUT},
    {"changed", GUI_CHANGED},
    {"clicked", GUI_CLICKED},
    {"double_clicked", GUI_DOUBLE_CLICKED},
    {"pressed", GUI_PRESSED},
    {"released", GUI_RELEASED},
    {"key_pressed", GUI_KEY_PRESSED},
    {"enter", GUI_ENTER},
    {"leave", GUI_LEAVE},
    {"drag_drop", GUI_DRAG_DROP},
};

// Every name here is longer than one character, because get_key takes a single character as its
// own code before it looks in this table.
constexpr UiWord UI_KEYS[] = {
    {"esc", App::KEY_ESC},       {"tab", App::KEY_TAB},       {"backspace", App::KEY_BACKSPACE},
    {"return", App::KEY_RETURN}, {"delete", App::KEY_DELETE}, {"insert", App::KEY_INSERT},
    {"home", App::KEY_HOME},     {"end", App::KEY_END},       {"pgup", App::KEY_PGUP},
    {"pgdown", App::KEY_PGDOWN}, {"left", App::KEY_LEFT},     {"right", App::KEY_RIGHT},
    {"up", App::KEY_UP},         {"down", App::KEY_DOWN},     {"f1", App::KEY_F1},
    {"f2", App::KEY_F2},         {"f3", App::KEY_F3},         {"f4", App::KEY_F4},
    {"f5", App::KEY_F5},         {"f6", App::KEY_F6},         {"f7", App::KEY_F7},
    {"f8", App::KEY_F8},         {"f9", App::KEY_F9},         {"f10", App::KEY_F10},
    {"f11", App::KEY_F11},       {"f12", App::KEY_F12},
};

constexpr UiWord UI_VALIDATORS[] = {
    {"any", GUI_VALIDATOR_ANY},
    {"int", GUI_VALIDATOR_INT},
    {"uint", GUI_VALIDATOR_UINT},
    {"float", GUI_VALIDATOR_FLOAT},
};

constexpr UiWord UI_TEXT_ALIGNS[] = {
    {"center", GUI_ALIGN_CENTER},
    {"left", GUI_ALIGN_LEFT},
    {"right", GUI_ALIGN_RIGHT},
};

// The word's value in the table, or 0 when it is not there.
template <size_t N>
int findUiWord(const UiWord (&table)[N], const char *word, int &value) {
    for (const UiWord &entry : table) {
        if (std::strcmp(entry.word, word) == 0) {
            value = entry.value;
            return 1;
        }
    }
    // The value is left as it was, so the caller's preset answer stands: 0 in most readers, -1 in
    // get_callback.
    return 0;
}

// The edit lines under a widget, depth first, outside tab boxes.
void collectUiEditLines(Widget *widget, Vector<Widget *> &lines) {
    if (widget->getType() == WIDGET_EDITLINE)
        lines.append(widget);
    // The lines inside a tab box stay out of the surrounding ring; chain_focus handles them tab by
    // tab.
    if (widget->getType() == WIDGET_TABBOX)
        return;
    for (int i = 0; i < widget->getNumChilds(); i++)
        collectUiEditLines(widget->getChild(i), lines);
}

} // namespace

UserInterface::UserInterface(Gui *gui, const char *name) : gui(gui) {
    // The result is not passed on: a file that cannot be used leaves an interface without widgets
    // and a line in the log.
    load(name);
}

// The widgets go in document order, each leaving its parent (a container deleted earlier has
// already let its children go).
UserInterface::~UserInterface() {
    // Listeners hear of the end while the widgets and their records still exist.
    DestroyListeners::notify(this);
    for (WidgetEntry *entry : widgets) {
        delete entry->widget;
        delete entry;
    }
}

/* Loading.
 */

int UserInterface::load(const char *name) {
    Xml xml;
    // This check and the next return before anything is changed, so widgets from an earlier load
    // stay as they are.
    if (name == nullptr || !xml.load(name)) {
        Log::error("UserInterface::load(): can't open \"%s\" file\n", name ? name : "");
        return 0;
    }
    // The version has to be there and not empty, but its value is not compared with anything.
    if (xml.getName() != "ui" || !xml.isArg("version") || xml.getArg("version").empty()) {
        Log::error("UserInterface::load(): bad ui file \"%s\"\n", name);
        return 0;
    }
    num_fonts = 0;
    num_aligns = 0;
    // Widgets of an earlier load stay in the list. The passes below start here, so names are
    // resolved within one file and may repeat between files.
    const int first = widgets.size();
    parse(&xml, nullptr);

    for (int i = first; i < widgets.size(); i++) {
        // Starts at the widgets without a parent; chain_focus goes down to the others itself.
        if (widgets[i]->widget->getParent() == nullptr)
            chain_focus(widgets[i]->widget);
    }

    Map<String, Widget *> names;
    for (int i = first; i < widgets.size(); i++) {
        const WidgetEntry *entry = widgets[i];
        if (entry->name.empty())
            continue;
        // The first widget with a name keeps it; a later one is logged and stays unnamed for
        // "next" and attachments.
        if (names.contains(entry->name)) {
            Log::error("UserInterface::load(): \"%s\" name is already defined\n",
                       entry->name.get());
            continue;
        }
        names.append(entry->name)->data = entry->widget;
    }

    // Runs after chain_focus so that an explicit "next" replaces the link that the automatic ring
    // gave.
    for (int i = first; i < widgets.size(); i++) {
        const WidgetEntry *entry = widgets[i];
        if (entry->next.empty())
            continue;
        if (auto *node = names.find(entry->next))
            entry->widget->setNextFocus(node->data);
        else
            Log::error("UserInterface::load(): can't find \"%s\" widget\n", entry->next.get());
    }

    for (int i = first; i < widgets.size(); i++) {
        WidgetEntry *entry = widgets[i];
        // An attachment to an unknown name is logged and dropped, and the widget's other ones are
        // still made.
        for (const Attach &attach : entry->attaches) {
            auto *node = names.find(attach.name);
            if (node == nullptr) {
                Log::error("UserInterface::load(): can't find \"%s\" widget\n",
                           attach.name.get());
                continue;
            }
            const Xml *element = attach.xml;
            const int multiplier = element->isArg("multiplier") ? element->getIntArg("multiplier")
                                                                : 1;
            // Without a format, a multiplier of 1 gives "%d" and another, such as 10, gives "%g".
            const String format = element->isArg("format") ? element->getArg("format")
                                  : multiplier == 1        ? String("%d")
                                                           : String("%g");
            const int flags = element->isArg("flags") ? get_words(element, "flags", get_flags)
                                                      : 0;
            entry->widget->addAttach(node->data, format.get(), multiplier, flags);
        }
        // The attachments point into the XML document, which is a local of this method, so none
        // may outlive the call.
        entry->attaches.clear();
    }

    updateWidgets();
    // Stands after the attach pass, which still reads arguments from the document.
    xml.printUnusedData(name);
    return 1;
}

void UserInterface::parse(Xml *xml, WidgetEntry *parent) {
    for (int i = 0; i < xml->getNumChilds(); i++) {
        Xml *child = xml->getChild(i);
        const Element *found = elements;
        // The table ends with an entry whose name is null. An element not found there is logged
        // and skipped with everything inside it, and its siblings are still parsed.
        while (found->name != nullptr && child->getName() != found->name)
            found++;
        if (found->name == nullptr)
            Log::error("UserInterface::parse(): unknown node \"%s\"\n", child->getName().get());
        else
            (this->*found->parser)(child, parent);
    }
}

// A deeper level than the stack holds is skipped with everything inside it.
void UserInterface::parse_font_element(Xml *xml, WidgetEntry *parent) {
    if (num_fonts == STACK_DEPTH) {
        Log::error("UserInterface::parse(): \"font\" nests deeper than %d levels\n", STACK_DEPTH);
        return;
    }
    Font &font = fonts[num_fonts];
    // What the element leaves out comes from the Gui's defaults, not from the enclosing font
    // element: a size of 20 nested in an element with a face starts again with no face.
    font.face = xml->isArg("face") ? xml->getArg("face") : String();
    font.size = xml->isArg("size") ? xml->getIntArg("size") : gui->getDefaultSize();
    font.color = xml->isArg("color") ? Gui::getColor(xml->getArg("color").get())
                                     : gui->getDefaultColor();
    num_fonts++;
    // The level counts only while the children are parsed; siblings that follow see the outer font
    // again.
    parse(xml, parent);
    num_fonts--;
}

void UserInterface::parse_align_element(Xml *xml, WidgetEntry *parent) {
    if (num_aligns == STACK_DEPTH) {
        Log::error("UserInterface::parse(): \"align\" nests deeper than %d levels\n",
                   STACK_DEPTH);
        return;
    }
    // An inner element replaces the outer alignment and does not add to it; without the argument
    // it sets 0 for its children.
    aligns[num_aligns] = xml->isArg("align") ? get_words(xml, "align", get_align) : 0;
    num_aligns++;
    parse(xml, parent);
    num_aligns--;
}

// Elements that the widget elements read themselves.
void UserInterface::parse_skip(Xml *, WidgetEntry *) {}

// Does what is common to all widget elements. The widget comes in already made and belongs to the
// new record's interface from here on: the destructor deletes both. The record is returned so that
// the caller can go on with it.
UserInterface::WidgetEntry *UserInterface::parse_widget(Xml *xml, Widget *widget,
                                                       WidgetEntry *parent) {
    auto *entry = new WidgetEntry();
    entry->widget = widget;
    entry->exported = 0;
    if (xml->isArg("name"))
        entry->name = xml->getArg("name");
    if (xml->isArg("next"))
        entry->next = xml->getArg("next");

    // The widget's own argument takes the place of the enclosing align element. Either way the
    // bits are added to the flags that the widget already has.
    if (xml->isArg("align"))
        widget->setFlags(widget->getFlags() | get_words(xml, "align", get_align));
    else if (num_aligns > 0)
        widget->setFlags(widget->getFlags() | aligns[num_aligns - 1]);
    if (xml->isArg("enabled"))
        widget->setEnabled(xml->getBoolArg("enabled"));
    if (xml->isArg("hidden"))
        widget->setHidden(xml->getBoolArg("hidden"));
    // Each coordinate is set together with the current value of the other, so a file may give just
    // one of them.
    if (xml->isArg("pos_x"))
        widget->setPosition(xml->getIntArg("pos_x"), widget->getPositionY());
    if (xml->isArg("pos_y"))
        widget->setPosition(widget->getPositionX(), xml->getIntArg("pos_y"));
    if (xml->isArg("width"))
        widget->setWidth(xml->getIntArg("width"));
    if (xml->isArg("height"))
        widget->setHeight(xml->getIntArg("height"));
    if (xml->isArg("export"))
        entry->exported = xml->getBoolArg("export");

    // Only the innermost font element counts. An empty face leaves the widget's font alone, while
    // size and colour are set in any case.
    if (num_fonts > 0) {
        const Font &font = fonts[num_fonts - 1];
        if (!font.face.empty())
            widget->setFont(font.face.get());
        widget->setFontSize(font.size);
        widget->setFontColor(font.color);
    }

    // Picks out the children that describe the widget itself; other kinds are passed over here.
    for (int i = 0; i < xml->getNumChilds(); i++) {
        Xml *child = xml->getChild(i);
        const String &kind = child->getName();
        if (kind == "data") {
            widget->setData(child->getSubTree().get());
        } else if (kind == "tooltip") {
            const StringStack<256> tooltip = child->getSubTree("");
            // An explicit false for "translate" sets the text as it is and leaves the record
            // empty, so updateWidgets does not touch it. Otherwise the source text is kept in the
            // record, to be translated at the end of load and at each later update.
            if (child->isArg("translate") && !child->getBoolArg("translate")) {
                widget->setToolTip(tooltip.get());
            } else {
                entry->tooltip = tooltip;
                widget->setToolTip(entry->tooltip.get());
            }
        } else if (kind == "attach") {
            // Just the target's name and the element are noted, since the target may not be parsed
            // yet; load makes the attachment later.
            entry->attaches.append(Attach{String(child->getData()), child});
        } else if (kind == "callback") {
            parse_callback(child, entry);
        }
    }

    // The place in this list is the num that the callback getters take.
    widgets.append(entry);
    // Comes after the arguments are read, because addChild is given the final flags. Without a
    // parent the widget stays a root, from which load starts the focus chain.
    if (parent)
        parent->widget->addChild(widget, widget->getFlags());
    return entry;
}

void UserInterface::parse_callback(Xml *xml, WidgetEntry *entry) {
    if (!xml->isArg("type")) {
        Log::error("UserInterface::parse_widget(): can't find callback type\n");
        return;
    }
    Vector<String> words;
    // One element may name several events: "clicked" and "pressed" together make two records with
    // the same name and data.
    xml->getStringArrayArg("type", words);
    VectorStack<int, GUI_NUM_CALLBACKS> events;
    for (const String &word : words) {
        const int event = get_callback(word.get());
        // An unknown word gives -1, is logged by get_callback and left out; the other events of
        // the element still count.
        if (event >= 0)
            events.append(event);
    }
    Callback record;
    record.name = xml->getData();
    if (xml->isArg("widget"))
        record.widget = xml->getArg("widget");
    if (xml->isArg("string"))
        record.string = xml->getArg("string");
    if (xml->isArg("variable"))
        record.variable = xml->getArg("variable");
    // The modifiers are read only along with a key, and one that is not given counts as 0. The
    // same accelerator is set for every event of the element.
    if (xml->isArg("accel_key")) {
        const int key = get_key(xml->getArg("accel_key").get());
        const int ctrl = xml->isArg("accel_ctrl") ? xml->getBoolArg("accel_ctrl") : 0;
        const int alt = xml->isArg("accel_alt") ? xml->getBoolArg("accel_alt") : 0;
        const int shift = xml->isArg("accel_shift") ? xml->getBoolArg("accel_shift") : 0;
        for (int event : events)
            entry->widget->setCallbackAccel(event, (unsigned int)key, ctrl, alt, shift);
    }
    for (int event : events) {
        // One record serves as the pattern; only its type changes from one append to the next.
        record.type = event;
        entry->callbacks.append(record);
    }
}

/* Focus chaining.
 */

void UserInterface::chain_focus(Widget *widget) {
    // Joins the edit lines under a widget into a ring, taking the highest widget that has at least
    // two. A ring ends the descent, as going deeper would overwrite its links with smaller rings.
    VectorStack<Widget *, 128> lines;
    collectUiEditLines(widget, lines);
    if (lines.size() >= 2) {
        for (int i = 0; i < lines.size(); i++)
            lines[i]->setNextFocus(lines[(i + 1) % lines.size()]);
        return;
    }
    // The lines found for a tab box itself are none, so control gets here. Each tab is made
    // current while its children are read, and each child is chained by itself, so no ring crosses
    // from one tab to another.
    if (widget->getType() == WIDGET_TABBOX) {
        auto *tabs = static_cast<WidgetTabBox *>(widget);
        const int current = tabs->getCurrentTab();
        for (int t = 0; t < tabs->getNumTabs(); t++) {
            tabs->setCurrentTab(t);
            for (int i = 0; i < tabs->getNumChilds(); i++)
                chain_focus(tabs->getChild(i));
        }
        // The tab that was current before the walk is put back.
        tabs->setCurrentTab(current);
        return;
    }
    // With fewer than two lines here no plain widget below can form a ring either; the descent
    // serves to reach the tab boxes.
    for (int i = 0; i < widget->getNumChilds(); i++)
        chain_focus(widget->getChild(i));
}

/* Translation.
 */

void UserInterface::set_text(Widget *widget, const char *str) {
    // The casts are not checked, so the type number must tell the true class. A type that is not
    // listed ignores the text.
    switch (widget->getType()) {
    case WIDGET_GROUPBOX:
        static_cast<WidgetGroupBox *>(widget)->setText(str);
        break;
    case WIDGET_WINDOW:
    // Widgets of type 9 must derive from WidgetWindow for the cast to hold.
    case 9:
        static_cast<WidgetWindow *>(widget)->setText(str);
        break;
    case WIDGET_LABEL:
        static_cast<WidgetLabel *>(widget)->setText(str);
        break;
    case WIDGET_ICON:
        static_cast<WidgetIcon *>(widget)->setText(str);
        break;
    case WIDGET_BUTTON:
        static_cast<WidgetButton *>(widget)->setText(str);
        break;
    case WIDGET_CHECKBOX:
        static_cast<WidgetCheckBox *>(widget)->setText(str);
        break;
    case WIDGET_EDITLINE:
        static_cast<WidgetEditLine *>(widget)->setText(str);
        break;
    case WIDGET_EDITTEXT:
        static_cast<WidgetEditText *>(widget)->setText(str);
        break;
    default:
        break;
    }
}

// Translates from the source strings in the records, never from what a widget shows, so it can be
// repeated after a change of language. It also overwrites a text set by other code since then,
// wherever the record has a source text.
void UserInterface::updateWidgets() {
    for (WidgetEntry *entry : widgets) {
        Widget *widget = entry->widget;
        if (!entry->tooltip.empty())
            widget->setToolTip(gui->translate(entry->tooltip.get()));
        if (!entry->text.empty())
            set_text(widget, gui->translate(entry->text.get()));
        if (entry->items.size() == 0)
            continue;
        int count = 0;
        // Items may have been added or removed since loading, so the widget is asked for its
        // present count. The loop below stops at the smaller number: five strings in the record
        // and three items in the widget give k from 0 to 2.
        switch (widget->getType()) {
        case WIDGET_TABBOX:
            count = static_cast<WidgetTabBox *>(widget)->getNumTabs();
            break;
        case WIDGET_COMBOBOX:
            count = static_cast<WidgetComboBox *>(widget)->getNumItems();
            break;
        case WIDGET_MENUBAR:
            count = static_cast<WidgetMenuBar *>(widget)->getNumItems();
            break;
        case WIDGET_MENUBOX:
            count = static_cast<WidgetMenuBox *>(widget)->getNumItems();
            break;
        case WIDGET_LISTBOX:
            count = static_cast<WidgetListBox *>(widget)->getNumItems();
            break;
        case WIDGET_TREEBOX:
            // The tree's ids are those the file's items got, in order (a tree ignores an id
            // that names no item); its row count depends on the last layout.
            count = entry->items.size();
            break;
        // A type without items keeps the count at 0, so the loop does not run.
        default:
            break;
        }
        for (int k = 0; k < count && k < entry->items.size(); k++) {
            // An empty string leaves the item's text alone but holds its place, so that k stays
            // the index of the item in the widget.
            if (entry->items[k].empty())
                continue;
            const char *str = gui->translate(entry->items[k].get());
            switch (widget->getType()) {
            case WIDGET_TABBOX:
                static_cast<WidgetTabBox *>(widget)->setTabText(k, str);
                break;
            case WIDGET_COMBOBOX:
                static_cast<WidgetComboBox *>(widget)->setItemText(k, str);
                break;
            case WIDGET_MENUBAR:
                static_cast<WidgetMenuBar *>(widget)->setItemText(k, str);
                break;
            case WIDGET_MENUBOX:
                static_cast<WidgetMenuBox *>(widget)->setItemText(k, str);
                break;
            case WIDGET_LISTBOX:
                static_cast<WidgetListBox *>(widget)->setItemText(k, str);
                break;
            case WIDGET_TREEBOX:
                static_cast<WidgetTreeBox *>(widget)->setItemText(k, str);
                break;
            default:
                break;
            }
        }
    }
}

/* Callback records.
 */

const char *UserInterface::getCallbackName(int num, int j) const {
    // Here and in the getters below, num must be an index of the widget list and j an index of
    // that widget's callbacks. The returned text belongs to the record and goes with it.
    return widgets[num]->callbacks[j].name.get();
}

Widget *UserInterface::getCallbackWidgetData(int num, int j) const {
    const String &name = widgets[num]->callbacks[j].widget;
    // No widget named in the file is an ordinary case and gives null without a log line.
    if (name.empty())
        return nullptr;
    // The name is looked up at each call, over the widgets of every file loaded, and the first
    // match wins.
    for (const WidgetEntry *entry : widgets) {
        if (entry->name == name)
            return entry->widget;
    }
    Log::error("UserInterface::getCallbackWidgetData(): can't find \"%s\" widget\n", name.get());
    return nullptr;
}

const char *UserInterface::getCallbackStringData(int num, int j) const {
    return widgets[num]->callbacks[j].string.get();
}

const char *UserInterface::getCallbackVariableData(int num, int j) const {
    return widgets[num]->callbacks[j].variable.get();
}

/* Word readers.
 */

int UserInterface::get_words(const Xml *xml, const char *name, int (*reader)(const char *)) {
    // Joins the values of all the words: "left" and "expand" give GUI_ALIGN_LEFT |
    // GUI_ALIGN_EXPAND. A reader used here has to give 0 for an unknown word; the -1 of
    // get_callback would set every bit.
    Vector<String> words;
    xml->getStringArrayArg(name, words);
    int ret = 0;
    for (const String &word : words)
        ret |= reader(word.get());
    return ret;
}

int UserInterface::get_align(const char *word) {
    int value = 0;
    if (!findUiWord(UI_ALIGNS, word, value))
        Log::error("UserInterface::get_align(): unknown align \"%s\"\n", word);
    return value;
}

int UserInterface::get_flags(const char *word) {
    int value = 0;
    if (!findUiWord(UI_ATTACH_FLAGS, word, value))
        Log::error("UserInterface::get_flags(): unknown flags \"%s\"\n", word);
    return value;
}

int UserInterface::get_callback(const char *word) {
    // Preset to -1 and not 0, because parse_callback takes any value from 0 up as an event.
    int value = -1;
    if (!findUiWord(UI_EVENTS, word, value))
        Log::error("UserInterface::get_callback(): unknown callback \"%s\"\n", word);
    return value;
}

// One character stands for its own code, capitals for their small letters.
int UserInterface::get_key(const char *word) {
    unsigned int code = 0;
    if (*word != '\0') {
        const int length = String::utf8ToUnicode(word, code);
        // The character must be the whole word. "A" is 65 - 65 + 97 = 97, the code of "a"; in "f1"
        // another character follows the first, so the table decides.
        if (length > 0 && word[length] == '\0')
            return String::isupper(int(code)) ? int(code) - 'A' + 'a' : int(code);
    }
    int value = 0;
    if (!findUiWord(UI_KEYS, word, value))
        Log::error("UserInterface::get_key(): unknown key \"%s\"\n", word);
    return value;
}

// Tells success apart from the value, so an unknown word leaves the caller's value as it was.
int UserInterface::parse_validator(const char *word, int &value) {
    if (findUiWord(UI_VALIDATORS, word, value))
        return 1;
    Log::error("UserInterface::parse_validator(): unknown validator \"%s\"\n", word);
    return 0;
}

int UserInterface::parse_align(const char *word, int &value) {
    // Takes a single word from the horizontal ones; "top", which get_align knows, is unknown here.
    if (findUiWord(UI_TEXT_ALIGNS, word, value))
        return 1;
    Log::error("UserInterface::parse_align(): unknown text align \"%s\"\n", word);
    return 0;
}
