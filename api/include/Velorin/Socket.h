/* Velorin::Socket: a network socket of the engine's, TCP (type 0, SOCKET_STREAM) or UDP (type 1,
 * SOCKET_DGRAM), read and written as a Velorin::Stream: reading receives, writing sends
 * (datagrams to and from the stored address).
 *
 * open (host, port) creates the system socket and resolves host into the stored address, for
 * connect and datagram sends (0 when the name does not resolve); open (port) stores any local
 * address and the port, for bind. bind allows address reuse first; connect of a non-blocking
 * socket waits up to 10 seconds. accept takes a handle over a socket made by create_socket and
 * accepts one connection into it; its copy of the handle goes when accept returns.
 *
 * create_socket (type) makes a socket that the handle owns, not open yet; create_socket (stream)
 * makes a handle over the socket behind another stream handle that does not own it, and gives
 * null when that handle is null or not over a socket.
 *
 * Rules of use:
 * - A socket is used by one thread at a time; reading a blocking socket waits for its bytes.
 */

#pragma once

#include "Velorin/Export.h"
#include "Velorin/Interface.h"
#include "Velorin/Stream.h"

namespace Velorin {

class VELORIN_API Socket : public virtual Stream {
public:
    static Socket *create_socket(int type);
    static Socket *create_socket(Stream *stream);
    static void release(Socket *socket);

    virtual int open(const char *host, int port) = 0;
    virtual int open(int port) = 0;
    virtual int close() = 0;
    virtual int bind() = 0;
    virtual int listen(int backlog) = 0;
    virtual int accept(Ptr<Socket> socket) = 0;
    virtual int connect() = 0;
    virtual int broadcast() = 0;
    virtual int nonblock() = 0;
    virtual int nodelay() = 0;
    virtual const char *getHost() = 0;
    virtual int getPort() = 0;
};

} // namespace Velorin
