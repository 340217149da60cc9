// A base class must be a script class or a bound class.
class A : Missing { int x; };
int main() { return 0; }
