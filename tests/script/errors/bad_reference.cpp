// A reference argument must be a variable: an expression is refused, never dropped.
void inc(int &x) { x++; }
int main() {
    int n = 1;
    inc(n + 1);
    return n;
}
