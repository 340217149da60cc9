// A buffer deleted through one handle is gone for a handle of its base class too.
int main() {
    Buffer buffer = new Buffer();
    Stream stream = buffer;
    delete buffer;
    Buffer a = new Buffer();
    Buffer b = new Buffer();
    stream.writeInt(7);
    return a.getSize() + b.getSize();
}
