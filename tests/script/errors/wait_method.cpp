// A method cannot wait, nor a function it calls: the object it runs in is not entered again
// when the chain resumes.
void pause() {
    wait;
}

class Door {
    int open;
    int swing() {
        open = 1;
        pause();
        open = 2;
        return open;
    }
};

int main() {
    Door d = new Door();
    return d.swing();
}
