// A socket deleted through one handle is gone for the other.
int main() {
    Socket socket = new Socket(SOCKET_DGRAM);
    Stream kept = socket;
    delete socket;
    Socket a = new Socket(SOCKET_DGRAM);
    Socket b = new Socket(SOCKET_DGRAM);
    kept.isOpened();
    return a.isOpened() + b.isOpened();
}
