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
  png     "path width height hex": ImageMagick writes the RGBA bytes as an image file (of the
          path's kind) and decodes the file again: the hex of its rgba: bytes, as shown
  pack    "format values...": the hex of struct.pack (format, values...), the values of the
          format's last code (floats for f and d, else integers)
  inflate the hex of a compressed buffer (size, compressed size as little-endian ints, zlib
          bytes): "size compressed-size hex of the inflated bytes"
  deflate the hex of bytes: the hex of their size and compressed size (little-endian ints),
          then the zlib-compressed bytes
  peer    (no input) a network peer on loopback, its steps reported a line each as they come:
          "tcp P" then serves one TCP connection on port P (reads an int, a big-endian double
          and a string, answers int + 1, double * 2 big-endian and the string); "listen Q" then
          connects to a server on port Q twice (sends an int, expects int + 1 back; then
          "closed" when the second connection ends at once); "udp R" then answers a datagram of
          an int on port R with a datagram of int * 3; last "done"
  c14n    a path to an XML file: the hex of its canonical form without blank text (xmllint
          --noblanks --c14n)
  subtree "hex of a document, tag, hex of a text": 1 when the text parses (xml.etree) into the
          content of the document's first element of that tag (into the whole root for "-"),
          compared canonically without blank text
  number  "f text" or "d text": the hex of struct.pack ("<f" or "<d", float (text))
  ints    a text: the integers in it (separated by blanks or commas), space separated
  decode  a path to an image file: the hex of ImageMagick's rgba: decoding (8 bits, as shown)
  numpy   "dtype values...": the hex of numpy.array (values, dtype).tobytes ()
  turn    "operation width height hex": the RGBA8 image (rows top-down) after numpy's flip
          (flipx, flipy) or rot90 (cw, ccw), "width height hex"
  sample  "width height u v values...": a one-channel float image sampled bilinearly at
          ((width - 1) u, (height - 1) v), edges repeated (float32)
  dmat4   24 numbers: two affine matrices a and b of 12 doubles, column-major 3 x 4: the 12
          of a * b and the 12 of inverse(a) the same way, in float64 (numpy), space separated
  gltf    a path: writes there a glTF 2 file of one triangle skinned to two bones, "root" and
          its child "tip" (weights 1 root; 0.25 root and 0.75 tip; 1 tip); answers "ok"
  raster  "path width height background primitives...": the largest difference, over every
          pixel and channel, between the binary PPM at the path ("P6\n<width> <height>\n255\n"
          first) and numpy's raster of the primitives, each "t x0 y0 x1 y1 x2 y2 r g b a" (a
          triangle: the pixels whose centres it covers; centres within 0.01 of an edge are not
          compared) or "l x0 y0 x1 y1 r g b a" (a line to the right or downwards between pixel
          centres: the pixels from the first up to the second, which is left out), in pixel
          coordinates from the top left, in order over the background grey, each blended by
          its alpha
"""

import base64
import json
import os
import struct
import socket
import subprocess
import sys
import time
import zlib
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


def sorted_keys(line):
    keys = sorted(json.loads(line))
    return "".join(f"int: {k}|" if isinstance(k, int) else f'string: "{k}"|' for k in keys)


def world_boxes(path):
    """The world file's nodes as (id, name, type, world bounds of a unit box under the node's
    transform, read column-major as the engine writes it)."""
    nodes = []
    for node in ElementTree.parse(path).getroot().iter("node"):
        m = numpy.array([float(x) for x in node.findtext("transform").split()]).reshape(4, 4).T
        corners = numpy.array([[x, y, z, 1] for x in (-0.5, 0.5) for y in (-0.5, 0.5)
                               for z in (-0.5, 0.5)]) @ m.T
        nodes.append((int(node.get("id")), node.get("name"), node.get("type"),
                      corners[:, :3].min(axis=0), corners[:, :3].max(axis=0)))
    return nodes


def world_query(line):
    """'path names' lists every node; 'path sphere x y z r' and 'path box x0 y0 z0 x1 y1 z1' the
    ObjectMesh nodes whose bounds meet the shape, as sorted ids."""
    words = line.split(" ")
    nodes = world_boxes(words[0])
    if words[1] == "names":
        return " ".join(f"{i}:{name}" for i, name, _, _, _ in sorted(nodes))
    values = numpy.array([float(x) for x in words[2:]])
    found = []
    for i, _, kind, low, high in nodes:
        if kind != "ObjectMesh":
            continue
        if words[1] == "sphere":
            nearest = numpy.clip(values[:3], low, high)
            meets = numpy.linalg.norm(nearest - values[:3]) <= values[3]
        else:
            meets = numpy.all(low <= values[3:]) and numpy.all(values[:3] <= high)
        if meets:
            found.append(i)
    return " ".join(str(i) for i in sorted(found))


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
    decoded = subprocess.run(["convert", path, "-auto-orient", "-depth", "8", "rgba:-"],
                             capture_output=True, check=True).stdout
    return decoded.hex()


def pack(line):
    fmt, *words = line.split(" ")
    kind = float if fmt[-1] in "fd" else int
    return struct.pack(fmt, *(kind(word) for word in words)).hex()


def inflate(line):
    data = bytes.fromhex(line)
    size, compressed = struct.unpack("<ii", data[:8])
    return f"{size} {compressed} {zlib.decompress(data[8:8 + compressed]).hex()}"


def deflate(line):
    data = bytes.fromhex(line)
    packed = zlib.compress(data)
    return (struct.pack("<ii", len(data), len(packed)) + packed).hex()


def report(text):
    print(text, flush=True)


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def connect_when_listening(port):
    for _ in range(200):
        try:
            return socket.create_connection(("127.0.0.1", port), timeout=10)
        except ConnectionRefusedError:
            time.sleep(0.05)
    raise RuntimeError("no server")


def receive(connection, size):
    data = b""
    while len(data) < size:
        part = connection.recv(size - len(data))
        if not part:
            raise RuntimeError("connection closed")
        data += part
    return data


def peer():
    with socket.socket() as server:
        server.bind(("127.0.0.1", 0))
        server.listen(1)
        server.settimeout(10)
        report(f"tcp {server.getsockname()[1]}")
        connection, _ = server.accept()
        with connection:
            value, = struct.unpack("<i", receive(connection, 4))
            number, = struct.unpack(">d", receive(connection, 8))
            length, = struct.unpack("<i", receive(connection, 4))
            text = receive(connection, length)
            assert text[-1:] == b"\0", text
            connection.sendall(struct.pack("<i", value + 1) + struct.pack(">d", number * 2) +
                               struct.pack("<i", length) + text)
    port = free_port()
    report(f"listen {port}")
    with connect_when_listening(port) as connection:
        connection.sendall(struct.pack("<i", 1000))
        assert struct.unpack("<i", receive(connection, 4))[0] == 1001
    with connect_when_listening(port) as connection:
        connection.settimeout(10)
        if connection.recv(1) == b"":
            report("closed")
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as udp:
        udp.bind(("127.0.0.1", 0))
        udp.settimeout(10)
        report(f"udp {udp.getsockname()[1]}")
        data, sender = udp.recvfrom(64)
        udp.sendto(struct.pack("<i", struct.unpack("<i", data)[0] * 3), sender)
    report("done")


def c14n(line):
    return subprocess.run(["xmllint", "--noblanks", "--c14n", line], capture_output=True,
                          check=True).stdout.hex()


def subtree(line):
    document, tag, text = line.split(" ")
    root = ElementTree.fromstring(bytes.fromhex(document).decode("utf-8"))
    got = bytes.fromhex(text).decode("utf-8")
    if tag == "-":
        expected = root
    else:
        found = next(root.iter(tag))
        expected = ElementTree.Element("content")
        expected.text = found.text
        expected.extend(found)
        got = f"<content>{got}</content>"
    expected.tail = None
    return str(int(ElementTree.canonicalize(ElementTree.tostring(expected, encoding="unicode"),
                                            strip_text=True) ==
                   ElementTree.canonicalize(got, strip_text=True)))


def number(line):
    kind, text = line.split(" ", 1)
    return struct.pack("<" + kind, float(text)).hex()


def ints(line):
    return " ".join(str(int(word)) for word in line.replace(",", " ").split())


def decode(line):
    return subprocess.run(["convert", line, "-auto-orient", "-depth", "8", "rgba:-"],
                          capture_output=True, check=True).stdout.hex()


def numpy_bytes(line):
    dtype, *values = line.split(" ")
    return numpy.array([float(v) for v in values], dtype=dtype).tobytes().hex()


def turn(line):
    operation, width, height, data = line.split(" ")
    image = numpy.frombuffer(bytes.fromhex(data), dtype=numpy.uint8)
    image = image.reshape(int(height), int(width), 4)
    image = {"flipx": lambda a: numpy.flip(a, axis=1), "flipy": lambda a: numpy.flip(a, axis=0),
             "cw": lambda a: numpy.rot90(a, k=-1), "ccw": lambda a: numpy.rot90(a, k=1)}[
                 operation](image)
    return f"{image.shape[1]} {image.shape[0]} {numpy.ascontiguousarray(image).tobytes().hex()}"


def sample(line):
    width, height, u, v, *values = line.split(" ")
    width, height = int(width), int(height)
    image = numpy.array([float(x) for x in values], dtype=numpy.float32).reshape(height, width)
    x = numpy.float32(width - 1) * numpy.float32(u)
    y = numpy.float32(height - 1) * numpy.float32(v)
    x0, y0 = int(numpy.floor(x)), int(numpy.floor(y))
    fx, fy = x - x0, y - y0
    x1, y1 = min(x0 + 1, width - 1), min(y0 + 1, height - 1)
    value = ((1 - fx) * (1 - fy) * image[y0, x0] + fx * (1 - fy) * image[y0, x1] +
             (1 - fx) * fy * image[y1, x0] + fx * fy * image[y1, x1])
    return repr(float(numpy.float32(value)))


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



# How near a triangle's edge a pixel centre may lie and still be either side: the rasteriser
# snaps the corners to its sub-pixel grid.
EDGE_SNAP = 0.01


def raster(line):
    words = line.split()
    path, width, height, background = words[0], int(words[1]), int(words[2]), int(words[3])
    expected = numpy.full((height, width, 3), float(background))
    ys, xs = numpy.mgrid[0:height, 0:width] + 0.5
    uncertain = numpy.zeros((height, width), bool)
    at = 4
    while at < len(words):
        kind = words[at]
        count = 6 if kind == "t" else 4
        points = [float(v) for v in words[at + 1:at + 1 + count]]
        color = numpy.array([float(v) for v in words[at + 1 + count:at + 5 + count]])
        at += 5 + count
        if kind == "t":
            corners = numpy.reshape(points, (3, 2))
            edges = []
            for i in range(3):
                (ax, ay), (bx, by) = corners[i], corners[(i + 1) % 3]
                edges.append(((bx - ax) * (ys - ay) - (by - ay) * (xs - ax)) /
                             numpy.hypot(bx - ax, by - ay))
                uncertain |= numpy.abs(edges[-1]) < EDGE_SNAP
            inside = (edges[0] > 0) & (edges[1] > 0) & (edges[2] > 0)
            inside |= (edges[0] < 0) & (edges[1] < 0) & (edges[2] < 0)
        else:
            x0, y0, x1, y1 = (int(numpy.floor(v)) for v in points)
            inside = numpy.zeros((height, width), bool)
            inside[y0:y1 + (y0 == y1), x0:x1 + (x0 == x1)] = True
        alpha = color[3] / 255.0
        expected[inside] = color[:3] * alpha + expected[inside] * (1.0 - alpha)
    with open(path, "rb") as file:
        data = file.read()
    header = f"P6\n{width} {height}\n255\n".encode()
    pixels = numpy.frombuffer(data[len(header):], numpy.uint8)
    pixels = pixels[:width * height * 3].reshape(height, width, 3).astype(float)
    difference = numpy.abs(pixels - numpy.round(expected)).max(axis=2)
    return str(int(numpy.max(difference[~uncertain])))


def gltf(line):
    """A glTF 2 file at the path: one triangle skinned to the bones "root" and its child "tip"."""
    positions = struct.pack("<9f", 0, 0, 0, 1, 0, 0, 0, 2, 0)
    joints = struct.pack("<12H", 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0)
    weights = struct.pack("<12f", 1, 0, 0, 0, 0.25, 0.75, 0, 0, 1, 0, 0, 0)
    indices = struct.pack("<3H2x", 0, 1, 2)
    identity = [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1]
    tip_bind = [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -1, 0, 1]
    binds = struct.pack("<32f", *identity, *tip_bind)
    parts = [positions, joints, weights, indices, binds]
    offsets, data = [], b""
    for part in parts:
        offsets.append(len(data))
        data += part
    views = [{"buffer": 0, "byteOffset": o, "byteLength": len(p)} for o, p in zip(offsets, parts)]
    views[3]["byteLength"] = 6
    document = {
        "asset": {"version": "2.0"},
        "scene": 0,
        "scenes": [{"nodes": [0, 1]}],
        "nodes": [{"name": "body", "mesh": 0, "skin": 0},
                  {"name": "root", "children": [2]},
                  {"name": "tip", "translation": [0, 1, 0]}],
        "skins": [{"joints": [1, 2], "inverseBindMatrices": 4}],
        "meshes": [{"name": "body", "primitives": [{
            "attributes": {"POSITION": 0, "JOINTS_0": 1, "WEIGHTS_0": 2}, "indices": 3}]}],
        "buffers": [{"byteLength": len(data),
                     "uri": "data:application/octet-stream;base64," +
                            base64.b64encode(data).decode()}],
        "bufferViews": views,
        "accessors": [
            {"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3",
             "min": [0, 0, 0], "max": [1, 2, 0]},
            {"bufferView": 1, "componentType": 5123, "count": 3, "type": "VEC4"},
            {"bufferView": 2, "componentType": 5126, "count": 3, "type": "VEC4"},
            {"bufferView": 3, "componentType": 5123, "count": 3, "type": "SCALAR"},
            {"bufferView": 4, "componentType": 5126, "count": 2, "type": "MAT4"}],
    }
    with open(line, "w", encoding="utf-8") as file:
        json.dump(document, file)
    return "ok"


def main():
    mode = {"html": html, "compare": compare, "printf": printf, "sorted": sorted_keys, "world": world_query, "utf8": utf8, "config": config,
            "items": items, "file": write_file, "png": png, "dmat4": dmat4,
            "pack": pack, "inflate": inflate, "deflate": deflate,
            "c14n": c14n, "subtree": subtree, "number": number, "ints": ints,
            "decode": decode, "numpy": numpy_bytes, "turn": turn, "sample": sample,
            "raster": raster, "gltf": gltf}
    if sys.argv[1] == "peer":
        peer()
        return
    answer = mode[sys.argv[1]]
    for line in sys.stdin.read().split("\n")[:-1]:
        print(answer(line))


if __name__ == "__main__":
    main()
