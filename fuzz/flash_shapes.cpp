// Fuzz target of the vector records and the tessellator. The input is a movie's data after its
// 8-byte header (version 6): the null back end's renderer loads it (shape and morph-shape tags
// with their style arrays and records); the glyph outlines of every DefineFont tag are read
// with the font's glyph loop; then every shape, morph shape (start and end edges) and glyph
// is flattened and, when it stays small enough to be quick, triangulated. Batches must index
// only their own points and stay within their size.
#include "flash/FlashCharacterFont.h"
#include "flash/FlashCharacterMorph.h"
#include "flash/FlashCharacterShape.h"
#include "flash/FlashTessellator.h"
#include "fuzz/FuzzFlash.h"
#include "render/core/NULLFlash.h"

#include <cstdint>

namespace {

// Triangulation walks every band's bucket: kept to inputs a fuzzer runs quickly.
constexpr int SHAPES_FUZZ_POINTS = 20000;

void shapesFuzzCheck(FlashTessellator &t) {
    for (int i = 0; i < t.getNumEdges(); i++) {
        FUZZ_CHECK(t.getEdge(i).from >= 0 && t.getEdge(i).from < t.getNumPoints());
        FUZZ_CHECK(t.getEdge(i).to >= 0 && t.getEdge(i).to < t.getNumPoints());
    }
    if (t.getNumPoints() > SHAPES_FUZZ_POINTS)
        return;
    t.triangulate();
    for (int i = 0; i < t.getNumEdges(); i++)
        FUZZ_CHECK(t.getEdge(i).to < t.getNumPoints());
    for (int b = 0; b < t.getNumBatches(); b++) {
        const FlashFillBatch &batch = t.getBatch(b);
        FUZZ_CHECK(batch.points.size() <= FlashTessellator::MAX_BATCH_POINTS + 4);
        FUZZ_CHECK(batch.indices.size() % 3 == 0);
        for (unsigned short index : batch.indices)
            FUZZ_CHECK(index < batch.points.size());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzMovie movie(data, size, 6);
    NULLFlash flash;
    flash.load(movie.get());
    FlashTessellator t;
    for (int id = 0; id < 65536; id++) {
        FlashCharacter *character = flash.getCharacter(id);
        if (character && character->getType() == FlashCharacter::TYPE_SHAPE) {
            auto *shape = static_cast<FlashCharacterShape *>(character);
            t.clear();
            // Style indices are the file's: those past the arrays name no style and draw
            // nothing, so they are not checked here.
            for (const FlashPath &path : shape->getPaths())
                t.addPath(path.edges, path.fill0, path.fill1, 20);
            shapesFuzzCheck(t);
        } else if (character && character->getType() == FlashCharacter::TYPE_MORPH) {
            t.clear();
            for (const FlashMorphPath &path :
                 static_cast<FlashCharacterMorph *>(character)->getPaths()) {
                FUZZ_CHECK(path.endEdges.size() == path.startEdges.size());
                t.addPath(path.startEdges, path.fill0, path.fill1, 20);
                t.addPath(path.endEdges, path.fill0, path.fill1, 20);
            }
            shapesFuzzCheck(t);
        }
    }
    // Glyphs: DefineFont tags (the offset table's first entry gives the count).
    FlashParser parser;
    FUZZ_CHECK(parser.load(movie.get()));
    FlashRect frame(parser);
    parser.readU16();
    parser.readU16();
    FlashTag tag;
    while (parser.readTag(tag) && tag.code != 0) {
        int end = parser.getTagEnd();
        if (tag.code == 10) {
            parser.readU16();
            int count = parser.readU16() / 2;
            if (count > 0)
                parser.skip(2 * count - 2);
            // The movie owns the font once its dictionary takes it.
            auto *font = new FlashCharacterFont(&flash, flash.getFreeCharacterID());
            font->parse_glyphs(parser, count);
            FUZZ_CHECK(font->getNumGlyphs() == count);
            t.clear();
            for (int i = 0; i < font->getNumGlyphs(); i++) {
                for (const FlashGlyphPath &path : font->getGlyph(i).paths)
                    t.addPath(path.edges, path.fill0, path.fill1, 20);
            }
            shapesFuzzCheck(t);
            if (!font->isDefined())
                delete font;
        }
        parser.clearFailed();
        parser.setOffset(end);
    }
    return 0;
}
