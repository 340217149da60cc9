// ImageFileJPEG: the libjpeg source and destination over File and memory, the error hooks,
// and the row loops of loading and saving.
//
// libjpeg reports fatal errors by calling error_exit, which must not return. We leave with
// longjmp, which skips destructors: every function that calls setjmp (jpegDecode, jpegEncode) and
// every callback that libjpeg may leave through holds only plain C data, and the C++ objects (the
// File) live in the callers around them.
#include "image/ImageFileJPEG.h"

#include "corelib/Clamp.h"
#include "corelib/File.h"
#include "corelib/Log.h"
#include "image/Image.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>

namespace {

constexpr size_t BUFFER_SIZE = 4096;

// The jump buffer sits right after libjpeg's error manager, where error_exit finds it.
struct ErrorManager {
    jpeg_error_mgr pub;
    jmp_buf jump;
};

[[noreturn]] void error_exit(j_common_ptr cinfo) {
    (*cinfo->err->output_message)(cinfo);
    longjmp(reinterpret_cast<ErrorManager *>(cinfo->err)->jump, 1);
}

void init_error(ErrorManager &error) {
    jpeg_std_error(&error.pub);
    error.pub.error_exit = error_exit;
    error.pub.output_message = ImageFileJPEG::output_message;
}

/******************************************************************************\
*
* Source: a File or a memory block, 4096 bytes at a time
*
\******************************************************************************/

struct Source {
    jpeg_source_mgr pub;
    File *file;
    const unsigned char *data;
    size_t size;
    size_t position;
    size_t delivered;
    JOCTET buffer[BUFFER_SIZE];
};

size_t read_source(Source &source) {
    if (source.file)
        return source.file->read(source.buffer, 1, BUFFER_SIZE);
    size_t count = source.size - source.position;
    if (count > BUFFER_SIZE)
        count = BUFFER_SIZE;
    std::memcpy(source.buffer, source.data + source.position, count);
    source.position += count;
    return count;
}

void init_source(j_decompress_ptr) {
}

void term_source(j_decompress_ptr) {
}

// At the end of data libjpeg gets an end-of-image marker and a warning, so a file that ends
// early still gives its image; only an input without any byte is an error.
boolean fill_input_buffer(j_decompress_ptr cinfo) {
    Source &source = *reinterpret_cast<Source *>(cinfo->src);
    size_t count = read_source(source);
    if (count == 0) {
        if (source.delivered == 0)
            ERREXIT(cinfo, JERR_INPUT_EMPTY);
        WARNMS(cinfo, JWRN_JPEG_EOF);
        source.buffer[0] = 0xFF;
        source.buffer[1] = JPEG_EOI;
        count = 2;
    }
    source.delivered += count;
    source.pub.next_input_byte = source.buffer;
    source.pub.bytes_in_buffer = count;
    return TRUE;
}

void skip_input_data(j_decompress_ptr cinfo, long num_bytes) {
    if (num_bytes <= 0)
        return;
    jpeg_source_mgr &pub = *cinfo->src;
    size_t count = size_t(num_bytes);
    while (count > pub.bytes_in_buffer) {
        count -= pub.bytes_in_buffer;
        fill_input_buffer(cinfo);
    }
    pub.next_input_byte += count;
    pub.bytes_in_buffer -= count;
}

void init_source_mgr(Source &source, File *file, const void *data, size_t size) {
    source.pub.init_source = init_source;
    source.pub.fill_input_buffer = fill_input_buffer;
    source.pub.skip_input_data = skip_input_data;
    source.pub.resync_to_restart = jpeg_resync_to_restart;
    source.pub.term_source = term_source;
    source.pub.next_input_byte = nullptr;
    source.pub.bytes_in_buffer = 0;
    source.file = file;
    source.data = static_cast<const unsigned char *>(data);
    source.size = size;
    source.position = 0;
    source.delivered = 0;
}

/******************************************************************************\
*
* Destination: a File, 4096 bytes at a time
*
\******************************************************************************/

struct Destination {
    jpeg_destination_mgr pub;
    File *file;
    JOCTET buffer[BUFFER_SIZE];
};

void write_destination(j_compress_ptr cinfo, size_t count) {
    Destination &destination = *reinterpret_cast<Destination *>(cinfo->dest);
    if (destination.file->write(destination.buffer, 1, count) != count)
        ERREXIT(cinfo, JERR_FILE_WRITE);
    destination.pub.next_output_byte = destination.buffer;
    destination.pub.free_in_buffer = BUFFER_SIZE;
}

void init_destination(j_compress_ptr cinfo) {
    Destination &destination = *reinterpret_cast<Destination *>(cinfo->dest);
    destination.pub.next_output_byte = destination.buffer;
    destination.pub.free_in_buffer = BUFFER_SIZE;
}

boolean empty_output_buffer(j_compress_ptr cinfo) {
    write_destination(cinfo, BUFFER_SIZE);
    return TRUE;
}

void term_destination(j_compress_ptr cinfo) {
    write_destination(cinfo, BUFFER_SIZE - cinfo->dest->free_in_buffer);
}

/******************************************************************************\
*
* Decoding and encoding, between setjmp and libjpeg
*
\******************************************************************************/

enum JpegResult { JPEG_FAILED, JPEG_DONE, JPEG_UNSUPPORTED };

JpegResult jpegDecode(Image &image, Source &source) {
    jpeg_decompress_struct cinfo;
    ErrorManager error;
    init_error(error);
    cinfo.err = &error.pub;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return JPEG_FAILED;
    }
    jpeg_create_decompress(&cinfo);
    cinfo.src = &source.pub;
    jpeg_read_header(&cinfo, TRUE);
    jpeg_start_decompress(&cinfo);

    int format = -1;
    if (cinfo.output_components == 1)
        format = Image::IMAGE_FORMAT_R8;
    else if (cinfo.output_components == 3)
        format = Image::IMAGE_FORMAT_RGB8;
    if (format < 0) {
        jpeg_destroy_decompress(&cinfo);
        return JPEG_UNSUPPORTED;
    }
    if (!image.create2D(int(cinfo.output_width), int(cinfo.output_height), format)) {
        jpeg_destroy_decompress(&cinfo);
        return JPEG_FAILED;
    }
    size_t stride = size_t(cinfo.output_width) * size_t(cinfo.output_components);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = image.getPixels() + stride * cinfo.output_scanline;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return JPEG_DONE;
}

JpegResult jpegEncode(const Image &image, File &file, int quality) {
    jpeg_compress_struct cinfo;
    ErrorManager error;
    init_error(error);
    cinfo.err = &error.pub;
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&cinfo);
        return JPEG_FAILED;
    }
    jpeg_create_compress(&cinfo);
    Destination destination;
    destination.pub.init_destination = init_destination;
    destination.pub.empty_output_buffer = empty_output_buffer;
    destination.pub.term_destination = term_destination;
    destination.file = &file;
    cinfo.dest = &destination.pub;

    int grey = image.getFormat() == Image::IMAGE_FORMAT_R8;
    cinfo.image_width = JDIMENSION(image.getWidth());
    cinfo.image_height = JDIMENSION(image.getHeight());
    cinfo.input_components = grey ? 1 : 3;
    cinfo.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    size_t stride = size_t(cinfo.image_width) * size_t(cinfo.input_components);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPLE *>(image.getPixels()) + stride * cinfo.next_scanline;
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return JPEG_DONE;
}

// Quality 0.9 as a float lies just below 0.9; the product is taken in double precision so that
// it truncates to 89 on every machine (single precision would round it up to 90). A NaN
// quality is the lowest.
int to_quality(float quality) {
    return int(clampRange(double(quality) * 100.0, 1.0, 100.0));
}

} // namespace

/******************************************************************************\
*
* ImageFileJPEG
*
\******************************************************************************/

void ImageFileJPEG::output_message(jpeg_common_struct *cinfo) {
    char buffer[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, buffer);
    Log::error("ImageFileJPEG::output_message(): %s\n", buffer);
}

int ImageFileJPEG::load(Image &image, const char *name) {
    image.clear();
    File file;
    if (!file.open(name, "rb")) {
        Log::error("ImageFileJPEG::load(): can't open \"%s\" file\n", name);
        return 0;
    }
    Source source;
    init_source_mgr(source, &file, nullptr, 0);
    JpegResult result = jpegDecode(image, source);
    if (result == JPEG_DONE)
        return 1;
    image.clear();
    if (result == JPEG_UNSUPPORTED)
        Log::error("ImageFileJPEG::load(): unsupported format in \"%s\" file\n", name);
    else
        Log::error("ImageFileJPEG::load(): can't load \"%s\" file\n", name);
    return 0;
}

int ImageFileJPEG::load(Image &image, const void *data, size_t size) {
    image.clear();
    if (!data || size <= 3) {
        Log::error("ImageFileJPEG::load(): wrong source\n");
        return 0;
    }
    Source source;
    init_source_mgr(source, nullptr, data, size);
    JpegResult result = jpegDecode(image, source);
    if (result == JPEG_DONE)
        return 1;
    image.clear();
    if (result == JPEG_UNSUPPORTED)
        Log::error("ImageFileJPEG::load(): unsupported format\n");
    else
        Log::error("ImageFileJPEG::load(): can't load image\n");
    return 0;
}

int ImageFileJPEG::save(const Image &image, const char *name, float quality) {
    if (image.getType() != Image::IMAGE_2D) {
        Log::error("ImageFileJPEG::save(): bad image type %s\n", image.getTypeName());
        return 0;
    }
    int format = image.getFormat();
    if (format != Image::IMAGE_FORMAT_R8 && format != Image::IMAGE_FORMAT_RGB8) {
        Log::error("ImageFileJPEG::save(): can't save %s format into the \"%s\" file\n",
                   image.getFormatName(), name);
        return 0;
    }
    File file;
    if (!file.open(name, "wb")) {
        Log::error("ImageFileJPEG::save(): can't create \"%s\" file\n", name);
        return 0;
    }
    if (jpegEncode(image, file, to_quality(quality)) != JPEG_DONE || file.flush() != 0) {
        Log::error("ImageFileJPEG::save(): can't save \"%s\" file\n", name);
        return 0;
    }
    return 1;
}
