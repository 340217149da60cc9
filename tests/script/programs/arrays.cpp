// Vector and map arrays: literals, assignment by id, every method, foreach over both kinds.
void show(string label, int a[]) {
    string text = label + ":";
    foreach(int v; a) text += " " + v;
    printf("%s\n", text);
}

int main() {
    int v[] = (5, 3, 9, 1);
    int m[] = ("b" : 2, "a" : 1, "c" : 3);
    printf("size %d %d\n", v.size(), m.size());
    show("vector", v);
    string keys = "";
    foreachkey(string k; m) keys += k;
    // get(0) reads a map entry by position, while m["c"] reads one by key.
    printf("map keys %s get(0) %d m[\"c\"] %d\n", keys, m.get(0), m["c"]);
    m["d"] = 4;
    m["a"] += 10;
    printf("map %d %d %d\n", m.size(), m["a"], m.check("z"));
    // check looks up an index without failing when it is out of range. The second argument, 42, is
    // the answer for the absent index 7.
    printf("check %d %d %d %d\n", v.check(0), v.check(4), v.check(-1), v.check(7, 42));
    // On a map find returns the key, so the value 3 gives c and the result is printed with %s. The
    // second argument is returned when no element matches.
    printf("find %d %d %s %d\n", v.find(9), v.find(8), m.find(3), m.find(77, -5));
    v.append(7);
    // The form with two arguments takes the position first: 8 goes in at the front, and v.size()
    // as position puts 6 at the end.
    v.append(0, 8);
    v.append(v.size(), 6);
    show("append", v);
    v.remove(1);
    v.remove();
    show("remove", v);
    v.set(0, 4);
    printf("get %d\n", v.get(0));
    v.sort();
    show("sort", v);
    // The vector is in ascending order by now. The probes 1 and 4 are elements, while 0 and 10 lie
    // outside its range on either side.
    printf("left %d %d %d %d\n", v.left(1), v.left(4), v.left(0), v.left(10));
    printf("right %d %d %d %d\n", v.right(1), v.right(4), v.right(0), v.right(10));
    int w[] = (1, 2, 3);
    int s[] = (1, 3, 4);
    printf("left/right of 3 in 1 3 5: ");
    int odd[] = (1, 3, 5);
    printf("%d %d, 4: %d %d, 0: %d %d, 6: %d %d\n", odd.left(3), odd.right(3), odd.left(4),
           odd.right(4), odd.left(0), odd.right(0), odd.left(6), odd.right(6));
    printf("compare %d %d\n", w.compare(s), w.compare((1, 2, 3)));
    w.merge(s);
    show("merge", w);
    w.copy(s);
    show("copy", w);
    int x[] = (10, 20);
    w.swap(x);
    show("swap w", w);
    show("swap x", x);
    int keys2[] = (3, 1, 2);
    int vals[] = (30, 10, 20);
    // Sorting the keys moves the values along with them: (3, 1, 2) with (30, 10, 20) becomes (1,
    // 2, 3) with (10, 20, 30).
    keys2.sort(vals);
    show("sort keys", keys2);
    show("sort values", vals);
    int r[] = (1, 2, 3);
    // Shrinking to 1 and growing back to 3 shows what the two dropped slots hold afterwards.
    r.resize(1);
    r.resize(3);
    show("resize", r);
    r.resize(5);
    show("grown", r);
    float f[] = (0, 0);
    int from[] = (0, 10);
    int to[] = (10, 20);
    // Each element is from + (to - from) * 0.25, so f becomes 2.5 and 12.5.
    f.lerp(from, to, 0.25);
    printf("lerp %s\n", "" + f[0] + " " + f[1]);
    // This assignment shares the array instead of copying it, so the write to b[0] shows in v[0].
    // Use copy where the two must stay independent.
    int b[] = v;
    b[0] = 99;
    printf("alias %d\n", v[0]);
    r.clear();
    m.remove("a");
    printf("after clear %d %d\n", r.size(), m.size());
    // The loop variable stands for the element itself, so the entries 2, 3 and 4 become 4, 6 and 8
    // in m.
    foreach(int value; m) value *= 2;
    show("doubled", m);
    string pairs = "";
    foreach(int outer; (1, 2)) {
        foreachkey(string key; ("p" : 0, "q" : 0)) pairs += "" + outer + key + " ";
    }
    printf("nested %s\n", pairs);
    float lit[] = (0.5, 1 + 1, "x" + 1);
    printf("literal %s %s %s\n", "" + lit[0], "" + lit[1], lit[2]);
    vec3 points[2];
    points[1].y = 7;
    // Index 2 of a vec3 is its z component, which the printf below reads back by name.
    points[0][2] += 10;
    points[1].x++;
    printf("components %s %s %s\n", "" + points[0].z, "" + points[1].y, "" + points[1].x);
    int counts[];
    foreach(string word; ("a", "b", "a")) {
        // The check must come first, because reading a key that was never written is an error. The
        // words a, b, a end as two entries with counts 2 and 1.
        if (counts.check(word)) counts[word]++;
        else counts.append(word, 1);
    }
    printf("counted %d %d %d\n", counts.size(), counts["a"], counts["b"]);
    return v.size();
}
