// A class is defined once per scope.
class A { int x; };
class A { int y; };
int main() { return 0; }
