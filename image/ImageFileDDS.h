/* ImageFileDDS: DirectDraw Surface files, the one format that carries every image type (2D,
 * 3D, Cube, 2D_Array), mipmap chains and the block-compressed formats.
 *
 * A file is the magic "DDS ", a 124-byte header of little-endian words, a 20-byte "DX10"
 * extension header when the pixel format says so, then the whole image in the image's own
 * storage order (each layer with its levels, largest first). Formats come from the FourCC
 * (numeric codes, "DXT1"... and the engine's own "ETC1", "EAC1", "ATC1", "PVR4"...), from the
 * extension's DXGI format or from the bit count and channel masks. Plain 8-bit files are
 * rearranged to R, G, B, A by their masks; the writer stores RGB8 and RGBA8 as B, G, R(, A).
 * 2D_Array images are written with the extension header, everything else without.
 *
 * RGB10A2 keeps R in bits 0 to 9 in memory but is declared with R mask 0x3FF00000 when
 * written, so our own files load back word for word while other tools see R and B exchanged;
 * a file that declares R mask 0x3FF has its R and B exchanged on load.
 *
 * Rules of use:
 * - Every function returns 1, or 0 after logging; a failed load leaves the image cleared.
 * - info reads the header only: the image describes type, format, sizes and levels without
 *   pixel storage.
 * - load with skip gives a 2D image from level skip down; it refuses cube, volume and array
 *   files and a skip that is not below the level count.
 * - A file must hold every byte its header promises; one that ends early is refused before
 *   any pixel storage is allocated.
 * - save checks type and format before it creates the file.
 */

#pragma once

#include <cstdint>

class File;
class Image;

class ImageFileDDS {
public:
    static int info(Image &image, const char *name);
    static int load(Image &image, const char *name);
    static int load(Image &image, const char *name, int skip);
    static int save(const Image &image, const char *name);

    // Byte offset of an 8-bit channel in a pixel by its mask: 0xFF is 0 ... 0xFF000000 is 3,
    // 0 is -1 (no such channel); any other mask is logged and gives 0.
    static int get_offset(uint32_t mask);

private:
    struct Header {
        uint32_t size;
        uint32_t flags;
        uint32_t height;
        uint32_t width;
        uint32_t pitch;
        uint32_t depth;
        uint32_t mipmaps;
        uint32_t reserved[11];
        uint32_t format_size;
        uint32_t format_flags;
        uint32_t fourcc;
        uint32_t bits;
        uint32_t masks[4];
        uint32_t caps;
        uint32_t caps2;
        uint32_t caps3;
        uint32_t caps4;
        uint32_t reserved2;
    };

    struct Extension {
        uint32_t dxgi_format;
        uint32_t dimension;
        uint32_t misc_flag;
        uint32_t array_size;
        uint32_t misc_flags2;
    };

    // Reads the magic, the header and the extension into zeroed records, resolves the image
    // format and applies the depth and mipmap defaults.
    static int read_header(Header &header, Extension &extension, int &format, File &file);
    static int open_header(File &file, const char *name, const char *function, Header &header,
                           Extension &extension, int &format);
    static int create(Image &image, const Header &header, const Extension &extension, int format,
                      int allocate);
    static int read_pixels(Image &image, const Header &header, const Extension &extension,
                           File &file, const char *name);
    static void rearrange(Image &image, const Header &header);
};
