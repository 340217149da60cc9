#!/usr/bin/python3
"""The script string and time functions against Python: crc32 against zlib, the UTF-8
functions against Python's own strings, the formatter's numeric conversions against Python's
printf-style % operator, and the date language against time.localtime under a fixed time zone.
Everything runs as one script through velorin_script; each case prints one line.

usage: library_oracle.py --runner PATH [--seed N] [--count N]
"""

import argparse
import os
import random
import re
import subprocess
import sys
import tempfile
import time
import zlib

ALPHABET = "abcXYZ019 .,;:!?-_/\\\"'\t\u00e9\u00df\u20ac\u4e2d\U0001f600"
ZONES = ["XYZ-05:30", "EST5EDT,M3.2.0,M11.1.0", "UTC0"]
DATE_FORMATS = ["%Y-%02M-%02D %02h:%02m:%02s", "%W %a %b %d", "%4D|%-3M|%h|%m|%s|%%"]
WEEKDAYS = ["Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"]
MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"]


def literal(text):
    """A script string literal holding text."""
    return '"%s"' % text.replace("\\", "\\\\").replace('"', '\\"').replace("\t", "\\t")


def signed32(value):
    return value - (1 << 32) if value >= 1 << 31 else value


class Cases:
    def __init__(self):
        self.lines = []     # script statements
        self.expected = []  # one checker per printed line: bytes -> bool

    def add(self, statement, expected):
        self.lines.append(statement)
        self.expected.append((statement, expected))


def text_cases(cases, rng, count):
    for _ in range(count):
        text = "".join(rng.choice(ALPHABET) for _ in range(rng.randint(0, 12)))
        data = text.encode()
        lit = literal(text)
        cases.add('printf("%%d\\n", crc32(%s));' % lit, b"%d" % signed32(zlib.crc32(data)))
        cases.add('printf("%%d\\n", utf8strlen(%s));' % lit, b"%d" % len(text))
        codes = " ".join(str(ord(c)) for c in text) + (" 0" if text else "0")
        cases.add('{ int a[0]; int n = utf8ToUnicode(%s, a); string r = "" + n;'
                  ' foreach(int c; a) r += " " + c; printf("%%s\\n", r); }' % lit,
                  b"%d " % len(data) + codes.encode())
        cases.add('{ int a[0]; utf8ToUnicode(%s, a); printf("[%%s]\\n", unicodeToUtf8(a)); }'
                  % lit, b"[" + data + b"]")
        pos, size = rng.randint(-2, len(text) + 1), rng.randint(0, 4)
        part = "".join(text[i] if 0 <= i < len(text) else " " for i in range(pos, pos + size))
        cases.add('printf("[%%s]\\n", utf8substr(%s, %d, %d));' % (lit, pos, size),
                  b"[" + part.encode() + b"]")


def random_spec(rng, conversion):
    flags = "".join(rng.sample("-+ 0", rng.randint(0, 2)))
    if conversion in "fFeEgG" and rng.random() < 0.3:
        flags += "#"
    width = str(rng.randint(1, 14)) if rng.random() < 0.6 else ""
    precision = "." + str(rng.randint(0, 9)) if rng.random() < 0.6 else ""
    return "%" + flags + width + precision


def python_integer_spec(spec, unsigned):
    """The conversion text Python's % needs for what C prints: C ignores the 0 flag when a
    precision is given, and gives unsigned conversions no sign."""
    flags, width, precision, conversion = re.match(r"%([-+ 0#]*)(\d*)(\.\d+)?(\w+)",
                                                   spec).groups()
    if precision:
        flags = flags.replace("0", "")
    if unsigned:
        flags = flags.replace("+", "").replace(" ", "")
    return "%" + flags + width + (precision or "") + conversion.replace("ld", "d").replace(
        "u", "d")


def format_cases(cases, rng, count):
    for _ in range(count):
        conversion = rng.choice("diouxXfeEgGl")
        if conversion == "l":
            value = rng.randint(-(1 << 62), 1 << 62)
            spec = random_spec(rng, "d") + "ld"
            script_value = 'long("%d")' % value
            expected = python_integer_spec(spec, False) % value
        elif conversion in "di":
            value = rng.randint(-(1 << 31), (1 << 31) - 1)
            spec = random_spec(rng, conversion) + conversion
            script_value, expected = str(value), python_integer_spec(spec, False) % value
        elif conversion in "ouxX":
            value = rng.randint(-(1 << 31), (1 << 31) - 1)
            spec = random_spec(rng, conversion) + conversion
            python = python_integer_spec(spec, True)
            script_value, expected = str(value), python % (value & 0xFFFFFFFF)
        else:
            value = rng.choice([rng.uniform(-1e6, 1e6), rng.uniform(-1, 1),
                                rng.uniform(-1e300, 1e300), float(rng.randint(-99, 99))])
            spec = random_spec(rng, conversion) + conversion
            # The script reads the number its own way; Python formats the double it read,
            # which the script prints with enough digits to name it exactly.
            statement = ('printf("[%%s]%%s\\n", format("%s", double("%.17g")),'
                         ' format("|%%.17g", double("%.17g")));' % (spec, value, value))
            cases.add(statement, lambda line, spec=spec: exact_double_check(line, spec))
            continue
        cases.add('printf("[%%s]\\n", format("%s", %s));' % (spec, script_value),
                  ("[%s]" % expected).encode())


def exact_double_check(line, spec):
    text, _, read = line.decode().rpartition("|")
    return text == "[%s]" % (spec % float(read))


def date_text(fmt, t):
    out = []
    i = 0
    while i < len(fmt):
        if fmt[i] != "%":
            out.append(fmt[i])
            i += 1
            continue
        j = i + 1
        while fmt[j] in "0123456789.-#":
            j += 1
        spec, letter = "%" + fmt[i + 1:j] + "d", fmt[j]
        fields = {"D": t.tm_mday, "M": t.tm_mon, "Y": t.tm_year, "W": (t.tm_wday + 1) % 7 + 1,
                  "h": t.tm_hour, "m": t.tm_min, "s": t.tm_sec}
        if letter in fields:
            out.append(spec % fields[letter])
        elif letter == "a":
            out.append(WEEKDAYS[(t.tm_wday + 1) % 7])
        elif letter == "b":
            out.append(MONTHS[t.tm_mon - 1])
        elif letter == "d":
            out.append("%s %s %d, %02d:%02d" % (WEEKDAYS[(t.tm_wday + 1) % 7],
                                                 MONTHS[t.tm_mon - 1], t.tm_mday, t.tm_hour,
                                                 t.tm_min))
        elif letter == "%":
            out.append("%")
        i = j + 1
    return "".join(out)


def run_script(runner, statements, env):
    text = "int main() {\n" + "\n".join("    " + s for s in statements) + "\n    return 0;\n}\n"
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "library.cpp")
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        run = subprocess.run([runner, path], capture_output=True, timeout=120, env=env)
    if run.returncode != 0:
        print("velorin_script failed:\n" + run.stderr.decode(errors="replace"))
        return None
    return run.stdout.split(b"\n")


def check_text_and_format(runner, rng, count):
    cases = Cases()
    text_cases(cases, rng, count)
    format_cases(cases, rng, count * 3)
    lines = run_script(runner, cases.lines, dict(os.environ))
    if lines is None:
        return 1
    failures = 0
    for (statement, expected), line in zip(cases.expected, lines):
        if (expected(line) if callable(expected) else line == expected) is not True:
            print("%s\n  script: %r\n  python: %r" % (statement, line, expected))
            failures += 1
    if len(lines) < len(cases.expected) + 1:
        print("expected %d result lines, got %d" % (len(cases.expected) + 1, len(lines)))
        failures += 1
    print("%d text and format cases, %d failures" % (len(cases.expected), failures))
    return failures


def check_dates(runner):
    failures = 0
    statements = ['printf("%s\\n", "" + time());']
    statements += ['printf("%%s\\n", date(%s));' % literal(f) for f in DATE_FORMATS]
    statements += ['printf("%s\\n", "" + time());']
    for zone in ZONES:
        env = dict(os.environ, TZ=zone)
        lines = run_script(runner, statements, env)
        if lines is None:
            return 1
        os.environ["TZ"] = zone
        time.tzset()
        first, last = int(lines[0]), int(lines[len(DATE_FORMATS) + 1])
        for fmt, line in zip(DATE_FORMATS, lines[1:]):
            expected = [date_text(fmt, time.localtime(t)) for t in range(first, last + 1)]
            if line.decode() not in expected:
                print("TZ=%s date(%r)\n  script: %r\n  python: %r" % (zone, fmt, line, expected))
                failures += 1
    print("%d date cases, %d failures" % (len(ZONES) * len(DATE_FORMATS), failures))
    return failures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runner", required=True)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--count", type=int, default=100)
    args = parser.parse_args()
    rng = random.Random(args.seed)
    failures = check_text_and_format(args.runner, rng, args.count)
    failures += check_dates(args.runner)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
