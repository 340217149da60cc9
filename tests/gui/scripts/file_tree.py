#!/usr/bin/python3
"""What the file dialog must list and where its paths must lead, from Python's os module.

    file_tree.py list DIR              the listing: directories (with "/") then files
    file_tree.py paths BASE TEXT...    the directory each text leads to from BASE

"list" prints one name a line, each group sorted by its bytes, names starting with "." left
out. "paths" prints one path a line: the text taken from BASE unless it starts with "/",
normalised by os.path.normpath and walked back to the deepest existing directory, with a
trailing "/".
"""
import os
import sys


def listing(folder):
    names = sorted(os.listdir(folder.encode()))
    dirs = [n for n in names if os.path.isdir(os.path.join(folder.encode(), n))]
    files = [n for n in names if n not in dirs]
    for name in dirs:
        if not name.startswith(b"."):
            sys.stdout.buffer.write(name + b"/\n")
    for name in files:
        if not name.startswith(b"."):
            sys.stdout.buffer.write(name + b"\n")


def leads(base, text):
    path = os.path.normpath(text if text.startswith("/") else base + text)
    while not os.path.isdir(path):
        path = os.path.dirname(path)
    return path if path.endswith("/") else path + "/"


def main(argv):
    if argv[1] == "list":
        listing(argv[2])
    elif argv[1] == "paths":
        for text in argv[3:]:
            print(leads(argv[2], text))


if __name__ == "__main__":
    main(sys.argv)
