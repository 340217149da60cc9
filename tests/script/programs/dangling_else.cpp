// An else after an if nested in the then-part of another: the then-part of an if is one
// statement cut at its ';' (or one block), so an else that follows a nested if at the end of
// that statement belongs to the outer if. Braces keep an else with the inner one.
int nested(int a, int b) {
    int y = 0;
    if (a) if (b) y = 1; else y = 2;
    return y;
}

int braced(int a, int b) {
    int y = 0;
    if (a) { if (b) y = 1; else y = 2; }
    return y;
}

int inner_block(int a, int b) {
    int y = 0;
    if (a) if (b) { y = 1; } else y = 2;
    return y;
}

int in_loop(int a, int b) {
    int y = 0;
    if (a) while (b) if (b--) y++; else y = 100;
    return y;
}

int chain(int a, int b) {
    int y = 0;
    if (a) if (b) y = 1; else if (b) y = 2; else y = 3;
    return y;
}

int main() {
    for (int a = 0; a < 2; a++) {
        for (int b = 0; b < 2; b++) {
            printf("a=%d b=%d: nested %d braced %d inner_block %d in_loop %d chain %d\n", a, b,
                   nested(a, b), braced(a, b), inner_block(a, b), in_loop(a, b), chain(a, b));
        }
    }
    return 0;
}
