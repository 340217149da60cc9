// Integer loop: the sum of (i * 3) % 7 for i below n.
int bench(int n) {
    int s = 0;
    for (int i = 0; i < n; i++) {
        s += i * 3 % 7;
    }
    return s;
}
