"""GPU descriptions and their family codes, for the render core's GPU classifier.

Usage: find_gpu.py COUNT SEED
Prints COUNT lines "code<TAB>description": descriptions drawn from vendor words, model prefixes
and numbers 0 to 9999, in mixed case, each with the family code this classifier gives it.
"""

import random
import sys


def to_int(text):
    """The engine's string-to-integer reading: blanks and tabs, a sign, "0x" hexadecimal or
    decimal digits up to the first other character, 32-bit wrap-around."""
    i = 0
    while i < len(text) and text[i] in " \t":
        i += 1
    sign = 1
    if i < len(text) and text[i] in "+-":
        sign = -1 if text[i] == "-" else 1
        i += 1
    value = 0
    if text[i:i + 2] in ("0x", "0X"):
        i += 2
        while i < len(text) and text[i] in "0123456789abcdefABCDEF":
            value = value * 16 + int(text[i], 16)
            i += 1
    else:
        while i < len(text) and text[i].isdigit():
            value = value * 10 + int(text[i])
            i += 1
    value = (sign * value) & 0xFFFFFFFF
    return value - (1 << 32) if value >= 1 << 31 else value


def blanks(s):
    return s.lstrip(" ")


def starts_digit(s):
    return s[:1].isdigit()


def in_ranges(n, ranges, other):
    for low, high, code in ranges:
        if low <= n <= high:
            return code
    return other


def radeon(s):
    s = blanks(s)
    if starts_digit(s) and 9000 <= to_int(s) <= 9999:
        return 2
    if s.startswith("x"):
        return in_ranges(to_int(s[1:]), [(300, 699, 2), (700, 999, 3), (1000, 2999, 4)], 1)
    if s.startswith("hd"):
        n = to_int(blanks(s[2:]))
        return in_ranges(n, [(2000, 3999, 5), (4000, 4999, 6), (5000, 6999, 7), (7000, 8999, 8)], 1)
    return 1


def geforce(s):
    s = blanks(s)
    go_allowed = True
    if s[:3] in ("gtx", "gts"):
        s = blanks(s[3:])
        code = in_ranges(to_int(s), [(200, 399, 11), (400, 599, 12), (600, 799, 13)], None)
        if code is not None:
            return code
        go_allowed = False
    elif s.startswith("gt"):
        s = blanks(s[2:])
        code = in_ranges(to_int(s), [(100, 399, 11), (400, 599, 12), (600, 799, 13)], None)
        if code is not None:
            return code
    if go_allowed and s.startswith("go"):
        s = blanks(s[2:])
    if starts_digit(s):
        return in_ranges(to_int(s), [(200, 399, 11), (400, 599, 12), (600, 799, 13),
                                     (6000, 7999, 10), (8000, 9999, 11)], 9)
    return 9


def quadro(s):
    s = blanks(s)
    if s.startswith("fx"):
        s = blanks(s[2:])
        n = to_int(s)
        if n in (350, 540, 550, 560, 1400, 1500, 3400, 3450, 3500, 4000, 4400, 4500, 5500):
            return 10
        if n in (370, 380, 570, 580, 600, 1700, 1800, 2000, 3700, 3800, 4600, 4800, 5600, 5800):
            return 11
    if starts_digit(s):
        return 12 if to_int(s) in (600, 2000, 4000, 5000, 6000, 7000) else 9
    return 9


def nvidia(s):
    s = blanks(s)
    if s.startswith("tegra"):
        s = blanks(s[5:])
        if starts_digit(s):
            return {2: 14, 3: 15, 4: 16}.get(to_int(s), 9)
    return 9


def intel(s):
    s = blanks(s)
    if s.startswith("(r)"):
        s = blanks(s[3:])
    return 18 if s.startswith("hd") else 17


def mali(s):
    return 20 if to_int(s.lstrip("-")) == 400 else 19


def powervr(s):
    s = blanks(s)
    if s.startswith("sgx"):
        s = blanks(s[3:])
    if starts_digit(s):
        return in_ranges(to_int(s), [(530, 539, 22), (540, 549, 23)], 21)
    return 21


def adreno(s):
    s = blanks(s)
    if s.startswith("(tm)"):
        s = blanks(s[4:])
    if starts_digit(s):
        return {220: 25, 225: 26, 320: 27, 330: 28}.get(to_int(s), 24)
    return 24


VENDORS = [("radeon", radeon), ("geforce", geforce), ("quadro", quadro), ("nvidia", nvidia),
           ("intel", intel), ("mali", mali), ("powervr", powervr), ("adreno", adreno)]


def find_gpu(description):
    # Only the letters A to Z are lowered, as the engine's string does.
    text = "".join(chr(ord(c) + 32) if "A" <= c <= "Z" else c for c in description)
    for word, classify in VENDORS:
        at = text.find(word)
        if at >= 0:
            return classify(text[at + len(word):])
    return 0


WORDS = ["radeon", "geforce", "quadro", "nvidia", "intel", "mali", "powervr", "adreno", "ati",
         "amd", "matrox", "llvmpipe", "mesa"]
PREFIXES = ["", "x", "hd", "gtx", "gts", "gt", "go", "fx", "tegra", "(r)", "(tm)", "sgx", "-",
            "--", "0x", "gt go", "(r) hd"]
# The prefixes each vendor word reads, drawn more often so that every family comes up.
FITTING = {"radeon": ["", "x", "hd"], "geforce": ["gtx", "gts", "gt", "go", ""],
           "quadro": ["fx", ""], "nvidia": ["tegra"], "intel": ["(r)", "hd", "(r) hd"],
           "mali": ["-", ""], "powervr": ["sgx", ""], "adreno": ["(tm)", ""]}
# Numbers at and around the edges of the model ranges.
EDGES = [2, 3, 4, 5, 99, 100, 199, 200, 220, 225, 320, 330, 350, 399, 400, 530, 539, 540, 549,
         550, 599, 600, 699, 700, 799, 800, 999, 1000, 1950, 2000, 2999, 3000, 3800, 3999, 4000,
         4500, 4999, 5000, 5870, 6999, 7000, 7999, 8000, 8999, 9000, 9800, 9999]
SUFFIXES = ["", "", " pro", "m", " graphics", " mp", " express", " (llvm 15)", "/pcie/sse2"]


def mixed_case(rng, text):
    return "".join(c.upper() if rng.random() < 0.3 else c for c in text)


def description(rng):
    parts = []
    if rng.random() < 0.3:
        parts.append(rng.choice(["ATI", "AMD", "NVIDIA", "Intel", "ARM", "Qualcomm", "Mesa"]))
    word = rng.choice(WORDS)
    parts.append(word)
    fitting = FITTING.get(word)
    prefix = rng.choice(fitting) if fitting and rng.random() < 0.7 else rng.choice(PREFIXES)
    text = " ".join(parts) + " " * rng.randint(0, 2) + prefix + " " * rng.randint(0, 2)
    roll = rng.random()
    if roll < 0.5:
        number = rng.choice(EDGES)
    elif roll < 0.8:
        number = rng.randint(0, 9999)
    else:
        number = rng.randint(0, 9)
    text += str(number) + rng.choice(SUFFIXES)
    if rng.random() < 0.1:
        text += " " + rng.choice(WORDS) + " " + str(rng.randint(0, 9999))
    return mixed_case(rng, text)


def main():
    count, seed = int(sys.argv[1]), int(sys.argv[2])
    rng = random.Random(seed)
    for _ in range(count):
        text = description(rng)
        print("%d\t%s" % (find_gpu(text), text))


if __name__ == "__main__":
    main()
