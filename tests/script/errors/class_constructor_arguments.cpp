// A class without a constructor takes no arguments.
class A { int x; };
int main() {
    A a = new A(1);
    return 0;
}
