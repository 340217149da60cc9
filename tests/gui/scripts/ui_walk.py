#!/usr/bin/python3
"""Walks a user-interface file with ElementTree by the loader's rules and prints what the loader
must make of it: one line per widget in document order, then the loader's reports in order.

    ui_walk.py file default_font_size

A widget line is "i type parent=p name=n export=e flags=f size=s text=t items=[...] next=k
attaches=[...] callbacks=[...] tooltip=t"; p and k are widget numbers or "-"; texts are
Python reprs. Report lines are "error ..." or "warning ..." with the report's text (repr).

The rules: the element table (widget elements, "font" and "align" groups, the elements read by
their owners, anything else unknown), the common attributes and the align and font stacks, the
text elements, the item and tab rules, callback records, then the load steps: Tab chains of the
edit lines under each top-level widget (not into tab boxes; the pages of a tab box chained child
by child), first-wins names, "next" links and attachments (made on both widgets).
"""
import sys
import xml.etree.ElementTree as ET

TYPES = {
    "vbox": "WidgetVBox", "hbox": "WidgetHBox", "vpaned": "WidgetVPaned",
    "hpaned": "WidgetHPaned", "gridbox": "WidgetGridBox", "groupbox": "WidgetGroupBox",
    "tabbox": "WidgetTabBox", "scrollbox": "WidgetScrollBox", "window": "WidgetWindow",
    "dialog": "WidgetDialog", "label": "WidgetLabel", "sprite": "WidgetSprite",
    "canvas": "WidgetCanvas", "icon": "WidgetIcon", "button": "WidgetButton",
    "checkbox": "WidgetCheckBox", "combobox": "WidgetComboBox", "menubar": "WidgetMenuBar",
    "menubox": "WidgetMenuBox", "listbox": "WidgetListBox", "treebox": "WidgetTreeBox",
    "vspacer": "WidgetSpacer", "hspacer": "WidgetSpacer", "vslider": "WidgetSlider",
    "hslider": "WidgetSlider", "vscroll": "WidgetScroll", "hscroll": "WidgetScroll",
    "spinbox": "WidgetSpinBox", "editline": "WidgetEditLine", "edittext": "WidgetEditText",
}
CONTAINERS = {"vbox", "hbox", "vpaned", "hpaned", "gridbox", "groupbox", "scrollbox", "window",
              "dialog"}
OWNED = {"text", "attach", "callback", "data", "tooltip"}
ALIGNS = {"center": 1, "left": 2, "right": 4, "top": 8, "bottom": 16, "expand": 32,
          "overlap": 64, "background": 128, "fixed": 256}
FLAGS = {"log10": 1, "expand": 6, "min_expand": 2, "max_expand": 4}
EVENTS = ["show", "hide", "focus_in", "focus_out", "changed", "clicked", "double_clicked",
          "pressed", "released", "key_pressed", "enter", "leave", "drag_drop"]
KEYS = {"esc": 256, "tab": 257, "backspace": 258, "return": 259, "delete": 260, "insert": 261,
        "home": 262, "end": 263, "pgup": 264, "pgdown": 265, "left": 266, "right": 267,
        "up": 268, "down": 269, **{f"f{i}": 276 + i for i in range(1, 13)}}
VALIDATORS = {"any": 0, "int": 1, "uint": 2, "float": 3}
TEXT_ALIGNS = {"center": 1, "left": 2, "right": 4}
# The widgets whose text element is the first "text" child, else the element itself; and those
# with a title only from a "text" child.
TEXT_OR_SELF = {"label", "icon", "button", "checkbox", "editline", "edittext"}
TEXT_CHILD = {"groupbox", "window", "dialog"}
ITEMS = {"combobox", "listbox", "treebox", "menubox"}
STACK = 32


class Entry:
    def __init__(self, element, parent):
        self.element = element
        self.type = TYPES[element.tag]
        self.parent = parent
        self.tab = None
        self.name = element.get("name", "")
        self.next = element.get("next", "")
        self.export = 0
        self.flags = 0
        self.size = None
        self.text = ""
        self.items = []
        self.tooltip = ""
        self.attaches = []
        self.links = []
        self.callbacks = []
        self.next_focus = None


def words(value):
    return value.replace(",", " ").split()


def boolean(value):
    return 1 if value in ("1", "true", "TRUE") else 0


def data(element):
    """The element's text as the engine's reader keeps it: no markup may follow text."""
    if len(element) == 0:
        return element.text or ""
    if element.text and element.text.strip():
        return element.text + "".join(ET.tostring(child, encoding="unicode") for child in element)
    tail = element[-1].tail
    return tail if tail and tail.strip() else ""


def markup(element):
    """The content as markup: the children written out, then the element's own text."""
    if element.text and element.text.strip():
        return data(element)
    inner = ""
    for child in element:
        text = ET.tostring(child, encoding="unicode")
        inner += text[:len(text) - len(child.tail or "")] if child.tail else text
    return inner + data(element)


class Walk:
    def __init__(self, default_size):
        self.default_size = default_size
        self.entries = []
        self.reports = []
        self.fonts = []
        self.aligns = []

    def error(self, text):
        self.reports.append(("error", text))

    def read_words(self, value, table, message):
        result = 0
        for word in words(value):
            if word in table:
                result |= table[word]
            else:
                self.error(message % word)
        return result

    def get_key(self, word):
        if len(word) == 1:
            return ord(word.lower()) if "A" <= word <= "Z" else ord(word)
        if word in KEYS:
            return KEYS[word]
        self.error('UserInterface::get_key(): unknown key "%s"\n' % word)
        return 0

    def parse(self, node, parent):
        for child in node:
            tag = child.tag
            if tag == "font":
                if len(self.fonts) == STACK:
                    self.error('UserInterface::parse(): "font" nests deeper than 32 levels\n')
                    continue
                size = int(child.get("size")) if "size" in child.attrib else self.default_size
                self.fonts.append(size)
                self.parse(child, parent)
                self.fonts.pop()
            elif tag == "align":
                if len(self.aligns) == STACK:
                    self.error('UserInterface::parse(): "align" nests deeper than 32 levels\n')
                    continue
                value = 0
                if "align" in child.attrib:
                    value = self.read_words(child.get("align"), ALIGNS,
                                            'UserInterface::get_align(): unknown align "%s"\n')
                self.aligns.append(value)
                self.parse(child, parent)
                self.aligns.pop()
            elif tag in OWNED:
                continue
            elif tag in TYPES:
                self.widget(child, parent)
            else:
                self.error('UserInterface::parse(): unknown node "%s"\n' % tag)

    def widget(self, element, parent):
        entry = Entry(element, parent)
        if "align" in element.attrib:
            entry.flags |= self.read_words(element.get("align"), ALIGNS,
                                           'UserInterface::get_align(): unknown align "%s"\n')
        elif self.aligns:
            entry.flags |= self.aligns[-1]
        if "export" in element.attrib:
            entry.export = boolean(element.get("export"))
        if self.fonts:
            entry.size = self.fonts[-1]
        for child in element:
            if child.tag == "tooltip":
                entry.tooltip = markup(child)
            elif child.tag == "attach":
                entry.attaches.append(child)
            elif child.tag == "callback":
                self.callback(child, entry)
        self.entries.append(entry)
        if parent is not None and parent.type == "WidgetTabBox":
            entry.tab = len(parent.items) - 1
        tag = element.tag
        if tag == "gridbox" and "ratio" in element.attrib:
            ratios = element.get("ratio").split()
            columns = int(element.get("columns", "2"))
            if len(ratios) > columns:
                self.reports.append(("warning", "UserInterface::parse(): %d ratios for %d "
                                     "columns, the rest are ignored\n" % (len(ratios), columns)))
        if tag == "editline" and "validator" in element.attrib:
            if element.get("validator") not in VALIDATORS:
                self.error('UserInterface::parse_validator(): unknown validator "%s"\n'
                           % element.get("validator"))
        text = element.find("text")
        if tag in TEXT_OR_SELF or (tag in TEXT_CHILD and text is not None):
            self.text(text if text is not None else element, entry)
            if text is not None and tag in ("icon", "button", "window", "dialog") and \
                    "align" in text.attrib and text.get("align") not in TEXT_ALIGNS:
                self.error('UserInterface::parse_align(): unknown text align "%s"\n'
                           % text.get("align"))
        if tag in ITEMS:
            for child in element:
                if child.tag == "text":
                    self.item(child, entry)
        if tag == "menubar":
            for menu in element:
                if menu.tag != "menu":
                    continue
                for child in menu:
                    if child.tag == "text":
                        self.item(child, entry)
                    elif child.tag == "menubox":
                        self.widget(child, None)
                        if not entry.items:
                            self.error('UserInterface::parse(): "menubox" before any item of '
                                       'its "menu"\n')
        if tag == "tabbox":
            for tab in element:
                if tab.tag != "tab":
                    continue
                title = tab.find("text")
                entry.items.append(data(title) if title is not None else "")
                self.parse(tab, entry)
        if tag in CONTAINERS:
            self.parse(element, entry)

    def callback(self, element, entry):
        if "type" not in element.attrib:
            self.error("UserInterface::parse_widget(): can't find callback type\n")
            return
        events = []
        for word in words(element.get("type")):
            if word in EVENTS:
                events.append(EVENTS.index(word))
            else:
                self.error('UserInterface::get_callback(): unknown callback "%s"\n' % word)
        if "accel_key" in element.attrib:
            self.get_key(element.get("accel_key"))
        for event in events:
            entry.callbacks.append((event, data(element), element.get("widget", ""),
                                    element.get("string", ""), element.get("variable", "")))

    def text(self, element, entry):
        if "size" in element.attrib:
            entry.size = int(element.get("size"))
        rich = boolean(element.get("rich", "0"))
        entry.text = markup(element) if rich else data(element)

    def item(self, element, entry):
        if "size" in element.attrib:
            entry.size = int(element.get("size"))
        entry.items.append(data(element))

    def children(self, entry):
        return [e for e in self.entries if e.parent is entry]

    def collect(self, entry, lines):
        if entry.type == "WidgetEditLine":
            lines.append(entry)
        if entry.type == "WidgetTabBox":
            return
        for child in self.children(entry):
            self.collect(child, lines)

    def chain(self, entry):
        lines = []
        self.collect(entry, lines)
        if len(lines) >= 2:
            for i, line in enumerate(lines):
                line.next_focus = lines[(i + 1) % len(lines)]
            return
        if entry.type == "WidgetTabBox":
            for tab in range(len(entry.items)):
                for child in self.children(entry):
                    if child.tab == tab:
                        self.chain(child)
            return
        for child in self.children(entry):
            self.chain(child)

    def load(self, root):
        self.parse(root, None)
        for entry in list(self.entries):
            if entry.parent is None:
                self.chain(entry)
        names = {}
        for entry in self.entries:
            if not entry.name:
                continue
            if entry.name in names:
                self.error('UserInterface::load(): "%s" name is already defined\n' % entry.name)
                continue
            names[entry.name] = entry
        for entry in self.entries:
            if not entry.next:
                continue
            if entry.next in names:
                entry.next_focus = names[entry.next]
            else:
                self.error('UserInterface::load(): can\'t find "%s" widget\n' % entry.next)
        for entry in self.entries:
            for attach in entry.attaches:
                target = names.get(data(attach))
                if target is None:
                    self.error('UserInterface::load(): can\'t find "%s" widget\n' % data(attach))
                    continue
                multiplier = int(attach.get("multiplier", "1"))
                form = attach.get("format", "%d" if multiplier == 1 else "%g")
                flags = 0
                if "flags" in attach.attrib:
                    flags = self.read_words(attach.get("flags"), FLAGS,
                                            'UserInterface::get_flags(): unknown flags "%s"\n')
                self.link(entry, target, form, multiplier, flags)
        self.names = names

    @staticmethod
    def link(a, b, form, multiplier, flags):
        for one, other in ((a, b), (b, a)):
            for k, record in enumerate(one.links):
                if record[0] is other:
                    one.links[k] = (other, form, multiplier, flags)
                    break
            else:
                one.links.append((other, form, multiplier, flags))

    def lines(self):
        number = {id(e): i for i, e in enumerate(self.entries)}
        out = []
        for i, e in enumerate(self.entries):
            parent = number[id(e.parent)] if e.parent is not None else "-"
            next_focus = number[id(e.next_focus)] if e.next_focus is not None else "-"
            attaches = [(number[id(t)], f, m, fl) for t, f, m, fl in e.links]
            callbacks = []
            for event, name, widget, string, variable in e.callbacks:
                found = "-"
                if widget:
                    if widget in self.names:
                        found = number[id(self.names[widget])]
                    else:
                        self.error('UserInterface::getCallbackWidgetData(): can\'t find "%s" '
                                   'widget\n' % widget)
                callbacks.append((event, name, found, string, variable))
            size = e.size if e.size is not None else self.default_size
            out.append("%d %s parent=%s name=%r export=%d flags=%d size=%d text=%r items=%r "
                       "next=%s attaches=%r callbacks=%r tooltip=%r"
                       % (i, e.type, parent, e.name, e.export, e.flags, size, e.text, e.items,
                          next_focus, attaches, callbacks, e.tooltip))
        return out


def main(path, default_size):
    root = ET.parse(path).getroot()
    walk = Walk(default_size)
    if root.tag == "ui" and root.get("version"):
        walk.load(root)
    else:
        walk.error('UserInterface::load(): bad ui file "%s"\n' % path)
    for line in walk.lines():
        print(line)
    for kind, text in walk.reports:
        print("%s %r" % (kind, text))


if __name__ == "__main__":
    main(sys.argv[1], int(sys.argv[2]))
