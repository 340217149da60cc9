// A label names one place of the whole program.
int main() {
x:
    int a = 1;
x:
    return a;
}
