// Operator functions that call themselves through their operator: each call is a run nested in
// the instruction that applies the operator, and their depth is bounded like the other nested
// calls, so the recursion ends as a script error instead of exhausting the machine's stack.
class Count {
    int left;
    Count(int n) { left = n; }
    Count operator+(Count a, Count b) {
        if (a.left == 0) {
            return b;
        }
        return new Count(a.left - 1) + b;
    }
};

int main() {
    Count c = new Count(100000) + new Count(0);
    return c.left;
}
