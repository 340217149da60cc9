// Single inheritance between script classes: members and methods of the bases, calls that reach
// the override of the object's own class (from outside, from base methods and through a value
// of a base class), this, casts, forward declarations, methods defined outside their class,
// unnamed derived classes, dynamic calls by name, and members passed by reference.
class Shape;
class Square : Shape;

class Shape {
    string label = "shape";
    float size;
    string name() { return "shape"; }
    float area() { return 0; }
    string describe() { return name() + " " + label + " area " + area(); }
    Shape me() { return this; }
    int scale(float k);
};

int Shape::scale(float k) {
    size *= k;
    return 1;
}

class Square : Shape {
    Square(float s) { size = s; label = "square"; }
    string name() { return "square"; }
    float area() { return size * size; }
};

class Cube : Square {
    Cube(float s) : Square(s) {}
    string name() { return "cube"; }
    float area() { return 6 * size * size; }
    float volume() { return size * size * size; }
};

class Counter {
    int count;
    int next() { count++; return count; }
    int add(int a, int b) { count += a + b; return count; }
};

void bump(int &value) { value += 10; }

int main() {
    Shape shapes[] = (new Shape(), new Square(2), new Cube(3));
    foreach(Shape s; shapes) printf("%s | %s\n", s.describe(), s.name());
    Cube c = shapes[2];
    c.scale(2);
    printf("volume %g area %g\n", c.volume(), shapes[2].area());
    Shape base = c.me();
    printf("me %s, cast %g\n", base.name(), Cube(base).volume());
    Square(base).label = "relabelled";
    printf("%s\n", c.label);
    Shape special = new Shape() {
        string name() { return "special"; }
    };
    printf("%s\n", special.describe());
    Counter counter = new Counter();
    counter.next();
    printf("call %d %d\n", counter.call("next"), counter.call("add", 2, 3));
    bump(counter.count);
    return counter.count;
}
