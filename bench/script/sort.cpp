// Sort of n ints from a small generator; the checksum samples the sorted order.
int values[1];
int bench(int n) {
    values.resize(n);
    int x = 1;
    for (int i = 0; i < n; i++) {
        x = (x * 75 + 74) % 65537;
        values[i] = x;
    }
    values.sort();
    return values[0] + values[n / 2] * 3 + values[n - 1] * 7 + values[n / 3];
}
