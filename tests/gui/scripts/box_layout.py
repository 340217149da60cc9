#!/usr/bin/python3
"""Lays out trees of boxes by the container rules and prints every node's size and position.

Reads from stdin trees separated by empty lines, each: first "W H", the room the top box is
expanded to; then one line per node in
preorder: "kind flags hidden width height x y sx sy pl pr pt pb columns ratios... children",
where kind is V (vertical box), H (horizontal box), G (grid, columns and one ratio per column)
or L (a leaf of a fixed size; its box fields are 0 and it has no ratios); then lines "A i j"
attaching grid i to grid j (preorder indices). Prints "w h x y" per node in preorder, tree after
tree.
"""
import sys

CENTER, LEFT, RIGHT, TOP, BOTTOM, EXPAND, OVERLAP = 1, 2, 4, 8, 16, 32, 64


def cdiv(a, b):
    """Integer division truncating toward zero."""
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b > 0) else -q


class Node:
    def __init__(self, fields):
        self.kind = fields[0]
        (self.flags, self.hidden, self.rw, self.rh, self.x, self.y, self.sx, self.sy,
         self.pl, self.pr, self.pt, self.pb, self.ncols) = map(int, fields[1:14])
        count = max(self.ncols, 1) if self.kind == "G" else 0
        self.ratios = list(map(int, fields[14:14 + count]))
        self.nchildren = int(fields[14 + count])
        self.children = []
        self.parent = None
        self.aw = self.ah = 0
        self.attaches = []
        # A grid that was never arranged has empty columns and no cells.
        self.cols = [[r, 0, 0] for r in self.ratios]
        self.rows = [[0, 0]]
        self.cells = {}
        self.widths = {}

    def w(self):
        return max(self.rw, self.aw)

    def h(self):
        return max(self.rh, self.ah)

    def flow(self):
        return [c for c in self.children if not c.hidden and not c.flags & OVERLAP]

    def contains(self, node):
        while node is not None:
            if node is self:
                return True
            node = node.parent
        return False


def arrange(n):
    if n.kind == "L":
        return
    for c in n.children:
        if not c.hidden:
            arrange(c)
    if n.kind == "G":
        arrange_grid(n)
        return place(n)
    flow = n.flow()
    if n.kind == "V":
        width = max([c.w() for c in flow], default=0)
        height = sum(c.h() + n.sy for c in flow) or n.sy
        n.aw, n.ah = width + n.pl + 2 * n.sx + n.pr, height + n.pt + n.pb + n.sy
    else:
        width = sum(c.w() + n.sx for c in flow) or n.sx
        height = max([c.h() for c in flow], default=0)
        n.aw, n.ah = width + n.pl + n.pr + n.sx, height + n.pt + n.pb + 2 * n.sy
    place(n)


def placeholder(c):
    return c.w() == 0 or c.h() == 0


def arrange_grid(n):
    ncols = max(n.ncols, 1)
    n.cols = [[r, 0, 0] for r in n.ratios]  # ratio, width, expand
    n.rows = [[0, 0]]                        # height, expand
    n.cells = {}
    flow = n.flow()
    col = 0
    for i, c in enumerate(flow):
        w, h = c.w(), c.h()
        span = 1
        if c.flags & EXPAND:
            for d in flow[i + 1:]:
                if col + span >= ncols or not placeholder(d):
                    break
                span += 1
        n.cells[id(c)] = (col, len(n.rows) - 1, span)
        if w > n.cols[col][1]:
            if c.flags & EXPAND:
                for k in range(col, col + span):
                    n.cols[k][1] = max(n.cols[k][1], cdiv(w, span))
            else:
                n.cols[col][1] = w
        if c.flags & EXPAND:
            n.cols[col][2] = 1
            n.rows[-1][1] = 1
        n.rows[-1][0] = max(n.rows[-1][0], h)
        col += 1
        if col == ncols:
            n.rows.append([0, 0])
            col = 0
    rated = [c for c in n.cols if c[0] != 0]
    if rated:
        b = max(cdiv(c[1], c[0]) for c in rated)
        for c in rated:
            c[1] = b * c[0]
    share_columns(n)
    grid_size(n)


def share_columns(n):
    shared = []
    for g in n.attaches:
        if g is n or g.ncols != n.ncols:
            continue
        common = n.parent
        while common is not None and not common.contains(g):
            common = common.parent
        if common is None:
            continue
        for child in common.children:
            if child.contains(g):
                shared.append(g)
                break
            if child.contains(n):
                break
    for g in shared:
        for k, c in enumerate(n.cols):
            c[1] = max(c[1], g.cols[k][1])
    for g in shared:
        for k, c in enumerate(n.cols):
            g.cols[k][1] = c[1]
        grid_size(g)
        place(g)


def grid_size(n):
    """The size from the columns and rows; every cell as wide as its column."""
    for c in n.flow():
        if id(c) in n.cells:
            n.widths[id(c)] = n.cols[n.cells[id(c)][0]][1]
    width = sum(c[1] + n.sx for c in n.cols) - n.sx + n.pl + n.pr
    height = sum(r[0] + n.sy for r in n.rows if r[0] != 0) - n.sy + n.pt + n.pb
    n.aw, n.ah = max(width, 0), max(height, 0)


def expand(n, width, height):
    if n.kind == "L":
        return
    if n.kind == "G":
        return expand_grid(n, width, height)
    vertical = n.kind == "V"
    before = n.ah if vertical else n.aw
    if not n.flags & OVERLAP:
        if vertical:
            n.aw = max(n.aw, width)
            if n.flags & EXPAND:
                n.ah = max(n.ah, height)
        else:
            n.ah = max(n.ah, height)
            if n.flags & EXPAND:
                n.aw = max(n.aw, width)
    n.aw, n.ah = n.w(), n.h()
    flow = n.flow()
    count = sum(1 for c in flow if c.flags & EXPAND)
    extra = (n.ah if vertical else n.aw) - before
    inner = n.aw - 2 * n.sx - n.pl - n.pr if vertical else n.ah - 2 * n.sy - n.pt - n.pb
    for c in n.children:
        if c.hidden:
            continue
        if c.flags & OVERLAP:
            expand(c, c.w(), c.h())
        elif c.flags & EXPAND:
            old = c.h() if vertical else c.w()
            grow = cdiv(extra, count)
            if vertical:
                expand(c, inner, old + grow)
            else:
                expand(c, old + grow, inner)
            extra -= (c.h() if vertical else c.w()) - old
            count -= 1
        elif vertical:
            expand(c, inner, c.h())
        else:
            expand(c, c.w(), inner)
    place(n)


def spread(entries, extra):
    count = sum(1 for e in entries if e[-1])
    if count == 0:
        return
    share = cdiv(extra, count)
    remainder = extra - count * share
    for i, e in enumerate(entries):
        if e[-1]:
            e[-2 if len(e) == 3 else 0] += share + (1 if i < remainder else 0)


def expand_grid(n, width, height):
    w0, h0 = n.aw, n.ah
    if not n.flags & OVERLAP and n.flags & EXPAND:
        if any(c[2] for c in n.cols):
            n.aw = max(n.aw, width)
        if any(r[1] for r in n.rows):
            n.ah = max(n.ah, height)
    n.aw, n.ah = n.w(), n.h()
    spread(n.cols, n.aw - w0)
    spread(n.rows, n.ah - h0)
    n.widths = {}
    for c in n.children:
        if c.hidden:
            continue
        if c.flags & OVERLAP:
            expand(c, c.w(), c.h())
            continue
        col, row, span = n.cells[id(c)]
        room = n.cols[col][1]
        if c.flags & EXPAND:
            for k in range(1, span):
                room += n.sx + n.cols[col + k][1]
        n.widths[id(c)] = room
        if not placeholder(c):
            expand(c, room, n.rows[row][0])
    place(n)


def place(n):
    flow = n.flow()
    if n.kind == "G":
        x, y = n.pl, n.pt
        for c in flow:
            if id(c) not in n.cells:
                continue
            col, row, _ = n.cells[id(c)]
            m, t = n.widths[id(c)], n.rows[row][0]
            c.x = x if c.flags & LEFT else x + m - c.w() if c.flags & RIGHT else x + cdiv(m - c.w(), 2)
            c.y = y if c.flags & TOP else y + t - c.h() if c.flags & BOTTOM else y + cdiv(t - c.h(), 2)
            x += n.sx + n.cols[col][1]
            if col + 1 == len(n.cols):
                x = n.pl
                if t:
                    y += t + n.sy
    elif n.kind == "V":
        y = n.pt + n.sy
        for i, c in enumerate(flow):
            if c.flags & LEFT:
                c.x = n.pl + n.sx
            elif c.flags & RIGHT:
                c.x = n.w() - n.pr - n.sx - c.w()
            else:
                c.x = cdiv(n.w() - n.pr - n.pl - c.w(), 2) + n.pl
            if c.flags & CENTER:
                y = cdiv(n.h() - n.pb - n.pt - c.h(), 2) + n.pt
            elif c.flags & BOTTOM:
                y = n.h() - n.pb - sum(d.h() + n.sy for d in flow[i:])
            c.y = y
            if c.h() > 0:
                y += c.h() + n.sy
    else:
        x = n.pl + n.sx
        for i, c in enumerate(flow):
            if c.flags & TOP:
                c.y = n.pt + n.sy
            elif c.flags & BOTTOM:
                c.y = n.h() - n.pb - n.sy - c.h()
            else:
                c.y = cdiv(n.h() - n.pb - n.pt - c.h(), 2) + n.pt
            if c.flags & CENTER:
                x = cdiv(n.w() - n.pr - n.pl - c.w(), 2) + n.pl
            if c.flags & RIGHT:
                x = n.w() - n.pr - sum(d.w() + n.sx for d in flow[i:])
            c.x = x
            if c.w() > 0:
                x += c.w() + n.sx


def read_tree(lines):
    nodes = []
    stack = []
    for line in lines:
        fields = line.split()
        if fields[0] == "A":
            a, b = nodes[int(fields[1])], nodes[int(fields[2])]
            if b not in a.attaches:
                a.attaches.append(b)
                b.attaches.append(a)
            continue
        node = Node(fields)
        if stack:
            parent = stack[-1]
            parent.children.append(node)
            node.parent = parent
            parent.nchildren -= 1
        nodes.append(node)
        stack.append(node)
        while stack and stack[-1].nchildren == 0:
            stack.pop()
    return nodes


def main():
    for block in sys.stdin.read().split("\n\n"):
        lines = [line for line in block.splitlines() if line.strip()]
        if not lines:
            continue
        room = list(map(int, lines[0].split()))
        nodes = read_tree(lines[1:])
        arrange(nodes[0])
        expand(nodes[0], room[0], room[1])
        for n in nodes:
            print(n.w(), n.h(), n.x, n.y)


main()
