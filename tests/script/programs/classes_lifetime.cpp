// Script classes: the order of member initializers and constructors along the base classes,
// destructors most derived first, delete at once, the deferred destruction of released objects
// (after the call from the engine returns), and ids that are reused with new serials.
int log_order(string text) {
    printf("%s\n", text);
    return 1;
}

class Base {
    int base_ready = log_order("Base members");
    Base() { log_order("Base()"); }
    Base(int n) { log_order("Base(" + n + ")"); }
    ~Base() { log_order("~Base"); }
};

class Middle : Base {
    int middle_ready = log_order("Middle members");
    Middle() { log_order("Middle()"); }
    ~Middle() { log_order("~Middle"); }
};

class Leaf : Middle {
    string name;
    int leaf_ready = log_order("Leaf members");
    Leaf(string n) { name = n; log_order("Leaf(" + n + ")"); }
    ~Leaf() { log_order("~Leaf " + name); }
};

// An explicit base constructor runs after the base's constructor without arguments.
class Explicit : Base {
    Explicit() : Base(7) { log_order("Explicit()"); }
};

// No destructor of its own: the base's destructor still runs for the base part.
class Quiet : Base {};

class Temp {
    string name;
    Temp(string n) { name = n; }
    ~Temp() { printf("~Temp %s\n", name); }
};

Leaf kept;

int main() {
    kept = new Leaf("kept");
    log_order("--");
    Leaf doomed = new Leaf("doomed");
    delete doomed;
    log_order("--");
    new Explicit();
    log_order("--");
    Quiet quiet = new Quiet();
    delete quiet;
    log_order("--");
    new Temp("dropped at once");
    Temp t = new Temp("overwritten");
    t = new Temp("last");
    delete 0;
    log_order("end of main");
    return 0;
}
