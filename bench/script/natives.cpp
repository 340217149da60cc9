// Native calls: abs, a bound function of the core library, n times.
int bench(int n) {
    int s = 0;
    for (int i = 0; i < n; i++) s += abs(3 - i % 7);
    return s;
}
