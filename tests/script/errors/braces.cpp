// A block left open at the end of the text.
int main() {
    if (1) {
        return 0;
}
