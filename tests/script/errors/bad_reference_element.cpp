// An array element as a reference argument is refused: its new value would be lost.
void inc(int &x) { x++; }
int main() {
    int a[2];
    int i = 0;

    inc(a[i]);
    return a[0];
}
