#!/usr/bin/env python3
"""Reads an `apitrace dump --call-nos=no --arg-names=no` of a run and prints every
glUseProgram, glBindTexture and glUniform* call of one frame that sets the value already in
force, one line each, then "N of M calls in frame F repeat the value in force", M counting all
the frame's calls of those functions. Frames end at each buffer swap and
count from 1; the state in force is followed from the start of the trace.

Usage: redundant_gl_calls.py FRAME < dump
"""

import re
import sys

CALL = re.compile(r"^(\w+)\((.*)\)(?: = .*)?$")
SWAPS = ("eglSwapBuffers", "glXSwapBuffers")
WATCHED = ("glUseProgram", "glBindTexture", "glUniform")


def split_arguments(text):
    """The top-level arguments: commas inside braces or brackets do not split."""
    arguments, depth, start = [], 0, 0
    for at, c in enumerate(text):
        if c in "{[(":
            depth += 1
        elif c in "}])":
            depth -= 1
        elif c == "," and depth == 0:
            arguments.append(text[start:at].strip())
            start = at + 1
    if text.strip():
        arguments.append(text[start:].strip())
    return arguments


def names(argument):
    """The names of a glDelete* array argument: "&3" or "{3, 4}"."""
    return re.findall(r"\d+", argument)


class State:
    def __init__(self):
        self.program = "0"
        self.unit = "GL_TEXTURE0"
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
            gone = set(names(arguments[1]))
            for key, texture in self.textures.items():
                if texture in gone:
                    self.textures[key] = "0"
        elif name in ("glLinkProgram", "glDeleteProgram"):
            self.uniforms = {k: v for k, v in self.uniforms.items() if k[0] != arguments[0]}
        elif name.startswith("glUniform"):
            key = (self.program, arguments[0])
            value = ", ".join(arguments[1:])
            # A location of -1 sets nothing: the call is lost whatever it carries.
            same = arguments[0] == "-1" or self.uniforms.get(key) == value
            self.uniforms[key] = value
            return same
        return False


def main():
    frame_wanted = int(sys.argv[1])
    state = State()
    frame = 1
    found = []
    watched = 0
    for line in sys.stdin:
        match = CALL.match(line.strip())
        if match is None:
            continue
        name, arguments = match.group(1), split_arguments(match.group(2))
        if name in SWAPS:
            frame += 1
            continue
        redundant = state.redundant(name, arguments)
        if frame == frame_wanted and name.startswith(WATCHED):
            watched += 1
            if redundant:
                found.append(line.strip())
    for line in found:
        print(line)
    print(f"{len(found)} of {watched} calls in frame {frame_wanted} repeat the value in force")


if __name__ == "__main__":
    main()
