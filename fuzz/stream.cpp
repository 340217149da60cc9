// Fuzz target: the typed readers of Stream over a buffer of outside bytes. The first byte
// (its low bits) chooses an array count, then each following choice byte picks the next
// reader, which consumes the bytes after it.

#include "corelib/Buffer.h"
#include "fuzz/FuzzInput.h"

#include <vector>

namespace {

void readOne(unsigned char choice, int count, Stream &stream) {
    std::vector<long long> values(static_cast<size_t>(count) + 1);
    std::vector<double> reals(static_cast<size_t>(count) + 1);
    char text[64];
    switch (choice % 12) {
    case 0:
        stream.readString();
        break;
    case 1:
        stream.readString(text, static_cast<int>(choice % sizeof(text)));
        break;
    case 2:
        stream.readLine();
        break;
    case 3:
        stream.gets(text, static_cast<int>(choice % sizeof(text)));
        break;
    case 4:
        stream.readToken();
        break;
    case 5:
        stream.readToken(text, static_cast<int>(choice % sizeof(text)));
        break;
    case 6:
        stream.readIntArray(reinterpret_cast<int *>(values.data()), count);
        break;
    case 7:
        stream.readUShortArrayBig(reinterpret_cast<unsigned short *>(values.data()), count);
        break;
    case 8:
        stream.readLongArrayBig(values.data(), count);
        break;
    case 9:
        stream.readDoubleArray(reals.data(), count);
        break;
    case 10:
        stream.readFloatArrayBig(reinterpret_cast<float *>(reals.data()), count);
        break;
    default:
        stream.readDouble();
        stream.readLongBig();
        stream.readUShort();
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzInput input(data, size);
    int count = input.byte() & 63;
    std::string choices = input.text('\n');
    Buffer buffer;
    buffer.write(input.remaining(), 1, input.left());
    buffer.seekSet(0);
    try {
        for (unsigned char choice : choices) {
            readOne(choice, count, buffer);
        }
        buffer.readAll();
    } catch (const char *) {
    }
    return 0;
}
