/* FlashCharacterBitmap: a bitmap of the movie's dictionary, held as an image, drawn by the
 * bitmap fills of shapes (it draws nothing placed on its own).
 *
 * The readers take the tag after the character id, with the tag's whole length. JPEG data
 * goes through the clean-up that drops the extra start and end markers some writers put in
 * front (PNG or other data is left to the image loader); JPEG with an alpha plane, and the
 * lossless formats with alpha, give RGBA8 images whose transparent pixels take their
 * neighbours' colours, so that filtered edges do not bleed dark. Lossless colours with alpha
 * are stored premultiplied in the file and held straight.
 *
 * Rules of use:
 * - Declared sizes are checked before anything is allocated: a compressed block may not
 *   inflate to more than zlib can make of its bytes.
 * - A failed reader leaves the image it had (empty unless decoding finished).
 */

#pragma once

#include "flash/FlashCharacter.h"
#include "image/Image.h"

class FlashCharacterBitmap : public FlashCharacter {
public:
    FlashCharacterBitmap(Flash *movie, int id) : FlashCharacter(TYPE_BITMAP, movie, id) {}
    // Reads the id.
    FlashCharacterBitmap(Flash *movie, FlashParser &parser)
        : FlashCharacter(TYPE_BITMAP, movie, parser) {}

    // The tags, each 1, or 0 after an error. length: the tag's length.
    int parseBits(FlashParser &parser, int length);
    int parseBitsJPEG2(FlashParser &parser, int length);
    // DefineBitsJPEG3 (version 3) and DefineBitsJPEG4 (version 4).
    int parse_bits_jpeg(FlashParser &parser, int length, int version);
    int parseBitsLossless(FlashParser &parser, int length);
    int parseBitsLossless2(FlashParser &parser, int length);

    // The JPEG clean-up in place (the length stays): 1, or 0 when the markers run out.
    static int parse_jpeg_data(unsigned char *data, int length);

    Image &getImage() { return image; }
    const Image &getImage() const { return image; }

private:
    int decode(unsigned char *data, int length, const char *function);
    int parse_lossless(FlashParser &parser, int length, int alpha, const char *function);
    void extrude();

    Image image;
};
