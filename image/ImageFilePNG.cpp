// ImageFilePNG: the libpng input over File and memory, the error hooks, the read transforms
// and the format mapping.
//
// libpng reports errors by calling our error hook, which leaves with png_longjmp and so skips
// destructors: the functions that call setjmp (pngDecode, pngEncode) and the callbacks hold only
// plain C data, and the C++ objects (the File) live in the callers around them.
#include "image/ImageFilePNG.h"

#include "corelib/File.h"
#include "corelib/Log.h"
#include "image/Image.h"

#include <cstdio>
#include <cstring>

#include <png.h>

namespace {

constexpr int SIGNATURE_SIZE = 8;

// Deflate never expands more than 1032 times, so a file's pixel data can be no larger than
// that many times its bytes.
constexpr double MAX_DEFLATE_RATIO = 1032.0;

[[noreturn]] void error_hook(png_structp png, png_const_charp message) {
    Log::error("ImageFilePNG::error(): %s\n", message);
    png_longjmp(png, 1);
}

void warning_hook(png_structp, png_const_charp message) {
    Log::warning("ImageFilePNG::warning(): %s\n", message);
}

/******************************************************************************\
*
* Input: a File, or a memory block past its signature
*
\******************************************************************************/

struct Input {
    File *file;
    const unsigned char *data;
    size_t size;
    size_t position;
};

void read_data(png_structp png, png_bytep dest, size_t length) {
    Input &input = *static_cast<Input *>(png_get_io_ptr(png));
    if (input.file) {
        if (input.file->read(dest, 1, length) != length)
            png_error(png, "file ends early");
        return;
    }
    if (length > input.size - input.position)
        png_error(png, "data ends early");
    std::memcpy(dest, input.data + input.position, length);
    input.position += length;
}

void write_data(png_structp png, png_bytep data, size_t length) {
    File &file = *static_cast<File *>(png_get_io_ptr(png));
    if (file.write(data, 1, length) != length)
        png_error(png, "can't write");
}

void flush_data(png_structp png) {
    File &file = *static_cast<File *>(png_get_io_ptr(png));
    if (file.flush() != 0)
        png_error(png, "can't write");
}

/******************************************************************************\
*
* Formats
*
\******************************************************************************/

struct Mapping {
    int format;
    int color_type;
    int bit_depth;
};

constexpr Mapping MAPPINGS[] = {
    {Image::IMAGE_FORMAT_R8, PNG_COLOR_TYPE_GRAY, 8},
    {Image::IMAGE_FORMAT_RG8, PNG_COLOR_TYPE_GRAY_ALPHA, 8},
    {Image::IMAGE_FORMAT_RGB8, PNG_COLOR_TYPE_RGB, 8},
    {Image::IMAGE_FORMAT_RGBA8, PNG_COLOR_TYPE_RGB_ALPHA, 8},
    {Image::IMAGE_FORMAT_R16, PNG_COLOR_TYPE_GRAY, 16},
    {Image::IMAGE_FORMAT_RG16, PNG_COLOR_TYPE_GRAY_ALPHA, 16},
    {Image::IMAGE_FORMAT_RGB16, PNG_COLOR_TYPE_RGB, 16},
    {Image::IMAGE_FORMAT_RGBA16, PNG_COLOR_TYPE_RGB_ALPHA, 16},
};

const Mapping *find_format(int format) {
    for (const Mapping &m : MAPPINGS)
        if (m.format == format)
            return &m;
    return nullptr;
}

const Mapping *find_png(int color_type, int bit_depth) {
    for (const Mapping &m : MAPPINGS)
        if (m.color_type == color_type && m.bit_depth == bit_depth)
            return &m;
    return nullptr;
}

/******************************************************************************\
*
* Decoding and encoding, between setjmp and libpng
*
\******************************************************************************/

enum PngResult { FAILED, DONE, NO_READ_STRUCT, NO_INFO_STRUCT, UNSUPPORTED, NO_WRITE_STRUCT };

struct PngHeader {
    png_uint_32 width;
    png_uint_32 height;
    int bit_depth;
    int color_type;
};

void set_transforms(png_structp png, png_infop info, const PngHeader &header) {
    if (header.bit_depth < 8)
        png_set_expand(png);
    if (header.bit_depth == 16)
        png_set_swap(png);
    if (header.color_type == PNG_COLOR_TYPE_PALETTE)
        png_set_expand(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_expand(png);
    double gamma = 0.0;
    if (png_get_gAMA(png, info, &gamma))
        png_set_gamma(png, 2.2, gamma);
}

// Reads the info and the image of an input past its signature; available is the number of
// bytes after the signature. header returns the colour type and depth after the transforms.
PngResult pngDecode(Image &image, Input &input, size_t available, PngHeader &header) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, error_hook,
                                             warning_hook);
    if (!png)
        return NO_READ_STRUCT;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return NO_INFO_STRUCT;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return FAILED;
    }
    png_set_read_fn(png, &input, read_data);
    png_set_sig_bytes(png, SIGNATURE_SIZE);
    png_read_info(png, info);
    png_get_IHDR(png, info, &header.width, &header.height, &header.bit_depth, &header.color_type,
                 nullptr, nullptr, nullptr);
    if (double(header.height) * double(png_get_rowbytes(png, info)) >
        MAX_DEFLATE_RATIO * double(available))
        png_error(png, "image larger than its data");
    set_transforms(png, info, header);
    int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    png_get_IHDR(png, info, &header.width, &header.height, &header.bit_depth, &header.color_type,
                 nullptr, nullptr, nullptr);

    const Mapping *mapping = find_png(header.color_type, header.bit_depth);
    if (!mapping) {
        png_destroy_read_struct(&png, &info, nullptr);
        return UNSUPPORTED;
    }
    if (!image.create2D(int(header.width), int(header.height), mapping->format))
        png_error(png, "can't create image");
    size_t stride = size_t(header.width) * size_t(image.getPixelSize());
    for (int pass = 0; pass < passes; pass++)
        for (png_uint_32 y = 0; y < header.height; y++)
            png_read_row(png, image.getPixels() + stride * y, nullptr);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return DONE;
}

PngResult pngEncode(const Image &image, const Mapping &mapping, File &file) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, error_hook,
                                              warning_hook);
    if (!png)
        return NO_WRITE_STRUCT;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return NO_INFO_STRUCT;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return FAILED;
    }
    png_set_write_fn(png, &file, write_data, flush_data);
    png_set_IHDR(png, info, png_uint_32(image.getWidth()), png_uint_32(image.getHeight()),
                 mapping.bit_depth, mapping.color_type, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    if (mapping.bit_depth == 16)
        png_set_swap(png);
    size_t stride = size_t(image.getWidth()) * size_t(image.getPixelSize());
    for (int y = 0; y < image.getHeight(); y++)
        png_write_row(png, image.getPixels() + stride * size_t(y));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return DONE;
}

// The messages of a failed load; the file form adds the name in " in \"%s\" file" style.
void report(PngResult result, const PngHeader &header, const char *name) {
    char where[1024] = "";
    if (name)
        std::snprintf(where, sizeof(where), " for \"%s\" file", name);
    switch (result) {
    case NO_READ_STRUCT:
        Log::error("ImageFilePNG::load(): can't create read struct%s\n", where);
        break;
    case NO_INFO_STRUCT:
        Log::error("ImageFilePNG::load(): can't create info struct%s\n", where);
        break;
    case UNSUPPORTED:
        if (name)
            Log::error("ImageFilePNG::load(): unsupported format %d %d in \"%s\" file\n",
                       header.color_type, header.bit_depth, name);
        else
            Log::error("ImageFilePNG::load(): unsupported format %d %d\n", header.color_type,
                       header.bit_depth);
        break;
    default:
        if (name)
            Log::error("ImageFilePNG::load(): can't load \"%s\" file\n", name);
        else
            Log::error("ImageFilePNG::load(): can't load image\n");
        break;
    }
}

int finish_load(Image &image, PngResult result, const PngHeader &header, const char *name) {
    if (result == DONE)
        return 1;
    image.clear();
    report(result, header, name);
    return 0;
}

} // namespace

/******************************************************************************\
*
* ImageFilePNG
*
\******************************************************************************/

int ImageFilePNG::load(Image &image, const char *name) {
    image.clear();
    File file;
    if (!file.open(name, "rb")) {
        Log::error("ImageFilePNG::load(): can't open \"%s\" file\n", name);
        return 0;
    }
    unsigned char signature[SIGNATURE_SIZE] = {};
    if (file.read(signature, 1, SIGNATURE_SIZE) != SIGNATURE_SIZE ||
        png_sig_cmp(signature, 0, SIGNATURE_SIZE)) {
        Log::error("ImageFilePNG::load(): wrong signature in \"%s\" file\n", name);
        return 0;
    }
    Input input = {&file, nullptr, 0, 0};
    PngHeader header = {};
    int size = file.getSize();
    size_t available = size > SIGNATURE_SIZE ? size_t(size - SIGNATURE_SIZE) : 0;
    return finish_load(image, pngDecode(image, input, available, header), header, name);
}

int ImageFilePNG::load(Image &image, const void *data, size_t size) {
    image.clear();
    if (!data || size <= SIGNATURE_SIZE - 1) {
        Log::error("ImageFilePNG::load(): wrong source\n");
        return 0;
    }
    const unsigned char *bytes = static_cast<const unsigned char *>(data);
    if (png_sig_cmp(bytes, 0, SIGNATURE_SIZE)) {
        Log::error("ImageFilePNG::load(): wrong signature\n");
        return 0;
    }
    Input input = {nullptr, bytes, size, SIGNATURE_SIZE};
    PngHeader header = {};
    return finish_load(image, pngDecode(image, input, size - SIGNATURE_SIZE, header), header,
                       nullptr);
}

int ImageFilePNG::save(const Image &image, const char *name) {
    if (image.getType() != Image::IMAGE_2D) {
        Log::error("ImageFilePNG::save(): bad image type %s\n", image.getTypeName());
        return 0;
    }
    const Mapping *mapping = find_format(image.getFormat());
    if (!mapping) {
        Log::error("ImageFilePNG::save(): can't save %s format into the \"%s\" file\n",
                   image.getFormatName(), name);
        return 0;
    }
    File file;
    if (!file.open(name, "wb")) {
        Log::error("ImageFilePNG::save(): can't create \"%s\" file\n", name);
        return 0;
    }
    PngResult result = pngEncode(image, *mapping, file);
    int ok = result == DONE && file.flush() == 0;
    if (result == NO_WRITE_STRUCT)
        Log::error("ImageFilePNG::save(): can't create write struct for \"%s\" file\n", name);
    else if (result == NO_INFO_STRUCT)
        Log::error("ImageFilePNG::save(): can't create info struct for \"%s\" file\n", name);
    else if (!ok)
        Log::error("ImageFilePNG::save(): can't save \"%s\" file\n", name);
    return ok;
}
