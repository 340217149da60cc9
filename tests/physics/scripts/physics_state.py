"""Binary states of the physics object and of a body, packed with Python's struct from the values
their layouts list, as the oracle of the readers and writers. Prints the bytes as hex.

  physics_state.py physics   the settings, then the scene: next snapshot id 7, no snapshot
  physics_state.py body      a body with a sphere and a box (the box placed by a local
                             transform) and one joint of the recording kind to another body
                             (ids: body, sphere, box, other body, joint)
"""
import struct
import sys


def physics():
    out = struct.pack("<B", 0)                         # enabled
    out += struct.pack("<fff", 0.02, 0.5, 0.015)       # ifps, scale, time
    out += struct.pack("<i", 1234)                     # frame
    out += struct.pack("<f", 250.0)                    # distance
    out += struct.pack("<i", 4)                        # num_iterations
    out += struct.pack("<6f", 0.5, 0.25, 40.0, 30.0, 0.125, 0.0625)
    out += struct.pack("<i", 5)                        # num_frozen_frames
    out += struct.pack("<ff", 0.75, 0.03125)           # penetration factor and tolerance
    out += struct.pack("<3f", 1.0, -2.0, -3.5)         # gravity
    out += struct.pack("<ii", 7, 0)                    # next snapshot id, no snapshot
    return out


def text(value):
    data = value.encode() + b"\0"
    return struct.pack("<i", len(data)) + data


def shape_base(shape_id, name, mass):
    # id, enabled, continuous, name, three masks, mass, friction, restitution, no placement
    return (struct.pack("<iBB", shape_id, 1, 1) + text(name) + struct.pack("<iii", 1, 3, 0) +
            struct.pack("<fff", mass, 0.5, 0.5) + struct.pack("<B", 0))


def body():
    ids = [int(value, 0) for value in sys.argv[2:5]]  # body, sphere, box
    other = int(sys.argv[5], 0)
    joint = int(sys.argv[6], 0)
    out = struct.pack("<i", ids[0])
    out += struct.pack("<BBB", 0, 1, 0)                # enabled, frozen, gravity
    out += text("crate")
    out += struct.pack("<i", 6)                        # physical mask
    out += struct.pack("<16f", 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, -6, 7, 1)
    out += struct.pack("<i", 2)                        # shapes
    out += struct.pack("<B", 0) + struct.pack("<f", 0.5) + shape_base(ids[1], "ball", 2.0)
    out += struct.pack("<B", 0)                        # no local transform
    out += struct.pack("<B", 3) + struct.pack("<3f", 1.0, 2.0, 3.0) + shape_base(ids[2], "lid", 4.0)
    out += struct.pack("<B", 1) + struct.pack("<16f", 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0,
                                              0.5, 0, 0, 1)
    out += struct.pack("<i", 1)                        # joints
    out += struct.pack("<BB", 1, 8)                    # written, the recording kind
    out += struct.pack("<f", 2.5)                      # its own number
    out += struct.pack("<i", joint)                    # the base: id, flags, name, iterations
    out += struct.pack("<BBBB", 1, 1, 0, 0) + text("hinge") + struct.pack("<i", 3)
    out += struct.pack("<6f", 40.0, 1e9, 0.5, 0.2, 0.25, 0.0)
    out += struct.pack("<12f", 0, 0, 1, 0, 0, -1, 0.5, 0, 0, 0.25, 0, 0)  # anchors, arms
    out += struct.pack("<Bi", 1, ids[0])               # first body: this one
    out += struct.pack("<Bi", 1, other)                # second body
    return out


print({"physics": physics, "body": body}[sys.argv[1]]().hex())
