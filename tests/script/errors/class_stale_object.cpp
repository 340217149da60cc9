// A value that still names a deleted object finds no object.
class Box {
    int v = 1;
};
int main() {
    Box b = new Box();
    Box other = b;
    delete b;
    Box fresh = new Box();
    return other.v;
}
