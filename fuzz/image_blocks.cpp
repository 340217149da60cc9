// Fuzz target: every block decoder and transcoder of ImageFormat on outside bytes. The first
// byte chooses the covered width and height of an edge block (1 to 4 each); every following
// 8 bytes are one block, decoded by each codec into a buffer of exactly the covered pixels, then
// put through each transcoder and decoded again. The same bytes also decode as one PVR4 level.
#include "image/ImageFormat.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

void decodeAll(const unsigned char *block, int width, int height) {
    const int pixel = 4;
    const size_t row = size_t(width * pixel);
    std::vector<unsigned char> rgba(row * size_t(height));
    ImageFormat::decode_dxt(rgba.data(), block, width, height, pixel, row);
    ImageFormat::decode_dxt(rgba.data(), block, width, height, pixel, row, 1);
    ImageFormat::decode_alpha4(rgba.data() + 3, block, width, height, pixel, row);
    ImageFormat::decode_alpha8(rgba.data() + 3, block, width, height, pixel, row);
    ImageFormat::decode_eac(rgba.data() + 3, block, width, height, pixel, row);
    ImageFormat::decode_etc2(rgba.data(), block, width, height, pixel, row);
    ImageFormat::decode_atc(rgba.data(), block, width, height, pixel, row);
}

// The blocks as a whole PVR4 level: the largest padded square (8, 16 or 32 pixels) whose blocks
// the input holds, the level itself up to 3 pixels narrower and lower than it.
void decodePvr4(const uint8_t *blocks, size_t size, int shrink) {
    int padded = 0;
    for (int side : {8, 16, 32})
        if (size_t(side / 4) * size_t(side / 4) * 8 <= size)
            padded = side;
    if (!padded)
        return;
    int width = padded - (shrink & 3), height = padded - (shrink >> 2 & 3);
    std::vector<unsigned char> rgba(size_t(width) * size_t(height) * 4);
    ImageFormat::decode_pvr4(rgba.data(), blocks, width, height, padded, padded);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1)
        return 0;
    int width = 1 + (data[0] & 3), height = 1 + (data[0] >> 2 & 3);
    decodePvr4(data + 1, size - 1, data[0]);
    for (size_t offset = 1; offset + 8 <= size; offset += 8) {
        unsigned char block[8];
        memcpy(block, data + offset, 8);
        decodeAll(block, width, height);
        for (void (*transcode)(unsigned char *) :
             {ImageFormat::alpha8_to_dxt, ImageFormat::dxt_to_alpha8, ImageFormat::alpha8_to_atc,
              ImageFormat::atc_to_alpha8}) {
            unsigned char copy[8];
            memcpy(copy, block, 8);
            transcode(copy);
            decodeAll(copy, width, height);
        }
    }
    return 0;
}
