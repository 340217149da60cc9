// A whole subtree goes with the node that owns it, however deep the handle reaches.
int main() {
    Xml x = new Xml("root");
    Xml c = x.addChild("kid", 0);
    Xml g = c.addChild("grandchild", 0);
    delete x;
    Xml a = new Xml("a");
    Xml b = new Xml("b");
    g.setArg("name", "overwritten");
    return a.getNumArgs() + b.getNumArgs();
}
