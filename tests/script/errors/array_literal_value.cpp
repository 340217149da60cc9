// Every key of a map literal needs a value.
int main() {
    int m[] = ("a" : 1, "b" : );
    return 0;
}
