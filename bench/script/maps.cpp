// Map inserts and lookups: n int keys, then every key looked up; the sum of the values found.
int table[];
int bench(int n) {
    table.clear();
    for (int i = 0; i < n; i++) table[i * 7] = i % 1000;
    int s = 0;
    for (int i = 0; i < n; i++) s += table[i * 7];
    return s;
}
