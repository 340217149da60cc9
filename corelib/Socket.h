/* Socket: an IPv4 TCP stream or UDP datagram socket as a Stream, so that every typed reader and
 * writer of Stream works over the network.
 *
 * A socket is opened with a port alone (the wildcard address: any local interface, for servers
 * and datagram receivers, followed by bind) or with a host name and a port (for clients, followed
 * by connect, and for datagram senders). A server listens and accepts each connection into
 * another Socket of the stream type.
 *
 * Rules of use:
 * - Every operation reports failure by 0, or by fewer elements from read and write; nothing is
 *   logged.
 * - A blocking stream read or write moves everything asked for unless the connection closes or
 *   fails. In non-blocking mode they move only what can move at once.
 * - A datagram read takes one packet and makes its sender the address that the next write goes
 *   to, so a receiver answers whoever sent last: check getHost before trusting a packet.
 * - Writing to a peer that has gone fails with 0; it never raises a signal.
 * - A non-blocking connect waits up to 10 seconds for the connection before it gives up.
 * - Opening a socket again, accepting into it or destroying it closes what it held.
 * - A socket opened with a port alone serves every interface, and accept takes any peer; limit
 *   who may connect where the data matters.
 */

#pragma once

#include "corelib/Stream.h"

class Socket : public Stream {
public:
    // The socket types, as scripts know them.
    enum {
        SOCKET_STREAM = 0,
        SOCKET_DGRAM = 1,
    };

    explicit Socket(int type);
    ~Socket() override;
    Socket(const Socket &) = delete;
    Socket &operator=(const Socket &) = delete;

    int isOpened() override;
    size_t read(void *ptr, size_t size, size_t nmemb) override;
    size_t write(const void *ptr, size_t size, size_t nmemb) override;

    int open(int port);
    int open(const char *host, int port);
    int close();

    int bind();
    int listen(int backlog);
    int accept(Socket &socket);
    int connect();

    int nodelay();
    int broadcast();
    int nonblock();
    int block();

    // The address as dotted decimal text, valid until the next call on this socket.
    const char *getHost();
    int getPort();

private:
    struct Data;

    int create();
    int setMode(int nonblock);

    Data *data;
};
