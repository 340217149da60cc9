/* ImageFileJPEG: JPEG files and memory blocks through libjpeg.
 *
 * Loading gives a 2D image of one level: R8 for grey files, RGB8 for colour files. Saving
 * writes level 0 of a 2D R8 or RGB8 image as a baseline JPEG; quality is a float where 1.0 is
 * the best, passed to libjpeg as quality x 100 truncated (0.9 passes 89, 0.5 passes 50).
 *
 * Every message of libjpeg, warnings included, is logged as an error through output_message;
 * a fatal libjpeg error jumps back to the call that started the work, which then fails.
 *
 * Rules of use:
 * - Every function returns 1, or 0 after logging; a failed load leaves the image cleared.
 * - Files that end early load: the reader completes them with an end marker and libjpeg's
 *   warning; an empty input fails.
 * - Each call keeps its libjpeg state to itself, so calls on different images may run on
 *   different threads at once.
 */

#pragma once

#include <cstddef>

class Image;
struct jpeg_common_struct;

class ImageFileJPEG {
public:
    static int load(Image &image, const char *name);
    static int load(Image &image, const void *data, size_t size);
    static int save(const Image &image, const char *name, float quality);

    // The hook libjpeg calls with each of its messages.
    static void output_message(jpeg_common_struct *cinfo);
};
