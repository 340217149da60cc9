#!/usr/bin/python3
"""Random integer expressions, run as a script through velorin_script and as C compiled by GCC
with -fwrapv (wrapping signed arithmetic, as the script language computes): both must print
the same values.

The expressions use the operators whose meaning the two languages share on 32-bit ints:
+ - * & | ^, shifts by 0 to 31, the comparisons, / and % by a nonzero constant other than -1,
the unary - ~ !, the conditional operator, and && and || compared with 0 (the script's && and
|| give an operand's value, C's give 0 or 1).

usage: expression_oracle.py --runner PATH [--seed N] [--count N] [--gcc gcc]
"""

import argparse
import os
import random
import subprocess
import sys
import tempfile

VARIABLES = {"a": 0, "b": 0, "c": 0, "d": 0}


def literal(rng):
    value = rng.choice([rng.randint(0, 9), rng.randint(0, 1000), rng.randint(0, 2**31 - 1)])
    return hex(value) if rng.random() < 0.1 else str(value)


def operand(rng):
    return rng.choice(list(VARIABLES)) if rng.random() < 0.6 else literal(rng)


def expression(rng, depth):
    if depth == 0 or rng.random() < 0.2:
        return operand(rng)
    left = expression(rng, depth - 1)
    right = expression(rng, depth - 1)
    form = rng.random()
    if form < 0.45:
        op = rng.choice(["+", "-", "*", "&", "|", "^", "<", ">", "<=", ">=", "==", "!="])
        return f"{left} {op} {right}"
    if form < 0.55:
        return f"{left} {rng.choice(['<<', '>>'])} {rng.randint(0, 31)}"
    if form < 0.65:
        divisor = rng.choice([2, 3, 5, 7, 9, 1000, -2, -3, -7])
        return f"({left}) {rng.choice(['/', '%'])} {divisor}"
    if form < 0.75:
        return f"{rng.choice(['-', '~', '!'])}({left})"
    if form < 0.85:
        return f"(({left}) {rng.choice(['&&', '||'])} ({right}) != 0)"
    if form < 0.92:
        return f"({left} ? {right} : {expression(rng, depth - 1)})"
    return f"({left})"


def run(args, cwd):
    return subprocess.run(args, cwd=cwd, capture_output=True, text=True, timeout=300)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runner", required=True)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--count", type=int, default=200)
    parser.add_argument("--gcc", default="gcc")
    options = parser.parse_args()
    options.runner = os.path.abspath(options.runner)
    rng = random.Random(options.seed)
    for name in VARIABLES:
        VARIABLES[name] = rng.randint(-2**31 + 1, 2**31 - 1) if name == "d" else rng.randint(-50, 50)
    expressions = [expression(rng, rng.randint(1, 5)) for _ in range(options.count)]
    declarations = "".join(f"int {n} = {v};\n" for n, v in VARIABLES.items())
    prints = "".join(f'    printf("%d\\n", {e});\n' for e in expressions)
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, "expressions.cpp"), "w") as f:
            f.write(f"{declarations}int main() {{\n{prints}    return 0;\n}}\n")
        c_prints = "".join(f'    printf("%d\\n", (int)({e}));\n' for e in expressions)
        with open(os.path.join(folder, "expressions.c"), "w") as f:
            f.write(f"#include <stdio.h>\n{declarations}int main(void) {{\n{c_prints}"
                    "    printf(\"0\\n\");\n    return 0;\n}\n")
        gcc = run([options.gcc, "-fwrapv", "-O0", "-w", "-o", "expressions", "expressions.c"],
                  folder)
        if gcc.returncode != 0:
            print(gcc.stderr)
            return 1
        expected = run(["./expressions"], folder)
        actual = run([options.runner, "expressions.cpp"], folder)
    if actual.returncode != 0:
        print(actual.stderr)
        return 1
    want, have = expected.stdout.splitlines(), actual.stdout.splitlines()
    failures = [(e, w, h) for e, w, h in zip(expressions, want, have) if w != h]
    for e, w, h in failures[:20]:
        print(f"{e}\n    gcc {w}, script {h}")
    if len(want) != len(have):
        print(f"{len(want)} lines from gcc, {len(have)} from the script")
        return 1
    print(f"{len(expressions) - len(failures)} of {len(expressions)} expressions agree")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
