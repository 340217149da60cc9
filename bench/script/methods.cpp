// Method calls: add on one object of a script class, n times.
class Counter {
    int value;
    void add(int d) { value += d; }
};

int bench(int n) {
    Counter c = new Counter();
    for (int i = 0; i < n; i++) c.add(i % 3);
    int value = c.value;
    delete c;
    return value;
}
