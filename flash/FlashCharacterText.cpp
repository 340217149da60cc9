/*
 * Reads static text into runs of glyphs and draws each run with its font's outlines. parse_text
 * stores font and height resolved per run, while colour and pen position are stored as read and
 * carried from run to run by render.
 */
#include "flash/FlashCharacterText.h"

#include "corelib/Log.h"
#include "flash/FlashCharacterFont.h"
#include "flash/FlashInstance.h"
#include "math/Transform.h"

int FlashCharacterText::parse_text(FlashParser &parser, int version) {
    bounds = FlashRect(parser);
    parser.align();
    matrix = FlashMatrix(parser);
    parser.align();
    int glyph_bits = parser.readU8();
    int advance_bits = parser.readU8();
    // The glyph fields are read into 32-bit values, so wider ones are refused before any run is
    // read.
    if (glyph_bits > 32 || advance_bits > 32) {
        Log::error("FlashCharacterText::parseText(): bad bit widths %d %d\n", glyph_bits,
                   advance_bits);
        return 0;
    }
    int font = 0;
    int height = 0;
    while (!parser.isTagEnd() && !parser.isFailed()) {
        parser.align();
        int flags = parser.readU8();
        if (flags == 0)
            break;
        FlashTextRecord &record = *(records.append(FlashTextRecord()), records.last());
        record.flags = flags;
        if (flags & FlashTextRecord::HAS_FONT)
            font = parser.readU16();
        if (flags & FlashTextRecord::HAS_COLOR)
            record.color = version == 2 ? parser.readRGBA() : parser.readRGB();
        if (flags & FlashTextRecord::HAS_X)
            record.xOffset = parser.readS16();
        if (flags & FlashTextRecord::HAS_Y)
            record.yOffset = parser.readS16();
        if (flags & FlashTextRecord::HAS_FONT)
            height = parser.readU16();
        // Font and height live outside the loop, so a run without HAS_FONT repeats the last ones.
        // Flags 0x0C in version 1 read 2 bytes of font id, 3 of colour and 2 of height; a
        // following run with 0x01 reads only an x offset and keeps that font and height.
        record.fontId = font;
        record.height = height;
        int count = parser.readU8();
        record.glyphs.resize(count);
        for (FlashTextGlyph &glyph : record.glyphs) {
            glyph.index = static_cast<int>(parser.readUBits(glyph_bits));
            glyph.advance = parser.readSBits(advance_bits);
        }
    }
    parser.align();
    return !parser.isFailed();
}

void FlashCharacterText::render(Vector<int> &, FlashInstance *instance) {
    Flash *movie = getMovie();
    pushInstance(instance);
    mat4 base = matrix.getMat4();
    FlashColor color(255, 255, 255, 255);
    long long x = 0;
    long long y = 0;
    for (const FlashTextRecord &record : records) {
        if (record.flags & FlashTextRecord::HAS_COLOR)
            color = record.color;
        if (record.flags & FlashTextRecord::HAS_Y)
            y = record.yOffset;
        if (record.flags & FlashTextRecord::HAS_X)
            x = record.xOffset;
        FlashCharacter *character = movie->getCharacter(record.fontId);
        // A zero height would divide by zero below. A skipped run still passes on its colour and
        // explicit position, but not its advances.
        if (character == nullptr || character->getType() != TYPE_FONT || record.height == 0)
            continue;
        auto *font = static_cast<FlashCharacterFont *>(character);
        long long em = font->getEmSquare();
        float size = static_cast<float>(record.height) / static_cast<float>(em);
        pushMatrix();
        mat4 m;
        mul(m, base, scale(size, size, 1.0f));
        mulMatrix(m);
        movie->beginTriangles();
        // The matrix already scales by height / em, so pen positions are divided by it. With a
        // height of 240 and an em of 1024, x = 480 is passed as 1024 * 480 / 240 = 2048, which
        // scales back to 480.
        for (const FlashTextGlyph &glyph : record.glyphs) {
            // Pen positions reach past 2^31 / em twips: the offsets take 64 bits.
            font->renderGlyph(glyph.index, color, static_cast<float>(em * x / record.height),
                              static_cast<float>(em * y / record.height));
            movie->checkTriangles();
            x += glyph.advance;
        }
        popMatrix();
    }
    popInstance();
}

void FlashCharacterText::getBounds(FlashRect &result, FlashInstance *instance) {
    result = bounds;
    result.transform(instance->matrix.getMat4());
}
