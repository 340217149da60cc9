#include "sound/VideoFileTheora.h"

#include "corelib/File.h"
#include "corelib/Log.h"
#include "corelib/Vector.h"

#include <theora/theora.h>

#include <cmath>
#include <cstddef>

namespace {

constexpr int THEORA_BLOCK_SIZE = 4096;
constexpr int THEORA_NUM_HEADERS = 3;
// The largest frame accepted, in pixels: the decoder keeps several frames of this size.
constexpr long long THEORA_MAX_PIXELS = 1LL << 24;

/* The integer tables of the RGB form: each channel is (its table sum >> 8) - 256, clamped to
 * [0, 255]. The factors are single-precision values and every entry is truncated toward zero.
 * The shifted sums lie in [-22, 789] (blue at its extremes), inside the clamp table's range.
 */
struct TheoraTables {
    static constexpr int CLAMP_OFFSET = 128;

    int ty[256];
    int tvr[256];
    int tvg[256];
    int tug[256];
    int tub[256];
    unsigned char clamp[1024];

    TheoraTables() {
        for (int i = 0; i < 256; i++) {
            float f = static_cast<float>(i);
            ty[i] = static_cast<int>(f * 297.984f);
            tvr[i] = static_cast<int>(f * 408.576f + 8388.608f);
            tvg[i] = static_cast<int>(100532.23f - f * 208.128f);
            tug[i] = static_cast<int>(f * -100.352f);
            tub[i] = static_cast<int>(f * 516.352f - 5439.488f);
        }
        for (int i = 0; i < 1024; i++) {
            int value = i - CLAMP_OFFSET - 256;
            clamp[i] = static_cast<unsigned char>(value < 0 ? 0 : value > 255 ? 255 : value);
        }
    }

    unsigned char channel(int sum) const { return clamp[(sum >> 8) + CLAMP_OFFSET]; }
};

const TheoraTables &theora_tables() {
    static const TheoraTables tables;
    return tables;
}

/* A frame form: what each chroma sample of a row gives every pixel that shares it (terms, three
 * ints), and a pixel from its luma and those terms.
 */
struct TheoraYUV {
    void chroma(int cb, int cr, int *terms) const {
        terms[0] = cb;
        terms[1] = cr;
    }
    void pixel(unsigned char *dest, int y, const int *terms) const {
        dest[0] = static_cast<unsigned char>(y);
        dest[1] = static_cast<unsigned char>(terms[0]);
        dest[2] = static_cast<unsigned char>(terms[1]);
    }
};

struct TheoraRGB {
    const TheoraTables &t = theora_tables();

    void chroma(int cb, int cr, int *terms) const {
        terms[0] = t.tvr[cr];
        terms[1] = t.tvg[cr] + t.tug[cb];
        terms[2] = t.tub[cb];
    }
    void pixel(unsigned char *dest, int y, const int *terms) const {
        int luma = t.ty[y];
        dest[0] = t.channel(terms[0] + luma);
        dest[1] = t.channel(terms[1] + luma);
        dest[2] = t.channel(terms[2] + luma);
    }
};

} // namespace

struct VideoFileTheora::State {
    ogg_sync_state sync;
    ogg_page page;
    ogg_packet packet;
    ogg_stream_state stream;
    theora_info info;
    theora_comment comment;
    theora_state decoder;
    yuv_buffer yuv;
    int has_sync = 0;
    int has_stream = 0;
    int has_decoder = 0;
    // The chroma column of each luma column, for planes of these luma and chroma widths.
    Vector<int> chroma_x;
    int chroma_planes[2] = {-1, -1};
    // The terms of each chroma sample of the current chroma row (see TheoraYUV).
    Vector<int> chroma_terms;

    // Writes the frame's pixels, each with the chroma at its place in the chroma planes. The
    // terms of a chroma row are made once for all the rows and columns that share it.
    template <class Form>
    void convert(unsigned char *dest, Form form) {
        int width = static_cast<int>(info.width);
        int height = static_cast<int>(info.height);
        int columns = yuv.y_width < width ? yuv.y_width : width;
        int rows = yuv.y_height < height ? yuv.y_height : height;
        update_chroma_columns(columns);
        chroma_terms.resize(yuv.uv_width * 3);
        long long terms_row = -1;
        for (int y = 0; y < rows; y++) {
            long long cy = static_cast<long long>(y) * yuv.uv_height / yuv.y_height;
            if (cy != terms_row) {
                const unsigned char *cb = yuv.u + static_cast<ptrdiff_t>(cy) * yuv.uv_stride;
                const unsigned char *cr = yuv.v + static_cast<ptrdiff_t>(cy) * yuv.uv_stride;
                for (int cx = 0; cx < yuv.uv_width; cx++)
                    form.chroma(cb[cx], cr[cx], &chroma_terms[cx * 3]);
                terms_row = cy;
            }
            const unsigned char *luma = yuv.y + static_cast<ptrdiff_t>(y) * yuv.y_stride;
            unsigned char *row = dest + static_cast<size_t>(y) * width * 3;
            for (int x = 0; x < columns; x++)
                form.pixel(row + x * 3, luma[x], &chroma_terms[chroma_x[x] * 3]);
        }
    }

    void update_chroma_columns(int columns) {
        if (chroma_x.size() == columns && chroma_planes[0] == yuv.y_width &&
            chroma_planes[1] == yuv.uv_width)
            return;
        chroma_x.resize(columns);
        for (int x = 0; x < columns; x++)
            chroma_x[x] = static_cast<int>(static_cast<long long>(x) * yuv.uv_width / yuv.y_width);
        chroma_planes[0] = yuv.y_width;
        chroma_planes[1] = yuv.uv_width;
    }
};

VideoFileTheora::VideoFileTheora() : state(new State()) {}

VideoFileTheora::~VideoFileTheora() {
    clear();
    close_file();
    delete state;
}

void VideoFileTheora::close_file() {
    if (file)
        file->close();
    delete file;
    file = nullptr;
}

int VideoFileTheora::load(const char *name) {
    file = new File();
    if (!file->open(name, "rb")) {
        Log::error("VideoFileTheora::load(): can't open \"%s\" file\n", name);
        close_file();
        return 0;
    }
    if (!init_theora()) {
        close_file();
        return 0;
    }
    return 1;
}

int VideoFileTheora::getWidth() {
    return state->has_decoder ? static_cast<int>(state->info.width) : 0;
}

int VideoFileTheora::getHeight() {
    return state->has_decoder ? static_cast<int>(state->info.height) : 0;
}

/******************************************************************************\
*
* Headers
*
\******************************************************************************/

int VideoFileTheora::init_theora() {
    ogg_sync_init(&state->sync);
    theora_info_init(&state->info);
    theora_comment_init(&state->comment);
    state->has_sync = 1;
    const char *error = find_stream();
    if (error == nullptr)
        error = read_headers();
    if (error == nullptr)
        error = start_decoder();
    if (error) {
        Log::error("%s", error);
        clear();
        return 0;
    }
    return 1;
}

// The beginning-of-stream pages come first: the first stream whose first packet is a Theora
// header is kept, the others are dropped. The first other page ends the search.
const char *VideoFileTheora::find_stream() {
    State &s = *state;
    while (true) {
        int result;
        while ((result = ogg_sync_pageout(&s.sync, &s.page)) != 0) {
            if (result < 0)
                continue;
            if (!ogg_page_bos(&s.page)) {
                if (!s.has_stream)
                    return "VideoFileTheora::init_theora(): can't find theora stream\n";
                ogg_stream_pagein(&s.stream, &s.page);
                return nullptr;
            }
            ogg_stream_state test;
            ogg_stream_init(&test, ogg_page_serialno(&s.page));
            ogg_stream_pagein(&test, &s.page);
            if (!s.has_stream && ogg_stream_packetout(&test, &s.packet) == 1 &&
                theora_decode_header(&s.info, &s.comment, &s.packet) >= 0) {
                s.stream = test;
                s.has_stream = 1;
            } else {
                ogg_stream_clear(&test);
            }
        }
        if (!read_block())
            return "VideoFileTheora::init_theora(): can't read stream\n";
    }
}

const char *VideoFileTheora::read_headers() {
    State &s = *state;
    int headers = 1;
    while (headers < THEORA_NUM_HEADERS) {
        int result;
        while (headers < THEORA_NUM_HEADERS &&
               (result = ogg_stream_packetout(&s.stream, &s.packet)) != 0) {
            if (result < 0)
                return "VideoFileTheora::init_theora(): error parsing theora stream headers\n";
            if (theora_decode_header(&s.info, &s.comment, &s.packet) < 0)
                return "VideoFileTheora::init_theora(): error decoding theora stream headers\n";
            headers++;
        }
        if (headers == THEORA_NUM_HEADERS)
            break;
        if (ogg_sync_pageout(&s.sync, &s.page) > 0)
            ogg_stream_pagein(&s.stream, &s.page);
        else if (!read_block())
            return "VideoFileTheora::init_theora(): can't read stream\n";
    }
    return nullptr;
}

// The decoder allocates its frames from the header's size, which is checked first; a decoder
// that cannot start fails the headers.
const char *VideoFileTheora::start_decoder() {
    State &s = *state;
    long long pixels = static_cast<long long>(s.info.width) * s.info.height;
    if (pixels > THEORA_MAX_PIXELS || s.info.fps_numerator == 0 || s.info.fps_denominator == 0 ||
        theora_decode_init(&s.decoder, &s.info) != 0)
        return "VideoFileTheora::init_theora(): error decoding theora stream headers\n";
    s.has_decoder = 1;
    frame_rate = static_cast<float>(double(s.info.fps_numerator) / s.info.fps_denominator);
    frame_time = static_cast<float>(double(s.info.fps_denominator) / s.info.fps_numerator);
    return nullptr;
}

int VideoFileTheora::read_block() {
    char *buffer = ogg_sync_buffer(&state->sync, THEORA_BLOCK_SIZE);
    if (buffer == nullptr)
        return 0;
    size_t read = file->read(buffer, 1, THEORA_BLOCK_SIZE);
    ogg_sync_wrote(&state->sync, static_cast<long>(read));
    return read != 0;
}

void VideoFileTheora::clear() {
    State &s = *state;
    if (s.has_decoder)
        theora_clear(&s.decoder);
    if (s.has_stream)
        ogg_stream_clear(&s.stream);
    if (s.has_sync) {
        theora_comment_clear(&s.comment);
        theora_info_clear(&s.info);
        ogg_sync_clear(&s.sync);
    }
    s.has_decoder = s.has_stream = s.has_sync = 0;
    frame_rate = 0.0f;
    frame_time = 0.0f;
}

/******************************************************************************\
*
* Frames
*
\******************************************************************************/

// Pages are fed until the stream has a packet; a gap in the stream is passed over.
int VideoFileTheora::next_packet() {
    State &s = *state;
    if (!s.has_decoder)
        return 0;
    while (true) {
        int result = ogg_stream_packetout(&s.stream, &s.packet);
        if (result > 0)
            return 1;
        if (result < 0)
            continue;
        int page = ogg_sync_pageout(&s.sync, &s.page);
        if (page > 0)
            ogg_stream_pagein(&s.stream, &s.page);
        else if (page == 0 && !read_block())
            return 0;
    }
}

int VideoFileTheora::decode_frame(int &picture) {
    picture = 0;
    if (!next_packet())
        return 0;
    if (theora_decode_packetin(&state->decoder, &state->packet) != 0)
        return 1;
    if (theora_decode_YUVout(&state->decoder, &state->yuv) != 0)
        return 0;
    picture = 1;
    return 1;
}

int VideoFileTheora::readFrameYUV(unsigned char *dest) {
    int picture;
    int result = decode_frame(picture);
    if (picture)
        state->convert(dest, TheoraYUV());
    return result;
}

int VideoFileTheora::readFrameRGB(unsigned char *dest) {
    int picture;
    int result = decode_frame(picture);
    if (picture)
        state->convert(dest, TheoraRGB());
    return result;
}

void VideoFileTheora::convertRGB(int y, int cb, int cr, unsigned char *rgb) {
    TheoraRGB form;
    int terms[3];
    form.chroma(cb, cr, terms);
    form.pixel(rgb, y, terms);
}

int VideoFileTheora::skipFrame() {
    if (!next_packet())
        return 0;
    theora_decode_packetin(&state->decoder, &state->packet);
    return 1;
}

float VideoFileTheora::getTime() {
    State &s = *state;
    if (!s.has_decoder)
        return -1.0f;
    return static_cast<float>(theora_granule_time(&s.decoder, s.decoder.granulepos));
}

int VideoFileTheora::seek(float time) {
    if (2.0f * frame_time > std::fabs(getTime() - time))
        return 1;
    clear();
    if (!file->seekSet(0) || !init_theora())
        return 0;
    while (getTime() < time) {
        if (!skipFrame())
            return 0;
    }
    return 1;
}
