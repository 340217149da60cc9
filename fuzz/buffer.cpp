// Fuzz target: Buffer decompression of a compressed block, and the round trip of the input
// through compress and decompress, which must give the input back.

#include "corelib/Buffer.h"
#include "fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Buffer block;
    block.write(data, 1, size);
    block.seekSet(0);
    Buffer unpacked;
    unpacked.decompress(block);

    Buffer original;
    original.write(data, 1, size);
    Buffer packed;
    FUZZ_CHECK(original.compress(packed));
    packed.seekSet(0);
    Buffer restored;
    FUZZ_CHECK(restored.decompress(packed));
    FUZZ_CHECK(restored.getSize() == static_cast<int>(size));
    FUZZ_CHECK(size == 0 || memcmp(restored.getData(), data, size) == 0);
    return 0;
}
