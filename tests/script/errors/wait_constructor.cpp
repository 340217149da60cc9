// A constructor cannot wait: the code that makes the object goes on as soon as it returns, so
// the rest of the constructor would run a frame later outside its object.
class Door {
    int open;
    Door() {
        open = 1;
        wait;
        open = 2;
    }
};

int main() {
    Door d = new Door();
    return d.open;
}
