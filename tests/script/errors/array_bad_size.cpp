// An array size below -1 is refused when the declaration runs.
int main() {
    int n = -2;
    int a[n];
    return 0;
}
