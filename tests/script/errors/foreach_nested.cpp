// A foreach over an array that an inner foreach over the same array has run to its end stops
// with an error instead of reading past the elements.
int main() {
    int v[] = (1, 2, 3);
    int sum = 0;
    foreach(int a; v) {
        foreach(int b; v) sum += b;
    }
    return sum;
}
