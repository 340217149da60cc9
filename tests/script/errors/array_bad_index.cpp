// Reading a vector at its length is refused with the index.
int main() {
    int v[] = (1, 2, 3);
    int n = v.size();
    return v[n];
}
