#include "sound/VideoFileTheora.h"

#include "corelib/File.h"
#include "corelib/Log.h"
#include "corelib/Vector.h"

#include <theora/theora.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <emmintrin.h>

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

// The chroma's share of the red, green and blue sums of the pixels that share a chroma sample.
inline int theora_red(const TheoraTables &t, int, int cr) {
    return t.tvr[cr];
}
inline int theora_green(const TheoraTables &t, int cb, int cr) {
    return t.tvg[cr] + t.tug[cb];
}
inline int theora_blue(const TheoraTables &t, int cb, int) {
    return t.tub[cb];
}

inline void theora_rgb(const TheoraTables &t, unsigned char *dest, int y, int red, int green,
                       int blue) {
    int luma = t.ty[y];
    dest[0] = t.channel(red + luma);
    dest[1] = t.channel(green + luma);
    dest[2] = t.channel(blue + luma);
}

// One channel of eight pixels from the luma's table entries and the channel's chroma terms:
// the terms of four chroma samples each shared by two pixels (shift 1), or of eight (shift 0).
inline __m128i theora_channel8(const __m128i *luma, const int *terms, int shift) {
    __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i *>(terms));
    __m128i low, high;
    if (shift) {
        low = _mm_unpacklo_epi32(first, first);
        high = _mm_unpackhi_epi32(first, first);
    } else {
        low = first;
        high = _mm_loadu_si128(reinterpret_cast<const __m128i *>(terms + 4));
    }
    const __m128i bias = _mm_set1_epi32(256);
    low = _mm_sub_epi32(_mm_srai_epi32(_mm_add_epi32(low, luma[0]), 8), bias);
    high = _mm_sub_epi32(_mm_srai_epi32(_mm_add_epi32(high, luma[1]), 8), bias);
    return _mm_packs_epi32(low, high);
}

// The red, green and blue terms of four chroma samples, computed as their tables were built
// (single-precision products and sums, truncated), so they equal the tables' entries.
inline void theora_terms4(const unsigned char *cb, const unsigned char *cr, int *red, int *green,
                          int *blue) {
    auto four = [](const unsigned char *bytes) {
        int value;
        memcpy(&value, bytes, 4);
        const __m128i zero = _mm_setzero_si128();
        __m128i wide = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(value), zero), zero);
        return _mm_cvtepi32_ps(wide);
    };
    auto table = [](__m128 value, float factor, float offset) {
        return _mm_cvttps_epi32(
            _mm_add_ps(_mm_mul_ps(value, _mm_set1_ps(factor)), _mm_set1_ps(offset)));
    };
    __m128 u = four(cb), v = four(cr);
    __m128i tvg =
        _mm_cvttps_epi32(_mm_sub_ps(_mm_set1_ps(100532.23f), _mm_mul_ps(v, _mm_set1_ps(208.128f))));
    __m128i tug = _mm_cvttps_epi32(_mm_mul_ps(u, _mm_set1_ps(-100.352f)));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(red), table(v, 408.576f, 8388.608f));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(green), _mm_add_epi32(tvg, tug));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(blue), table(u, 516.352f, -5439.488f));
}

// Four pixels held as R, G, B, 0 each: two 8-byte stores of six bytes, the last two bytes of
// each written over by what follows (x86 is little-endian).
inline void theora_store4(unsigned char *dest, __m128i pixels) {
    uint64_t low = static_cast<uint64_t>(_mm_cvtsi128_si64(pixels));
    uint64_t high = static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(pixels, pixels)));
    uint64_t first = (low & 0xffffff) | ((low >> 8) & 0xffffff000000);
    uint64_t second = (high & 0xffffff) | ((high >> 8) & 0xffffff000000);
    memcpy(dest, &first, 8);
    memcpy(dest + 6, &second, 8);
}

/* Eight pixels with SSE2. The luma's table entry is computed as the table was built: the same
 * single-precision product, truncated, so the result is the table's to the bit; the saturating
 * packs are the clamp. dest needs two bytes of room after the 24 (see theora_store4).
 */
inline void theora_rgb8(unsigned char *dest, const unsigned char *luma, const int *const terms[3],
                        int shift) {
    const __m128i zero = _mm_setzero_si128();
    __m128i y16 = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(luma)), zero);
    const __m128 factor = _mm_set1_ps(297.984f);
    __m128i ty[2] = {
        _mm_cvttps_epi32(_mm_mul_ps(_mm_cvtepi32_ps(_mm_unpacklo_epi16(y16, zero)), factor)),
        _mm_cvttps_epi32(_mm_mul_ps(_mm_cvtepi32_ps(_mm_unpackhi_epi16(y16, zero)), factor))};
    __m128i red = theora_channel8(ty, terms[0], shift);
    __m128i green = theora_channel8(ty, terms[1], shift);
    __m128i blue = theora_channel8(ty, terms[2], shift);
    __m128i rg = _mm_unpacklo_epi8(_mm_packus_epi16(red, zero), _mm_packus_epi16(green, zero));
    __m128i bx = _mm_unpacklo_epi8(_mm_packus_epi16(blue, zero), zero);
    theora_store4(dest, _mm_unpacklo_epi16(rg, bx));
    theora_store4(dest + 12, _mm_unpackhi_epi16(rg, bx));
}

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
    // The red, green and blue terms of each chroma sample of the current chroma row.
    Vector<int> terms[3];

    // Calls row (luma, cb, cr, chroma row, frame row, columns) for every row of the frame;
    // cb and cr start the chroma row, which places maps the columns into.
    template <class Row>
    void for_each_row(unsigned char *dest, Row row) {
        int width = static_cast<int>(info.width);
        int height = static_cast<int>(info.height);
        int columns = yuv.y_width < width ? yuv.y_width : width;
        int rows = yuv.y_height < height ? yuv.y_height : height;
        update_chroma_columns(columns);
        for (int y = 0; y < rows; y++) {
            long long cy = static_cast<long long>(y) * yuv.uv_height / yuv.y_height;
            row(yuv.y + static_cast<ptrdiff_t>(y) * yuv.y_stride,
                yuv.u + static_cast<ptrdiff_t>(cy) * yuv.uv_stride,
                yuv.v + static_cast<ptrdiff_t>(cy) * yuv.uv_stride, cy,
                dest + static_cast<size_t>(y) * width * 3, columns);
        }
    }

    void convert_yuv(unsigned char *dest) {
        for_each_row(dest,
                     [&](const unsigned char *luma, const unsigned char *cb,
                         const unsigned char *cr, long long, unsigned char *out, int columns) {
                         const int *places = chroma_x.get();
                         for (int x = 0; x < columns; x++) {
                             out[x * 3] = luma[x];
                             out[x * 3 + 1] = cb[places[x]];
                             out[x * 3 + 2] = cr[places[x]];
                         }
                     });
    }

    // The terms of a chroma row are made once for all the rows and columns that share it.
    void convert_rgb(unsigned char *dest) {
        const TheoraTables &t = theora_tables();
        long long terms_row = -1;
        for_each_row(dest,
                     [&](const unsigned char *luma, const unsigned char *cb,
                         const unsigned char *cr, long long cy, unsigned char *out, int columns) {
                         if (cy != terms_row) {
                             update_terms(t, cb, cr);
                             terms_row = cy;
                         }
                         convert_rgb_row(t, out, luma, columns);
                     });
    }

    void update_terms(const TheoraTables &t, const unsigned char *cb, const unsigned char *cr) {
        for (Vector<int> &plane : terms)
            plane.resize(yuv.uv_width);
        int *red = terms[0].get(), *green = terms[1].get(), *blue = terms[2].get();
        int cx = 0;
        for (; cx + 4 <= yuv.uv_width; cx += 4)
            theora_terms4(cb + cx, cr + cx, red + cx, green + cx, blue + cx);
        for (; cx < yuv.uv_width; cx++) {
            red[cx] = theora_red(t, cb[cx], cr[cx]);
            green[cx] = theora_green(t, cb[cx], cr[cx]);
            blue[cx] = theora_blue(t, cb[cx], cr[cx]);
        }
    }

    /* Theora's chroma planes are as wide as the luma plane or half as wide, so a row goes eight
     * pixels at a time through theora_rgb8, whose stores run two bytes past the group into what
     * the next group writes; the row's last pixels, with nothing of the row after them, take
     * the one-pixel path. Locals hold what the loops read, since their byte stores could alias
     * any member.
     */
    void convert_rgb_row(const TheoraTables &t, unsigned char *out, const unsigned char *luma,
                         int columns) {
        const int *red = terms[0].get(), *green = terms[1].get(), *blue = terms[2].get();
        const int *places = chroma_x.get();
        int shift = yuv.uv_width == yuv.y_width ? 0 : yuv.uv_width * 2 == yuv.y_width ? 1 : -1;
        int x = 0;
        for (; shift >= 0 && x + 8 < columns; x += 8) {
            int cx = x >> shift;
            const int *eight[3] = {red + cx, green + cx, blue + cx};
            theora_rgb8(out + x * 3, luma + x, eight, shift);
        }
        for (; x < columns; x++) {
            int cx = places[x];
            theora_rgb(t, out + x * 3, luma[x], red[cx], green[cx], blue[cx]);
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
        state->convert_yuv(dest);
    return result;
}

int VideoFileTheora::readFrameRGB(unsigned char *dest) {
    int picture;
    int result = decode_frame(picture);
    if (picture)
        state->convert_rgb(dest);
    return result;
}

void VideoFileTheora::convertRGB(int y, int cb, int cr, unsigned char *rgb) {
    const TheoraTables &t = theora_tables();
    theora_rgb(t, rgb, y, theora_red(t, cb, cr), theora_green(t, cb, cr), theora_blue(t, cb, cr));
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
