// Growing an array past what the machine can give is refused; the array keeps its elements.
int main() {
    int a[] = (1, 2, 3);
    a.resize(2000000000);
    return a.size();
}
