// Clearing a node deletes its children; their handles go with them.
int main() {
    Xml x = new Xml("root");
    Xml c = x.addChild("kid", 0);
    x.clear();
    Xml a = new Xml("a");
    Xml b = new Xml("b");
    c.setName("overwritten");
    return a.getName() == "a" && b.getName() == "b";
}
