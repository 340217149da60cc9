// The script class Socket against a Python peer on 127.0.0.1 (socket_peer.py): a script client
// of a Python server, a script server of a Python client, and datagrams both ways. The peer
// checks the bytes with struct and says "ok"; every wait of the peer is bounded, and it answers
// even bytes it does not expect, so no script read waits for ever.

#include "LibraryScript.h"
#include "tests/support/Process.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace {

constexpr int PEER_TIMEOUT_MS = 20000;

class SocketClass : public LibraryScript {
protected:
    std::string evaluate(const std::string &statements) override {
        return run("int main() { " + statements + " }");
    }

    // Starts a peer that prints its port, runs the statements with PORT replaced by it, and
    // gives their result, then the peer's verdict.
    std::string talk(const char *mode, std::string statements) {
        std::unique_ptr<ChildProcess> peer(startPeer(mode));
        std::string port = peer->readLine();
        if (port.empty()) {
            return "no port from the peer";
        }
        for (size_t at = statements.find("PORT"); at != std::string::npos;
             at = statements.find("PORT")) {
            statements.replace(at, 4, port);
        }
        std::string result = evaluate(statements);
        return result + " / " + verdict(*peer);
    }

    static ChildProcess *startPeer(const char *mode) {
        return new ChildProcess({"/usr/bin/python3",
                                 std::string(VELORIN_SOURCE_DIR) + "/tests/script/socket_peer.py",
                                 mode});
    }

    // The peer's verdict, once it has ended.
    static std::string verdict(ChildProcess &peer) {
        std::string line = peer.readLine();
        int status = peer.wait(PEER_TIMEOUT_MS);
        return line + " (exit " + std::to_string(status) + ")";
    }

    // A port on the loopback address that nothing listens on now.
    static int freePort() {
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof(address);
        int port = -1;
        if (::bind(fd, reinterpret_cast<sockaddr *>(&address), size) == 0 &&
            ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &size) == 0) {
            port = ntohs(address.sin_port);
        }
        ::close(fd);
        return port;
    }
};

TEST_F(SocketClass, ScriptClientTalksToAPythonServer) {
    EXPECT_EQ(talk("server", "int s = new(\"Socket\", SOCKET_STREAM, \"127.0.0.1\", PORT); "
                             "int connected = s.call(\"connect\"); s.call(\"nodelay\"); "
                             "s.call(\"writeInt\", 42); s.call(\"writeDouble\", double(\"0.25\")); "
                             "s.call(\"writeString\", \"ping\"); "
                             "int a = s.call(\"readInt\"); long b = s.call(\"readLong\"); "
                             "string line = s.call(\"readLine\"); "
                             "return string(connected) + \" \" + a + \" \" + b + \" \" + line + "
                             "s.call(\"getHost\") + \":\" + (s.call(\"getPort\") == PORT);"),
              "string: \"1 1234567 -5 pong\\n127.0.0.1:1\" / ok (exit 0)");
}

TEST_F(SocketClass, ScriptServerAcceptsAPythonClient) {
    int port = freePort();
    ASSERT_GT(port, 0);
    std::string program = "int server; int client; "
                          "int listen() { server = new(\"Socket\", SOCKET_STREAM, \"127.0.0.1\", " +
                          std::to_string(port) +
                          "); return server.call(\"bind\") * 10 + server.call(\"listen\", 1); } "
                          "string serve() { client = new(\"Socket\", SOCKET_STREAM); "
                          "int accepted = server.call(\"accept\", client); "
                          "int a = client.call(\"readInt\"); float f = client.call(\"readFloat\"); "
                          "client.call(\"writeInt\", a + 1); client.call(\"close\"); "
                          "return string(accepted) + \" \" + a + \" \" + f + \" \" + "
                          "client.call(\"isOpened\"); }";
    ASSERT_EQ(run(program, "listen"), "int: 11");
    std::unique_ptr<ChildProcess> peer(startPeer("client"));
    ASSERT_TRUE(peer->write(std::to_string(port) + "\n"));
    EXPECT_EQ(call("serve"), "string: \"1 77 2.5 0\"");
    EXPECT_EQ(verdict(*peer), "ok (exit 0)");
}

// One datagram each way: the script sends a Buffer's bytes in one write and takes the answer
// in one read.
TEST_F(SocketClass, DatagramsGoToAPythonPeerAndBack) {
    EXPECT_EQ(talk("udp", "int u = new(\"Socket\", SOCKET_DGRAM, \"127.0.0.1\", PORT); "
                          "int b = new(\"Buffer\"); b.call(\"writeInt\", 7); "
                          "b.call(\"writeFloat\", 1.5); b.call(\"seekSet\", 0); "
                          "int sent = u.call(\"writeStream\", b, 100); int r = new(\"Buffer\"); "
                          "int got = u.call(\"readStream\", r, 4096); r.call(\"seekSet\", 0); "
                          "return string(sent) + \" \" + got + \" \" + r.call(\"readInt\") + \" \" + "
                          "r.call(\"readInt\");"),
              "string: \"8 8 99 100\" / ok (exit 0)");
}

// A byte-array read of a datagram larger than the call frame's scratch takes it whole, in one
// read: a datagram that a read splits would lose its rest.
TEST_F(SocketClass, ALargeDatagramArrivesWholeInAByteArray) {
    std::unique_ptr<ChildProcess> peer(startPeer("large"));
    std::string port = peer->readLine();
    ASSERT_FALSE(port.empty());
    ASSERT_EQ(run("int u; int bytes[1]; int main() { u = new(\"Socket\", SOCKET_DGRAM, "
                  "\"127.0.0.1\", " +
                  port + "); u.call(\"writeInt\", 1); return bytes.size(); }"),
              "int: 1");
    int id = interpreter.getArrayID("bytes");
    EXPECT_EQ(method(global("u"), "read", {integer(id), integer(5000)}).getInt(), 3000);
    Vector<Variable> &bytes = interpreter.getArrayVector(id);
    ASSERT_EQ(bytes.size(), 3000);
    EXPECT_EQ(bytes[1025].getInt(), 1025 % 256);
    EXPECT_EQ(bytes[2999].getInt(), 2999 % 256);
    EXPECT_EQ(verdict(*peer), "ok (exit 0)");
}

} // namespace
