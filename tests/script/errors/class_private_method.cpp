// A private method cannot be called through an object from outside its class.
class Lock {
    private:
    int open() { return 1; }
};
int main() {
    Lock l = new Lock();
    l.open();
    return 0;
}
