/* Velorin::File, Velorin::Buffer and Velorin::Socket: each hidden class holds the engine object
 * of its kind next to the shared StreamInterface, and forwards its own slots to it.
 *
 * The conversions from a Stream handle check the engine object's kind: a File handle over a
 * buffer would call file methods on it, so they give null when the kind does not match.
 */

#include "api/StreamInterface.h"

#include "corelib/Buffer.h"
#include "corelib/File.h"
#include "corelib/Socket.h"

#include "Velorin/Buffer.h"
#include "Velorin/File.h"
#include "Velorin/Socket.h"

#include <new>

namespace Velorin {

namespace {

// A new handle of kind Interface over object (owned as given); null when it cannot be
// allocated, the object then deleted when it was to be owned.
template <class Interface, class Object>
Interface *streamKindHandle(Object *object, int owned) {
    Interface *handle = new (std::nothrow) Interface(object, owned);
    if (handle == nullptr && owned)
        delete object;
    return handle;
}

// The handle of kind Interface over the engine stream behind stream, not owning it; null for a
// null handle, one without an engine stream, or one over another kind of engine object.
template <class Interface, class Object>
Interface *streamKindConversion(Stream *stream) {
    Object *object = dynamic_cast<Object *>(StreamInterface::get(stream));
    return object ? streamKindHandle<Interface>(object, 0) : nullptr;
}

} // namespace

class FileInterface : public Velorin::File, public StreamInterface {
public:
    FileInterface(::File *file, int owned) : file(file) { hold(file, owned); }

    int open(const char *name, const char *mode) override { return file->open(name, mode); }
    int close() override { return file->close(); }
    const char *getName() override { return file->getName(); }
    int getSize() override { return file->getSize(); }
    int eof() override { return file->eof(); }
    int getc() override { return file->getc(); }
    int seekSet(int offset) override { return file->seekSet(offset); }
    int seekEnd(int offset) override { return file->seekEnd(offset); }
    int seekCur(int offset) override { return file->seekCur(offset); }
    int tell() override { return file->tell(); }
    int flush() override { return file->flush(); }

private:
    ::File *file;
};

class BufferInterface : public Velorin::Buffer, public StreamInterface {
public:
    BufferInterface(::Buffer *buffer, int owned) : buffer(buffer) { hold(buffer, owned); }

    void resize(int size) override { buffer->resize(size); }
    void allocate(int size) override { buffer->allocate(size); }
    void reserve(int size) override { buffer->reserve(size); }
    void clear() override { buffer->clear(); }
    int getSize() override { return buffer->getSize(); }
    unsigned char *getData() override { return buffer->getData(); }
    int eof() override { return buffer->eof(); }
    int getc() override { return buffer->getc(); }
    int seekSet(int offset) override { return buffer->seekSet(offset); }
    int seekEnd(int offset) override { return buffer->seekEnd(offset); }
    int seekCur(int offset) override { return buffer->seekCur(offset); }
    int tell() override { return buffer->tell(); }
    int flush() override { return buffer->flush(); }
    int compress(Stream &dest) override { return buffer->compress(*get(&dest)); }
    int decompress(Stream &src) override { return buffer->decompress(*get(&src)); }

private:
    ::Buffer *buffer;
};

class SocketInterface : public Velorin::Socket, public StreamInterface {
public:
    SocketInterface(::Socket *socket, int owned) : socket(socket) { hold(socket, owned); }

    int open(const char *host, int port) override { return socket->open(host, port); }
    int open(int port) override { return socket->open(port); }
    int close() override { return socket->close(); }
    int bind() override { return socket->bind(); }
    int listen(int backlog) override { return socket->listen(backlog); }
    // The handle is taken by value: this copy goes when the slot returns, the last one
    // releasing the socket.
    int accept(Ptr<Velorin::Socket> other) override {
        ::Socket *target = dynamic_cast<::Socket *>(get(other.get()));
        return target ? socket->accept(*target) : 0;
    }
    int connect() override { return socket->connect(); }
    int broadcast() override { return socket->broadcast(); }
    int nonblock() override { return socket->nonblock(); }
    int nodelay() override { return socket->nodelay(); }
    const char *getHost() override { return socket->getHost(); }
    int getPort() override { return socket->getPort(); }

private:
    ::Socket *socket;
};

File *File::create_file() {
    ::File *file = new (std::nothrow) ::File();
    return file ? streamKindHandle<FileInterface>(file, 1) : nullptr;
}
File *File::create_file(Stream *stream) {
    return streamKindConversion<FileInterface, ::File>(stream);
}
void File::release(File *file) {
    Stream::release(file);
}

Buffer *Buffer::create_buffer() {
    ::Buffer *buffer = new (std::nothrow) ::Buffer();
    return buffer ? streamKindHandle<BufferInterface>(buffer, 1) : nullptr;
}
Buffer *Buffer::create_buffer(Stream *stream) {
    return streamKindConversion<BufferInterface, ::Buffer>(stream);
}
void Buffer::release(Buffer *buffer) {
    Stream::release(buffer);
}

Socket *Socket::create_socket(int type) {
    ::Socket *socket = new (std::nothrow) ::Socket(type);
    return socket ? streamKindHandle<SocketInterface>(socket, 1) : nullptr;
}
Socket *Socket::create_socket(Stream *stream) {
    return streamKindConversion<SocketInterface, ::Socket>(stream);
}
void Socket::release(Socket *socket) {
    Stream::release(socket);
}

} // namespace Velorin
