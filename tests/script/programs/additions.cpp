// v += e on plain variables: the old value of v is the one before e runs, also when an operator
// or a destructor of a script class changes v on the way, for strings, numbers and objects;
// int sums wrap, NaN stays NaN, and recursion keeps each activation's own sums.
string log = "";
int counter = 0;

class Noisy {
    int v;
    Noisy(int x) { v = x; }
    ~Noisy() { log += "~"; counter += 100; }
    int operator%(Noisy a, int k) { log = "replaced"; counter = 7; return a.v % k; }
    int operator<(Noisy a, Noisy b) { log += "<"; return a.v < b.v; }
    Noisy operator+(Noisy a, int k) { return new Noisy(a.v + k); }
};

int temporary(int x) {
    Noisy n = new Noisy(x);
    return n.v;
}

string digits(int depth) {
    string s = "";
    s += string(depth);
    if (depth > 0) s += digits(depth - 1);
    s += string(depth % 10);
    return s;
}

int main() {
    string s = "";
    for (int i = 0; i < 25; i++) s += string(i % 10);
    printf("%s %d\n", s, strlen(s));
    s += s;
    printf("%d\n", strlen(s));
    s = "a";
    s += 1 + 2;
    s += 1.5;
    printf("%s\n", s);

    Noisy n = new Noisy(12);
    log = "abc";
    log += string(n % 5);
    printf("%s\n", log);
    counter = 1;
    counter += n % 5 * 10;
    printf("%d\n", counter);

    Noisy map[];
    map[new Noisy(1)] = new Noisy(10);
    log = "k";
    log += string(n < n);
    printf("%s\n", log);

    counter = 3;
    counter += temporary(4);
    printf("%d\n", counter);

    Noisy m = n;
    m += 5;
    printf("%d %d\n", m.v, n.v);

    int big = 2147483647;
    big += 1;
    printf("%d\n", big);
    big += -2147483647 - 1;
    printf("%d\n", big);
    long wide = 9223372036854775807L;
    wide += 1;
    printf("%d\n", wide == -9223372036854775807L - 1);
    double nan = sqrt(-1.0);
    double sum = 1.0;
    sum += nan;
    printf("%d\n", sum == sum);
    int mixed = 1;
    mixed += 0.5;
    printf("%s\n", typeinfo(mixed));
    vec3 v = vec3(1, 2, 3);
    v += vec3(1, 1, 1) * 2;
    printf("%s\n", typeinfo(v));

    printf("%s\n", digits(12));
    return 0;
}
