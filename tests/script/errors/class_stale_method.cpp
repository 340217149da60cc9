// A method called through a value whose object was deleted fails before it runs.
class Box {
    int v = 1;
    int get() { return v; }
};
int main() {
    Box b = new Box();
    b.get();
    delete b;
    return b.get();
}
