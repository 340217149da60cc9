#!/usr/bin/python3
"""Checks the binary interface of libVelorin_x86.so against the files kept in api/abi.

  symbols  every dynamic symbol the library defines belongs to the namespace Velorin (the Wine
           launcher's velorin_set_win32 aside): never the global new and delete, which stay
           the library's own; the list of its own definitions, demangled, is compared with
           symbols.txt: a symbol missing from the library fails, new ones are listed
  classes  GCC's class dump (-fdump-lang-class) of a file that includes every public header
           equals classes.txt: the sizes, alignments and bases of the classes of the namespace,
           and their virtual tables entry by entry; for each class with pure virtual functions
           a final class overriding them all names its slots in order (Velorin::Slots_<class>)
  abidiff  libabigail's abidiff between Velorin_x86.abi and the library's representation now
           (abidw over the public headers, its own definitions only) reports no removed or
           changed function, variable or type; added ones are listed
  update   writes the three files again from the library as built: the release build's, the
           library that ships

The library's own definitions are its strong symbols. A weak one is the compiler's copy of an
inline function, a template instance or a table of a class without a key function: every
program that uses it compiles its own from the headers, and whether the library holds a copy
depends on what the optimiser inlined, so the checks leave weak symbols out and the files hold
the same interface for every build type.
"""

import argparse
import difflib
import os
import re
import subprocess
import sys
import tempfile

ABIDW_OPTIONS = ["--drop-private-types", "--no-show-locs", "--no-corpus-path", "--no-comp-dir-path",
                 "--no-elf-needed", "--drop-undefined-syms", "--type-id-style", "hash"]

OWN_SYMBOL = re.compile(r"^(Velorin::|vtable for Velorin::|typeinfo for Velorin::|"
                        r"typeinfo name for Velorin::|VTT for Velorin::|"
                        r"(non-)?virtual thunk to Velorin::)")
LAUNCHER_SYMBOL = re.compile(r"^velorin_set_win32$")
# nm's letters of weak definitions: functions, objects and unique objects.
WEAK_KINDS = frozenset("WwVvu")


def run(command, **options):
    return subprocess.run(command, check=False, capture_output=True, text=True, **options)


def dynamic_symbols(library, demangle):
    """The (nm letter, name) of every dynamic symbol the library defines."""
    result = run(["nm", "-D", "--defined-only"] + (["-C"] if demangle else []) + [library])
    if result.returncode != 0:
        sys.exit("abi_check: nm failed: " + result.stderr)
    for line in result.stdout.splitlines():
        parts = line.split(" ", 2)
        if len(parts) == 3:
            yield parts[1], parts[2]


def library_symbols(library):
    symbols, foreign = set(), []
    for kind, name in dynamic_symbols(library, demangle=True):
        if OWN_SYMBOL.match(name):
            if kind not in WEAK_KINDS:
                symbols.add(name)
        elif not LAUNCHER_SYMBOL.match(name):
            foreign.append(name)
    return sorted(symbols), foreign


def check_symbols(args):
    symbols, foreign = library_symbols(args.library)
    with open(os.path.join(args.golden, "symbols.txt"), encoding="utf-8") as file:
        kept = [line.rstrip("\n") for line in file if line.strip()]
    missing = sorted(set(kept) - set(symbols))
    added = sorted(set(symbols) - set(kept))
    for name in added:
        print("added:", name)
    for name in foreign:
        print("not of the namespace Velorin:", name)
    for name in missing:
        print("removed:", name)
    return 1 if missing or foreign else 0


# The pure virtual functions of each class of the public headers, declaration by declaration.
CLASS_START = re.compile(r"\bclass\s+VELORIN_API\s+(\w+)[^;{]*\{")
PURE = re.compile(r"virtual\s+([^;{}]*?)\s*=\s*0\s*;", re.S)


def class_bodies(text):
    for match in CLASS_START.finditer(text):
        depth, at = 1, match.end()
        while depth and at < len(text):
            depth += {"{": 1, "}": -1}.get(text[at], 0)
            at += 1
        yield match.group(1), text[match.end():at - 1]


def dump_source(headers):
    folder = os.path.join(headers, "Velorin")
    names = sorted(name for name in os.listdir(folder) if name.endswith(".h"))
    lines = [f'#include "Velorin/{name}"' for name in names]
    for name in names:
        with open(os.path.join(folder, name), encoding="utf-8") as file:
            text = file.read()
        for cls, body in class_bodies(text):
            slots = [" ".join(slot.split()) for slot in PURE.findall(body)]
            if slots:
                lines.append(f"namespace Velorin {{ struct Slots_{cls} final : {cls} {{")
                lines += [f"    {slot} override;" for slot in slots]
                lines.append("}; }")
    return "\n".join(lines) + "\n"


def class_dump(args):
    with tempfile.TemporaryDirectory(dir=args.binary_dir) as folder:
        source = os.path.join(folder, "classes.cpp")
        with open(source, "w", encoding="utf-8") as file:
            file.write(dump_source(args.headers))
        result = run([args.compiler, "-std=c++20", "-fdump-lang-class", "-I", args.headers, "-S",
                      "-o", "classes.s", "classes.cpp"], cwd=folder)
        if result.returncode != 0:
            sys.exit("abi_check: the class dump failed to compile:\n" + result.stderr)
        dumps = [name for name in os.listdir(folder) if name.endswith(".class")]
        with open(os.path.join(folder, dumps[0]), encoding="utf-8") as file:
            blocks = file.read().split("\n\n")
    kept = []
    for block in blocks:
        block = block.strip("\n")
        if re.match(r"^(Class|Vtable for) Velorin::", block):
            kept.append(re.sub(r" \(0x0x[0-9a-f]+\)", "", block))
    return "\n\n".join(kept) + "\n"


def check_classes(args):
    now = class_dump(args)
    with open(os.path.join(args.golden, "classes.txt"), encoding="utf-8") as file:
        kept = file.read()
    if now == kept:
        return 0
    sys.stdout.writelines(difflib.unified_diff(kept.splitlines(True), now.splitlines(True),
                                               "api/abi/classes.txt", "now"))
    return 1


def write_weak_suppressions(library, path):
    """A libabigail suppression file that drops the library's weak definitions."""
    with open(path, "w", encoding="utf-8") as file:
        for kind, name in dynamic_symbols(library, demangle=False):
            if kind in WEAK_KINDS:
                for section in ("suppress_function", "suppress_variable"):
                    file.write(f"[{section}]\n  symbol_name = {name}\n  drop = yes\n")


def abi_representation(args, out):
    with tempfile.TemporaryDirectory(dir=args.binary_dir) as folder:
        suppressions = os.path.join(folder, "weak.suppr")
        write_weak_suppressions(args.library, suppressions)
        result = run(["abidw", "--headers-dir", args.headers, "--suppressions", suppressions] +
                     ABIDW_OPTIONS + ["--out-file", out, args.library])
    if result.returncode != 0:
        sys.exit("abi_check: abidw failed: " + result.stderr)


SUMMARY = re.compile(r"(Functions|Variables) changes summary: (\d+) Removed(?: \([^)]*\))?, "
                     r"(\d+) Changed")
SYMBOLS_REMOVED = re.compile(r"(\d+) Removed(?: \([^)]*\))?, \d+ Added (function|variable) "
                             r"symbols? not referenced")


def check_abidiff(args):
    with tempfile.TemporaryDirectory(dir=args.binary_dir) as folder:
        now = os.path.join(folder, "now.abi")
        abi_representation(args, now)
        result = run(["abidiff", os.path.join(args.golden, "Velorin_x86.abi"), now])
    print(result.stdout, result.stderr, sep="")
    if result.returncode & ~4:
        return 1
    removed_or_changed = any(int(m.group(2)) or int(m.group(3))
                             for m in SUMMARY.finditer(result.stdout))
    removed_or_changed |= any(int(m.group(1)) for m in SYMBOLS_REMOVED.finditer(result.stdout))
    return 1 if removed_or_changed else 0


def update(args):
    if args.build_type != "Release":
        sys.exit("abi_check: the files describe the library that ships: update them from the "
                 f"release build's (this one is the {args.build_type or 'unnamed'} build's)")
    symbols, foreign = library_symbols(args.library)
    if foreign:
        sys.exit("abi_check: not of the namespace Velorin: " + ", ".join(foreign))
    with open(os.path.join(args.golden, "symbols.txt"), "w", encoding="utf-8") as file:
        file.write("".join(name + "\n" for name in symbols))
    with open(os.path.join(args.golden, "classes.txt"), "w", encoding="utf-8") as file:
        file.write(class_dump(args))
    abi_representation(args, os.path.join(args.golden, "Velorin_x86.abi"))
    return 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("check", choices=["symbols", "classes", "abidiff", "update"])
    parser.add_argument("--library", required=True)
    parser.add_argument("--headers", required=True)
    parser.add_argument("--golden", required=True)
    parser.add_argument("--compiler", default="c++")
    parser.add_argument("--binary-dir", default=None)
    parser.add_argument("--build-type", default="")
    args = parser.parse_args()
    args.headers = os.path.abspath(args.headers)
    checks = {"symbols": check_symbols, "classes": check_classes, "abidiff": check_abidiff,
              "update": update}
    sys.exit(checks[args.check](args))


if __name__ == "__main__":
    main()
