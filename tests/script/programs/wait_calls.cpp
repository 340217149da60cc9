// Calls that wait from outside the script's own call chain: each Expression run is a call of its
// own, which returns at once when the code it runs waits and resumes on the next frame. Three
// activations of one function, two of them started by runs of one expression block, wait at the
// same time; each goes on with its own locals, and so does each run of the block.
int worker(int id) {
    int local = id * 100;
    string tag = "w" + id;
    printf("%s starts local=%d\n", tag, local);
    wait;
    local += id;
    printf("%s resumes local=%d\n", tag, local);
    return local;
}

void report(int id, int r) {
    printf("block id=%d r=%d\n", id, r);
}

int main() {
    Expression block = new Expression("{ int id; int r = worker(id); report(id, r); return r; }",
                                      "id");
    block.run(1);
    block.run(2);
    printf("main calls worker(3)\n");
    int r = worker(3);
    printf("main got %d\n", r);
    return r;
}
