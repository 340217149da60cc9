/*
 * Loads a font image, finds the ink of each cell once in the constructor, and afterwards measures
 * and draws texts from that glyph table. measure and draw walk a text by the same rules for line
 * ends, tabs, spaces and colour sequences, so a change to how the pen moves in one must be made in
 * the other. Both take a reader, which lets code point and byte texts share the code. The pen
 * stays in whole cell pixels; the scale is applied to a finished measure or to a quad.
 */
#include "gui/FontTextureGlyphs.h"

#include "corelib/Log.h"
#include "gui/FontText.h"

#include <algorithm>
#include <cstring>

namespace {

// A pixel at or below this value is blank.
constexpr int BLANK_LEVEL = 2;

constexpr unsigned int BITMAP_TAB = 9;
constexpr unsigned int BITMAP_LF = 10;
constexpr unsigned int BITMAP_CR = 13;
constexpr unsigned int BITMAP_ESC = 27;
constexpr unsigned int BITMAP_SPACE = 32;

} // namespace

FontTextureGlyphs::FontTextureGlyphs(const char *name) {
    // After a failure cell keeps its initial 1 and the glyph table its zeros, so get_scale still
    // has a divisor other than zero and texts can still be measured.
    if (!open(name)) {
        image.clear();
        return;
    }
    // The division truncates: a 40 x 20 image gives cells of 2 pixels and leaves its right and
    // bottom edges unused.
    cell = image.getWidth() / NUM_COLUMNS;
    for (int row = 0; row < NUM_ROWS; row++) {
        for (int column = 0; column < NUM_COLUMNS; column++)
            measure_cell(column, row);
    }
    // Needs every digit's advance, so it can only follow the loop over the cells.
    equalise_digits();
}

// A cell must be at least one pixel wide: a narrower image would give cells of no size.
int FontTextureGlyphs::open(const char *name) {
    if (name == nullptr || !image.load(name)) {
        Log::error("FontTextureGlyphs::FontTextureGlyphs(): can't open font image\n");
        return 0;
    }
    if (!image.convertToFormat(Image::IMAGE_FORMAT_R8)) {
        Log::error("FontTextureGlyphs::FontTextureGlyphs(): can't convert to luminance\n");
        return 0;
    }
    int width = image.getWidth(), height = image.getHeight();
    // Twice as wide as high makes 16 by 8 cells square: 256 x 128 gives cells of 16 pixels, and 16
    // x 8 is the smallest image accepted.
    if (width != 2 * height || width < NUM_COLUMNS) {
        Log::error("FontTextureGlyphs::FontTextureGlyphs(): bad image size %dx%d\n", width, height);
        return 0;
    }
    return 1;
}

// Indexes the pixels as one byte each, so it relies on open having converted the image to R8 and
// must run before get_texture_image changes the format.
void FontTextureGlyphs::measure_cell(int column, int row) {
    const int width = image.getWidth();
    const unsigned char *pixels = image.getPixels(0);
    auto ink = [&](int x) {
        for (int y = cell * row; y < cell * row + cell; y++) {
            if (pixels[size_t(y) * size_t(width) + size_t(x)] > BLANK_LEVEL)
                return true;
        }
        return false;
    };
    const int x0 = cell * column;
    int left = 0;
    while (left < cell && !ink(x0 + left))
        left++;
    // The run stops at the cell's edge, so ink of the next cell is never taken in. In a cell of 16
    // with ink in columns 3 to 9, left is 3, run is 7 and the advance 8. A blank cell leaves left
    // at 16 and run at 0.
    int run = 0;
    while (left + run < cell && ink(x0 + left + run))
        run++;
    Glyph &glyph = glyphs[NUM_COLUMNS * row + column];
    // The texture coordinates begin at the first ink column, so the blank margin left of it is
    // dropped and the ink starts right at the pen.
    glyph.x_offset = 0;
    // The full cell height is kept, blank rows included, so that tall and low characters stay
    // aligned on a line.
    glyph.bottom_offset = short(cell);
    glyph.width = short(run);
    glyph.height = short(cell);
    glyph.advance = short(run > 0 ? run + 1 : 0);
    glyph.s0 = float(x0 + left) / float(width);
    glyph.s1 = float(x0 + left + run) / float(width);
    glyph.t0 = float(cell * row) / float(image.getHeight());
    glyph.t1 = float(cell * row + cell) / float(image.getHeight());
}

void FontTextureGlyphs::equalise_digits() {
    short widest = 0;
    for (int code = '0'; code <= '9'; code++)
        widest = std::max(widest, glyphs[code].advance);
    for (int code = '0'; code <= '9'; code++) {
        Glyph &glyph = glyphs[code];
        // The 1 taken off is the blank column that ends an advance. With a widest advance of 9, a
        // digit that advances by 4 has 3 columns of ink and moves right by (9 - 4 - 1) / 2 = 2.
        if (widest - glyph.advance > 1)
            glyph.x_offset = short(glyph.x_offset + (widest - glyph.advance - 1) / 2);
        glyph.advance = widest;
    }
}

float FontTextureGlyphs::get_scale(int size) const {
    return float(size) / float(cell);
}

int FontTextureGlyphs::getHeight() const {
    return cell + vspacing;
}

// A tab counts as one whole stop here, the furthest it can move; inside a text its width depends
// on the pen, so measure and draw work it out themselves. The test against NUM_CODES also keeps
// the table index in range.
int FontTextureGlyphs::getWidth(unsigned int code) const {
    if (code == BITMAP_TAB)
        return 4 * hspacing + 2 * cell;
    if (code == BITMAP_SPACE)
        return cell / 2 + hspacing;
    if (code == 0 || code == BITMAP_LF || code == BITMAP_CR || code >= NUM_CODES)
        return 0;
    return glyphs[code].advance + hspacing;
}

void FontTextureGlyphs::getSize(const unsigned int *str, int &width, int &height) const {
    measure(FontText::CodeReader{str}, width, height);
}

void FontTextureGlyphs::getSize(const char *str, int &width, int &height) const {
    measure(FontText::ByteReader{reinterpret_cast<const unsigned char *>(str)}, width, height);
}

// The height starts at one line and grows by one at each LF, so an empty text is 0 wide and one
// line high, and an LF at the end counts a further line.
template <class Reader>
void FontTextureGlyphs::measure(Reader reader, int &width, int &height) const {
    width = height = 0;
    const int line = cell + vspacing;
    int total = line;
    int pen = 0;
    while (unsigned int code = reader.next()) {
        if (code == BITMAP_ESC && reader.peek() == '[') {
            FontText::read_color_code(reader);
        } else if (code == BITMAP_LF) {
            width = std::max(width, pen);
            total += line;
            pen = 0;
        } else if (code == BITMAP_CR) {
            // The width is taken before the pen goes back, since what follows the CR may be
            // shorter than what came before it.
            width = std::max(width, pen);
            pen = 0;
        } else if (code == BITMAP_TAB) {
            // With a cell of 16 and a spacing of 1 a stop is 36: a pen at 40 moves to 72, and one
            // already at 36 moves on to 72 as well. A negative spacing can make the stop 0 (-8
            // with a cell of 16), which must not reach the division.
            int stop = 4 * hspacing + 2 * cell;
            if (stop != 0)
                pen = (pen / stop + 1) * stop;
        } else if (code < NUM_CODES) {
            pen += getWidth(code);
        }
    }
    // The last line has no LF to record its width.
    width = std::max(width, pen);
    height = std::max(height, total);
}

int FontTextureGlyphs::getHeight(int size) const {
    return int(get_scale(size) * float(getHeight()));
}

int FontTextureGlyphs::getWidth(int size, unsigned int code) const {
    return int(get_scale(size) * float(getWidth(code)));
}

void FontTextureGlyphs::getSize(int size, const unsigned int *str, int &width, int &height) const {
    getSize(str, width, height);
    scale(size, width, height);
}

void FontTextureGlyphs::getSize(int size, const char *str, int &width, int &height) const {
    getSize(str, width, height);
    scale(size, width, height);
}

void FontTextureGlyphs::scale(int size, int &width, int &height) const {
    const float factor = get_scale(size);
    width = int(float(width) * factor);
    height = int(float(height) * factor);
}

void FontTextureGlyphs::render_string(int x, int y, float scale, const unsigned char *color,
                                      const unsigned int *str) const {
    draw(FontText::CodeReader{str}, x, y, scale, color);
}

void FontTextureGlyphs::render_string(int x, int y, float scale, const unsigned char *color,
                                      const char *str) const {
    draw(FontText::ByteReader{reinterpret_cast<const unsigned char *>(str)}, x, y, scale, color);
}

template <class Reader>
void FontTextureGlyphs::draw(Reader reader, int x, int y, float scale,
                             const unsigned char *color) const {
    // The shadow's zeroed colour is black and takes just the alpha from color; colour sequences
    // write to main alone, so they never tint it.
    Ffp::Vertex main = {}, shadow = {};
    memcpy(main.color, color, sizeof(main.color));
    shadow.color[3] = color[3];
    int pen = 0;
    // Lowers the first line by a quarter cell: with a cell of 16, y 100 and scale 1, its quads
    // reach from 104 down to 120.
    int line = cell / 4;
    auto quad = [&](const Ffp::Vertex &vertex, const Glyph &glyph, int offset) {
        FontText::add_quad(vertex, float(x) + scale * float(glyph.x_offset + offset + pen),
                           float(y) + scale * float(offset + glyph.bottom_offset + line),
                           scale * float(glyph.width), scale * float(glyph.height), glyph.s0,
                           glyph.t0, glyph.s1, glyph.t1);
    };
    Ffp::beginTriangles();
    while (unsigned int code = reader.next()) {
        if (code == BITMAP_ESC && reader.peek() == '[') {
            const int color_code = FontText::read_color_code(reader);
            if (!FontText::apply_color_code(color_code, color, main.color))
                Log::error("FontTextureGlyphs::render_string(): unknown color code %d\n",
                           color_code);
        } else if (code == BITMAP_LF) {
            line += vspacing + cell;
            pen = 0;
        } else if (code == BITMAP_CR) {
            pen = 0;
        } else if (code == BITMAP_TAB || code == BITMAP_SPACE || code >= NUM_CODES) {
            // Codes of 128 and above come here to be kept away from the glyph table; they match
            // neither test below and leave the pen where it is.
            const int stop = 4 * hspacing + 2 * cell;
            if (code == BITMAP_SPACE)
                pen += getWidth(code);
            else if (code == BITMAP_TAB && stop != 0)
                pen = (pen / stop + 1) * stop;
        } else {
            const Glyph &glyph = glyphs[code];
            if (outline != 0)
                quad(shadow, glyph, outline);
            quad(main, glyph, 0);
            // Checked once the character is complete, so a shadow and its glyph share a batch. At
            // four vertices a quad, an empty batch is drawn after 4096 plain characters, when it
            // holds 16384.
            if (Ffp::getNumVertices() > MAX_BATCH_VERTICES) {
                Ffp::endTriangles();
                Ffp::beginTriangles();
            }
            pen += glyph.advance + hspacing;
        }
    }
    Ffp::endTriangles();
}

// The luminance must reach the last channel before the others are filled with 255, because the
// fill overwrites channel 0. With a single channel the last is channel 0 itself and nothing is
// filled. Later calls with the same format return the image as it is.
const Image &FontTextureGlyphs::get_texture_image(int format) {
    if (image.getFormat() != format) {
        image.convertToFormat(format);
        const int last = image.getPixelSize() - 1;
        image.copy(image, last, 0);
        for (int channel = 0; channel < last; channel++)
            image.set(channel, 255);
    }
    return image;
}
