#!/usr/bin/env python3
"""Reads the calls of a run as `apitrace pickle` writes them and prints every glUseProgram,
glBindTexture and glUniform* call of one frame that sets the value already in force, one line
each, then "N of M calls in frame F repeat the value in force", M counting all the frame's
calls of those functions. Frames end at each buffer swap and count from 1; the state in force
is followed from the start of the trace. The pickled values are the exact ones the calls
carried: `apitrace dump` prints floats to 7 digits, so two values a bit apart would read as one.

Usage: redundant_gl_calls.py FRAME < pickled calls
"""

import pickle
import sys

SWAPS = ("eglSwapBuffers", "glXSwapBuffers")
WATCHED = ("glUseProgram", "glBindTexture", "glUniform")


class Value:
    """A value of apitrace's own kinds (pointers, opaque blobs), equal by kind and content."""

    def __init__(self, *content):
        self.content = content

    def __eq__(self, other):
        return type(self).__name__ == type(other).__name__ and vars(self) == vars(other)

    def __repr__(self):
        return f"{type(self).__name__}{self.content!r}"


class Calls(pickle.Unpickler):
    def find_class(self, module, name):
        return type(name, (Value,), {})


def calls(stream):
    """(function name, argument values) of each call in the stream."""
    unpickler = Calls(stream)
    while True:
        try:
            call = unpickler.load()
        except EOFError:
            return
        yield call[1], [value for _, value in call[2]]


def names(argument):
    """The names of a glDelete* array argument: one name or a list of them."""
    return set(argument) if isinstance(argument, list) else {argument}


class State:
    def __init__(self):
        self.program = 0
        self.unit = 0x84C0  # GL_TEXTURE0
        self.textures = {}  # (unit, target) -> texture
        self.uniforms = {}  # (program, location) -> value

    def redundant(self, name, arguments):
        """Applies the call; true when it changed nothing."""
        if name == "glUseProgram":
            same = arguments[0] == self.program
            self.program = arguments[0]
            return same
        if name == "glActiveTexture":
            self.unit = arguments[0]
        elif name == "glBindTexture":
            key = (self.unit, arguments[0])
            same = self.textures.get(key) == arguments[1]
            self.textures[key] = arguments[1]
            return same
        elif name == "glDeleteTextures":
            gone = names(arguments[1])
            for key, texture in self.textures.items():
                if texture in gone:
                    self.textures[key] = 0
        elif name in ("glLinkProgram", "glDeleteProgram"):
            self.uniforms = {k: v for k, v in self.uniforms.items() if k[0] != arguments[0]}
        elif name.startswith("glUniform"):
            key = (self.program, arguments[0])
            value = arguments[1:]
            # A location of -1 sets nothing: the call is lost whatever it carries.
            same = arguments[0] == -1 or self.uniforms.get(key) == value
            self.uniforms[key] = value
            return same
        return False


def main():
    frame_wanted = int(sys.argv[1])
    state = State()
    frame = 1
    found = []
    watched = 0
    for name, arguments in calls(sys.stdin.buffer):
        if name in SWAPS:
            frame += 1
            continue
        redundant = state.redundant(name, arguments)
        if frame == frame_wanted and name.startswith(WATCHED):
            watched += 1
            if redundant:
                found.append(f"{name}({', '.join(repr(a) for a in arguments)})")
    for line in found:
        print(line)
    print(f"{len(found)} of {watched} calls in frame {frame_wanted} repeat the value in force")


if __name__ == "__main__":
    main()
