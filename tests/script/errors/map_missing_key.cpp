// Reading a map key that was never written is an error; writing it would insert it.
int main() {
    int m[] = ("a" : 1);
    m["b"] = 2;
    return m["c"];
}
