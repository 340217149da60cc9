// The script classes Stream, File, Socket and Buffer: the engine's streams as scripts see them,
// with the typed readers and writers, tagged values, byte arrays and the open checks.

#include "corelib/Buffer.h"
#include "corelib/File.h"
#include "corelib/Socket.h"
#include "script/ExternClass.h"
#include "script/ExternVariable.h"
#include "script/Interpreter.h"
#include "script/library/LibraryFormat.h"
#include "script/ScriptError.h"
#include "script/library/LibraryFamilies.h"

#include <algorithm>
#include <memory>

namespace {

// A method that needs its object open (or, for open, closed). The check comes before the
// arguments are read, so a closed stream never sees them.
template <class Type>
class OpenCheckedFunction : public ExternClassFunctionBase<Type> {
public:
    OpenCheckedFunction(ExternClassFunctionBase<Type> *function, bool opened, const char *error)
        : function(function), opened(opened), error(error) {}
    ExternClassFunctionBase<Type> *clone() const override {
        return new OpenCheckedFunction(function->clone(), opened, error.get());
    }
    int get_num_args() const override { return function->get_num_args(); }
    const String &get_args() const override { return function->get_args(); }
    StringStack<256> get_declaration(const char *name) const override {
        return function->get_declaration(name);
    }
    void run(Type *object, ValueStack &stack) override {
        if ((object->isOpened() != 0) != opened) {
            script_error("%s", error.get());
        }
        function->run(object, stack);
    }

private:
    std::unique_ptr<ExternClassFunctionBase<Type>> function;
    bool opened;
    String error;
};

// Registers the methods of one class behind the open check, each with its own message:
// "File::getSize(): file is not opened\n", "File::open(): file is already opened\n".
template <class Type>
class CheckedMethods {
public:
    CheckedMethods(ExternClass<Type> *registry, const char *class_name, const char *noun)
        : registry(registry), class_name(class_name), noun(noun) {}

    // reported names the method in the message where it differs from the script's name.
    template <class F>
    void opened(const char *name, F function, const char *info = nullptr,
                const char *reported = nullptr) {
        add(name, new ExternClassFunction<Type, F>(function, info), true,
            message(reported != nullptr ? reported : name, "is not opened"));
    }
    template <class F>
    void closed(const char *name, F function) {
        add(name, new ExternClassFunction<Type, F>(function, nullptr), false,
            message(name, "is already opened"));
    }
    void add(const char *name, ExternClassFunctionBase<Type> *function, bool opened,
             const String &error) {
        registry->add_function(name, new OpenCheckedFunction<Type>(function, opened, error.get()));
    }
    StringStack<256> message(const char *name, const char *state) const {
        return String::format("%s::%s(): %s %s\n", class_name, name, noun, state);
    }

private:
    ExternClass<Type> *registry;
    const char *class_name;
    const char *noun;
};

// The integer 0 passes as a null string; the engine writers want text.
const char *text(const char *str) { return str != nullptr ? str : ""; }

// The bytes of one read or write of a byte array. Small ones stay in the call frame; larger ones
// move in pieces of up to 64 KiB, so a whole datagram still moves in one call, and a size that a
// script took from a peer is never allocated before the bytes exist.
class Scratch {
public:
    explicit Scratch(int size) {
        if (size > FRAME) {
            room = std::min(size, PIECE);
            heap = std::make_unique<unsigned char[]>(size_t(room));
        }
    }
    unsigned char *get() { return heap != nullptr ? heap.get() : frame; }
    int size() const { return room; }

private:
    static constexpr int FRAME = 1024;
    static constexpr int PIECE = 65536;
    unsigned char frame[FRAME];
    std::unique_ptr<unsigned char[]> heap;
    int room = FRAME;
};

int readBytes(Stream *s, int id, int size) {
    Vector<Variable> &array = Interpreter::get()->getArrayVector(id);
    Scratch scratch(size);
    int count = 0;
    while (count < size) {
        int want = std::min(scratch.size(), size - count);
        int got = int(s->read(scratch.get(), 1, size_t(want)));
        array.resize(count + got);
        for (int i = 0; i < got; i++) {
            array[count + i].setInt(scratch.get()[i]);
        }
        count += got;
        if (got < want) {
            break;
        }
    }
    array.resize(count);
    return count;
}

// The array takes the length size first. The elements that adds are int 0, written as 0: the
// storage behind them may still hold values the array once had, which must not leak out.
int writeBytes(Stream *s, int id, int size) {
    Vector<Variable> &array = Interpreter::get()->getArrayVector(id);
    size = std::max(size, 0);
    if (size > array.capacity()) {
        script_check_size("Stream::write()", size, sizeof(Variable));
    }
    int held = array.size();
    array.resize(size);
    for (int i = held; i < size; i++) {
        array[i].setInt(0);
    }
    Scratch scratch(size);
    int count = 0;
    while (count < size) {
        int want = std::min(scratch.size(), size - count);
        for (int i = 0; i < want; i++) {
            scratch.get()[i] = static_cast<unsigned char>(array[count + i].getIntSafe());
        }
        int put = int(s->write(scratch.get(), 1, size_t(want)));
        count += put;
        if (put < want) {
            break;
        }
    }
    return count;
}

// The engine's copy reads all it is asked for in one piece: a script's count moves in pieces of
// 4096 bytes instead, so a large count allocates nothing, and a short read ends the copy.
int copy(Stream &from, Stream &to, int size) {
    constexpr int PIECE = 4096;
    int count = 0;
    while (count < size) {
        int want = std::min(PIECE, size - count);
        int moved = int(from.readStream(to, 1, size_t(want)));
        count += moved;
        if (moved < want) {
            break;
        }
    }
    return count;
}

int copyTo(Stream *s, Stream &dest, int size) {
    if (!dest.isOpened()) {
        script_error("Stream::readStream(): destination stream is not opened\n");
    }
    return copy(*s, dest, size);
}

int copyFrom(Stream *s, Stream &src, int size) {
    if (!src.isOpened()) {
        script_error("Stream::write(): source stream is not opened\n");
    }
    return copy(src, *s, size);
}

// A tagged value is the saved form of a value (type byte, then the value), for the types that
// carry no object.
Variable readVariable(Stream *s) {
    int code = s->readUChar();
    if (code > Variable::STRING) {
        script_error("Stream::readVariable(): unknown type of variable (%d)\n", code);
    }
    Variable value;
    value.restoreValue(s, code);
    return value;
}

// An object's type byte is written before the error, as a reader of the stream will see it.
void writeVariable(Stream *s, const Variable &value) {
    if (value.getType() > Variable::STRING) {
        s->writeUChar(static_cast<unsigned char>(value.getType()));
        script_error("Stream::writeVariable(): unknown type of argument (%s)\n",
                     scriptTypeName(value).get());
    }
    value.saveState(s);
}

// Components a short stream leaves unread stay 0.
template <class V, class S, int N, int (Stream::*Read)(S *, int)>
V readVector(Stream *s) {
    V value;
    (s->*Read)(components(value), N);
    return value;
}

template <class V, class S, int N, int (Stream::*Write)(const S *, int)>
void writeVector(Stream *s, const V &value) {
    (s->*Write)(components(value), N);
}

// The affine part of a mat4, column by column: three rows of each of the four columns.
mat4 readMat44(Stream *s) {
    float values[12] = {};
    s->readFloatArray(values, 12);
    mat4 ret;
    for (int column = 0; column < 4; column++) {
        for (int row = 0; row < 3; row++) {
            ret.mat[column * 4 + row] = values[column * 3 + row];
        }
    }
    ret.m33 = 1.0f;
    return ret;
}

void writeMat44(Stream *s, const mat4 &m) {
    float values[12];
    for (int column = 0; column < 4; column++) {
        for (int row = 0; row < 3; row++) {
            values[column * 3 + row] = m.mat[column * 4 + row];
        }
    }
    s->writeFloatArray(values, 12);
}

// printf(format, ...): the text of the script function format, written without a terminator.
class PrintfMethod : public ExternClassFunctionBase<Stream> {
public:
    ExternClassFunctionBase<Stream> *clone() const override { return new PrintfMethod(); }
    int get_num_args() const override { return 1; }
    const String &get_args() const override { return args.get(); }
    StringStack<256> get_declaration(const char *name) const override {
        return ExternSignature<void, const char *>::declaration("\t", "void", name);
    }
    void run(Stream *object, ValueStack &stack) override {
        Variable format;
        format.swap(stack.pop());
        String result;
        formatScriptText(result, format.getStringSafe(), stack);
        object->puts(result.get());
        stack.push().setInt(0);
    }

private:
    ExternArgumentText args{",..."};
};

ExternClass<Stream> *streamClass() {
    auto *stream = new ExternClass<Stream>();
    stream->addFunction("isOpened", &Stream::isOpened);
    CheckedMethods<Stream> methods(stream, "Stream", "stream");
    methods.opened("read", &readBytes, "[],");
    methods.opened("write", &writeBytes, "[],");
    methods.opened("readStream", &copyTo);
    methods.opened("writeStream", &copyFrom, nullptr, "write");
    methods.opened("readVariable", &readVariable);
    methods.opened("writeVariable", &writeVariable);
    methods.opened("readChar", &Stream::readChar);
    methods.opened("writeChar", +[](Stream *s, char value) { s->writeChar(value); });
    methods.opened("readShort", &Stream::readShort);
    methods.opened("writeShort", +[](Stream *s, short value) { s->writeShort(value); });
    methods.opened("readInt", &Stream::readInt);
    methods.opened("writeInt", +[](Stream *s, int value) { s->writeInt(value); });
    methods.opened("readLong", &Stream::readLong);
    methods.opened("writeLong", +[](Stream *s, long long value) { s->writeLong(value); });
    methods.opened("readFloat", &Stream::readFloat);
    methods.opened("writeFloat", +[](Stream *s, float value) { s->writeFloat(value); });
    methods.opened("readDouble", &Stream::readDouble);
    methods.opened("writeDouble", +[](Stream *s, double value) { s->writeDouble(value); });
    methods.opened("readVec3", &readVector<vec3, float, 3, &Stream::readFloatArray>);
    methods.opened("writeVec3", &writeVector<vec3, float, 3, &Stream::writeFloatArray>);
    methods.opened("readVec4", &readVector<vec4, float, 4, &Stream::readFloatArray>);
    methods.opened("writeVec4", &writeVector<vec4, float, 4, &Stream::writeFloatArray>);
    methods.opened("readDVec3", &readVector<dvec3, double, 3, &Stream::readDoubleArray>);
    methods.opened("writeDVec3", &writeVector<dvec3, double, 3, &Stream::writeDoubleArray>);
    methods.opened("readDVec4", &readVector<dvec4, double, 4, &Stream::readDoubleArray>);
    methods.opened("writeDVec4", &writeVector<dvec4, double, 4, &Stream::writeDoubleArray>);
    methods.opened("readIVec3", &readVector<ivec3, int, 3, &Stream::readIntArray>);
    methods.opened("writeIVec3", &writeVector<ivec3, int, 3, &Stream::writeIntArray>);
    methods.opened("readIVec4", &readVector<ivec4, int, 4, &Stream::readIntArray>);
    methods.opened("writeIVec4", &writeVector<ivec4, int, 4, &Stream::writeIntArray>);
    methods.opened("readMat4", &readVector<mat4, float, 16, &Stream::readFloatArray>);
    methods.opened("writeMat4", &writeVector<mat4, float, 16, &Stream::writeFloatArray>);
    methods.opened("readMat44", &readMat44);
    methods.opened("writeMat44", &writeMat44);
    methods.opened("readDMat4", &readVector<dmat4, double, 12, &Stream::readDoubleArray>);
    methods.opened("writeDMat4", &writeVector<dmat4, double, 12, &Stream::writeDoubleArray>);
    methods.opened("readQuat", &readVector<quat, float, 4, &Stream::readFloatArray>);
    methods.opened("writeQuat", &writeVector<quat, float, 4, &Stream::writeFloatArray>);
    methods.opened("readString", +[](Stream *s) { return String(s->readString().get()); });
    methods.opened("writeString", +[](Stream *s, const char *str) { s->writeString(text(str)); });
    methods.opened("readToken", +[](Stream *s) { return String(s->readToken().get()); });
    methods.opened("readLine", +[](Stream *s) { return String(s->readLine().get()); });
    methods.opened("gets", +[](Stream *s) { return String(s->readAll().get()); });
    methods.opened("puts", +[](Stream *s, const char *str) { s->puts(text(str)); });
    methods.add("printf", new PrintfMethod(), true, methods.message("printf", "is not opened"));
    return stream;
}

ExternClass<File> *fileClass(ExternClassBase *stream) {
    auto *file = new ExternClass<File>();
    file->addConstructor<>();
    file->addConstructor(+[](const char *name, const char *mode) {
        File *opened = new File();
        if (name != nullptr && mode != nullptr) {
            opened->open(name, mode);
        }
        return opened;
    });
    CheckedMethods<File> methods(file, "File", "file");
    methods.closed("open", +[](File *f, const char *name, const char *mode) {
        return name != nullptr && mode != nullptr ? f->open(name, mode) : 0;
    });
    methods.opened("close", +[](File *f) { f->close(); });
    methods.opened("getName", &File::getName);
    methods.opened("getSize", &File::getSize);
    methods.opened("eof", &File::eof);
    methods.opened("getc", &File::getc);
    methods.opened("seekSet", +[](File *f, int offset) { f->seekSet(offset); });
    methods.opened("seekEnd", +[](File *f, int offset) { f->seekEnd(offset); });
    methods.opened("seekCur", +[](File *f, int offset) { f->seekCur(offset); });
    methods.opened("tell", &File::tell);
    methods.opened("flush", +[](File *f) { f->flush(); });
    file->addBaseClass(stream);
    return file;
}

int acceptInto(Socket *s, Socket &socket) {
    if (&socket == s) {
        script_error("Socket::accept(): bad socket\n");
    }
    if (!s->isOpened()) {
        script_error("Socket::accept(): socket is not opened\n");
    }
    if (socket.isOpened()) {
        script_error("Socket::accept(): socket is not closed\n");
    }
    return s->accept(socket);
}

ExternClass<Socket> *socketClass(ExternClassBase *stream) {
    auto *socket = new ExternClass<Socket>();
    socket->addConstructor<int>();
    socket->addConstructor(+[](int type, int port) {
        Socket *opened = new Socket(type);
        opened->open(port);
        return opened;
    });
    socket->addConstructor(+[](int type, const char *host, int port) {
        Socket *opened = new Socket(type);
        if (host != nullptr) {
            opened->open(host, port);
        }
        return opened;
    });
    CheckedMethods<Socket> methods(socket, "Socket", "socket");
    methods.closed("open", +[](Socket *s, int port) { return s->open(port); });
    methods.closed("open", +[](Socket *s, const char *host, int port) {
        return host != nullptr ? s->open(host, port) : 0;
    });
    methods.opened("close", +[](Socket *s) { s->close(); });
    methods.opened("bind", &Socket::bind);
    methods.opened("listen", &Socket::listen);
    socket->addFunction("accept", &acceptInto);
    methods.opened("connect", &Socket::connect);
    methods.opened("nodelay", &Socket::nodelay);
    methods.opened("broadcast", &Socket::broadcast);
    methods.opened("nonblock", &Socket::nonblock);
    methods.opened("block", &Socket::block);
    methods.opened("getHost", &Socket::getHost, nullptr, "getName");
    methods.opened("getPort", &Socket::getPort);
    socket->addBaseClass(stream);
    return socket;
}

ExternClass<Buffer> *bufferClass(ExternClassBase *stream) {
    auto *buffer = new ExternClass<Buffer>();
    buffer->addConstructor<>();
    buffer->addConstructor(+[](int size) {
        script_check_size("Buffer::Buffer()", size, 1);
        Buffer *sized = new Buffer();
        sized->resize(size);
        return sized;
    });
    // The sizes a script asks for; reserve may take twice as much.
    buffer->addFunction("resize", +[](Buffer *b, int size) {
        script_check_size("Buffer::resize()", size, 1);
        b->resize(size);
    });
    buffer->addFunction("allocate", +[](Buffer *b, int size) {
        script_check_size("Buffer::allocate()", size, 1);
        b->allocate(size);
    });
    buffer->addFunction("reserve", +[](Buffer *b, int size) {
        script_check_size("Buffer::reserve()", size, 2);
        b->reserve(size);
    });
    buffer->addFunction("clear", &Buffer::clear);
    buffer->addFunction("getSize", &Buffer::getSize);
    buffer->addFunction("eof", &Buffer::eof);
    buffer->addFunction("getc", &Buffer::getc);
    buffer->addFunction("seekSet", &Buffer::seekSet);
    buffer->addFunction("seekEnd", &Buffer::seekEnd);
    buffer->addFunction("seekCur", &Buffer::seekCur);
    buffer->addFunction("tell", &Buffer::tell);
    buffer->addFunction("flush", &Buffer::flush);
    buffer->addFunction("compress", +[](Buffer *b, Stream &dest) {
        if (!dest.isOpened()) {
            script_error("Buffer::compress(): stream is not opened\n");
        }
        return b->compress(dest);
    });
    buffer->addFunction("decompress", +[](Buffer *b, Stream &src) {
        if (!src.isOpened()) {
            script_error("Buffer::decompress(): stream is not opened\n");
        }
        return b->decompress(src);
    });
    buffer->addBaseClass(stream);
    return buffer;
}

} // namespace

void addStreamClasses(Interpreter *interpreter) {
    ExternClass<Stream> *stream = streamClass();
    interpreter->addExternClass("Stream", stream);
    interpreter->addExternClass("File", fileClass(stream));
    interpreter->addExternVariable("SOCKET_STREAM", new ExternConstant(Socket::SOCKET_STREAM));
    interpreter->addExternVariable("SOCKET_DGRAM", new ExternConstant(Socket::SOCKET_DGRAM));
    interpreter->addExternClass("Socket", socketClass(stream));
    interpreter->addExternClass("Buffer", bufferClass(stream));
}
