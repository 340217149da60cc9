// Code shapes that the optimizer rewrites: folded constants of every type, branches on
// constants, comparisons fused with branches (NaN included), inlined getters and setters,
// functions that pass their arguments on, reference arguments, and code addresses (switch
// cases, labels, computed goto, yield) that move when the NOP words are squeezed out.

int counter = 7;
int table[] = (10, 20, 30);
int data[];

int getCounter() { return counter; }
int seven() { return 7; }
int item(int k) { return table[k]; }
void setCounter(int v) { counter = v; }
void store(int k, int v) { data[k] = v; }

// The weight of 10 on b makes the argument order visible: pass(1, 2) gives 1 + 20 = 21, swapped(1,
// 2) gives 2 + 10 = 12.
int add(int a, int b) { return a + b * 10; }
int pass(int a, int b) { return add(a, b); }
int swapped(int a, int b) { return add(b, a); }
void passDrop(int a) { setCounter(a); }

// x is the caller's variable, also when it comes through passRef: r = 4 in main becomes 5, and the
// result is 500.
int bump(int &x) { x = x + 1; return x * 100; }
int passRef(int &x) { return bump(x); }

int fib(int n) { if (n < 2) return n; return fib(n - 1) + fib(n - 2); }

int gen() {
    yield 1;
    yield 2 + 3;
    return 3 * 3;
}

string folded() {
    return string(2 + 3 * 4) + " " + string(7 / 2) + " " + string(7.0 / 2) + " " +
           string(~5L) + " " + string(-(2.5)) + " " + string(1 << 33) + " " + string(5 % 3) +
           " " + string("ab" + "cd") + " " + string(2 == 2.0000001);
}

int branches(float x) {
    int r = 0;
    if (0) r += 1;
    if (1) r += 2;
    else r += 4;
    if (2 > 1 && 3) r += 8;
    while (0) r += 1000;
    if (x < 1) r += 16;
    // Not the same test as x < 1: with NaN, x >= 1 is false, so this branch is taken and the one
    // above is not.
    if (!(x >= 1)) r += 32;
    if (x == x) r += 64;
    if (x != x) r += 128;
    if (1 > x) r += 256;
    for (int i = 0; i < 3; i++) r += 512;
    return r;
}

int jumps(int v) {
    string path = "";
    // The selector is v + 2, so 0 gives "two", 1 enters case 3 and falls through to "four", and 5
    // goes to default.
    switch (v + 1 * 2) {
    case 2: path += "two "; break;
    case 3: path += "three ";
    case 4: path += "four "; break;
    default: path += "other ";
    }
    int n = 2 * 3;
    if (n == 6) goto six;
    path += "never ";
six:
    path += "six ";
    // The label's name is computed as a string, and goto jumps to the label it spells.
    string target = "l" + "ast";
    goto target;
    path += "never ";
last:
    path += "last";
    printf("%s\n", path);
    return n;
}

int main() {
    printf("%s\n", folded());
    printf("%s %s\n", string(sin(0.5)), string(vec3(1, 2, 3) * 2));
    printf("%d %d %d\n", getCounter(), seven(), item(2));
    setCounter(9);
    store(3, 44);
    printf("%d %d %d\n", counter, data[3], data.size());
    printf("%d %d\n", pass(1, 2), swapped(1, 2));
    passDrop(5);
    printf("%d\n", counter);
    int r = 4;
    int s = passRef(r);
    printf("%d %d\n", r, s);
    printf("%d\n", fib(15));
    // Successive calls go on after the last yield, giving 1, 5, 9; arguments are evaluated last to
    // first, so these fill the line from the right.
    printf("%d %d %d %d\n", gen(), gen(), gen(), gen());
    // The product overflows to infinity, and infinity minus infinity is NaN.
    double nan = 1e300 * 1e300;
    nan = nan - nan;
    printf("%d %d\n", branches(0.5), branches(nan));
    printf("%d %d %d\n", jumps(0), jumps(1), jumps(5));
    int z = 0;
    // Adds 0 to 7 without 3, which makes 25.
    for (int i = 0; i < 10; i++) {
        if (i == 3) continue;
        if (i == 8) break;
        z += i;
    }
    printf("%d\n", z);
    return 3 + 4;
}
