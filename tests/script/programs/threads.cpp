// Threads and waits: threads of one function keep their own locals, run their first part after
// the call that started them, suspend with wait and resume once per frame; a call chain that
// waits continues where it stopped, each frame with the result of the one inside it.
int counter(string name, int n) {
    int total = 0;
    for (int i = 0; i < n; i++) {
        total += i + 1;
        printf("%s step %d total %d\n", name, i, total);
        wait;
    }
    printf("%s done %d\n", name, total);
    return total;
}

int quick(int x) {
    printf("quick %d\n", x);
    return x;
}

int inner(int x) {
    wait x;
    return x * 2;
}

int outer() {
    int r = inner(5);
    printf("outer got %d\n", r);
    wait;
    printf("outer again\n");
    return r + 1;
}

int main() {
    int a = thread("counter", "a", 3);
    int b = thread("counter", "b", 2);
    int c = thread("quick", 7);
    printf("threads %d %d %d\n", a, b, c);
    printf("main before wait\n");
    int r = outer();
    printf("main after wait %d\n", r);
    return r;
}
