/*
 * Turns font tags into glyph outlines and a map from codes to glyphs, and draws or measures text
 * with them. Plain text is decoded to zero-terminated codes and goes to the device font when one
 * is loaded, else glyph by glyph through the movie's tessellator; rich text needs the device font.
 * The info tags give codes to glyphs already read, so they have to come after the font tag.
 * Outlines are drawn in font units under the movie's matrix, device text in screen pixels under a
 * transform of its own; both take their size from the matrix's y scale.
 */
#include "flash/FlashCharacterFont.h"

#include "corelib/Log.h"
#include "gui/Font.h"
#include "gui/FontRich.h"
#include "math/Transform.h"
#include "math/Vec4.h"
#include "platform/Ffp.h"

#include <cmath>

namespace {

// The UTF-8 text as character codes, zero-terminated.
void flashDecodeText(const char *text, Vector<unsigned int> &codes) {
    // A null text counts as empty. A sequence that doesn't decode ends the text there, and the
    // closing 0 is still appended, so codes[0] exists and scans for 0 stop.
    codes.clear();
    const char *s = text ? text : "";
    while (*s) {
        unsigned int code = 0;
        int size = String::utf8ToUnicode(s, code);
        if (size <= 0)
            break;
        codes.append(code);
        s += size;
    }
    codes.append(0u);
}

// The length of the matrix's y-axis column.
float flashYScale(const mat4 &m) {
    // A rotation leaves this length alone, and so does a stretch along the text's own x axis.
    return std::sqrt(m.m01 * m.m01 + m.m11 * m.m11 + m.m21 * m.m21);
}

// The colour transform works on the 0 to 255 channels; the division comes after it, so 255 becomes
// 1.0.
vec4 flashTextColor(const FlashCXForm &transform, const FlashColor &color) {
    FlashColor c = transform.apply(color);
    return vec4(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
}

// The rich-text layout's font manager: every face is the movie's device font.
class FlashFontManager : public FontManagerBase {
public:
    explicit FlashFontManager(Font *font) : font(font) {}
    // The requested face name is ignored, so markup can't switch to another font.
    Font *getFont(const char *) override { return font; }

private:
    Font *font;
};

} // namespace

// The outline readers.

int FlashCharacterFont::parse_glyphs(FlashParser &parser, int count) {
    glyphs.resize(count < 0 ? 0 : count);
    for (FlashGlyph &glyph : glyphs) {
        // Each glyph is reset before the check for the tag's end, and the loop goes on after that
        // check, so no outline from an earlier read survives in the glyphs that get no data.
        glyph = FlashGlyph();
        if (parser.isTagEnd() || parser.isFailed())
            continue;
        parser.align();
        int fill_bits = static_cast<int>(parser.readUBits(4));
        int line_bits = static_cast<int>(parser.readUBits(4));
        // Declared outside the handlers because the selectors last from path to path within a
        // glyph: a style record that sets only one side keeps the other. The next glyph starts
        // again at -1.
        int fill0 = -1;
        int fill1 = -1;
        auto commit = [&](const Vector<FlashEdge> &edges) {
            FlashGlyphPath &path = *(glyph.paths.append(FlashGlyphPath()), glyph.paths.last());
            path.fill0 = fill0;
            path.fill1 = fill1;
            path.edges = edges;
        };
        auto styles = [&](int flags, int &fills, int &lines) {
            if (flags & 2)
                fill0 = static_cast<int>(parser.readUBits(fills));
            if (flags & 4)
                fill1 = static_cast<int>(parser.readUBits(fills));
            // The line style is dropped, but its bits have to be consumed or the following records
            // would be read from the wrong position.
            if (flags & 8)
                parser.readUBits(lines);
            return 1;
        };
        flashReadShapeRecords(parser, fill_bits, line_bits, commit, styles, [] {});
    }
    return !parser.isFailed();
}

// A first offset below 2 would skip backwards: such a font has no glyphs.
int FlashCharacterFont::parseFont(FlashParser &parser) {
    glyphs.clear();
    if (parser.isTagEnd())
        return 1;
    // The tag opens with a table of 16-bit offsets, and the first one equals the table's size,
    // which gives the glyph count. A first offset of 20 means 10 glyphs, with 18 bytes of the
    // table left to skip.
    int first = parser.readU16();
    if (first < 2)
        return !parser.isFailed();
    parser.skip(first - 2);
    return parse_glyphs(parser, first / 2);
}

int FlashCharacterFont::parseFont3(FlashParser &parser) {
    // Set before parsing, and kept as the unit of all later size calculations for this font.
    em_square = 20480;
    return parse_font(parser, 3);
}

void FlashCharacterFont::read_name(FlashParser &parser) {
    // The size is one byte, at most 255, so the terminator always fits in the 256-byte buffer. A
    // failed read leaves an empty name, and get_device_font() then finds no font.
    int size = parser.readU8();
    char buffer[256];
    if (!parser.readData(buffer, size))
        size = 0;
    buffer[size] = '\0';
    name = buffer[0] ? buffer : "";
}

int FlashCharacterFont::parse_font(FlashParser &parser, int) {
    int flags = parser.readU8();
    int layout = flags & 0x80;
    int wide_offsets = flags & 0x08;
    int wide_codes = flags & 0x04;
    italic = (flags & 0x02) != 0;
    bold = (flags & 0x01) != 0;
    parser.readU8();
    read_name(parser);
    int count = parser.readU16();
    int base = parser.getOffset();
    // Every glyph has an offset and a code: a count the tag cannot hold is refused.
    long long least =
        static_cast<long long>(count) * ((wide_offsets ? 4 : 2) + (wide_codes ? 2 : 1));
    // With narrow offsets and codes, 10 glyphs need at least 30 bytes. The check precedes the
    // resize, so a count the tag can't hold never allocates glyphs.
    if (parser.isFailed() || least > parser.getTagEnd() - base) {
        Log::error("FlashCharacterFont::parse_font(): bad number of glyphs %d\n", count);
        glyphs.clear();
        return 0;
    }
    glyphs.resize(count);
    // The glyph offsets are skipped because the outlines are read one after another; only the code
    // table's offset, stored behind them, is used.
    parser.skip(count * (wide_offsets ? 4 : 2));
    long long table = wide_offsets ? parser.readU32() : parser.readU16();
    if (!parse_glyphs(parser, count))
        return 0;
    // The offset counts from the start of the offset table: with base 100 and table 60 the codes
    // begin at 160. If the outlines end elsewhere, the codes would be read from the wrong bytes,
    // so the font is refused.
    if (parser.getOffset() != base + table) {
        Log::error("FlashCharacterFont::parse_font(): can't parse glyphs %lld %d\n", base + table,
                   parser.getOffset());
        return 0;
    }
    codes.clear();
    for (int i = 0; i < count; i++) {
        int code = wide_codes ? parser.readU16() : parser.readU8();
        glyphs[i].code = code;
        codes.append(code)->data = i;
    }
    // Without the layout block the metrics and advances keep their earlier values, which are 0 in
    // a new font.
    if (!layout)
        return !parser.isFailed();
    ascent = parser.readS16();
    descent = parser.readS16();
    leading = parser.readS16();
    for (FlashGlyph &glyph : glyphs)
        glyph.advance = parser.readS16();
    for (FlashGlyph &glyph : glyphs) {
        // A rectangle is packed in bits, so each one has to start again at a byte boundary.
        parser.align();
        glyph.bounds = FlashRect(parser);
    }
    parser.align();
    // Kerning pairs are not used.
    int kerning = parser.readU16();
    parser.skip(kerning * (wide_codes ? 6 : 4));
    return !parser.isFailed();
}

int FlashCharacterFont::parse_font_info(FlashParser &parser, int version) {
    read_name(parser);
    int flags = parser.readU8();
    italic = (flags & 0x04) != 0;
    bold = (flags & 0x02) != 0;
    int wide_codes = flags & 0x01;
    if (version == 2)
        parser.readU8();
    codes.clear();
    // The tag's codes are matched to glyphs by position, one for each glyph already loaded. When
    // the data runs out, the codes read so far stay in the map and the method returns 0.
    for (int i = 0; i < glyphs.size(); i++) {
        int code = wide_codes ? parser.readU16() : parser.readU8();
        if (parser.isFailed())
            break;
        glyphs[i].code = code;
        codes.append(code)->data = i;
    }
    return !parser.isFailed();
}

int FlashCharacterFont::findGlyph(unsigned int code) const {
    // Codes are stored from 8-bit or 16-bit fields, so a larger one can't be in the map.
    if (code > 0xffffu)
        return -1;
    auto *node = codes.find(static_cast<int>(code));
    return node ? node->data : -1;
}

// Drawing.

void FlashCharacterFont::renderGlyph(int index, const FlashColor &color, float x, float y) {
    if (index < 0 || index >= glyphs.size())
        return;
    Flash *movie = getMovie();
    FlashTessellator *tessellator = movie->getTessellator();
    pushMatrix();
    translateMatrix(x, y);
    int tolerance = getThreshold();
    // The tessellator belongs to the movie and is reused, so the previous glyph's paths have to go
    // first.
    tessellator->clear();
    for (const FlashGlyphPath &path : glyphs[index].paths)
        tessellator->addPath(path.edges, path.fill0, path.fill1, tolerance);
    tessellator->triangulate();
    for (int b = 0; b < tessellator->getNumBatches(); b++) {
        const FlashFillBatch &batch = tessellator->getBatch(b);
        if (batch.indices.size() != 0)
            movie->renderTriangles(batch, color);
    }
    popMatrix();
}

long long FlashCharacterFont::getLineAdvance(const unsigned int *line) const {
    long long advance = 0;
    // A code without a glyph adds nothing, just as render_outlines() skips it, so the measured
    // line matches the drawn one. The array must end in 0.
    for (const unsigned int *c = line; *c != 0 && *c != 13; c++) {
        int glyph = findGlyph(*c);
        if (glyph >= 0)
            advance += glyphs[glyph].advance;
    }
    return advance;
}

Font *FlashCharacterFont::get_device_font() {
    if (name.empty())
        return nullptr;
    Font *font = getMovie()->getFont(name.get(), italic, bold);
    return font && font->isLoaded() ? font : nullptr;
}

void FlashCharacterFont::renderText(int height, const char *text, const FlashColor &color,
                                    const FlashRect &placed, const FlashEditLayout &layout) {
    // A text without height or under a flat transform has no size to draw at.
    float y_scale = flashYScale(getMatrix());
    // Written as a negated comparison so that a NaN scale is turned away too. The height check
    // also protects the division by height in render_device().
    if (height <= 0 || !(y_scale > 0.0f) || !std::isfinite(y_scale))
        return;
    Vector<unsigned int> codes;
    codes.reserve(1024);
    flashDecodeText(text, codes);
    if (Font *font = get_device_font())
        render_device(font, codes, color, placed, layout, height);
    else
        render_outlines(codes, color, placed, layout);
}

void FlashCharacterFont::render_outlines(const Vector<unsigned int> &codes, const FlashColor &color,
                                         const FlashRect &placed, const FlashEditLayout &layout) {
    Flash *movie = getMovie();
    float y_scale = flashYScale(getMatrix());
    // The width between the margins, in font units. For a box from 0 to 2,000 twips, margins of 40
    // and a y scale of 0.234375 this is 1,920 / 0.234375 = 8,192.
    double box = (static_cast<double>(placed.xmax) - layout.right_margin - placed.xmin -
                  layout.left_margin) /
                 y_scale;
    pushMatrix();
    translateMatrix(0.0f, static_cast<float>(ascent));
    // The x position the matrix has reached, in font units. Translations accumulate, so
    // start_line() needs it to move back to the start of a line.
    double pen = 0.0;
    auto start_line = [&](int at) {
        double x0 = std::trunc(layout.left_margin / y_scale);
        if (layout.align == 1 || layout.align == 2) {
            // Align 1 adds all the free space and align 2 half of it. With a box of 8,192, a left
            // margin of 170 units and a line of 2,000, free is 6,192, so the line starts at 6,362
            // or 3,266. A line wider than the box gives a negative value and moves left.
            double free = std::trunc(box - static_cast<double>(getLineAdvance(codes.get() + at)));
            x0 += layout.align == 1 ? free : std::trunc(free / 2);
        }
        translateMatrix(static_cast<float>(x0 - pen), 0.0f);
        pen = x0;
    };
    start_line(0);
    for (int i = 0; codes[i] != 0; i++) {
        unsigned int code = codes[i];
        if (code == 13) {
            translateMatrix(0.0f,
                            static_cast<float>(std::trunc(layout.leading / y_scale) + em_square));
            // A carriage return in last place is fine here: i + 1 is then the closing 0, and the
            // line's advance is 0.
            start_line(i + 1);
            continue;
        }
        int glyph = findGlyph(code);
        if (glyph < 0)
            continue;
        movie->beginTriangles();
        renderGlyph(glyph, color, 0.0f, 0.0f);
        movie->checkTriangles();
        translateMatrix(static_cast<float>(glyphs[glyph].advance), 0.0f);
        pen += glyphs[glyph].advance;
    }
    popMatrix();
}

// Device fonts draw in screen pixels: the text's origin and axes on the screen, the font
// scale undone so that the glyphs rasterise at pixelSize.
namespace {

class FlashScreenTransform {
public:
    FlashScreenTransform(const mat4 &m, float font_scale) {
        Ffp *ffp = Ffp::get();
        if (ffp == nullptr)
            return;
        ffp->getTransform(previous);
        // The columns of the matrix are its axes. Dividing them by their length keeps rotation and
        // skew but drops the size, which the caller passes to the font as a pixel size instead. An
        // axis of length 0 keeps its identity column.
        vec3 x_axis(m.m00, m.m10, m.m20);
        vec3 y_axis(m.m01, m.m11, m.m21);
        float x_length = std::sqrt(x_axis.x * x_axis.x + x_axis.y * x_axis.y + x_axis.z * x_axis.z);
        float y_length = std::sqrt(y_axis.x * y_axis.x + y_axis.y * y_axis.y + y_axis.z * y_axis.z);
        mat4 local;
        local.setIdentity();
        if (x_length > 0.0f) {
            local.m00 = x_axis.x / x_length;
            local.m10 = x_axis.y / x_length;
            local.m20 = x_axis.z / x_length;
        }
        if (y_length > 0.0f) {
            local.m01 = y_axis.x / y_length;
            local.m11 = y_axis.y / y_length;
            local.m21 = y_axis.z / y_length;
        }
        // Twenty twips make a pixel, hence 0.05: at a font scale of 2, a translation of 400 twips
        // becomes 40.
        float unit = font_scale * 0.05f;
        local.m03 = m.m03 * unit;
        local.m13 = m.m13 * unit;
        local.m23 = m.m23 * unit;
        float inverse = font_scale > 0.0f ? 1.0f / font_scale : 1.0f;
        mat4 transform;
        mul(transform, previous, local);
        mul(transform, transform, scale(inverse, inverse, 1.0f));
        ffp->setTransform(transform);
        active = true;
    }
    ~FlashScreenTransform() {
        // Restores only what the constructor replaced; without an Ffp nothing was saved. Copying
        // is disabled because a copy would restore the transform a second time.
        if (active)
            Ffp::get()->setTransform(previous);
    }
    FlashScreenTransform(const FlashScreenTransform &) = delete;
    FlashScreenTransform &operator=(const FlashScreenTransform &) = delete;

private:
    mat4 previous;
    bool active = false;
};

} // namespace

void FlashCharacterFont::render_device(Font *font, const Vector<unsigned int> &codes,
                                       const FlashColor &color, const FlashRect &placed,
                                       const FlashEditLayout &layout, int height) {
    Flash *movie = getMovie();
    float font_scale = movie->getFontScale();
    // An em square of 1,024 at a y scale of 0.234375 is 240 twips, or 12 pixels at font scale 1.
    // For a height of 240 that makes 0.05 pixels per twip; a clip scaled by 2 gives 24 pixels and
    // 0.1.
    double units = em_square * static_cast<double>(flashYScale(getMatrix())) * font_scale * 0.05;
    int pixel_size = static_cast<int>(units);
    double pixels_per_twip = units / height;
    flush();
    // Lives until the method returns, so every line is drawn under the screen transform and the
    // old one comes back afterwards.
    FlashScreenTransform screen(getMatrix(), font_scale);
    font->setColor(flashTextColor(getColor(), color));
    double box = (static_cast<double>(placed.xmax) - layout.right_margin - placed.xmin -
                  layout.left_margin) *
                 pixels_per_twip;
    int line_step = static_cast<int>(layout.leading * pixels_per_twip) + pixel_size;
    Vector<unsigned int> line;
    long long y = 0;
    // The last index holds the closing 0, so a text that ends in a carriage return gets no further
    // line. The test for start == 0 lets an empty text through once, as a single empty line.
    for (int start = 0; start < codes.size() - 1 || start == 0;) {
        line.clear();
        int end = start;
        while (codes[end] != 0 && codes[end] != 13)
            line.append(codes[end++]);
        line.append(0u);
        long long x = static_cast<long long>(layout.left_margin * pixels_per_twip);
        if (layout.align == 1 || layout.align == 2) {
            int w = 0, h = 0;
            font->getSize(pixel_size, line.get(), w, h);
            // With a box of 96 pixels and a line of 50, shift is 42: align 1 moves the line by 42
            // pixels, align 2 by 21.
            long long shift = static_cast<long long>(box - w - 4);
            x += layout.align == 1 ? shift : shift / 2;
        }
        font->render(static_cast<int>(x), static_cast<int>(y), pixel_size, line.get());
        y += line_step;
        if (codes[end] == 0)
            break;
        start = end + 1;
    }
}

void FlashCharacterFont::renderRichText(int height, const char *text, const FlashColor &color,
                                        const FlashRect &placed, const FlashEditLayout &layout) {
    float y_scale = flashYScale(getMatrix());
    if (height <= 0 || !(y_scale > 0.0f) || !std::isfinite(y_scale))
        return;
    Font *font = get_device_font();
    if (font == nullptr)
        return;
    Flash *movie = getMovie();
    float font_scale = movie->getFontScale();
    double units = em_square * static_cast<double>(y_scale) * font_scale * 0.05;
    int pixel_size = static_cast<int>(units);
    double pixels_per_twip = units / height;
    flush();
    FlashScreenTransform screen(getMatrix(), font_scale);
    double margins = 2.0 * (static_cast<double>(layout.left_margin) + layout.right_margin);
    int width = static_cast<int>((placed.xmax - static_cast<double>(placed.xmin) - margins) *
                                 pixels_per_twip);
    int box_height = static_cast<int>((placed.ymax - static_cast<double>(placed.ymin) - margins) *
                                      pixels_per_twip);
    // Declared before rich, which is given its address, so it is destroyed after it.
    FlashFontManager manager(font);
    FontRich rich(&manager);
    // The third argument is the scale against 20 twips per pixel: 0.05 pixels per twip gives 1.0,
    // the value measureRichText() passes, and 0.1 gives 2.0.
    rich.parse(font, pixel_size, static_cast<float>(pixels_per_twip * 20.0), 1,
               flashTextColor(getColor(), color), text ? text : "", width, box_height);
    rich.render(0, 0);
}

void FlashCharacterFont::measureText(int height, const char *text, const FlashRect &placed,
                                     const FlashEditLayout &layout, int &width, int &height_out) {
    if (height <= 0) {
        width = height_out = 0;
        return;
    }
    double margins = 2.0 * (static_cast<double>(layout.left_margin) + layout.right_margin);
    // The width comes from the box; the characters of the text don't enter into it.
    width = static_cast<int>((placed.xmax - margins - placed.xmin) * 0.05);
    long long lines = 1;
    // Counting bytes is enough, since no byte of a multi-byte UTF-8 character equals a carriage
    // return. At a height of 240, a text with one return has two lines and measures 24 pixels.
    for (const char *s = text ? text : ""; *s; s++)
        lines += *s == '\r';
    height_out = static_cast<int>(std::min(height * lines * 0.05, 2147483647.0));
}

void FlashCharacterFont::measureRichText(int height, const char *text, const FlashRect &placed,
                                         const FlashEditLayout &layout, int &width,
                                         int &height_out) {
    Font *font = get_device_font();
    if (font == nullptr)
        return;
    if (height <= 0) {
        width = height_out = 0;
        return;
    }
    double margins = 2.0 * (static_cast<double>(layout.left_margin) + layout.right_margin);
    int box_width =
        static_cast<int>((placed.xmax - static_cast<double>(placed.xmin) - margins) * 0.05);
    int box_height =
        static_cast<int>((placed.ymax - static_cast<double>(placed.ymin) - margins) * 0.05);
    FlashFontManager manager(font);
    FontRich rich(&manager);
    // Measures without the movie's matrix or font scale: the pixel size is the height in whole
    // pixels, so 250 twips give 12. The results are the box sizes as they stand after parse().
    rich.parse(font, height / 20, 1.0f, 1, vec4(1.0f, 1.0f, 1.0f, 1.0f), text ? text : "",
               box_width, box_height);
    width = box_width;
    height_out = box_height;
}
