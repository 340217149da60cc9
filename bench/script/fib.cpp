// Doubly recursive Fibonacci: every call saves and restores the callee's locals.
int fib(int n) {
    if (n < 2) return n;
    return fib(n - 1) + fib(n - 2);
}
int bench(int n) {
    return fib(n);
}
