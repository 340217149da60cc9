// Regular expressions: re_match, re_search and re_replace, and the class RegExp, whose groups
// count the whole match as group 0.
void show(string label, int count, int groups[]) {
    string text = label + " " + count + ":";
    foreach(string group; groups) text += " [" + group + "]";
    printf("%s\n", text);
}

int main() {
    int groups[] = ("stale", "stale", "stale", "stale");
    printf("re_match %d %d %d\n", re_match("abc", "a.c"), re_match("abc", "b"), re_match("", "a*"));
    show("search b", re_search("abc", "b", groups), groups);
    show("search (a)(b)", re_search("abc", "(a)(b)", groups), groups);
    show("search (x)|(b)", re_search("abc", "(x)|(b)", groups), groups);
    show("search z", re_search("abc", "z", groups), groups);
    printf("replace %s %s %s\n", re_replace("aXbXc", "X", "-"), re_replace("aXbaXc", "a(X)", "-"),
           re_replace("ab", "x*", "."));

    int date = new("RegExp", "([0-9]+)-([0-9]+)-([0-9]+)");
    // Arguments are evaluated last to first, so the search goes in a statement of its own.
    int count = date.call("search", "due 2026-12-16, paid 2027-01-02");
    string text = "groups " + date.call("getNumGroups") + ":";
    forloop(int i = 0; count) text += " " + date.call("getGroup", i);
    printf("%s\n", text);
    printf("match %d %d\n", date.call("match", "1-2-3"), date.call("match", "1-2-3 "));
    printf("%s\n", date.call("replace", "1-2-3 and 4-5-6", "#"));

    int empty = new("RegExp");
    printf("uncompiled %d %d %d %s\n", empty.call("isCompiled"), empty.call("match", "a"),
           empty.call("search", "a"), empty.call("replace", "text", "x"));
    int compiled = empty.call("compile", "a|b");
    int found = empty.call("search", "cba");
    printf("compiled %d %d %s\n", compiled, found, empty.call("getGroup", 0));
    delete date;
    delete empty;
    return count;
}
