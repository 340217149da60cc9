// Adding objects of a class without operator+ fails when it runs.
class Plain {};
int main() {
    Plain a = new Plain();
    Plain b = new Plain();
    Plain c = a + b;
    return 0;
}
