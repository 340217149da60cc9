#!/usr/bin/python3
"""The display rows of a tree box, walked from its parent table.

Reads blocks separated by "end": lines "id parent folded". Prints for each block one line of
the ids in display order: the roots (parent -1) by id, each followed depth first by the shown
descendants of it, every item's children by id; the children of a folded item are not shown.
The walk keeps its own stack, so chains as deep as wished are fine.
"""
import sys


def walk(items):
    children = {}
    for item, (parent, _) in sorted(items.items()):
        children.setdefault(parent, []).append(item)
    rows = []
    for root in children.get(-1, []):
        stack = [root]
        while stack:
            item = stack.pop()
            rows.append(item)
            if not items[item][1]:
                stack.extend(reversed(children.get(item, [])))
    return rows


items = {}
for line in sys.stdin:
    fields = line.split()
    if not fields:
        continue
    if fields[0] == "end":
        print(" ".join(map(str, walk(items))))
        items = {}
    else:
        item, parent, folded = map(int, fields)
        items[item] = (parent, folded)
