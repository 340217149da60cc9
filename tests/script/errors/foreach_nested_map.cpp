// An inner foreach over the same map runs the shared position to the end: the outer loop stops
// with an error instead of walking entries of another map.
int main() {
    int m[] = ("a" : 1, "b" : 2);
    int sum = 0;
    foreach(int a; m) {
        foreach(int b; m) sum += b;
    }
    return sum;
}
