// Fuzz target: Buffer, the in-memory stream, and its compressed blocks. The input is a byte
// program run on one buffer beside a model of its bytes and position: each step is an operation
// byte and two argument bytes (a signed 16-bit number), and writes take their bytes from the
// input that follows. After every step the buffer must hold what the model holds. Further steps
// pack the content and unpack it again, whole or with its block damaged: a stored size made
// negative, too large for its data or past the bytes that follow, or a byte of the zlib stream
// changed. Unpacking must give the content back or refuse the block and leave the buffer
// empty. Whatever the program leaves unread is unpacked as a block of its own.
//
// Packing starts a zlib stream, which sets up some 256 KB of tables: a program packs once at
// most (MAX_REPACKS), so that an input stays fast whatever its length.

#include "corelib/Buffer.h"
#include "fuzz/FuzzInput.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr int MAX_REPACKS = 1;

// The model: the bytes a buffer must hold (-1 where resize grew it and nothing was written
// yet) and its position.
struct Model {
    std::vector<int> bytes;
    int position = 0;

    void seek(long long to) {
        position = int(std::clamp(to, 0LL, static_cast<long long>(bytes.size())));
    }
};

void checkModel(Buffer &buffer, const Model &model) {
    FUZZ_CHECK(buffer.getSize() == int(model.bytes.size()));
    FUZZ_CHECK(buffer.tell() == model.position);
    FUZZ_CHECK(buffer.eof() == (model.position >= int(model.bytes.size())));
    for (size_t i = 0; i < model.bytes.size(); i++)
        FUZZ_CHECK(model.bytes[i] < 0 || buffer.getData()[i] == model.bytes[i]);
}

void write(Buffer &buffer, Model &model, const uint8_t *bytes, size_t count) {
    FUZZ_CHECK(buffer.write(bytes, 1, count) == count);
    for (size_t i = 0; i < count; i++, model.position++) {
        if (model.position < int(model.bytes.size()))
            model.bytes[size_t(model.position)] = bytes[i];
        else
            model.bytes.push_back(bytes[i]);
    }
}

void read(Buffer &buffer, Model &model, size_t size, size_t count) {
    std::vector<uint8_t> out(size * count + 1);
    size_t available = model.bytes.size() - size_t(model.position);
    size_t expected = size == 0 ? 0 : std::min(size * count, available) / size;
    FUZZ_CHECK(buffer.read(out.data(), size, count) == expected);
    size_t copied = size == 0 ? 0 : std::min(size * count, available);
    for (size_t i = 0; i < copied; i++) {
        int known = model.bytes[size_t(model.position) + i];
        FUZZ_CHECK(known < 0 || out[i] == known);
    }
    model.position += int(copied);
}

// Bytes that deflate cannot shrink, so that a block passes the 4096 bytes unpacked on the stack.
void writeNoise(Buffer &buffer, Model &model, int count, unsigned int seed) {
    std::vector<uint8_t> noise(static_cast<size_t>(count));
    for (uint8_t &byte : noise) {
        seed = seed * 1664525u + 1013904223u;
        byte = uint8_t(seed >> 24);
    }
    write(buffer, model, noise.data(), noise.size());
}

// The content packed, damaged by how (0 none; 1, 2: the stored unpacked or packed size set to
// value; 3: a byte of the stream changed), then unpacked into a buffer of its own.
void repack(const Buffer &buffer, int how, int value) {
    Buffer packed;
    FUZZ_CHECK(buffer.compress(packed));
    if (how == 1 || how == 2) {
        packed.seekSet(how == 1 ? 0 : 4);
        packed.writeInt(value);
    } else if (how == 3 && packed.getSize() > 8) {
        packed.getData()[8 + unsigned(value) % unsigned(packed.getSize() - 8)] ^= 0x5a;
    }
    packed.seekSet(0);
    Buffer unpacked;
    unpacked.write("old", 1, 3);
    if (!unpacked.decompress(packed)) {
        FUZZ_CHECK(unpacked.getSize() == 0 && unpacked.tell() == 0);
        FUZZ_CHECK(how != 0);
        return;
    }
    FUZZ_CHECK(unpacked.tell() == 0);
    if (how == 0 || how == 3) {
        FUZZ_CHECK(unpacked.getSize() == buffer.getSize());
        FUZZ_CHECK(buffer.getSize() == 0 || std::memcmp(unpacked.getData(), buffer.getData(),
                                                        size_t(buffer.getSize())) == 0);
    }
}

void step(Buffer &buffer, Model &model, FuzzInput &input, int &repacks) {
    int operation = input.byte() % 12;
    int low = input.byte();
    int value = int16_t(uint16_t(low | input.byte() << 8));
    size_t count = size_t(value < 0 ? -value : value) % 512;
    switch (operation) {
    case 0: {
        count = std::min(count, input.left());
        write(buffer, model, input.remaining(), count);
        input.skip(count);
        break;
    }
    case 1:
        read(buffer, model, size_t(low % 9), count / 8);
        break;
    case 2:
        buffer.seekSet(value);
        model.seek(value);
        break;
    case 3:
        buffer.seekEnd(value);
        model.seek(static_cast<long long>(model.bytes.size()) - value);
        break;
    case 4:
        buffer.seekCur(value);
        model.seek(static_cast<long long>(model.position) + value);
        break;
    case 5: {
        int size = value % 2048;
        buffer.resize(size);
        model.bytes.resize(size_t(size < 0 ? 0 : size), -1);
        model.position = std::min(model.position, int(model.bytes.size()));
        break;
    }
    case 6:
        if (low & 1)
            buffer.allocate(value);
        else
            buffer.reserve(value);
        break;
    case 7: {
        int got = buffer.getc();
        if (model.position == int(model.bytes.size())) {
            FUZZ_CHECK(got == -1);
        } else {
            int known = model.bytes[size_t(model.position++)];
            FUZZ_CHECK(known < 0 ? got >= 0 && got < 256 : got == known);
        }
        break;
    }
    case 8:
        buffer.clear();
        model = Model();
        break;
    case 9:
        writeNoise(buffer, model, int(count) * 16, unsigned(value));
        break;
    default:
        // Sizes far past the data as well as near it.
        if (repacks++ < MAX_REPACKS)
            repack(buffer, low % 4, operation == 10 ? value : int(unsigned(value) * 65537u));
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzInput input(data, size);
    int steps = input.byte() % 32;
    Buffer buffer;
    Model model;
    int repacks = 0;
    for (int i = 0; i < steps && input.left() > 0; i++) {
        step(buffer, model, input, repacks);
        checkModel(buffer, model);
    }

    Buffer block;
    block.write(input.remaining(), 1, input.left());
    block.seekSet(0);
    Buffer unpacked;
    unpacked.decompress(block);
    repack(block, 0, 0);
    return 0;
}
