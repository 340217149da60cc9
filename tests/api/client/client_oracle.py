#!/usr/bin/python3
"""The client's outside oracle: reads one case a line on standard input and writes one answer a
line, by mode (the first argument).

  html    a path to an HTML log: its entries (html.parser), each "class:hex of the text",
          space separated
  compare two byte strings in hex: "eq ne lt gt le ge" of Python's bytes ordering, 1 or 0
  printf  JSON [format, arguments...]: the hex of the UTF-8 of format % arguments
  utf8    UTF-8 text in hex: its code points, decoded by Python's codec, space separated
  config  "path name type value": writes an engine configuration of that one item (xml.etree)
  items   a path to an engine configuration: its items "name:type:hex of the text", space
          separated (xml.etree)
  file    "path hex": writes the bytes to the file
  png     "path width height hex": ImageMagick writes the RGBA bytes as a PNG and decodes the
          file again: the hex of its rgba: bytes
  dmat4   24 numbers: two affine matrices a and b of 12 doubles, column-major 3 x 4: the 12
          of a * b and the 12 of inverse(a) the same way, in float64 (numpy), space separated
"""

import json
import os
import subprocess
import sys
from html.parser import HTMLParser
from xml.etree import ElementTree

import numpy


class Entries(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.entries = []
        self.current = None

    def handle_starttag(self, tag, attrs):
        if tag == "div" and dict(attrs).get("class"):
            self.current = [dict(attrs)["class"], ""]

    def handle_data(self, data):
        if self.current is not None:
            self.current[1] += data

    def handle_endtag(self, tag):
        if tag == "div" and self.current is not None:
            self.entries.append(self.current)
            self.current = None


def html(line):
    parser = Entries()
    with open(line, encoding="utf-8", errors="replace") as file:
        parser.feed(file.read())
    return " ".join(f"{level}:{text.encode('utf-8').hex()}" for level, text in parser.entries)


def compare(line):
    a, b = (bytes.fromhex(word) for word in (line.split(" ") + [""])[:2])
    return " ".join(str(int(x)) for x in (a == b, a != b, a < b, a > b, a <= b, a >= b))


def printf(line):
    case = json.loads(line)
    return (case[0] % tuple(case[1:])).encode("utf-8").hex()


def utf8(line):
    return " ".join(str(ord(c)) for c in bytes.fromhex(line).decode("utf-8"))


def config(line):
    path, name, kind, value = line.split(" ", 3)
    root = ElementTree.Element("config", version="1.00")
    ElementTree.SubElement(root, "item", name=name, type=kind).text = value
    ElementTree.ElementTree(root).write(path, encoding="utf-8", xml_declaration=True)
    return "ok"


def items(line):
    root = ElementTree.parse(line).getroot()
    return " ".join(f"{item.get('name')}:{item.get('type')}:{(item.text or '').encode().hex()}"
                    for item in root.iter("item"))


def write_file(line):
    path, data = line.split(" ")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as file:
        file.write(bytes.fromhex(data))
    return "ok"


def png(line):
    path, width, height, data = line.split(" ")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    subprocess.run(["convert", "-size", f"{width}x{height}", "-depth", "8", "rgba:-", path],
                   input=bytes.fromhex(data), check=True)
    decoded = subprocess.run(["convert", path, "-depth", "8", "rgba:-"], capture_output=True,
                             check=True).stdout
    return decoded.hex()


def affine(values):
    m = numpy.eye(4)
    m[:3, :] = numpy.array(values, dtype=numpy.float64).reshape(4, 3).T
    return m


def flat(m):
    return [repr(float(v)) for v in m[:3, :].T.reshape(12)]


def dmat4(line):
    values = [float(word) for word in line.split(" ")]
    a, b = affine(values[:12]), affine(values[12:])
    return " ".join(flat(a @ b) + flat(numpy.linalg.inv(a)))


def main():
    mode = {"html": html, "compare": compare, "printf": printf, "utf8": utf8, "config": config,
            "items": items, "file": write_file, "png": png, "dmat4": dmat4}
    answer = mode[sys.argv[1]]
    for line in sys.stdin.read().split("\n")[:-1]:
        print(answer(line))


if __name__ == "__main__":
    main()
