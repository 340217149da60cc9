/* UserInterface: a forest of widgets read from one user-interface file, an XML document whose
 * root "ui" carries a non-empty "version".
 *
 * Each widget element creates its widget, applies its attributes and nests as the elements
 * nest; "font" and "align" elements group widgets under a font or alignment without a widget of
 * their own. Every widget made gets an entry, in document order (an element before the
 * elements inside it), with its name, its export flag, its translatable texts and the callback
 * records its "callback" children declare; the entry numbers are the accessors' numbers. After
 * the widgets are made, the edit lines of each top-level widget are chained for Tab, names are
 * resolved ("next" links, attachments; the first widget of a name keeps it), the translatable
 * texts take the Gui's dictionary, and every attribute and text of the file that nothing read
 * is reported as a warning.
 *
 * The loader adds nothing to a Gui and binds no callbacks: its user adds the top-level widgets
 * where they belong and reads the records through the accessors.
 *
 * Rules of use:
 * - The object owns every widget it made and deletes them all (each leaving its parent) when it
 *   is deleted.
 * - Widget and callback numbers are the caller's to keep in range.
 * - Main thread only.
 */

#pragma once

#include "corelib/String.h"
#include "corelib/Vector.h"
#include "math/Vec4.h"

class Gui;
class Widget;
class WidgetVPaned;
class WidgetWindow;
class Xml;

class UserInterface {
public:
    // Loads the file at once; a file that fails to load leaves no widgets.
    UserInterface(Gui *gui, const char *name);
    ~UserInterface();
    UserInterface(const UserInterface &) = delete;
    UserInterface &operator=(const UserInterface &) = delete;

    // 1 when the file was read, 0 after logging why not.
    int load(const char *name);
    // Gives every translatable text the Gui's current translation.
    void updateWidgets();

    int getNumWidgets() const { return widgets.size(); }
    Widget *getWidget(int num) const { return widgets[num]->widget; }
    const String &getWidgetName(int num) const { return widgets[num]->name; }
    int getWidgetExport(int num) const { return widgets[num]->exported; }

    int getNumCallbacks(int num) const { return widgets[num]->callbacks.size(); }
    // The event (a GUI_* event) of callback record j of widget num.
    int getCallback(int num, int j) const { return widgets[num]->callbacks[j].type; }
    const char *getCallbackName(int num, int j) const;
    // The first widget of the record's widget name; null without a name or (logged) when no
    // widget has it.
    Widget *getCallbackWidgetData(int num, int j) const;
    const char *getCallbackStringData(int num, int j) const;
    const char *getCallbackVariableData(int num, int j) const;

    // The levels of the font and align stacks: elements nested deeper are skipped.
    static constexpr int STACK_DEPTH = 32;

private:
    struct Font {
        String face;
        int size = 0;
        vec4 color = vec4(0.0f);
    };

    struct Attach {
        String name;
        Xml *xml = nullptr;
    };

    struct Callback {
        int type = 0;
        String name;
        String widget;
        String string;
        String variable;
    };

    struct WidgetEntry {
        String name;
        String next;
        String text;
        String tooltip;
        Vector<String> items;
        Vector<Attach> attaches;
        Vector<Callback> callbacks;
        Widget *widget = nullptr;
        int exported = 0;
    };

    using Parser = void (UserInterface::*)(Xml *xml, WidgetEntry *parent);
    struct Element {
        const char *name;
        Parser parser;
    };
    static const Element elements[];

    void parse(Xml *xml, WidgetEntry *parent);
    WidgetEntry *parse_widget(Xml *xml, Widget *widget, WidgetEntry *parent);
    void parse_callback(Xml *xml, WidgetEntry *entry);
    void parse_text(Xml *xml, WidgetEntry *entry);
    // The item rule: applies the text child's font to the widget and records the item's text;
    // returns the text to add.
    StringStack<256> parse_item(Xml *xml, WidgetEntry *entry);
    void parse_tab(Xml *xml, WidgetEntry *entry);
    void parse_layer(Xml *xml, Widget *widget);
    template <class Box>
    void parse_space(Xml *xml, Box *box);
    template <class Box>
    void parse_padding(Xml *xml, Box *box);
    void parse_window_group(Xml *xml, Widget *widget);
    template <class W>
    void parse_aligned_text(Xml *xml, WidgetEntry *entry, W *widget);
    template <class W>
    void parse_caption(Xml *xml, W *widget, WidgetEntry *entry);
    template <class W>
    void parse_items(Xml *xml, W *widget, WidgetEntry *entry);
    template <class Box>
    void parse_box(Xml *xml, Box *box, WidgetEntry *parent);
    void parse_paned(Xml *xml, WidgetVPaned *paned, WidgetEntry *parent);
    void parse_frame(Xml *xml, WidgetWindow *window, WidgetEntry *parent);
    void parse_slider(Xml *xml, int orientation, WidgetEntry *parent);
    void parse_scroll(Xml *xml, int orientation, WidgetEntry *parent);

    void parse_font_element(Xml *xml, WidgetEntry *parent);
    void parse_align_element(Xml *xml, WidgetEntry *parent);
    void parse_skip(Xml *xml, WidgetEntry *parent);
    void parse_vbox(Xml *xml, WidgetEntry *parent);
    void parse_hbox(Xml *xml, WidgetEntry *parent);
    void parse_vpaned(Xml *xml, WidgetEntry *parent);
    void parse_hpaned(Xml *xml, WidgetEntry *parent);
    void parse_gridbox(Xml *xml, WidgetEntry *parent);
    void parse_groupbox(Xml *xml, WidgetEntry *parent);
    void parse_tabbox(Xml *xml, WidgetEntry *parent);
    void parse_scrollbox(Xml *xml, WidgetEntry *parent);
    void parse_window(Xml *xml, WidgetEntry *parent);
    void parse_dialog(Xml *xml, WidgetEntry *parent);
    void parse_label(Xml *xml, WidgetEntry *parent);
    void parse_sprite(Xml *xml, WidgetEntry *parent);
    void parse_canvas(Xml *xml, WidgetEntry *parent);
    void parse_icon(Xml *xml, WidgetEntry *parent);
    void parse_button(Xml *xml, WidgetEntry *parent);
    void parse_checkbox(Xml *xml, WidgetEntry *parent);
    void parse_combobox(Xml *xml, WidgetEntry *parent);
    void parse_menubar(Xml *xml, WidgetEntry *parent);
    void parse_menubox(Xml *xml, WidgetEntry *parent);
    void parse_listbox(Xml *xml, WidgetEntry *parent);
    void parse_treebox(Xml *xml, WidgetEntry *parent);
    void parse_vspacer(Xml *xml, WidgetEntry *parent);
    void parse_hspacer(Xml *xml, WidgetEntry *parent);
    void parse_vslider(Xml *xml, WidgetEntry *parent);
    void parse_hslider(Xml *xml, WidgetEntry *parent);
    void parse_vscroll(Xml *xml, WidgetEntry *parent);
    void parse_hscroll(Xml *xml, WidgetEntry *parent);
    void parse_spinbox(Xml *xml, WidgetEntry *parent);
    void parse_editline(Xml *xml, WidgetEntry *parent);
    void parse_edittext(Xml *xml, WidgetEntry *parent);

    // The word readers: a word outside its table is logged and counts as 0 (-1 for an event).
    static int get_align(const char *word);
    static int get_flags(const char *word);
    static int get_callback(const char *word);
    static int get_key(const char *word);
    static int get_words(const Xml *xml, const char *name, int (*reader)(const char *));
    // The readers that leave the setting as it was for a word outside their table: 1 with the
    // value set, 0 after logging.
    static int parse_validator(const char *word, int &value);
    static int parse_align(const char *word, int &value);

    // Tab links among the edit lines under a widget.
    static void chain_focus(Widget *widget);
    // The text or title of a widget that has one, by its type.
    static void set_text(Widget *widget, const char *str);

    Gui *gui;
    Font fonts[STACK_DEPTH];
    int num_fonts = 0;
    int aligns[STACK_DEPTH] = {};
    int num_aligns = 0;
    Vector<WidgetEntry *> widgets;
};
