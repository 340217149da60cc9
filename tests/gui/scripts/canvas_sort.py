#!/usr/bin/python3
"""The canvas's draw order, sorted as the canvas's algorithm is written down.

Reads "order id" lines, the draw list in the order it is gathered, and prints the ids in the
order of a non-recursive quick sort on the orders: a stack of pending ranges; each range is
split around its middle element, followed as exchanges move it, by scans that stop at the
range's ends; a split that exchanges nothing sorts its range by a stable insertion instead.
"""
import sys


def sort(pairs):
    keys = [order for order, _ in pairs]
    stack = [(0, len(pairs) - 1)] if len(pairs) >= 2 else []
    while stack:
        lo, hi = stack.pop()
        i, j, m = lo, hi, (lo + hi) >> 1
        exchanged = False
        while True:
            key = keys[m]
            if i < hi:
                while i < hi and keys[i] < key:
                    i += 1
            key = keys[m]
            if j > lo:
                while j > lo and key < keys[j]:
                    j -= 1
            if i < j:
                keys[i], keys[j] = keys[j], keys[i]
                pairs[i], pairs[j] = pairs[j], pairs[i]
                exchanged = True
                if m == i:
                    m = j
                elif m == j:
                    m = i
                i, j = i + 1, j - 1
            elif i == j:
                i, j = i + 1, j - 1
            if i > j:
                break
        if exchanged:
            if lo < j:
                stack.append((lo, j))
            if i < hi:
                stack.append((i, hi))
        else:
            for k in range(lo + 1, hi + 1):
                while k > lo and keys[k] < keys[k - 1]:
                    keys[k], keys[k - 1] = keys[k - 1], keys[k]
                    pairs[k], pairs[k - 1] = pairs[k - 1], pairs[k]
                    k -= 1
    return pairs


pairs = [tuple(map(int, line.split())) for line in sys.stdin if line.strip()]
print("\n".join(str(item) for _, item in sort(pairs)))
