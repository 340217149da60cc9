/* ImageFormat: the block codecs of the compressed image formats.
 *
 * Every compressed format is a grid of 4x4-pixel blocks of 8 or 16 bytes. The codecs here
 * encode or decode one 8-byte block at a time: the DXT colour block (BC1, also the colour half
 * of DXT3 and DXT5), the explicit 4-bit alpha block (the alpha half of DXT3 and ATC3), the
 * interpolated block (the alpha half of DXT5 and ATC5, each channel of ATI1 and ATI2) and the
 * EAC block (each channel of EAC1 and EAC2, the alpha half of ETC5), the ETC colour block
 * (ETC1, ETC2, the colour half of ETC5) and the ATC colour block (ATC1, the colour half of ATC3
 * and ATC5); PVRTC levels (PVR4) are coded whole. Four transcoders turn an
 * interpolated block into a colour block and back, in place. The front ends in Image walk a
 * level block by block and pick the codecs per format.
 *
 * Conventions shared by every codec:
 * - Encoders read from the block's first source pixel with a pixel stride and a row stride in
 *   bytes; the channel codecs read one byte per pixel, so a caller points at the channel inside
 *   its pixel (the alpha byte of an RGBA8 pixel, stride 4); the colour encoder reads the first
 *   three bytes of each pixel. Decoders write the same way: one byte per pixel for channels,
 *   R, G, B, A for colour.
 * - Edge blocks: width and height are 1 to 4. An encoder reads only the width x height pixels
 *   given and fills the rest of its block with the first pixel; a decoder writes only
 *   width x height pixels, each decoded from its own position in the full block.
 * - An 8-bit value becomes 4, 5, 6 or 7 bits by v x (2^n - 1) / 255 in single precision plus
 *   0.5, truncated; n bits become 8 by q x 255 / (2^n - 1) in integer division.
 * - Ties in every search keep the earlier candidate; ties between palette entries take the
 *   lower index. Results are exactly reproducible.
 *
 * Rules of use:
 * - The codecs are stateless: they neither fail nor (PVRTC aside) allocate, and any thread may
 *   call them.
 * - An encoder writes exactly its 8 bytes; a decoder accepts any 8 bytes. The PVRTC codecs
 *   work on whole levels instead and allocate their working images.
 * - The EAC and ETC encoders are exhaustive searches and slow (up to thousands of candidate
 *   palettes per block); call them off the frame. The interpolated encoder refines its
 *   endpoints on the decoded palette, a few dozen palettes per block.
 * - The colour half of DXT3 and DXT5 blocks always has four colours: decode it with
 *   alpha_half set. DXT1 blocks use three colours and transparent black when c0 <= c1.
 */

#pragma once

#include <cstddef>

class ImageFormat {
public:
    // How much a difference in each colour channel counts in the colour encoder's errors; the
    // encoders' vector kernels take weights up to 64 per channel.
    struct Weights {
        int red;
        int green;
        int blue;
        int total; // red + green + blue; not used by the block codecs
    };
    static constexpr Weights WEIGHTS = {30, 59, 11, 100};

    virtual ~ImageFormat() = default;

    // DXT colour block: R5G6B5 endpoints c0 and c1, sixteen 2-bit indices.
    static void encode_dxt(unsigned char *block, const unsigned char *src, int width, int height,
                           int pixel_stride, size_t row_stride, const Weights &weights);
    static void decode_dxt(unsigned char *dst, const unsigned char *block, int width, int height,
                           int pixel_stride, size_t row_stride, int alpha_half = 0);

    // Explicit alpha block: sixteen 4-bit values.
    static void encode_alpha4(unsigned char *block, const unsigned char *src, int width, int height,
                              int pixel_stride, size_t row_stride);
    static void decode_alpha4(unsigned char *dst, const unsigned char *block, int width, int height,
                              int pixel_stride, size_t row_stride);

    // Interpolated block: endpoints a0 and a1, sixteen 3-bit indices into six or eight values.
    static void encode_alpha8(unsigned char *block, const unsigned char *src, int width, int height,
                              int pixel_stride, size_t row_stride);
    static void decode_alpha8(unsigned char *dst, const unsigned char *block, int width, int height,
                              int pixel_stride, size_t row_stride);

    // EAC block: base, multiplier and modifier table, sixteen 3-bit indices in column order.
    static void encode_eac(unsigned char *block, const unsigned char *src, int width, int height,
                           int pixel_stride, size_t row_stride);
    static void decode_eac(unsigned char *dst, const unsigned char *block, int width, int height,
                           int pixel_stride, size_t row_stride);

    // ETC colour block (ETC2 RGB, 64 bits big-endian): individual, differential, T, H and
    // planar modes. encode_etc1 writes only individual and differential blocks; both decoders
    // decode every mode into R, G, B.
    static void encode_etc1(unsigned char *block, const unsigned char *src, int width, int height,
                            int pixel_stride, size_t row_stride, const Weights &weights);
    static void encode_etc2(unsigned char *block, const unsigned char *src, int width, int height,
                            int pixel_stride, size_t row_stride, const Weights &weights);
    static void decode_etc1(unsigned char *dst, const unsigned char *block, int width, int height,
                            int pixel_stride, size_t row_stride) {
        decode_etc2(dst, block, width, height, pixel_stride, row_stride);
    }
    static void decode_etc2(unsigned char *dst, const unsigned char *block, int width, int height,
                            int pixel_stride, size_t row_stride);

    // ATC colour block: c0 in 5-5-5 with bit 15 the method, c1 in 5-6-5, sixteen 2-bit
    // indices; method 0 interpolates between c0 and c1, method 1 has black, 2/3 c0, c0 and c1.
    // The decoder writes R, G, B.
    static void encode_atc(unsigned char *block, const unsigned char *src, int width, int height,
                           int pixel_stride, size_t row_stride, const Weights &weights);
    static void decode_atc(unsigned char *dst, const unsigned char *block, int width, int height,
                           int pixel_stride, size_t row_stride);

    // PVRTC 4 bits per pixel, a whole level: padded_width x padded_height (powers of two, at
    // least 8 each) in 8-byte blocks in twiddled order; the level's own width x height pixels
    // are RGBA8, tightly packed. The encoder reads the level tiled over the padded size and
    // allocates its working images; the decoder writes only the width x height pixels. Sizes
    // outside those bounds are refused: nothing is read or written.
    static void encode_pvr4(unsigned char *dst, const unsigned char *src, int padded_width,
                            int padded_height, int width, int height, const Weights &weights);
    static void decode_pvr4(unsigned char *dst, const unsigned char *src, int width, int height,
                            int padded_width, int padded_height);

    // In-place transcoders between an interpolated block and a colour block whose green
    // channel carries the value (DXT) or an ATC colour block.
    static void alpha8_to_dxt(unsigned char *block);
    static void dxt_to_alpha8(unsigned char *block);
    static void alpha8_to_atc(unsigned char *block);
    static void atc_to_alpha8(unsigned char *block);

    // The single-precision factors that round an 8-bit value to 4, 5, 6 and 7 bits, and the
    // conversions between 8 bits and fewer that every codec shares.
    static constexpr float TO_4_BITS = 0.05882353f;
    static constexpr float TO_5_BITS = 0.12156863f;
    static constexpr float TO_6_BITS = 0.24705882f;
    static constexpr float TO_7_BITS = 0.49803922f;

    static constexpr int to_bits(int value, float factor) {
        return int(float(value) * factor + 0.5f);
    }
    static constexpr int from_bits(int value, int bits) { return value * 255 / ((1 << bits) - 1); }

private:
    struct EtcSearch;

    // The sixteen pixels of a block (channels bytes each), position 4y + x, the positions
    // outside width x height repeating the first pixel.
    static void gather(unsigned char *values, int channels, const unsigned char *src, int width,
                       int height, int pixel_stride, size_t row_stride);
    // Writes the width x height covered pixels of sixteen decoded ones.
    static void scatter(unsigned char *dst, const unsigned char *values, int channels, int width,
                        int height, int pixel_stride, size_t row_stride);
};
