// Array methods are found by name and argument count when the program compiles.
int main() {
    int a[] = (1, 2);
    a.append(1, 2, 3);
    return 0;
}
