/*
 * Turns characters into textured quads with FreeType. A face loads its file and keeps one glyph
 * cache per pixel size; the public measuring and drawing calls take the face's lock, fetch the
 * cache and copy the current spacings into it. Drawing first makes the text's missing glyphs,
 * packing their coverage at a moving pen, and only then walks the text again to emit quads. The
 * caches of a face share one FreeType face and its single glyph slot, so the character size is set
 * before each load and the slot is read before the next one.
 */
#include "gui/FontTTFFace.h"

#include "corelib/File.h"
#include "corelib/Log.h"
#include "corelib/String.h"
#include "gui/FontText.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Made by the first face and kept for the whole process.
FT_Library library = nullptr;

// Codes that the text loops handle apart from ordinary glyphs. measure and draw must treat them
// alike, or a text would no longer fill the box measured for it.
constexpr unsigned int CODE_TAB = 9;
constexpr unsigned int CODE_LF = 10;
constexpr unsigned int CODE_CR = 13;
constexpr unsigned int CODE_ESC = 27;
constexpr unsigned int CODE_SPACE = 32;

// The library is opened by the first face and reused, while the version is compared for every new
// face. After a failed start the pointer is null again, so the next face retries; after a version
// mismatch the library stays open but no face loads.
int openLibrary() {
    if (library == nullptr && FT_Init_FreeType(&library) != 0) {
        library = nullptr;
        Log::error("FontTTF::FontTTF(): can't initialize library\n");
        return 0;
    }
    FT_Int major = 0, minor = 0, patch = 0;
    FT_Library_Version(library, &major, &minor, &patch);
    if (major != FREETYPE_MAJOR || minor != FREETYPE_MINOR || patch != FREETYPE_PATCH) {
        Log::error("FontTTF::FontTTF(): wrong version %d.%d.%d\n", major, minor, patch);
        return 0;
    }
    return 1;
}

// Reads the whole file into data. An empty file passes with 1 but leaves no bytes, so the face
// still counts as not loaded.
int readFile(const char *name, Vector<unsigned char> &data) {
    File file;
    if (name == nullptr || !file.open(name, "rb")) {
        Log::error("FontTTF::FontTTF(): can't open \"%s\" file\n", name ? name : "");
        return 0;
    }
    int size = file.getSize();
    data.resize(size > 0 ? size : 0);
    // Elements of one byte make the result a byte count; a short read drops the partial data,
    // because any bytes left would make isLoaded true.
    if (file.read(data.get(), 1, size_t(data.size())) != size_t(data.size())) {
        data.destroy();
        Log::error("FontTTF::FontTTF(): can't open \"%s\" file\n", name);
        return 0;
    }
    return 1;
}

// The smallest power of two at least value, at most FontTTFGlyphs::MAX_TEXTURE_SIZE.
int ttfPageSize(long long value) {
    // 384 gives 512, while 1600 stops at 1024, so the result can be smaller than value.
    int size = 1;
    while (size < value && size < FontTTFGlyphs::MAX_TEXTURE_SIZE)
        size *= 2;
    return size;
}

// Row y of a bitmap: a negative pitch stores the rows bottom first.
const unsigned char *ttfRow(const FT_Bitmap &bitmap, int y) {
    const int rows = int(bitmap.rows);
    const int row = bitmap.pitch < 0 ? rows - 1 - y : y;
    return bitmap.buffer + ptrdiff_t(row) * std::abs(bitmap.pitch);
}

/* The 8-bit coverage of a rendered glyph, width x height bytes top row first. Rows are read by
 * the bitmap's pitch, which may be wider than the glyph; fewer grey levels than 256 are
 * stretched to the full range. 0 for a pixel mode fonts are not drawn with.
 */
int ttfCoverage(const FT_Bitmap &bitmap, Vector<unsigned char> &coverage) {
    const int width = int(bitmap.width), height = int(bitmap.rows);
    const int grays = bitmap.num_grays;
    if (bitmap.pixel_mode != FT_PIXEL_MODE_MONO && bitmap.pixel_mode != FT_PIXEL_MODE_GRAY)
        return 0;
    // A bitmap without pixels, such as a space's, gives empty coverage and still succeeds, so the
    // character is remembered like any other.
    coverage.resize(width * height);
    for (int y = 0; y < height; y++) {
        const unsigned char *row = ttfRow(bitmap, y);
        unsigned char *out = coverage.get() + ptrdiff_t(y) * width;
        for (int x = 0; x < width; x++) {
            // One bit per pixel, the highest bit leftmost: pixel 10 is bit 0x20 of byte 1.
            if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO)
                out[x] = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
            else if (grays > 0 && grays != 256)
                out[x] = (unsigned char)std::min(255, row[x] * 256 / grays);
            else
                out[x] = row[x];
        }
    }
    return 1;
}

} // namespace

/* A failure leaves the face without data, which is what "not loaded" means; the messages name
 * the first step that failed.
 */
FontTTFFace::FontTTFFace(const char *name) {
    if (!openLibrary() || !readFile(name, data))
        return;
    // FreeType reads from this buffer for as long as the face is open and makes no copy, so data
    // must not be resized or freed before FT_Done_Face.
    if (FT_New_Memory_Face(library, data.get(), data.size(), 0, &face) != 0) {
        face = nullptr;
        Log::error("FontTTF::FontTTF(): can't create face\n");
        data.destroy();
        return;
    }
    // Characters are passed to FT_Load_Char as Unicode codes, so a face with another kind of
    // character map would draw the wrong glyphs.
    if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0 || face->charmap == nullptr ||
        face->charmap->encoding != FT_ENCODING_UNICODE) {
        Log::error("FontTTF::FontTTF(): can't select unicode charmap\n");
        close();
    }
}

FontTTFFace::~FontTTFFace() {
    close();
}

// The order matters: the caches hold the face pointer and the face reads from data, so they go
// first, then the face, then the bytes. Safe to call with no face open, as the destructor does
// after a failed load.
void FontTTFFace::close() {
    for (auto &node : glyphs)
        delete node.data;
    glyphs.clear();
    if (face)
        FT_Done_Face(face);
    face = nullptr;
    data.destroy();
}

// The face and its file data stay, so the next use of a size builds its cache, advances and pages
// anew. Cache pointers obtained earlier are dead after this.
void FontTTFFace::clear() {
    for (auto &node : glyphs) {
        node.data->release_textures();
        delete node.data;
    }
    glyphs.clear();
}

// Callers hold the lock, since a first use adds to the map and the new cache loads a character
// from the shared FreeType face.
FontTTFGlyphs *FontTTFFace::get_glyphs(int size) {
    if (size <= 0 || !isLoaded())
        return nullptr;
    auto *node = glyphs.find(size);
    if (node == nullptr) {
        node = glyphs.append(size);
        node->data = create_glyphs(size);
    }
    return node->data;
}

// Spacings are copied on each use, so the setters need not visit the caches. The outline is left
// out because it does not change a measure.
FontTTFGlyphs *FontTTFFace::measuring(int size) {
    FontTTFGlyphs *cache = get_glyphs(size);
    if (cache)
        cache->set_spacing(hspacing, vspacing);
    return cache;
}

int FontTTFFace::getHeight(int size) {
    SpinLockGuard guard(lock);
    // The height comes from the numbers alone: size 20 with vertical spacing 3 gives 23. The cache
    // is fetched only to tell whether this size can be measured.
    return measuring(size) ? size + vspacing : 0;
}

int FontTTFFace::getWidth(int size, unsigned int code) {
    SpinLockGuard guard(lock);
    FontTTFGlyphs *cache = measuring(size);
    return cache ? cache->get_width(code) : 0;
}

int FontTTFFace::getSize(int size, const unsigned int *str, int &width, int &height) {
    SpinLockGuard guard(lock);
    if (FontTTFGlyphs *cache = measuring(size))
        cache->get_size(str, width, height);
    return 1;
}

int FontTTFFace::getSize(int size, const char *str, int &width, int &height) {
    SpinLockGuard guard(lock);
    if (FontTTFGlyphs *cache = measuring(size))
        cache->get_size(str, width, height);
    return 1;
}

// The preload comes before render_string opens its batch, because a new glyph may have to create
// and fill a page. A null text yields no cache, and so draws nothing.
template <class Text>
FontTTFGlyphs *FontTTFFace::drawing(int size, const Text *str) {
    FontTTFGlyphs *cache = str ? get_glyphs(size) : nullptr;
    if (cache) {
        cache->preload(str);
        cache->set_outline(outline);
        cache->set_spacing(hspacing, vspacing);
    }
    return cache;
}

void FontTTFFace::render(int x, int y, int size, const unsigned char *color,
                         const unsigned int *str) {
    // Held for the whole draw: another thread's measure could otherwise change the FreeType size,
    // the spacings or the maps halfway through.
    SpinLockGuard guard(lock);
    if (FontTTFGlyphs *cache = drawing(size, str))
        cache->render_string(x, y, color, str);
}

void FontTTFFace::render(int x, int y, int size, const unsigned char *color, const char *str) {
    SpinLockGuard guard(lock);
    if (FontTTFGlyphs *cache = drawing(size, str))
        cache->render_string(x, y, color, str);
}

void FontTTFFace::renderf(int x, int y, int size, const unsigned char *color, const char *format,
                          va_list args) {
    // Formatting is done on the stack without the lock; render takes it.
    char text[4096];
    vsnprintf(text, sizeof(text), format, args);
    render(x, y, size, color, text);
}

/* FontTTFGlyphs.
 */

FontTTFGlyphs::FontTTFGlyphs(FT_FaceRec_ *face, int size)
    : face(face), size(size), raster(size > MAX_TEXTURE_SIZE ? SCALED_RASTER : size),
      space(size / 2) {
    // If the size is refused, space keeps its initial guess of half the size, which tab stops then
    // use.
    if (!set_char_size(size)) {
        Log::error("FontTTFGlyphs::FontTTFGlyphs(): can't set %d char size\n", size);
        return;
    }
    space = get_advance(CODE_SPACE);
}

// Every size shares the one FreeType face, so each use sets its size again.
int FontTTFGlyphs::set_char_size(int pixels) {
    // FreeType takes 1/64 pixels here, so 24 pixels are passed as 1536. Zero width means the same
    // as the height, and zero resolutions mean 72 dpi, where a point is one pixel.
    return FT_Set_Char_Size(face, 0, FT_F26Dot6(pixels) * 64, 0, 0) == 0;
}

void FontTTFGlyphs::set_spacing(int new_hspacing, int new_vspacing) {
    hspacing = new_hspacing;
    vspacing = new_vspacing;
}

// A character FreeType cannot load is not remembered: it is tried again on its next use.
int FontTTFGlyphs::get_advance(unsigned int code) {
    // A known advance needs no FreeType call, so the face's current size is touched only on a
    // miss.
    if (auto *node = advances.find(int(code)))
        return node->data;
    if (!set_char_size(size) || FT_Load_Char(face, code, FT_LOAD_DEFAULT) != 0)
        return 0;
    // Advances are in 1/64 pixels: 832 becomes 13.
    int advance = int(face->glyph->advance.x >> 6);
    advances.append(int(code))->data = advance;
    return advance;
}

int FontTTFGlyphs::get_width(unsigned int code) {
    if (code == 0 || code == CODE_LF || code == CODE_CR)
        return 0;
    if (code == CODE_TAB)
        return 4 * (space + hspacing);
    return get_advance(code) + hspacing;
}

void FontTTFGlyphs::get_size(const unsigned int *str, int &width, int &height) {
    measure(FontText::CodeReader{str}, width, height);
}

void FontTTFGlyphs::get_size(const char *str, int &width, int &height) {
    measure(FontText::Utf8Reader{str}, width, height);
}

// Also the one place that refreshes the inverse sizes, which render_quad uses to turn texels into
// texture coordinates; any change of the page size must end with a call here.
void FontTTFGlyphs::cap_texture_size(int max_width, int max_height) {
    texture_width = std::min(texture_width, max_width);
    texture_height = std::min(texture_height, max_height);
    inverse_width = texture_width > 0 ? 1.0f / float(texture_width) : 0.0f;
    inverse_height = texture_height > 0 ? 1.0f / float(texture_height) : 0.0f;
}

void FontTTFGlyphs::cut_glyph(int &width, int &height) const {
    // On a page 1024 wide with the pen at 1000, a glyph 40 wide is cut to 24; a pen past the edge
    // gives 0 instead of a negative size.
    width = std::max(std::min(width, texture_width - pen_x), 0);
    height = std::max(std::min(height, texture_height - pen_y), 0);
}

// Source rows are stepped by the uncut width and target rows by pitch, so a cut glyph keeps its
// rows aligned. With four-byte texels the result is 255, 255, 255, coverage; with one byte it is
// the coverage alone.
void FontTTFGlyphs::write_glyph(const unsigned char *coverage, int width, int cut_width,
                                int cut_height, unsigned char *texels, size_t pitch,
                                int texel_size) {
    for (int row = 0; row < cut_height; row++) {
        unsigned char *texel = texels + size_t(row) * pitch;
        for (int column = 0; column < cut_width; column++, texel += texel_size) {
            std::fill(texel, texel + texel_size - 1, (unsigned char)255);
            texel[texel_size - 1] = coverage[size_t(row) * size_t(width) + size_t(column)];
        }
    }
}

void FontTTFGlyphs::clear_page(int width, int height, unsigned char *texels, size_t pitch,
                               int texel_size) {
    for (int row = 0; row < height; row++) {
        unsigned char *texel = texels + size_t(row) * pitch;
        for (int column = 0; column < width; column++, texel += texel_size) {
            std::fill(texel, texel + texel_size - 1, (unsigned char)255);
            texel[texel_size - 1] = 0;
        }
    }
}

/* A failed page leaves the placement as it was: the next glyph would otherwise be written over
 * the top rows of the last page that exists.
 */
int FontTTFGlyphs::place(int width) {
    // Before the first page the width is 0, so any glyph with pixels falls through to create one,
    // while an empty glyph passes without a page.
    if (texture_width >= width + pen_x)
        return 1;
    const int saved[4] = {texture_width, texture_height, pen_x, pen_y};
    pen_x = BORDER;
    // Rows are a fixed raster + BORDER apart, whatever the glyphs' heights. At size 24 they start
    // at 2, 28, 54 and so on, and nine fit a page 256 high.
    pen_y += raster + BORDER;
    if (pen_y + raster <= texture_height)
        return 1;
    // Size 24 asks for 384 by 192 and gets 512 by 256; size 100 asks for 1600 by 800 and gets 1024
    // by 1024.
    texture_width = ttfPageSize(16LL * raster);
    texture_height = ttfPageSize(8LL * raster);
    // The sizes are already within the limit; the call is made for the inverses, here and after
    // the restore below.
    cap_texture_size(MAX_TEXTURE_SIZE, MAX_TEXTURE_SIZE);
    pen_x = pen_y = BORDER;
    if (create_texture())
        return 1;
    texture_width = saved[0];
    texture_height = saved[1];
    cap_texture_size(MAX_TEXTURE_SIZE, MAX_TEXTURE_SIZE);
    pen_x = saved[2];
    pen_y = saved[3];
    return 0;
}

/* Above the largest page a glyph could not be packed whole, and FreeType's bitmap of it grows
 * with the square of the size (hundreds of megabytes for one letter at 20000 pixels): such
 * sizes render their glyphs at the raster size and keep the advances of the size itself.
 */
const FontTTFGlyph *FontTTFGlyphs::get_glyph(unsigned int code) {
    if (auto *node = glyphs.find(int(code)))
        return &node->data;
    if (!set_char_size(raster) ||
        FT_Load_Char(face, code, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) != 0)
        return nullptr;
    const FT_GlyphSlot slot = face->glyph;
    FontTTFGlyph glyph = {};
    glyph.x_offset = short(slot->metrics.horiBearingX >> 6);
    // Metrics are in 1/64 pixels and the baseline lies raster pixels below the line's top. With
    // raster 24, a glyph 20 high that rises 15 above the baseline ends 5 below it, at 29.
    glyph.bottom_offset =
        short(raster + ((slot->metrics.height - slot->metrics.horiBearingY) >> 6));
    glyph.width = short(slot->bitmap.width);
    glyph.height = short(slot->bitmap.rows);
    // A render at a reduced raster has the advance of that raster, too small for the text, so such
    // sizes leave advances to get_advance.
    if (raster == size)
        advances.append(int(code))->data = int(slot->advance.x >> 6);
    if (!store(code, slot->bitmap, glyph))
        return nullptr;
    // The first glyph stored, whatever character it is, brings in all ten digits.
    if (!digits)
        equalise_digits();
    // Looked up again because the digits just added went into the same map, and the requested
    // glyph may be a digit whose offset was changed.
    return &glyphs.find(int(code))->data;
}

int FontTTFGlyphs::store(unsigned int code, const FT_Bitmap &bitmap, FontTTFGlyph glyph) {
    Vector<unsigned char> coverage;
    if (!ttfCoverage(bitmap, coverage) || !place(int(bitmap.width)))
        return 0;
    // render_glyph writes at the pen, so the pen is recorded and moved on only afterwards. An
    // index of -1 is kept too: draw then skips the quad but still advances.
    glyph.texture = short(render_glyph(int(bitmap.width), int(bitmap.rows), coverage.get()));
    glyph.texture_x = short(pen_x);
    glyph.texture_y = short(pen_y);
    pen_x += int(bitmap.width) + BORDER;
    glyphs.append(int(code))->data = glyph;
    return 1;
}

// Every digit advances as the widest one, the narrower ones centred, so numbers keep columns.
void FontTTFGlyphs::equalise_digits() {
    // Set before the loop, since get_glyph below would otherwise call back in here without end.
    digits = 1;
    int widest = 0;
    for (unsigned int code = '0'; code <= '9'; code++)
        widest = std::max(widest, get_advance(code));
    for (unsigned int code = '0'; code <= '9'; code++) {
        if (get_glyph(code) == nullptr)
            continue;
        FontTTFGlyph &glyph = glyphs.find(int(code))->data;
        // Read after get_glyph, which may have recorded the advance of the rendered glyph.
        const int advance = get_advance(code);
        // With the widest digit at 12 and this one at 9, the glyph moves right by (12 - 9 - 1) >>
        // 1 = 1 pixel. Offsets are in raster pixels, so at size 2048, drawn at scale 4, a shift of
        // 9 is stored as 2.
        if (widest - advance > 1)
            glyph.x_offset = short(glyph.x_offset + int(float((widest - advance - 1) >> 1) /
                                                        getScale()));
        advances.append(int(code))->data = widest;
    }
}

void FontTTFGlyphs::preload(const unsigned int *str) {
    preload_text(FontText::CodeReader{str});
}

void FontTTFGlyphs::preload(const char *str) {
    preload_text(FontText::Utf8Reader{str});
}

// Colour sequences are skipped as in draw, or their digits and letters would be made as glyphs. A
// character that fails here is simply tried again while drawing.
template <class Reader>
void FontTTFGlyphs::preload_text(Reader reader) {
    while (unsigned int code = reader.next()) {
        if (code == CODE_ESC && reader.peek() == '[')
            FontText::read_color_code(reader);
        else if (code != CODE_TAB && code != CODE_LF && code != CODE_CR)
            get_glyph(code);
    }
}

void FontTTFGlyphs::draw_string(int x, int y, const unsigned char *color, const unsigned int *str,
                                const char *message) {
    draw(FontText::CodeReader{str}, x, y, color, message);
}

void FontTTFGlyphs::draw_string(int x, int y, const unsigned char *color, const char *str,
                                const char *message) {
    draw(FontText::Utf8Reader{str}, x, y, color, message);
}

template <class Reader>
void FontTTFGlyphs::draw(Reader reader, int x, int y, const unsigned char *color,
                         const char *message) {
    Ffp::Vertex main = {}, shadow = {};
    memcpy(main.color, color, sizeof(main.color));
    // The shadow is black with the text's own alpha, and colour sequences do not change it.
    shadow.color[3] = color[3];
    // No page has index -1 here, so the first visible glyph always binds its page.
    int current = -1;
    int at_x = x, at_y = y;
    Ffp::beginTriangles();
    while (unsigned int code = reader.next()) {
        if (code == CODE_LF) {
            at_x = x;
            at_y += size + vspacing;
        } else if (code == CODE_CR) {
            at_x = x;
        } else if (code == CODE_TAB) {
            // The stop is 0 when the horizontal spacing cancels the space, for instance 6 and -6;
            // the test avoids a division by zero and the tab then moves nothing.
            const int stop = 4 * (space + hspacing);
            if (stop != 0)
                at_x = (at_x / stop + 1) * stop;
        } else if (code == CODE_ESC && reader.peek() == '[') {
            const int color_code = FontText::read_color_code(reader);
            // The original colour goes in beside the current one. An unknown code is logged and
            // the text goes on.
            if (!FontText::apply_color_code(color_code, color, main.color))
                Log::error(message, color_code);
        } else if (code == CODE_SPACE) {
            at_x += get_advance(CODE_SPACE) + hspacing;
        } else {
            const FontTTFGlyph *glyph = get_glyph(code);
            if (glyph && glyph->texture != -1) {
                // Quads collected so far belong to the old page, so they are drawn before another
                // page is bound.
                if (glyph->texture != current || Ffp::getNumVertices() >= MAX_BATCH_VERTICES) {
                    Ffp::endTriangles();
                    Ffp::beginTriangles();
                    current = glyph->texture;
                    bind_texture(current);
                }
                render_quad(at_x, at_y, main, shadow, *glyph);
            }
            // Added even when no glyph could be made, so the rest of the text stays where measure
            // expects it.
            at_x += get_advance(code) + hspacing;
        }
    }
    Ffp::endTriangles();
}

void FontTTFGlyphs::render_quad(int x, int y, const Ffp::Vertex &main, const Ffp::Vertex &shadow,
                                const FontTTFGlyph &glyph) const {
    // Positions and sizes on screen are scaled, texture coordinates are not: at size 2048 the
    // raster is 512, and a bitmap 100 texels wide covers 400 pixels.
    const float scale = getScale();
    const float left = float(x) + float(glyph.x_offset) * scale;
    const float bottom = float(y) + float(glyph.bottom_offset) * scale;
    const float width = float(glyph.width) * scale, height = float(glyph.height) * scale;
    const float s0 = float(glyph.texture_x) * inverse_width;
    const float t0 = float(glyph.texture_y) * inverse_height;
    const float s1 = s0 + float(glyph.width) * inverse_width;
    const float t1 = t0 + float(glyph.height) * inverse_height;
    // The shadow goes in first so that the glyph covers it. Its shift is in drawn pixels and
    // therefore not scaled.
    if (outline != 0)
        FontText::add_quad(shadow, left + float(outline), bottom + float(outline), width, height,
                           s0, t0, s1, t1);
    FontText::add_quad(main, left, bottom, width, height, s0, t0, s1, t1);
}

template <class Reader>
void FontTTFGlyphs::measure(Reader reader, int &width, int &height) {
    // Zeroed first, so what the caller passed in has no influence on the maximums below.
    width = height = 0;
    const int line = size + vspacing;
    // Starts at one line, which an empty text keeps. Each LF adds another: two lines at size 20
    // with spacing 2 give 44.
    int total = line;
    int pen = 0;
    while (unsigned int code = reader.next()) {
        if (code == CODE_ESC && reader.peek() == '[') {
            FontText::read_color_code(reader);
        } else if (code == CODE_LF) {
            width = std::max(width, pen);
            pen = 0;
            total += line;
        } else if (code == CODE_CR) {
            // CR adds no height; what follows starts again from the left, and the width keeps the
            // longer of the two runs.
            width = std::max(width, pen);
            pen = 0;
        } else if (code == CODE_TAB) {
            // With stops 24 apart, a pen at 30 goes to 48, and so does one exactly at 24: a tab
            // always moves on.
            int stop = 4 * (space + hspacing);
            if (stop != 0)
                pen = (pen / stop + 1) * stop;
        } else {
            pen += get_advance(code) + hspacing;
        }
    }
    // The last line has no LF to record its width, so it is counted here.
    width = std::max(width, pen);
    height = std::max(height, total);
}
