// A __set__ that writes its own object's elements again recurses through nested runs; the depth
// ends as a script error.
class Deep {
    int __set__(Deep d, int i, int v) {
        if (i > 0) {
            d[i - 1] = v;
        }
        return 0;
    }
};

int main() {
    Deep d = new Deep();
    d[100000] = 1;
    return 0;
}
