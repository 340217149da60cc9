// Functions: prototypes, defaults, overloads by argument count, recursion, reference
// arguments, yield and dynamic calls.
int f(int a, int b = 2);
// The default sits before a parameter without one, so a caller leaves its place empty: g(1, , 3)
// is 100 + 50 + 3 = 153.
int g(int a, int b = 5, int c);

int f(int x, int y = 2) { return x * 10 + y; }
int g(int a, int b = 5, int c) { return a * 100 + b * 10 + c; }

int over(int a) { return 1; }
int over(int a, int b) { return 2; }

int fib(int n) { if (n < 2) return n; return fib(n - 1) + fib(n - 2); }

void inc(int &x) { x++; }
void count(int n, int &s) { if (n == 0) return; s++; count(n - 1, s); }
void swap(int &a, int &b) { int t = a; a = b; b = t; }
int twice(int n, int &total) {
    int local = n * 2;
    if (n > 0) {
        // Each activation needs its own inner, since the nested call adds to it by reference. From
        // n = 0 up to 3 the totals are 0, 2, 6 and 12.
        int inner = 0;
        twice(n - 1, inner);
        total += inner;
    }
    total += local;
    return local;
}

// A call resumes after the yield that ended the previous one, so three calls give 1, 2 and 3. The
// fourth shows what follows a return.
int gen() {
    yield 1;
    yield 2;
    return 3;
}

int noreturn() { int kept = 1; kept++; }

string name() { return __FUNC__; }

int main() {
    printf("defaults %d %d %d\n", f(1), f(1, 3), g(1, , 3));
    printf("overloads %d %d\n", over(0), over(0, 0));
    printf("fib %d\n", fib(20));
    int n = 4;
    inc(n);
    printf("inc %d\n", n);
    int s = 0;
    count(7, s);
    printf("count %d\n", s);
    int p = 1, q = 2;
    swap(p, q);
    printf("swap %d %d\n", p, q);
    int total = 0;
    twice(3, total);
    printf("twice %d\n", total);
    printf("yield %d %d %d %d\n", gen(), gen(), gen(), gen());
    printf("no return %d, %s\n", noreturn(), name());
    printf("call %d %d\n", call("fib", 10), call("f", 4, 5));
    // The elements of the array become separate arguments, so f(7, 8) gives 78.
    int args[2];
    args[0] = 7;
    args[1] = 8;
    printf("call with array %d\n", call("f", args));
    // The count of arguments picks the overload in a call by name too, so the result is 2.
    return call("over", 1, 2);
}
