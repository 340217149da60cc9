// String building: n digits appended one by one; the harness checks a hash of the whole text.
string bench(int n) {
    string s = "";
    for (int i = 0; i < n; i++) s += string(i % 10);
    return s;
}
