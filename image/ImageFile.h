/* ImageFile: the entry point for reading and writing image files.
 *
 * Image::info, Image::load and Image::save hand over to these static functions, which choose a
 * reader or writer by the file name's extension (or, for a block of memory, by its first
 * bytes). No file format is registered yet: every name is an unknown format, reported as
 * such, so callers already see the failures that a real unknown format gives them.
 *
 * Rules of use:
 * - Every load and info clears the image first, so a failed load leaves a cleared image.
 * - save never changes the image; it refuses an image that is not loaded.
 * - info and load with skipped mipmaps accept DDS files only; any other name gives 0 without
 *   a message.
 */

#pragma once

#include <cstddef>

class Image;

class ImageFile {
public:
    virtual ~ImageFile() = default;

    static int info(Image &image, const char *name);
    static int load(Image &image, const char *name);
    static int load(Image &image, const char *name, int skip);
    static int load(Image &image, const void *data, size_t size);
    static int save(const Image &image, const char *name, float quality);
};
