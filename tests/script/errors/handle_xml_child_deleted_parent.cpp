// A node handed out by its parent dies with it: the old handle reaches none of the new nodes
// that may take its memory.
int main() {
    Xml x = new Xml("root");
    Xml c = x.addChild("kid", 0);
    delete x;
    Xml a = new Xml("a");
    Xml b = new Xml("b");
    c.setName("overwritten");
    return a.getName() == "a" && b.getName() == "b";
}
