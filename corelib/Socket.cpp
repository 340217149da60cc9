#include "corelib/Socket.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fcntl.h>

struct Socket::Data {
    int socket = -1;
    int type = SOCKET_STREAM;
    int port = -1;
    int nonblock = 0;
    sockaddr_in address = {};
    char host[INET_ADDRSTRLEN] = {};
};

namespace {

constexpr auto CONNECT_TIMEOUT = std::chrono::seconds(10);
constexpr int LINGER_SECONDS = 3;

// A blocking socket only "would block" when a time-out ran out, and a signal may cut any call
// short: neither is a failure, so the call runs again.
bool interrupted(int nonblock) {
    if (errno == EINTR)
        return true;
    return (errno == EAGAIN || errno == EWOULDBLOCK) && !nonblock;
}

// Moves up to size x nmemb bytes through step(offset, left), which returns what one system call
// moved; a datagram moves in one call, a stream until everything has moved or the peer is gone.
template <class Step>
size_t transfer(int nonblock, int once, size_t size, size_t nmemb, Step step) {
    if (size == 0 || nmemb > SIZE_MAX / size)
        return 0;
    size_t total = size * nmemb;
    size_t done = 0;
    while (done < total) {
        ssize_t moved = step(done, total - done);
        if (moved > 0) {
            done += size_t(moved);
            if (once)
                break;
        } else if (moved == 0 || !interrupted(nonblock)) {
            break;
        }
    }
    return done / size;
}

int enable(int fd, int level, int option) {
    int on = 1;
    return setsockopt(fd, level, option, &on, sizeof(on)) == 0;
}

// Waits for a connection in progress. A refused connection makes the socket writable as well,
// so only the socket's pending error tells the two apart.
int finishConnect(int fd) {
    using Clock = std::chrono::steady_clock;
    Clock::time_point deadline = Clock::now() + CONNECT_TIMEOUT;
    pollfd entry = {fd, POLLOUT, 0};
    int ready;
    do {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        ready = poll(&entry, 1, int(std::max<long long>(left.count(), 0)));
    } while (ready < 0 && errno == EINTR);
    if (ready <= 0)
        return 0;
    int error = 0;
    socklen_t length = sizeof(error);
    return getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
}

} // namespace

// The BSD socket layer needs no start-up; a peer that goes away is reported by each send
// (MSG_NOSIGNAL) instead of by a process-wide signal.
Socket::Socket(int type) : data(new Data) {
    data->type = type;
}

// A socket left open would keep its descriptor, and a server its port, until the process ends.
Socket::~Socket() {
    close();
    delete data;
}

int Socket::isOpened() {
    return data->socket != -1;
}

size_t Socket::read(void *ptr, size_t size, size_t nmemb) {
    char *dest = static_cast<char *>(ptr);
    if (data->type != SOCKET_DGRAM)
        return transfer(data->nonblock, 0, size, nmemb, [&](size_t offset, size_t left) {
            return recv(data->socket, dest + offset, left, 0);
        });
    return transfer(data->nonblock, 1, size, nmemb, [&](size_t offset, size_t left) {
        sockaddr_in sender = {};
        socklen_t length = sizeof(sender);
        ssize_t moved = recvfrom(data->socket, dest + offset, left, 0,
                                 reinterpret_cast<sockaddr *>(&sender), &length);
        if (moved >= 0 && length == sizeof(sender) && sender.sin_family == AF_INET)
            data->address = sender;
        return moved;
    });
}

size_t Socket::write(const void *ptr, size_t size, size_t nmemb) {
    const char *src = static_cast<const char *>(ptr);
    if (data->type != SOCKET_DGRAM)
        return transfer(data->nonblock, 0, size, nmemb, [&](size_t offset, size_t left) {
            return send(data->socket, src + offset, left, MSG_NOSIGNAL);
        });
    return transfer(data->nonblock, 1, size, nmemb, [&](size_t offset, size_t left) {
        return sendto(data->socket, src + offset, left, MSG_NOSIGNAL,
                      reinterpret_cast<const sockaddr *>(&data->address), sizeof(data->address));
    });
}

// A socket opened again first lets go of its previous descriptor.
int Socket::create() {
    close();
    if (data->type != SOCKET_DGRAM && data->type != SOCKET_STREAM)
        return 0;
    int kind = data->type == SOCKET_DGRAM ? SOCK_DGRAM : SOCK_STREAM;
    data->socket = ::socket(AF_INET, kind | SOCK_CLOEXEC, 0);
    return data->socket != -1;
}

int Socket::open(int port) {
    if (!create())
        return 0;
    data->address.sin_family = AF_INET;
    data->address.sin_addr.s_addr = htonl(INADDR_ANY);
    data->address.sin_port = htons(uint16_t(port));
    data->port = port;
    return 1;
}

int Socket::open(const char *host, int port) {
    if (!create())
        return 0;
    addrinfo hints = {};
    hints.ai_family = AF_INET;
    addrinfo *found = nullptr;
    if (host == nullptr || getaddrinfo(host, nullptr, &hints, &found) != 0 || found == nullptr) {
        close();
        return 0;
    }
    std::memcpy(&data->address, found->ai_addr, sizeof(data->address));
    freeaddrinfo(found);
    data->address.sin_port = htons(uint16_t(port));
    data->port = port;
    return 1;
}

int Socket::close() {
    if (data->socket != -1) {
        shutdown(data->socket, SHUT_RDWR);
        ::close(data->socket);
    }
    data->socket = -1;
    data->port = -1;
    data->nonblock = 0;
    data->address = {};
    return 1;
}

int Socket::bind() {
    enable(data->socket, SOL_SOCKET, SO_REUSEADDR);
    return ::bind(data->socket, reinterpret_cast<const sockaddr *>(&data->address),
                  sizeof(data->address)) == 0;
}

int Socket::listen(int backlog) {
    return ::listen(data->socket, backlog) == 0;
}

int Socket::accept(Socket &socket) {
    sockaddr_in peer = {};
    socklen_t length = sizeof(peer);
    int fd = accept4(data->socket, reinterpret_cast<sockaddr *>(&peer), &length, SOCK_CLOEXEC);
    if (fd == -1)
        return 0;
    socket.close();
    socket.data->socket = fd;
    socket.data->address = peer;
    socket.data->port = data->port;
    linger wait = {1, LINGER_SECONDS};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &wait, sizeof(wait));
    return 1;
}

int Socket::connect() {
    if (::connect(data->socket, reinterpret_cast<const sockaddr *>(&data->address),
                  sizeof(data->address)) == 0)
        return 1;
    if (data->nonblock && errno == EINPROGRESS)
        return finishConnect(data->socket);
    return 0;
}

int Socket::nodelay() {
    return enable(data->socket, IPPROTO_TCP, TCP_NODELAY);
}

int Socket::broadcast() {
    return enable(data->socket, SOL_SOCKET, SO_BROADCAST);
}

int Socket::nonblock() {
    return setMode(1);
}

int Socket::block() {
    return setMode(0);
}

int Socket::setMode(int nonblock) {
    int flags = fcntl(data->socket, F_GETFL);
    if (flags == -1)
        return 0;
    flags = nonblock ? flags | O_NONBLOCK : flags & ~O_NONBLOCK;
    if (fcntl(data->socket, F_SETFL, flags) == -1)
        return 0;
    data->nonblock = nonblock;
    return 1;
}

const char *Socket::getHost() {
    inet_ntop(AF_INET, &data->address.sin_addr, data->host, sizeof(data->host));
    return data->host;
}

int Socket::getPort() {
    return data->port;
}
