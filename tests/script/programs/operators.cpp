// Operator precedence, the values of && and ||, increments and the weak conditional operator.
int calls = 0;
int touch(int v) { calls++; return v; }

int main() {
    int a = 6, b = 3, c = 2;
    // Comparison binds tighter than &, so the first value is 6 & 0 = 0, while the brackets give 2
    // == 2. In the third, ^ goes before |: 6 | 1 = 7.
    printf("%d %d %d\n", a & b == c, (a & b) == c, a | b ^ c);
    printf("%d %d %d\n", a - b - c, a * b + c * a, (a + b) * c);
    printf("%d %d %d %d\n", 1 && 5, 0 || 7, 3 || 4, 0 && 9);
    int z = 0 && touch(1);
    int o = 1 || touch(1);
    printf("short circuit %d %d calls %d\n", z, o, calls);
    // The && part ends in 0, so touch(8) runs as well and calls reaches 3.
    int w = touch(2) && touch(0) || touch(8);
    printf("chain %d calls %d\n", w, calls);
    int x = 5;
    int y = x++ + x;
    printf("x++ + x = %d, x = %d\n", y, x);
    x = 5;
    y = ++x + x;
    printf("++x + x = %d, x = %d\n", y, x);
    // t is 5 under either grouping. u tells them apart: 1 if 2 + 3 is the else branch, 4 if the 3
    // is added to the whole conditional.
    int t = 0 ? 1 : 2 + 3;
    int u = 1 ? 1 : 2 + 3;
    printf("weak ?: %d %d\n", t, u);
    int n = 2;
    string s = n == 1 ? "one" : n == 2 ? "two" : "many";
    printf("nested %s\n", s);
    printf("unary %d %d %d %d %d\n", -a, ~a, !a, !!a, -(-a));
    printf("shifts %d %d %d\n", 1 << 4, -16 >> 2, a << b >> 1);
    printf("division %d %d %d %d\n", 7 / 2, -7 / 2, 7 % 3, -7 % 3);
    printf("compare %d %d %d %d %d %d\n", a < b, a > b, a <= 6, a >= 7, a == 6, a != 6);
    printf("mixed %g %g\n", 7 / 2.0, 1 + 0.5f);
    x = 10;
    // The steps give 15, 12, 48, 8, 3, 24, 12, 12, 15 and finally 10.
    x += 5; x -= 3; x *= 4; x /= 6; x %= 5; x <<= 3; x >>= 1; x &= 12; x |= 3; x ^= 5;
    printf("compound %d\n", x);
    x--;
    return x;
}
