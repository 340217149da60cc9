// Swapping a map with another while a foreach walks the other ends that loop: its position
// would otherwise point at entries that moved away.
int main() {
    int walked[] = ("a" : 1, "b" : 2, "c" : 3);
    int other[] = ("x" : 9);
    int sum = 0;
    foreach(int value; walked) {
        other.swap(walked);
        sum += value;
    }
    return sum;
}
