// The exported streams: every scalar slot in both byte orders, single and array forms, against
// Python's struct on a Buffer and on a File written and read back; the vector and matrix slots'
// defaults; handles, conversions and their ownership; buffers' compression against zlib.

#include "ClientEngine.h"
#include "ClientOracle.h"

#include "Velorin/Buffer.h"
#include "Velorin/Engine.h"
#include "Velorin/File.h"
#include "Velorin/Socket.h"
#include "Velorin/Stream.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Velorin::Ptr;
using Velorin::Stream;

std::string streamBytes(Velorin::Buffer &buffer) {
    return std::string(reinterpret_cast<const char *>(buffer.getData()), size_t(buffer.getSize()));
}

// The slots of one element type: the single and array forms of each byte order.
template <class Type>
struct ScalarSlots {
    const char *name;
    char code;
    Type (Stream::*read_big)();
    Type (Stream::*read)();
    int (Stream::*write_big)(Type);
    int (Stream::*write)(Type);
    int (Stream::*read_array_big)(Type *, int);
    int (Stream::*read_array)(Type *, int);
    int (Stream::*write_array_big)(const Type *, int);
    int (Stream::*write_array)(const Type *, int);
    std::vector<Type> values;
};

#define SCALAR_SLOTS(Name, code, ...)                                                          \
    {#Name, code, &Stream::read##Name##Big, &Stream::read##Name, &Stream::write##Name##Big,    \
     &Stream::write##Name, &Stream::read##Name##ArrayBig, &Stream::read##Name##Array,          \
     &Stream::write##Name##ArrayBig, &Stream::write##Name##Array, {__VA_ARGS__}}

template <class Type>
std::string scalarText(Type value) {
    char text[64];
    if constexpr (std::is_floating_point_v<Type>)
        std::snprintf(text, sizeof(text), "%.17g", double(value));
    else if constexpr (std::is_signed_v<Type>)
        std::snprintf(text, sizeof(text), "%lld", static_cast<long long>(value));
    else
        std::snprintf(text, sizeof(text), "%llu", static_cast<unsigned long long>(value));
    return text;
}

// One case: the values in one byte order, written one by one and as an array, then read back
// the same two ways from the bytes Python packed. `rewind` makes the stream's bytes readable
// from the start (a buffer seeks, a file is closed and opened again).
struct ScalarCase {
    std::string label, format;
    std::function<void(Stream &, bool)> write_singles, write_array;
    std::function<std::string(Stream &)> read_singles, read_array;
    std::string expected_text;
};

template <class Type>
void addScalarCases(std::vector<ScalarCase> &cases, const ScalarSlots<Type> &slots) {
    for (bool big : {false, true}) {
        ScalarCase c;
        c.label = std::string(slots.name) + (big ? " big" : " little");
        c.format = std::string(big ? ">" : "<") + std::string(slots.values.size(), slots.code);
        for (Type value : slots.values)
            c.format += " " + scalarText(value);
        std::vector<Type> values = slots.values;
        int n = int(values.size());
        c.write_singles = [=](Stream &s, bool) {
            for (Type value : values)
                EXPECT_EQ((s.*(big ? slots.write_big : slots.write))(value), 1);
        };
        c.write_array = [=](Stream &s, bool) {
            EXPECT_EQ((s.*(big ? slots.write_array_big : slots.write_array))(values.data(), n), 1);
        };
        c.read_singles = [=](Stream &s) {
            std::string text;
            for (int i = 0; i < n; i++)
                text += scalarText((s.*(big ? slots.read_big : slots.read))()) + " ";
            return text;
        };
        c.read_array = [=](Stream &s) {
            std::vector<Type> got(size_t(n), Type(7));
            EXPECT_EQ((s.*(big ? slots.read_array_big : slots.read_array))(got.data(), n), 1);
            std::string text;
            for (Type value : got)
                text += scalarText(value) + " ";
            return text;
        };
        for (Type value : values)
            c.expected_text += scalarText(value) + " ";
        cases.push_back(c);
    }
}

std::vector<ScalarCase> scalarCases() {
    std::vector<ScalarCase> cases;
    addScalarCases<short>(cases, SCALAR_SLOTS(Short, 'h', 0, 1, -2, 0x1234, -32768, 32767));
    addScalarCases<unsigned short>(cases, SCALAR_SLOTS(UShort, 'H', 0, 1, 0x8001, 65535));
    addScalarCases<int>(cases, SCALAR_SLOTS(Int, 'i', 0, -1, 0x01020304, INT32_MIN, INT32_MAX));
    addScalarCases<unsigned int>(cases, SCALAR_SLOTS(UInt, 'I', 0, 0x80000001u, 0xffffffffu));
    addScalarCases<long long>(cases, SCALAR_SLOTS(Long, 'q', 0, -1, 0x0102030405060708ll,
                                                  INT64_MIN, INT64_MAX));
    addScalarCases<float>(cases, SCALAR_SLOTS(Float, 'f', 0.0f, -1.5f, 0.001f, 3.4e38f, 1e-40f));
    addScalarCases<double>(cases, SCALAR_SLOTS(Double, 'd', 0.0, -2.75, 0.1, 1e308, 5e-324));
    return cases;
}

std::vector<std::string> packedCases(const std::vector<ScalarCase> &cases) {
    std::vector<std::string> formats;
    for (const ScalarCase &c : cases)
        formats.push_back(c.format);
    return askOracle("pack", formats);
}

std::string bytesOfHex(const std::string &hex) {
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += char(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

TEST(ClientStream, ScalarSlotsMatchPythonStructOnABuffer) {
    std::vector<ScalarCase> cases = scalarCases();
    std::vector<std::string> packed = packedCases(cases);
    for (size_t i = 0; i < cases.size(); i++) {
        const ScalarCase &c = cases[i];
        SCOPED_TRACE(c.label);
        Ptr<Velorin::Buffer> singles(Velorin::Buffer::create_buffer());
        Ptr<Velorin::Buffer> array(Velorin::Buffer::create_buffer());
        c.write_singles(*singles, false);
        c.write_array(*array, false);
        EXPECT_EQ(hexOf(streamBytes(*singles)), packed[i]);
        EXPECT_EQ(hexOf(streamBytes(*array)), packed[i]);

        Ptr<Velorin::Buffer> from_python(Velorin::Buffer::create_buffer());
        std::string bytes = bytesOfHex(packed[i]);
        EXPECT_EQ(from_python->write(bytes.data(), bytes.size()), bytes.size());
        from_python->seekSet(0);
        EXPECT_EQ(c.read_singles(*from_python), c.expected_text);
        from_python->seekSet(0);
        EXPECT_EQ(c.read_array(*from_python), c.expected_text);
        EXPECT_EQ(from_python->eof(), 1);
    }
}

TEST(ClientStream, EdgeCasesOfTheTypedSlots) {
    Ptr<Velorin::Buffer> buffer(Velorin::Buffer::create_buffer());
    EXPECT_EQ(buffer->writeIntBig(0x01020304), 1);
    EXPECT_EQ(buffer->writeInt(0x01020304), 1);
    EXPECT_EQ(hexOf(streamBytes(*buffer)), "0102030404030201");

    // An empty stream: the quaternion reads as the identity, a single reader as 0.
    buffer->clear();
    Velorin::quat q = buffer->readQuat();
    EXPECT_EQ(q.x, 0.0f);
    EXPECT_EQ(q.y, 0.0f);
    EXPECT_EQ(q.z, 0.0f);
    EXPECT_EQ(q.w, 1.0f);
    EXPECT_EQ(buffer->readInt(), 0);
    Velorin::ivec3 iv = buffer->readIVec3Big();
    EXPECT_EQ(iv.x | iv.y | iv.z, 0);

    // Eight floats: the matrix's first two columns, then the rest of the identity.
    float eight[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(buffer->writeFloatArray(eight, 8), 1);
    buffer->seekSet(0);
    Velorin::mat4 m = buffer->readMat4();
    float expected[16] = {1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 1, 0, 0, 0, 0, 1};
    for (int i = 0; i < 16; i++)
        EXPECT_EQ(m.mat[i], expected[i]) << i;

    // 20 bytes hold two whole longs: reading three fails.
    buffer->clear();
    buffer->resize(20);
    buffer->seekSet(0);
    long long longs[3] = {};
    EXPECT_EQ(buffer->readLongArray(longs, 3), 0);

    // Vectors and matrices round trip in both orders; the big forms reverse each element.
    buffer->clear();
    Velorin::dmat4 dm;
    for (int i = 0; i < 12; i++)
        dm.mat[i] = 0.5 * i - 1.0;
    Velorin::dvec3 dv(1.25, -2.5, 1e300);
    Velorin::vec2 v2(3.5f, -0.125f);
    EXPECT_EQ(buffer->writeDMat4Big(dm), 1);
    EXPECT_EQ(buffer->writeDVec3(dv), 1);
    EXPECT_EQ(buffer->writeVec2Big(v2), 1);
    EXPECT_EQ(buffer->writeIVec4(Velorin::ivec4(1, -2, 3, -4)), 1);
    EXPECT_EQ(buffer->getSize(), 12 * 8 + 3 * 8 + 2 * 4 + 4 * 4);
    EXPECT_EQ(hexOf(streamBytes(*buffer).substr(0, 8)), "bff0000000000000");
    buffer->seekSet(0);
    Velorin::dmat4 dm2 = buffer->readDMat4Big();
    EXPECT_EQ(std::memcmp(dm.mat, dm2.mat, sizeof(dm.mat)), 0);
    Velorin::dvec3 dv2 = buffer->readDVec3();
    EXPECT_EQ(dv2.z, 1e300);
    Velorin::vec2 v22 = buffer->readVec2Big();
    EXPECT_EQ(v22.y, -0.125f);
    Velorin::ivec4 iv4 = buffer->readIVec4();
    EXPECT_EQ(iv4.w, -4);
    // Nothing left: a dmat4 reads as the identity.
    Velorin::dmat4 identity = buffer->readDMat4();
    EXPECT_EQ(identity.mat[0], 1.0);
    EXPECT_EQ(identity.mat[9], 0.0);
}

TEST(ClientStream, StringsAndTheirDamage) {
    Ptr<Velorin::Buffer> buffer(Velorin::Buffer::create_buffer());
    EXPECT_EQ(buffer->writeString("velorin"), 1);
    EXPECT_EQ(hexOf(streamBytes(*buffer)), "0800000076656c6f72696e00");
    buffer->seekSet(0);
    EXPECT_STREQ(buffer->readString().get(), "velorin");
    buffer->seekSet(0);
    char small[4];
    EXPECT_EQ(buffer->readString(small, sizeof(small)), 0);

    // A stored length that is not positive, runs past the end or lacks the terminator.
    const char *damaged[] = {"00000000", "ffffffff", "0900000076656c6f72696e00",
                             "0300000061626364"};
    for (const char *hex : damaged) {
        SCOPED_TRACE(hex);
        buffer->clear();
        std::string bytes = bytesOfHex(hex);
        buffer->write(bytes.data(), bytes.size());
        buffer->seekSet(0);
        const char *message = nullptr;
        try {
            buffer->readString();
        } catch (const char *error) {
            message = error;
        }
        ASSERT_NE(message, nullptr);
        EXPECT_STREQ(message, "Stream::readString(): can't read string\n");
    }
}

TEST(ClientStream, HandlesConversionsAndOwnership) {
    Velorin::Buffer *buffer = Velorin::Buffer::create_buffer();
    ASSERT_NE(buffer, nullptr);
    Stream *one = buffer->getStream(), *two = buffer->getStream();
    EXPECT_NE(one, two);
    EXPECT_TRUE(*one == *two);
    EXPECT_TRUE(*one == *buffer);
    EXPECT_FALSE(*one != *two);

    // The converted handle shares the buffer and leaves it alive when it goes.
    Velorin::Buffer *converted = Velorin::Buffer::create_buffer(one);
    ASSERT_NE(converted, nullptr);
    EXPECT_EQ(converted->writeUShort(0xbeef), 1);
    buffer->seekSet(0);
    EXPECT_EQ(buffer->readUShort(), 0xbeef);
    Velorin::Buffer::release(converted);
    Stream::release(one);
    Stream::release(two);
    EXPECT_EQ(buffer->getSize(), 2);

    // Conversions of the wrong kind, of null and of another buffer.
    EXPECT_EQ(Velorin::File::create_file(buffer), nullptr);
    EXPECT_EQ(Velorin::Socket::create_socket(buffer), nullptr);
    EXPECT_EQ(Velorin::Buffer::create_buffer(nullptr), nullptr);
    EXPECT_EQ(Velorin::File::create_file(nullptr), nullptr);
    Velorin::Buffer *other = Velorin::Buffer::create_buffer();
    EXPECT_TRUE(*other != *buffer);
    Velorin::File *file = Velorin::File::create_file();
    Velorin::File *file_view = Velorin::File::create_file(file);
    ASSERT_NE(file_view, nullptr);
    EXPECT_TRUE(*file_view == *file);
    EXPECT_EQ(file_view->isOpened(), 0);
    EXPECT_EQ(Velorin::Buffer::create_buffer(file), nullptr);
    // Releasing the view keeps the file; an owning handle taken over by hand is not deleted
    // twice (the leak check of the sanitizer build sees the rest).
    Velorin::File::release(file_view);
    EXPECT_EQ(file->isOpened(), 0);
    Velorin::File::release(file);
    Velorin::File::release(nullptr);
    Stream::release(nullptr);
    Velorin::Buffer::release(other);

    // The buffer's bytes copied into another stream and back through the stream slots.
    Velorin::Buffer *copy = Velorin::Buffer::create_buffer();
    buffer->seekSet(0);
    EXPECT_EQ(buffer->readStream(*copy, 2), 2u);
    EXPECT_EQ(copy->getSize(), 2);
    copy->seekSet(0);
    EXPECT_EQ(buffer->writeStream(*copy, 2), 2u);
    EXPECT_EQ(hexOf(streamBytes(*buffer)), "efbeefbe");
    Velorin::Buffer::release(copy);
    Velorin::Buffer::release(buffer);
}

TEST(ClientStream, BufferSizingAndSeeking) {
    Ptr<Velorin::Buffer> buffer(Velorin::Buffer::create_buffer());
    buffer->reserve(10);
    unsigned char *data = buffer->getData();
    ASSERT_NE(data, nullptr);
    // Capacity 21: allocating up to it keeps the storage.
    buffer->allocate(15);
    buffer->resize(21);
    EXPECT_EQ(buffer->getData(), data);
    EXPECT_EQ(buffer->getSize(), 21);
    buffer->clear();
    EXPECT_EQ(buffer->getSize(), 0);
    EXPECT_EQ(buffer->getData(), data);
    EXPECT_EQ(buffer->getc(), -1);
    EXPECT_EQ(buffer->eof(), 1);
    buffer->write("abcdef", 6);
    EXPECT_EQ(buffer->seekEnd(2), 1);
    EXPECT_EQ(buffer->tell(), 4);
    EXPECT_EQ(buffer->getc(), 'e');
    EXPECT_EQ(buffer->seekCur(-3), 1);
    EXPECT_EQ(buffer->getc(), 'c');
    EXPECT_EQ(buffer->seekSet(5), 1);
    EXPECT_EQ(buffer->eof(), 0);
    EXPECT_EQ(buffer->getc(), 'f');
    EXPECT_EQ(buffer->eof(), 1);
    EXPECT_EQ(buffer->flush(), 1);
    EXPECT_EQ(buffer->isOpened(), 1);
}

// One engine run: files through the engine's file system, and buffers' compression in the
// layout Python's zlib reads and writes, with the messages of damaged payloads in the log.
TEST(ClientStream, FilesAndCompressionInAnEngineRun) {
    ClientEngineFolder folder;
    ASSERT_NE(folder.start(), nullptr);
    std::vector<ScalarCase> cases = scalarCases();
    std::vector<std::string> packed = packedCases(cases);

    std::string path = folder.path + "home/stream.bin";
    Ptr<Velorin::File> file(Velorin::File::create_file());
    ASSERT_EQ(file->open(path.c_str(), "wb"), 1);
    EXPECT_EQ(file->isOpened(), 1);
    std::string all;
    for (size_t i = 0; i < cases.size(); i++) {
        cases[i].write_singles(*file, false);
        cases[i].write_array(*file, false);
        all += bytesOfHex(packed[i]) + bytesOfHex(packed[i]);
    }
    file->flush();
    EXPECT_EQ(file->close(), 1);
    EXPECT_EQ(file->isOpened(), 0);
    {
        std::ifstream written(path, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(written)), {});
        EXPECT_EQ(hexOf(bytes), hexOf(all));
    }
    ASSERT_EQ(file->open(path.c_str(), "rb"), 1);
    EXPECT_EQ(std::string(file->getName()).find("stream.bin") != std::string::npos, true);
    EXPECT_EQ(file->getSize(), int(all.size()));
    for (const ScalarCase &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.read_singles(*file), c.expected_text);
        EXPECT_EQ(c.read_array(*file), c.expected_text);
    }
    EXPECT_EQ(file->getc(), -1);
    EXPECT_EQ(file->eof(), 1);
    file->seekSet(1);
    EXPECT_EQ(file->tell(), 1);
    EXPECT_EQ(file->getc(), static_cast<unsigned char>(all[1]));
    // Offsets from the end count back from it, as a buffer's do.
    file->seekEnd(2);
    EXPECT_EQ(file->tell(), int(all.size()) - 2);
    file->seekCur(-3);
    EXPECT_EQ(file->tell(), int(all.size()) - 5);
    EXPECT_EQ(file->getc(), static_cast<unsigned char>(all[all.size() - 5]));
    file->close();

    // Compression: the engine's layout read by Python, Python's decompressed by the engine.
    std::string plain;
    for (int i = 0; i < 3000; i++)
        plain += char((i * 7) % 251);
    Ptr<Velorin::Buffer> source(Velorin::Buffer::create_buffer());
    Ptr<Velorin::Buffer> packed_buffer(Velorin::Buffer::create_buffer());
    source->write(plain.data(), plain.size());
    EXPECT_EQ(source->compress(*packed_buffer), 1);
    std::vector<std::string> inflated = askOracle("inflate", {hexOf(streamBytes(*packed_buffer))});
    EXPECT_EQ(inflated[0], "3000 " + std::to_string(packed_buffer->getSize() - 8) + " " +
                               hexOf(plain));
    Ptr<Velorin::Buffer> round(Velorin::Buffer::create_buffer());
    packed_buffer->seekSet(0);
    EXPECT_EQ(round->decompress(*packed_buffer), 1);
    EXPECT_EQ(streamBytes(*round), plain);
    EXPECT_EQ(round->tell(), 0);

    std::string python = bytesOfHex(askOracle("deflate", {hexOf(plain)})[0]);
    struct Payload {
        const char *label;
        std::string bytes;
        int result;
    } payloads[] = {
        {"python", python, 1},
        {"cut off", python.substr(0, python.size() / 2), 0},
        {"negative length", bytesOfHex("ffffffff") + python.substr(4), 0},
        {"damaged stream", python.substr(0, 10) + std::string(python.size() - 10, 'x'), 0},
    };
    for (const Payload &payload : payloads) {
        SCOPED_TRACE(payload.label);
        Ptr<Velorin::Buffer> src(Velorin::Buffer::create_buffer());
        src->write(payload.bytes.data(), payload.bytes.size());
        src->seekSet(0);
        Ptr<Velorin::Buffer> dest(Velorin::Buffer::create_buffer());
        dest->write("old", 3);
        EXPECT_EQ(dest->decompress(*src), payload.result);
        EXPECT_EQ(streamBytes(*dest), payload.result ? plain : std::string());
    }
    source.clear();
    file.clear();
    Velorin::Engine::shutdown();
    std::vector<std::string> log = engineLogEntries(folder.path + "log.html");
    EXPECT_TRUE(inLogOrder(log, {"e Buffer::decompress(): can't read data",
                                 "e Buffer::decompress(): can't decompress data",
                                 "e Buffer::decompress(): can't decompress data"}));
}

// The oracle's network peer, run beside the test: its lines come through a file as it goes.
class NetworkPeer {
public:
    NetworkPeer() : out(clientTempPath("peer.out")) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        std::vector<std::string> words = {"/usr/bin/python3", CLIENT_ORACLE, "peer"};
        std::vector<char *> argv;
        for (std::string &word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~NetworkPeer() {
        if (pid > 0) {
            int status = -1;
            waitpid(pid, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "network peer";
        }
        unlink(out.c_str());
    }
    NetworkPeer(const NetworkPeer &) = delete;
    NetworkPeer &operator=(const NetworkPeer &) = delete;

    // Line `index` of the peer's report, waiting up to two minutes (far beyond what a loaded
    // machine needs); empty when it never comes.
    std::string line(size_t index) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (std::chrono::steady_clock::now() < deadline) {
            std::ifstream file(out);
            std::vector<std::string> lines;
            std::string text((std::istreambuf_iterator<char>(file)), {});
            size_t start = 0;
            for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
                lines.push_back(text.substr(start, end - start));
            if (lines.size() > index)
                return lines[index];
            usleep(50000);
        }
        ADD_FAILURE() << "no line " << index << " from the network peer";
        return "";
    }
    int port(size_t index) {
        std::string text = line(index);
        size_t space = text.find(' ');
        return space == std::string::npos ? 0 : std::atoi(text.c_str() + space + 1);
    }

private:
    std::string out;
    pid_t pid = -1;
};

TEST(ClientSocket, TypedValuesBothWaysWithAPythonPeer) {
    NetworkPeer peer;

    // A client over TCP.
    int tcp = peer.port(0);
    ASSERT_GT(tcp, 0);
    Ptr<Velorin::Socket> client(Velorin::Socket::create_socket(0));
    EXPECT_EQ(client->isOpened(), 0);
    ASSERT_EQ(client->open("127.0.0.1", tcp), 1);
    EXPECT_EQ(client->nodelay(), 1);
    ASSERT_EQ(client->connect(), 1);
    EXPECT_STREQ(client->getHost(), "127.0.0.1");
    EXPECT_EQ(client->getPort(), tcp);
    EXPECT_EQ(client->writeInt(41), 1);
    EXPECT_EQ(client->writeDoubleBig(-1.25), 1);
    EXPECT_EQ(client->writeString("network"), 1);
    EXPECT_EQ(client->readInt(), 42);
    EXPECT_EQ(client->readDoubleBig(), -2.5);
    EXPECT_STREQ(client->readString().get(), "network");
    EXPECT_EQ(client->close(), 1);

    // A server: the first connection accepted into a socket the test keeps, the second into a
    // handle whose last holder is the slot's own copy, which closes the connection at once.
    int listen = peer.port(1);
    ASSERT_GT(listen, 0);
    Ptr<Velorin::Socket> server(Velorin::Socket::create_socket(0));
    ASSERT_EQ(server->open(listen), 1);
    ASSERT_EQ(server->bind(), 1);
    ASSERT_EQ(server->listen(4), 1);
    Ptr<Velorin::Socket> connection(Velorin::Socket::create_socket(0));
    ASSERT_EQ(server->accept(connection), 1);
    EXPECT_EQ(connection.getCount(), 1);
    EXPECT_STREQ(connection->getHost(), "127.0.0.1");
    EXPECT_EQ(connection->readInt(), 1000);
    EXPECT_EQ(connection->writeInt(1001), 1);
    connection->close();
    EXPECT_EQ(server->accept(Ptr<Velorin::Socket>(Velorin::Socket::create_socket(0))), 1);
    EXPECT_EQ(peer.line(2), "closed");
    // No socket to accept into: nothing is accepted. A view over the client is the client.
    EXPECT_EQ(server->accept(Ptr<Velorin::Socket>()), 0);
    Ptr<Velorin::Socket> view(Velorin::Socket::create_socket(client.get()));
    ASSERT_FALSE(view.isNull());
    EXPECT_TRUE(*view == *client);
    server->close();

    // Datagrams both ways.
    int udp = peer.port(3);
    ASSERT_GT(udp, 0);
    Ptr<Velorin::Socket> datagram(Velorin::Socket::create_socket(1));
    ASSERT_EQ(datagram->open("127.0.0.1", udp), 1);
    EXPECT_EQ(datagram->writeInt(14), 1);
    EXPECT_EQ(datagram->readInt(), 42);
    EXPECT_EQ(datagram->getPort(), udp);
    EXPECT_EQ(peer.line(4), "done");
    // A socket of no known type opens nothing.
    Ptr<Velorin::Socket> unknown(Velorin::Socket::create_socket(7));
    EXPECT_EQ(unknown->open(1), 0);
}

} // namespace
