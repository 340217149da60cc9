// A private constructor cannot be used by new outside its class.
class Single {
    private:
    Single(int x) {}
};
int main() {
    Single s = new Single(1);
    return 0;
}
