// A literal format counts its conversions against the arguments.
int main() {
    printf("%d and %d\n", 1);
    return 0;
}
