// A destructor cannot wait, whether delete runs it or the last reference going away does.
int closed = 0;

class Door {
    ~Door() {
        wait;
        closed = 1;
    }
};

void forget() {
    Door d = new Door();
    d = 0;
}

int main() {
    forget();
    return closed;
}
