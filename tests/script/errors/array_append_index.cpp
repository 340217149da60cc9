// Inserting into a vector accepts every index up to its length and refuses the next one.
int main() {
    int v[] = (1, 2, 3);
    v.append(3, 4);
    v.append(5, 6);
    return 0;
}
