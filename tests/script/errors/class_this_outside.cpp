// this exists only inside a class.
int main() {
    this.x = 1;
    return 0;
}
