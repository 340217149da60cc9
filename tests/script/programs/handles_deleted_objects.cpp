// Handles to engine objects read as null once the object is gone, however it went: its owner
// deleted or cleared, or the script object that wrapped it deleted. The objects made afterwards
// keep what they were given.
class Named : Xml {
    Named(string name) : Xml(name, 0) {}
};

class Wrapper : Named {
    Wrapper(string name) : Named(name) {}
};

int main() {
    Xml x = new Xml("root");
    Xml c = x.addChild("kid", 0);
    Xml g = c.addChild("grandchild", 0);
    delete x;
    Xml a = new Xml("a");
    Xml b = new Xml("b");
    printf("deleted parent: %d %d, new nodes %s %s\n", c == 0, g == 0, a.getName(), b.getName());

    Xml y = new Xml("y");
    Xml d = y.addChild("d", 0);
    y.clear();
    Xml e = y.addChild("e", 0);
    printf("cleared parent: %d, new child %s of %d\n", d == 0, e.getName(), y.getNumChilds());

    Named n = new Named("first");
    Xml part = n.extern;
    printf("wrapped: %s, cast back %d\n", part.getName(), n.cast(part) == n);
    delete n;
    Named m = new Named("second");
    printf("deleted wrapper: %d, cast %d, new wrapper %s\n", part == 0, m.cast(part) == 0,
           m.getName());

    Wrapper w = new Wrapper("derived");
    Xml inner = w.extern;
    inner.addChild("leaf", 0);
    delete w;
    printf("deleted derived wrapper: %d\n", inner == 0);
    return 0;
}
