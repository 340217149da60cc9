// A __get__ that reads its own object's elements again recurses through nested runs; the depth
// ends as a script error.
class Deep {
    int __get__(Deep d, int i) {
        if (i == 0) {
            return 0;
        }
        return d[i - 1] + 1;
    }
};

int main() {
    Deep d = new Deep();
    return d[100000];
}
