/* FlashCharacterBitmap: a bitmap of the movie's dictionary, held as an RGBA image, drawn by
 * the bitmap fills of shapes.
 */

#pragma once

#include "flash/FlashCharacter.h"
#include "image/Image.h"

class FlashCharacterBitmap : public FlashCharacter {
public:
    FlashCharacterBitmap(Flash *movie, int id) : FlashCharacter(TYPE_BITMAP, movie, id) {}

    Image &getImage() { return image; }
    const Image &getImage() const { return image; }

private:
    Image image;
};
