#!/usr/bin/python3
"""Random operations on a list box and a tree box, as a script, and what they must leave.

Usage:
  list_tree_ops.py SEED COUNT SKIN_RC
      prints a script whose function run(WidgetListBox l, WidgetTreeBox t) makes COUNT random
      operations on each box (seeded by SEED) and, every 50 operations and at the end, logs
      both boxes' state through check(); then a line "----"; then the lines check() must log,
      from a model of the boxes' rules. Row colours never set read as the skin's font colour
      (the default colour of SKIN_RC, the skin's gui.rc).

The list box: rows in order; removing row i takes it out of the selection, moves the selected
rows above it down by one and, when i was current, makes i - 1 current (any other current
index stays as it was); the current item is stored unchecked, its text empty out of range.
The tree box: ids from a counter that only clear resets; the rows are the display list of the
last layout (arrange), new items appended to it and removed ones taken out of it meanwhile; a
layout lists the roots by id, each followed depth first by its shown descendants by id (a
folded item's children not shown); moves that would make a cycle, or that change nothing, are
refused; a removed item's children become roots, and when it was current, the row above it
becomes current (none from the first row or off the rows); selecting an item while nothing is
selected makes it current.
"""
import random
import re
import sys

TEXTS = ["alpha", "beta", "gamma", "delta", "eps", "zeta", "eta", "theta"]
COLOURS = [0.25, 0.5, 0.75]


class ListModel:
    def __init__(self):
        self.clear()

    def clear(self):
        self.rows = []  # [text, icon, colour or None, selected]
        self.current = -1

    def selection(self):
        return [i for i, row in enumerate(self.rows) if row[3]]

    def remove(self, i):
        del self.rows[i]
        if i == self.current:
            self.current = i - 1


class TreeModel:
    def __init__(self):
        self.clear()

    def clear(self):
        self.next_id = 0
        self.items = {}  # id: [text, icon, colour, selected, folded, parent]
        self.display = []
        self.current = -1

    def add(self, text, icon):
        self.items[self.next_id] = [text, icon, None, 0, 0, -1]
        self.display.append(self.next_id)
        self.next_id += 1

    def children(self, item):
        return sorted(i for i, data in self.items.items() if data[5] == item)

    def in_subtree(self, root, other):
        """1 when other lies strictly below root."""
        stack = self.children(root)
        while stack:
            item = stack.pop()
            if item == other:
                return True
            stack.extend(self.children(item))
        return False

    def add_child(self, parent, child):
        if self.items[child][5] == parent or parent == child or self.in_subtree(child, parent):
            return
        self.items[child][5] = parent

    def set_parent(self, item, parent):
        if parent == item or (parent != -1 and self.in_subtree(item, parent)) or \
                parent == self.items[item][5]:
            return
        if parent == -1:
            self.items[item][5] = -1
        else:
            self.add_child(parent, item)

    def remove_child(self, parent, child):
        if self.items[child][5] == parent:
            self.items[child][5] = -1

    def remove(self, item):
        for child in self.children(item):
            self.items[child][5] = -1
        if item == self.current:
            if item in self.display and self.display.index(item) > 0:
                self.current = self.display[self.display.index(item) - 1]
            else:
                self.current = -1
        if item in self.display:
            self.display.remove(item)
        del self.items[item]

    def layout(self):
        rows = []

        def walk(item):
            rows.append(item)
            if not self.items[item][4]:
                for child in self.children(item):
                    walk(child)

        for root in self.children(-1):
            walk(root)
        self.display = rows

    def selection(self):
        return sorted(i for i, data in self.items.items() if data[3])

    def select(self, item, flag):
        if flag and not self.selection():
            self.current = item
        self.items[item][3] = flag


def colour_text(colour, font):
    return "%.2f" % (font if colour is None else colour)


FIELDS = ("text", "colour", "icon")


def field_op(kind, rng, record, box, key, out):
    """What both boxes' rows share: a new text, colour or icon of the row named by key, whose
    record begins with those three (text, icon, colour)."""
    if kind == "text":
        record[0] = rng.choice(TEXTS)
        out.append('%s.setItemText(%d, "%s");' % (box, key, record[0]))
    elif kind == "colour":
        record[2] = rng.choice(COLOURS)
        out.append("%s.setItemColor(%d, vec4(%.2ff, 0.5f, 0.5f, 1.0f));" % (box, key, record[2]))
    else:
        record[1] = rng.randrange(-1, 4)
        out.append("%s.setItemTexture(%d, %d);" % (box, key, record[1]))


def box_op(kind, model, records, box, out):
    """What both boxes share besides rows: emptying the selection ("unselect"), or the box."""
    if kind == "unselect":
        for record in records:
            record[3] = 0
        out.append("%s.clearSelection();" % box)
    else:
        model.clear()
        out.append("%s.clear();" % box)


def list_ops(rng, model, out):
    n = len(model.rows)
    kinds = ["add"] * (6 if n < 12 else 2)
    if n:
        kinds += ["remove"] * 2 + ["text", "colour", "icon", "select", "select", "current"]
    kinds += ["current", "unselect"] + (["clear"] if rng.random() < 0.1 else [])
    kind = rng.choice(kinds)
    if kind == "add":
        text, icon = rng.choice(TEXTS), rng.randrange(-1, 4)
        model.rows.append([text, icon, None, 0])
        out.append('l.addItem("%s", %d);' % (text, icon))
    elif kind == "remove":
        i = rng.randrange(n)
        model.remove(i)
        out.append("l.removeItem(%d);" % i)
    elif kind in FIELDS:
        i = rng.randrange(n)
        field_op(kind, rng, model.rows[i], "l", i, out)
    elif kind == "select":
        i, flag = rng.randrange(n), rng.randrange(2)
        model.rows[i][3] = flag
        out.append("l.setItemSelected(%d, %d);" % (i, flag))
    elif kind == "current":
        # Stored unchecked: one past the rows too.
        model.current = rng.randrange(-1, n + 1)
        out.append("l.setCurrentItem(%d);" % model.current)
    else:
        box_op(kind, model, model.rows, "l", out)


def tree_ops(rng, model, out):
    ids = sorted(model.items)
    kinds = ["add"] * (6 if len(ids) < 12 else 2) + ["arrange"]
    if ids:
        kinds += ["remove"] * 2 + ["text", "colour", "icon", "select", "select", "current",
                                   "parent", "parent", "child", "child", "unchild", "hide",
                                   "hide"]
    kinds += ["unselect"] + (["clear"] if rng.random() < 0.1 else [])
    kind = rng.choice(kinds)
    pick = (lambda: rng.choice(ids)) if ids else None
    if kind == "add":
        text, icon = rng.choice(TEXTS), rng.randrange(-1, 4)
        model.add(text, icon)
        out.append('t.addItem("%s", %d);' % (text, icon))
    elif kind == "arrange":
        model.layout()
        out.append("t.arrange();")
    elif kind == "remove":
        item = pick()
        model.remove(item)
        out.append("t.removeItem(%d);" % item)
    elif kind in FIELDS:
        item = pick()
        field_op(kind, rng, model.items[item], "t", item, out)
    elif kind == "select":
        item, flag = pick(), rng.randrange(2)
        model.select(item, flag)
        out.append("t.setItemSelected(%d, %d);" % (item, flag))
    elif kind == "current":
        # Stored unchecked: an id that names nothing too.
        model.current = rng.choice(ids + [-1, model.next_id + 3])
        out.append("t.setCurrentItem(%d);" % model.current)
    elif kind == "parent":
        item, parent = pick(), rng.choice(ids + [-1])
        model.set_parent(item, parent)
        out.append("t.setItemParent(%d, %d);" % (item, parent))
    elif kind == "child":
        parent, child = pick(), pick()
        model.add_child(parent, child)
        out.append("t.addItemChild(%d, %d);" % (parent, child))
    elif kind == "unchild":
        parent, child = pick(), pick()
        model.remove_child(parent, child)
        out.append("t.removeItemChild(%d, %d);" % (parent, child))
    elif kind == "hide":
        item, flag = pick(), rng.randrange(2)
        model.items[item][4] = flag
        out.append("t.setItemHidden(%d, %d);" % (item, flag))
    else:
        box_op(kind, model, model.items.values(), "t", out)


def expected(lists, tree, font):
    rows = " ".join("%s/%d/%s" % (r[0], r[1], colour_text(r[2], font)) for r in lists.rows)
    current = lists.rows[lists.current][0] if 0 <= lists.current < len(lists.rows) else ""
    line = ["L %d [%s] sel %s cur %d '%s'" % (len(lists.rows), rows,
                                             ",".join(map(str, lists.selection())),
                                             lists.current, current)]
    rows = " ".join("%d:%s/%d/%s/%d/%d" % (i, tree.items[i][0], tree.items[i][1],
                                          colour_text(tree.items[i][2], font), tree.items[i][5],
                                          len(tree.children(i))) for i in tree.display)
    current = tree.items[tree.current][0] if tree.current in tree.items else ""
    line.append("T %d [%s] ids %s sel %s cur %d '%s'" % (
        len(tree.display), rows, ",".join(map(str, sorted(tree.items))),
        ",".join(map(str, tree.selection())), tree.current, current))
    return line


CHECK = r'''
void check(WidgetListBox l, WidgetTreeBox t) {
	string rows = "";
	for(int i = 0; i < l.getNumItems(); i++) {
		if(i) rows += " ";
		vec4 c = l.getItemColor(i);
		rows += format("%s/%d/%.2f", l.getItemText(i), l.getItemTexture(i), c.x);
	}
	string sel = "";
	for(int i = 0; i < l.getNumSelectedItems(); i++) {
		if(i) sel += ",";
		sel += string(l.getSelectedItem(i));
	}
	log.message("L %d [%s] sel %s cur %d '%s'\n", l.getNumItems(), rows, sel, l.getCurrentItem(),
		l.getCurrentItemText());
	rows = "";
	for(int i = 0; i < t.getNumItems(); i++) {
		int id = t.getItem(i);
		vec4 c = t.getItemColor(id);
		if(i) rows += " ";
		rows += format("%d:%s/%d/%.2f/%d/%d", id, t.getItemText(id), t.getItemTexture(id), c.x,
			t.getItemParent(id), t.getNumItemChilds(id));
	}
	int ids[] = (0);
	t.getItems(ids);
	string all = "";
	for(int i = 0; i < ids.size(); i++) {
		if(i) all += ",";
		all += string(ids[i]);
	}
	sel = "";
	for(int i = 0; i < t.getNumSelectedItems(); i++) {
		if(i) sel += ",";
		sel += string(t.getSelectedItem(i));
	}
	log.message("T %d [%s] ids %s sel %s cur %d '%s'\n", t.getNumItems(), rows, all, sel,
		t.getCurrentItem(), t.getCurrentItemText());
}
'''


def main():
    seed, count, skin = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
    with open(skin) as rc:
        colour = re.search(r'<default [^>]*color="#([0-9a-fA-F]{6})"', rc.read()).group(1)
    font = int(colour[:2], 16) / 255.0
    rng = random.Random(seed)
    lists, tree = ListModel(), TreeModel()
    body, want = [], []
    for step in range(1, count + 1):
        list_ops(rng, lists, body)
        tree_ops(rng, tree, body)
        if step % 50 == 0 or step == count:
            body.append("check(l, t);")
            want += expected(lists, tree, font)
    print(CHECK)
    print("int run(WidgetListBox l, WidgetTreeBox t) {")
    print("\tl.setMultiSelection(1);\n\tt.setMultiSelection(1);")
    for line in body:
        print("\t" + line)
    print("\treturn 1;\n}")
    print("----")
    for line in want:
        print(line)


if __name__ == "__main__":
    main()
