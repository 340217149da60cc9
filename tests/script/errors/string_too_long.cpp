// Doubling a string ends at the largest size a string holds: the doubling from 1 GiB to 2 GiB is
// refused, never written past the storage.
int main() {
    string s = "x";
    while (1) {
        s += s;
    }
    return 0;
}
