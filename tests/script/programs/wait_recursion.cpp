// wait inside recursive calls: every suspended activation goes on with its own arguments and
// locals, and with what it was still computing (the left operand of n + sum(n - 1)), exactly as
// the same calls would in C++; a chain that waits again on its way back up suspends whatever
// is still running of it, and a thread recursing through the same function keeps its own.
int bottom(int n) {
    int twice = n * 2;
    string name = "level " + n;
    if (n > 0) {
        int below = bottom(n - 1);
        printf("%s: n=%d twice=%d below=%d\n", name, n, twice, below);
        return below + n;
    }
    printf("%s waits\n", name);
    wait;
    printf("%s: n=%d twice=%d\n", name, n, twice);
    return 100;
}

int sum(int n) {
    if (n == 0) {
        wait;
        return 0;
    }
    return n + sum(n - 1);
}

float every(int n) {
    float part = n * 0.5;
    if (n > 0) {
        every(n - 1);
    }
    printf("every n=%d part=%g waits\n", n, part);
    wait;
    printf("every n=%d part=%g again\n", n, part);
    return part;
}

void walker(string who, int n) {
    string step = who + n;
    if (n > 0) {
        walker(who, n - 1);
    }
    wait;
    printf("walker %s n=%d\n", step, n);
}

int main() {
    int r = bottom(3);
    printf("bottom %d\n", r);
    int total = 1000 + sum(4);
    printf("total %d\n", total);
    printf("every %g\n", every(2));
    thread("walker", "t", 2);
    walker("m", 1);
    printf("main done\n");
    return r;
}
