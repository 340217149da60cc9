// Map arrays through every method that treats maps apart from vectors, and vector edge indices.
void show(string label, int a[]) {
    string text = label + ":";
    // Walking the keys and reading each value back through a[k] puts both in the line, so a wrong
    // key, value or order shows up in the output.
    foreachkey(string k; a) text += " " + k + "=" + a[k];
    printf("%s\n", text);
}

int main() {
    int m[];
    m.append("x");
    m.append("y", 5);
    m.append("x");
    show("append", m);
    // set and get take a position here, not a key. Position 1 is the entry with key y, so the next
    // line reads the same 7 by position and by key.
    m.set(1, 7);
    printf("set/get %d %d\n", m.get(1), m["y"]);
    printf("check %d %d %d\n", m.check("q", 3), m.check("y", 3), m.check("x"));
    int n[] = ("y" : 1, "z" : 2);
    printf("compare %d %d\n", m.compare(n), n.compare(("y" : 1, "z" : 2)));
    m.merge(n);
    show("merge", m);
    int o[] = ("k" : 0);
    // After the swap o holds the merged entries and m holds only k, which the two show calls
    // confirm.
    o.swap(m);
    show("swap o", o);
    show("swap m", m);
    m.copy(o);
    show("copy", m);
    m.remove("zz");
    m.remove("y");
    show("remove", m);
    m.clear();
    printf("clear %d\n", m.size());
    // The keys 2, 10 and 1 tell three orders apart: 1 2 10 by number, 1 10 2 as text and 2 10 1 as
    // written.
    int numbers[] = (2 : "two", 10 : "ten", 1 : "one");
    string order = "";
    foreachkey(int k; numbers) order += " " + k;
    printf("ordered%s\n", order);
    int v[] = (1, 2, 3);
    // Index 3 equals the length of the vector, the highest position an append can take, so 4
    // becomes v[3].
    v.append(3, 4);
    printf("append at length %d %d\n", v.size(), v[3]);
    printf("edges %d %d %d %d\n", v.check(3), v.check(4), v.get(3), v.find(4, 99));
    int e[] = (1, 2);
    e.delete();
    printf("delete %d\n", e.size());
    return 0;
}
