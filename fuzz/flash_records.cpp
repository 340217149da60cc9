// Fuzz target of the SWF reader's bit, byte and record readers. The input is the data of a
// movie after its 8-byte header; the target puts a plain header before it, loads it and reads
// the movie's rectangle, rate and count, then every tag with the records its code chooses
// (RECT, MATRIX, CXFORM, gradient records, the edit-text layout, FileAttributes, the filter
// list, strings and numbers) until the tag's data is used up. No read may leave the data, and
// the record operations must take whatever the records hold.
#include "flash/FlashParser.h"
#include "fuzz/FuzzFlash.h"
#include "math/Mat4.h"

#include <cstdint>

namespace {

void readRecords(FlashParser &parser, int code) {
    FlashRect bounds;
    FlashMatrix matrix;
    String text;
    for (int step = 0; !parser.isTagEnd() && !parser.isFailed(); step++) {
        switch ((code + step) % 10) {
        case 0: {
            FlashRect r(parser);
            bounds.unite(r);
            bool empty = r.isEmpty();
            FUZZ_CHECK(r.transform(matrix.getMat4()) == !empty);
            FUZZ_CHECK(empty || !r.isEmpty());
            bounds.overlaps(r);
            bounds.inside(r.xmin, r.ymax);
            break;
        }
        case 1:
            matrix = FlashMatrix(parser);
            matrix.setScaleRotation(matrix.getScaleX(), matrix.getScaleY(), matrix.getRotation());
            break;
        case 2:
        case 3: {
            FlashCXForm c(parser, code % 2 ? 4 : 3);
            c.apply(FlashColor(255, 128, 0, 64));
            c.getWhite();
            break;
        }
        case 4:
            FlashGradientRecord{parser, code % 2 ? 4 : 3};
            break;
        case 5:
            FlashEditLayout{parser};
            break;
        case 6:
            FlashFileAttributes{parser};
            break;
        case 7:
            FlashFilterList{parser};
            break;
        case 8:
            parser.readString(text);
            parser.readEncodedU32();
            break;
        default:
            parser.readFixed8();
            parser.readFixed();
            parser.readDouble();
            parser.readSBits(static_cast<int>(parser.readUBits(6)));
            parser.readFBits(static_cast<int>(parser.readUBits(5)));
            break;
        }
        FUZZ_CHECK(parser.getOffset() <= parser.getLength());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzMovie input(data, size, 10);
    FlashParser parser;
    FUZZ_CHECK(parser.load(input.get()));
    FUZZ_CHECK(parser.getLength() == int(size));
    FlashRect frame(parser);
    parser.readFixed8();
    parser.readU16();
    FlashTag tag;
    while (parser.readTag(tag) && tag.code != 0) {
        int end = parser.getTagEnd();
        FUZZ_CHECK(end <= parser.getLength());
        readRecords(parser, tag.code);
        FUZZ_CHECK(parser.getOffset() <= parser.getLength());
        parser.clearFailed();
        parser.setOffset(end);
    }
    return 0;
}
