// A goto to a label that no statement has fails once the program is compiled.
int main() {
    goto nowhere;
    return 0;
}
