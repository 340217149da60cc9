// A file deleted through one handle is gone for the other.
int main() {
    File file = new File();
    File kept = file;
    delete file;
    File a = new File();
    File b = new File();
    kept.close();
    return a.isOpened() + b.isOpened();
}
