// Sockets against real peers on the loopback interface only: a Python echo server that the test
// starts and kills, and plain system sockets on the test's side.

#include "corelib/Socket.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

const char *const LOOPBACK = "127.0.0.1";

/* The peer listens on a TCP and a UDP port of the loopback interface and prints both. Each TCP
 * connection names its behaviour in its first byte: "e" echoes until the client closes, "f"
 * sends five bytes and closes, "r" resets the connection at once. Datagrams are echoed to their
 * sender. The peer ends when its standard input closes, which happens when the test process
 * ends in any way; the alarm is the last resort.
 */
const char *const PEER_SCRIPT = R"(
import os, signal, socket, struct, sys, threading
signal.alarm(30)
tcp = socket.socket()
tcp.bind(("127.0.0.1", 0))
tcp.listen(8)
udp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
udp.bind(("127.0.0.1", 0))
print(tcp.getsockname()[1], udp.getsockname()[1], flush=True)

def echo_datagrams():
    while True:
        packet, sender = udp.recvfrom(65536)
        udp.sendto(packet, sender)

def serve(connection):
    mode = connection.recv(1)
    if mode == b"e":
        while data := connection.recv(65536):
            connection.sendall(data)
    elif mode == b"f":
        connection.sendall(b"hello")
    elif mode == b"r":
        connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
    connection.close()

def end_with_input():
    sys.stdin.read()
    os._exit(0)

threading.Thread(target=echo_datagrams, daemon=True).start()
threading.Thread(target=end_with_input, daemon=True).start()
while True:
    connection, _ = tcp.accept()
    threading.Thread(target=serve, args=(connection,), daemon=True).start()
)";

// The system's interpreter starts fastest.
class Peer {
public:
    Peer() : process({"/usr/bin/python3", "-c", PEER_SCRIPT}) {
        sscanf(process.readLine().c_str(), "%d %d", &tcp, &udp);
    }

    int ready() const { return tcp > 0 && udp > 0; }

    ChildProcess process;
    int tcp = 0;
    int udp = 0;
};

// A plain system socket for the test's side, which never waits longer than five seconds.
class Raw {
public:
    explicit Raw(int type) : fd(socket(AF_INET, type | SOCK_CLOEXEC, 0)) {
        timeval limit = {5, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
        setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit));
    }
    ~Raw() { ::close(fd); }

    int bind(int port) {
        sockaddr_in address = loopback(port);
        return ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0;
    }
    int connect(int port) {
        sockaddr_in address = loopback(port);
        return ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0;
    }
    int port() const {
        sockaddr_in address = {};
        socklen_t length = sizeof(address);
        getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
        return ntohs(address.sin_port);
    }
    static sockaddr_in loopback(int port) {
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_port = htons(uint16_t(port));
        inet_pton(AF_INET, LOOPBACK, &address.sin_addr);
        return address;
    }

    int fd;
};

// A loopback port that nothing listens on: the system picks it, and it is let go at once.
int freePort(int type) {
    Raw probe(type);
    probe.bind(0);
    return probe.port();
}

TEST(Socket, OpenAndCloseState) {
    for (int type : {Socket::SOCKET_STREAM, Socket::SOCKET_DGRAM}) {
        SCOPED_TRACE(type);
        Socket socket(type);
        EXPECT_EQ(socket.isOpened(), 0);
        EXPECT_EQ(socket.getPort(), -1);
        char byte = 1;
        EXPECT_EQ(socket.write(&byte, 1, 1), 0u);
        EXPECT_EQ(socket.read(&byte, 1, 1), 0u);
        ASSERT_EQ(socket.open(8000), 1);
        EXPECT_EQ(socket.isOpened(), 1);
        EXPECT_EQ(socket.getPort(), 8000);
        EXPECT_STREQ(socket.getHost(), "0.0.0.0");
        EXPECT_EQ(socket.close(), 1);
        EXPECT_EQ(socket.isOpened(), 0);
        EXPECT_EQ(socket.getPort(), -1);
    }
}

TEST(Socket, OpenResolvesHostNames) {
    Socket socket(Socket::SOCKET_STREAM);
    for (const char *host : {"localhost", LOOPBACK}) {
        ASSERT_EQ(socket.open(host, 1234), 1) << host;
        EXPECT_STREQ(socket.getHost(), LOOPBACK);
        EXPECT_EQ(socket.getPort(), 1234);
    }
    // A label longer than 63 bytes fails inside the resolver, before any name server is asked.
    std::string unresolvable = std::string(70, 'a') + ".invalid";
    EXPECT_EQ(socket.open(unresolvable.c_str(), 1234), 0);
    EXPECT_EQ(socket.isOpened(), 0);
    EXPECT_EQ(socket.getPort(), -1);
}

TEST(Socket, UnknownTypeDoesNotOpen) {
    Socket socket(7);
    EXPECT_EQ(socket.open(8000), 0);
    EXPECT_EQ(socket.isOpened(), 0);
}

// Nothing listens on the port, so the system refuses at once; a non-blocking connect learns it
// from the socket's pending error after the socket turned writable.
TEST(Socket, RefusedConnectionFails) {
    for (int nonblocking : {0, 1}) {
        SCOPED_TRACE(nonblocking);
        Socket socket(Socket::SOCKET_STREAM);
        ASSERT_EQ(socket.open(LOOPBACK, freePort(SOCK_STREAM)), 1);
        if (nonblocking) {
            ASSERT_EQ(socket.nonblock(), 1);
        }
        EXPECT_EQ(socket.connect(), 0);
        EXPECT_EQ(socket.isOpened(), 1);
    }
}

class SocketPeer : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(peer.process.isStarted()) << "can't start python3 (tools/setup installs it)";
        ASSERT_TRUE(peer.ready()) << "the peer did not report its ports";
    }

    // A TCP connection to the peer in the given mode.
    void connect(Socket &socket, char mode) {
        ASSERT_EQ(socket.open(LOOPBACK, peer.tcp), 1);
        ASSERT_EQ(socket.connect(), 1);
        ASSERT_EQ(socket.writeChar(mode), 1);
    }

    Peer peer;
};

TEST_F(SocketPeer, TcpRoundTripOfTypedValues) {
    Socket socket(Socket::SOCKET_STREAM);
    connect(socket, 'e');
    EXPECT_EQ(socket.nodelay(), 1);
    const float floats[3] = {1.5f, -2.25f, 1e30f};
    EXPECT_EQ(socket.writeInt(-123456), 1);
    EXPECT_EQ(socket.writeDouble(3.25), 1);
    EXPECT_EQ(socket.writeUIntBig(0x01020304u), 1);
    EXPECT_EQ(socket.writeString("velorin"), 1);
    EXPECT_EQ(socket.writeFloatArray(floats, 3), 1);
    EXPECT_EQ(socket.readInt(), -123456);
    EXPECT_EQ(socket.readDouble(), 3.25);
    EXPECT_EQ(socket.readUIntBig(), 0x01020304u);
    EXPECT_STREQ(socket.readString().get(), "velorin");
    float back[3] = {};
    EXPECT_EQ(socket.readFloatArray(back, 3), 1);
    EXPECT_EQ(std::memcmp(floats, back, sizeof(floats)), 0);
    EXPECT_EQ(socket.close(), 1);
}

// Eight bytes asked as two elements of four; the peer sends five and closes.
TEST_F(SocketPeer, ReadCountsWholeElementsWhenThePeerCloses) {
    Socket socket(Socket::SOCKET_STREAM);
    connect(socket, 'f');
    char buffer[8] = {};
    EXPECT_EQ(socket.read(buffer, 4, 2), 1u);
    EXPECT_EQ(std::string(buffer, 5), "hello");
    EXPECT_EQ(socket.read(buffer, 1, 1), 0u);
}

// Without MSG_NOSIGNAL the second write would end the process by SIGPIPE.
TEST_F(SocketPeer, PeerClosingMidWriteFailsTheWrite) {
    struct sigaction action;
    sigaction(SIGPIPE, nullptr, &action);
    ASSERT_EQ(action.sa_handler, SIG_DFL);
    Socket socket(Socket::SOCKET_STREAM);
    connect(socket, 'r');
    // More than the send and receive buffers hold, so the peer's reset arrives while it moves.
    std::vector<char> block(16 << 20, 'x');
    EXPECT_LT(socket.write(block.data(), 1, block.size()), block.size());
    EXPECT_EQ(socket.writeInt(1), 0);
}

TEST_F(SocketPeer, UdpRoundTrip) {
    Socket socket(Socket::SOCKET_DGRAM);
    ASSERT_EQ(socket.open(LOOPBACK, peer.udp), 1);
    EXPECT_EQ(socket.writeInt(42), 1);
    EXPECT_EQ(socket.readInt(), 42);
    EXPECT_STREQ(socket.getHost(), LOOPBACK);
    // One read takes one packet: what does not fit is lost, and the next read starts afresh.
    const int pair[2] = {7, 8};
    EXPECT_EQ(socket.write(pair, sizeof(int), 2), 2u);
    EXPECT_EQ(socket.writeInt(9), 1);
    EXPECT_EQ(socket.readInt(), 7);
    EXPECT_EQ(socket.readInt(), 9);
}

TEST_F(SocketPeer, NonblockingConnectAndRead) {
    Socket socket(Socket::SOCKET_STREAM);
    ASSERT_EQ(socket.open(LOOPBACK, peer.tcp), 1);
    ASSERT_EQ(socket.nonblock(), 1);
    ASSERT_EQ(socket.connect(), 1);
    // The peer sends nothing before it hears the mode: the read returns at once, empty.
    int value = 0;
    EXPECT_EQ(socket.read(&value, sizeof(value), 1), 0u);
    EXPECT_EQ(socket.isOpened(), 1);
    ASSERT_EQ(socket.block(), 1);
    EXPECT_EQ(socket.writeChar('e'), 1);
    EXPECT_EQ(socket.writeInt(77), 1);
    EXPECT_EQ(socket.readInt(), 77);
}

TEST(Socket, NonblockingDatagramReadWithoutPacket) {
    Socket socket(Socket::SOCKET_DGRAM);
    ASSERT_EQ(socket.open(LOOPBACK, freePort(SOCK_DGRAM)), 1);
    ASSERT_EQ(socket.bind(), 1);
    ASSERT_EQ(socket.nonblock(), 1);
    int value = 0;
    EXPECT_EQ(socket.read(&value, sizeof(value), 1), 0u);
}

TEST(Socket, ServerAcceptsAClient) {
    Socket server(Socket::SOCKET_STREAM);
    int port = freePort(SOCK_STREAM);
    ASSERT_EQ(server.open(LOOPBACK, port), 1);
    ASSERT_EQ(server.bind(), 1);
    ASSERT_EQ(server.listen(4), 1);
    Socket connection(Socket::SOCKET_STREAM);
    ASSERT_EQ(server.nonblock(), 1);
    EXPECT_EQ(server.accept(connection), 0);
    EXPECT_EQ(connection.isOpened(), 0);
    ASSERT_EQ(server.block(), 1);

    Raw client(SOCK_STREAM);
    ASSERT_EQ(client.connect(port), 1);
    ASSERT_EQ(server.accept(connection), 1);
    EXPECT_EQ(connection.getPort(), port);
    EXPECT_STREQ(connection.getHost(), LOOPBACK);
    EXPECT_EQ(connection.writeIntBig(0x0a0b0c0d), 1);
    unsigned char bytes[4] = {};
    EXPECT_EQ(recv(client.fd, bytes, 4, MSG_WAITALL), 4);
    EXPECT_EQ(bytes[0], 0x0a);
    EXPECT_EQ(bytes[3], 0x0d);
    EXPECT_EQ(send(client.fd, "abc", 3, 0), 3);
    char text[3] = {};
    EXPECT_EQ(connection.read(text, 3, 1), 1u);
    EXPECT_EQ(std::string(text, 3), "abc");
    EXPECT_EQ(connection.close(), 1);
    EXPECT_EQ(server.close(), 1);
}

TEST(Socket, DatagramReceiverAnswersTheLastSender) {
    Socket receiver(Socket::SOCKET_DGRAM);
    int port = freePort(SOCK_DGRAM);
    ASSERT_EQ(receiver.open(LOOPBACK, port), 1);
    ASSERT_EQ(receiver.bind(), 1);
    Raw first(SOCK_DGRAM), second(SOCK_DGRAM);
    ASSERT_TRUE(first.connect(port));
    ASSERT_TRUE(second.connect(port));
    EXPECT_EQ(send(first.fd, "a", 1, 0), 1);
    EXPECT_EQ(receiver.readChar(), 'a');
    EXPECT_EQ(send(second.fd, "b", 1, 0), 1);
    EXPECT_EQ(receiver.readChar(), 'b');
    EXPECT_EQ(receiver.getPort(), port);
    EXPECT_EQ(receiver.writeChar('r'), 1);
    char reply = 0;
    EXPECT_EQ(recv(second.fd, &reply, 1, 0), 1);
    EXPECT_EQ(reply, 'r');
}

} // namespace
