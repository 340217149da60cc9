// Arrays that hold script objects: every array method on vectors and maps of objects, member
// arrays, members and methods of elements, foreach over objects, and delete of the elements.
class Item {
    string name;
    int weight;
    // The size 0 makes tags an empty vector; empty brackets with no initializer would make it a
    // map.
    int tags[0];
    Item(string n, int w) { name = n; weight = w; tags.copy((w, w * 2)); }
    ~Item() { printf("~%s ", name); }
    int heavier(int by) { weight += by; return weight; }
    // Order and equality rest on weight alone, so two items of the same weight compare equal
    // whatever their names are.
    int operator<(Item a, Item b) { return a.weight < b.weight; }
    int operator==(Item a, Item b) { return a.weight == b.weight; }
    int operator!=(Item a, Item b) { return a.weight != b.weight; }
};

class Bag {
    // items is a vector that keeps the order of adding, and by_name is a map. add puts the same
    // object in both, so a change through one is seen through the other.
    Item items[0];
    Item by_name[];
    int add(Item i) {
        items.append(i);
        by_name[i.name] = i;
        return items.size();
    }
};

string names(Item list[]) {
    string text = "";
    foreach(Item i; list) text += i.name + i.weight + " ";
    return text;
}

int main() {
    Item a = new Item("a", 3);
    Item b = new Item("b", 1);
    Item c = new Item("c", 2);
    Item v[] = (a, b);
    printf("size %d: %s\n", v.size(), names(v));
    v.append(c);
    v.append(0, new Item("d", 9));
    printf("append: %s\n", names(v));
    v.sort();
    printf("sort: %s\n", names(v));
    // The weights are 1, 2, 3 and 9 here, so an item of weight 5 matches none of them and find
    // returns -7.
    printf("find %d %d check %d %d get %s\n", v.find(c), v.find(new Item("x", 5), -7),
           v.check(3), v.check(4), Item(v.get(0)).name);
    printf("left %d right %d\n", v.left(c), v.right(c));
    // After the sort v[1] is c, the item of weight 2. The array refers to the object, so the new
    // name, the tag and the added weight all change c itself.
    v[1].name = "B";
    v[1].tags[1] = 42;
    printf("element %s %d %d %d\n", v[1].name, v[1].heavier(10), v[1].tags[1], v[1].tags.size());
    v.set(0, a);
    v.remove(1);
    v.remove();
    printf("set/remove: %s\n", names(v));
    Item w[] = (c);
    printf("compare %d %d\n", v.compare(w), v.compare(v));
    w.merge(v);
    printf("merge: %s\n", names(w));
    Item copied[0];
    copied.copy(w);
    copied.swap(v);
    printf("copy/swap: %s| %s\n", names(copied), names(v));
    // Sorting (2, 1, 0) reverses the three elements of copied along with it, which brings b from
    // the last place to the first.
    int order[] = (2, 1, 0);
    copied.resize(3);
    copied[2] = b;
    order.sort(copied);
    printf("sort with: %s\n", names(copied));
    Item m[] = ("one" : a, "two" : b);
    m["three"] = c;
    string keys = "";
    foreachkey(string k; m) keys += k + " ";
    printf("map %d %s %s %s\n", m.size(), keys, m["two"].name, Item(m.check("four", c)).name);
    // The map entry and a refer to one object, so a.weight goes from 3 to 4.
    m["one"].heavier(1);
    printf("map element %d, find %s\n", a.weight, m.find(c));
    m.remove("one");
    // Once the key one is gone, position 0 is the entry three, so both remaining entries now refer
    // to b.
    m.set(0, b);
    // A map literal without entries makes keyed a map, so the object a serves as its key.
    Item keyed[] = (:);
    keyed.append(a);
    printf("map remove/set %d %s %s, object key %d\n", m.size(), Item(m.get(0)).name,
           m["two"].name, keyed.check(a));
    Bag bag = new Bag();
    bag.add(a);
    bag.add(c);
    printf("bag %d %s %s\n", bag.items.size(), bag.items[1].name, bag.by_name["a"].name);
    v.clear();
    w.clear();
    m.clear();
    copied.clear();
    printf("delete: ");
    Item doomed[] = (new Item("e", 1), new Item("f", 2));
    // Assigning to the loop variable replaces the element, so the delete below destroys e' and f',
    // not the items the literal made.
    foreach(Item i; doomed) i = new Item(i.name + "'", 0);
    // The destructors print while this call runs, so their names land between the two printf
    // texts.
    doomed.delete();
    printf("| %d\n", doomed.size());
    return 0;
}
