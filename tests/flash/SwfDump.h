/* The test dumper: what the player's SWF reader reads from a movie, as JSON, for the comparison
 * with yaswfp (tests/flash/yaswfp_compare.py).
 *
 * It reads the header and every tag through FlashParser and decodes, with the reader's own
 * records, the tags that yaswfp decodes too: PlaceObject2 and 3 (matrix, colour transform,
 * ratio, name, clip depth, filters, blend mode), the bounds and fill-style matrices of
 * DefineShape 1 to 3, RemoveObject 1 and 2, SetBackgroundColor, FrameLabel, FileAttributes,
 * DoAction (every action record: code, size and arguments) and DefineSprite with its tags.
 */

#pragma once

#include "flash/FlashAction.h"
#include "flash/FlashParser.h"

#include <cstdio>
#include <string>

namespace swf_dump {

inline std::string text(const char *value) {
    std::string out = "\"";
    // Reading the bytes as unsigned keeps those from 0x80 up positive; as a signed char they would
    // pass the test for control characters and be printed sign-extended, with far more than four
    // digits.
    for (const unsigned char *c = reinterpret_cast<const unsigned char *>(value); *c; c++) {
        if (*c == '"' || *c == '\\') {
            out += '\\';
            out += char(*c);
        } else if (*c < 0x20 || *c >= 0x7f) {
            // Six characters of escape and the terminating zero fit in the eight bytes.
            char escaped[8];
            snprintf(escaped, sizeof(escaped), "\\u%04x", *c);
            out += escaped;
        } else {
            out += char(*c);
        }
    }
    return out + "\"";
}

// Seventeen significant digits are enough to get the same double back when the text is parsed. A
// float is widened exactly first, so 0.1f prints as 0.10000000149011612.
inline std::string number(double value) {
    char buffer[40];
    snprintf(buffer, sizeof(buffer), "%.17g", value);
    return buffer;
}

// A RECT with the bit count its fields were read with.
inline std::string rect(FlashParser &parser) {
    // The offset is taken after aligning, so that going back to it lands on the first bit of the
    // record. The bit count is only peeked at; FlashRect then reads the whole record again from
    // there and leaves the parser behind it.
    parser.align();
    int offset = parser.getOffset();
    int bits = static_cast<int>(parser.readUBits(5));
    parser.setOffset(offset);
    FlashRect r(parser);
    return "{\"nbits\": " + std::to_string(bits) + ", \"rect\": [" + std::to_string(r.xmin) +
           ", " + std::to_string(r.xmax) + ", " + std::to_string(r.ymin) + ", " +
           std::to_string(r.ymax) + "]}";
}

// Prints scale and rotate as null when the record leaves them out, which the values in FlashMatrix
// alone would not tell from an explicit identity.
inline std::string matrix(FlashParser &parser) {
    // Which parts are present decides null or a pair; the values come from the record.
    parser.align();
    int offset = parser.getOffset();
    bool scale = parser.readUBits(1);
    // The rotate flag sits behind the optional scale part, so that part has to be skipped to reach
    // it: with a bit count of 10, the flag follows 1 + 5 + 2 * 10 = 26 bits.
    if (scale) {
        int bits = static_cast<int>(parser.readUBits(5));
        parser.readUBits(bits);
        parser.readUBits(bits);
    }
    bool rotate = parser.readUBits(1);
    parser.setOffset(offset);
    FlashMatrix m(parser);
    auto pair = [](bool present, float a, float b) {
        return present ? "[" + number(a) + ", " + number(b) + "]" : std::string("null");
    };
    return "{\"scale\": " + pair(scale, m.scale_x, m.scale_y) +
           ", \"rotate\": " + pair(rotate, m.rotate_skew_0, m.rotate_skew_1) +
           ", \"translate\": [" + std::to_string(int(m.translate_x)) + ", " +
           std::to_string(int(m.translate_y)) + "]}";
}

// Peeks at the two presence flags, then goes back and lets FlashCXForm read the record. With
// components at 4 the alpha terms are printed too; otherwise they are left out.
inline std::string cxform(FlashParser &parser, int components) {
    parser.align();
    int offset = parser.getOffset();
    // The add flag comes before the mult flag in the record, although the output names mult first.
    // Swapping these two reads would swap which terms print as null.
    bool add = parser.readUBits(1);
    bool mult = parser.readUBits(1);
    parser.setOffset(offset);
    FlashCXForm c(parser, components);
    auto terms = [&](bool present, int r, int g, int b, int a) {
        if (!present)
            return std::string("null");
        std::string out = "[" + std::to_string(r) + ", " + std::to_string(g) + ", " +
                          std::to_string(b);
        return out + (components == 4 ? ", " + std::to_string(a) : std::string()) + "]";
    };
    return "{\"mult\": " + terms(mult, c.mult_r, c.mult_g, c.mult_b, c.mult_a) +
           ", \"add\": " + terms(add, c.add_r, c.add_g, c.add_b, c.add_a) + "}";
}

// The type name goes out beside the value because the value alone is ambiguous: null and undefined
// both print null, and every type without a case here prints as an integer.
inline std::string value(const FlashVariable &v) {
    std::string out = "{\"t\": \"" + std::string(v.getTypeName()) + "\", \"v\": ";
    switch (v.getType()) {
    case FlashVariable::TYPE_STRING:
        out += text(v.getString());
        break;
    case FlashVariable::TYPE_FLOAT:
        out += number(v.getFloat());
        break;
    case FlashVariable::TYPE_DOUBLE:
        out += number(v.getDouble());
        break;
    case FlashVariable::TYPE_NULL:
    case FlashVariable::TYPE_UNDEFINED:
        out += "null";
        break;
    default:
        out += std::to_string(v.getInt());
        break;
    }
    return out + "}";
}

// Constructing the list is what reads the action records from the parser; the loops only print
// what it holds.
inline std::string actions(FlashParser &parser) {
    FlashActionList list(parser);
    std::string out = "[";
    for (int i = 0; i < list.getNumRecords(); i++) {
        const FlashAction &a = list.getRecord(i);
        out += std::string(i ? ", " : "") + "{\"code\": " + std::to_string(a.getCode()) +
               ", \"size\": " + std::to_string(a.getSize()) + ", \"args\": [";
        for (int j = 0; j < a.getNumArguments(); j++)
            out += (j ? ", " : "") + value(a.getArgument(j));
        out += "]}";
    }
    return out + "]";
}

// The fields follow one another without markers, so each one flagged must be consumed in this
// order, printed or not. Flags of 0x26, for example, mean depth, character (0x02), matrix (0x04),
// name (0x20).
inline std::string placeObject(FlashParser &parser, int code, int version) {
    int flags = parser.readU8();
    // Only code 70 has a second flag byte. For code 26 it stays 0, which turns off the three
    // branches that test it.
    int flags2 = code == 70 ? parser.readU8() : 0;
    std::string out = ", \"depth\": " + std::to_string(parser.readU16());
    String name;
    if (flags2 & 0x08)
        parser.readString(name);
    if (flags & 0x02)
        out += ", \"character\": " + std::to_string(parser.readU16());
    if (flags & 0x04)
        out += ", \"matrix\": " + matrix(parser);
    if (flags & 0x08)
        out += ", \"cxform\": " + cxform(parser, 4);
    if (flags & 0x10)
        out += ", \"ratio\": " + std::to_string(parser.readU16());
    if (flags & 0x20) {
        parser.readString(name);
        out += ", \"name\": " + text(name.get());
    }
    if (flags & 0x40)
        out += ", \"clip_depth\": " + std::to_string(parser.readU16());
    // Built only to move the parser past the filters; otherwise the blend mode would be read from
    // filter data.
    if (flags2 & 0x01)
        FlashFilterList filters(parser);
    if (flags2 & 0x02)
        out += ", \"blend_mode\": " + std::to_string(parser.readU8());
    (void)version;
    return out;
}

// Reads the fill styles only. The line styles and shape records behind them stay unread, and
// tags() jumps over them.
inline std::string fills(FlashParser &parser, int shape_version) {
    int count = parser.readU8();
    // From shape version 2 on, a count byte of 255 announces a 16-bit count; in version 1 it
    // simply means 255 fills.
    if (count == 0xff && shape_version >= 2)
        count = parser.readU16();
    std::string out = "[";
    // The failure test ends the loop early when the data runs out, since a count can claim up to
    // 65535 fills.
    for (int i = 0; i < count && !parser.isFailed(); i++) {
        int type = parser.readU8();
        out += std::string(i ? ", " : "") + "{\"type\": " + std::to_string(type);
        if (type == 0x00) {
            // The colour is read and dropped to reach the next fill: versions 1 and 2 store RGB,
            // version 3 adds alpha.
            shape_version >= 3 ? parser.readRGBA() : parser.readRGB();
        } else if (type == 0x10 || type == 0x12 || type == 0x13) {
            out += ", \"matrix\": " + matrix(parser);
            // The number of gradient records is in the low four bits: a byte of 0x43 gives 3.
            int records = parser.readU8() & 0x0f;
            for (int j = 0; j < records; j++)
                FlashGradientRecord record(parser, shape_version >= 3 ? 4 : 3);
            // A focal gradient ends with one more value, its focal point, which must be consumed
            // too.
            if (type == 0x13)
                parser.readFixed8();
        } else if (type >= 0x40 && type <= 0x43) {
            out += ", \"bitmap\": " + std::to_string(parser.readU16());
            out += ", \"matrix\": " + matrix(parser);
        }
        out += "}";
    }
    return out + "]";
}

// Declared ahead because tag() and tags() call each other: a sprite holds a tag list of its own.
inline std::string tags(FlashParser &parser, int end_offset);

// Expects the parser at the first byte of the tag's body. It may stop anywhere inside, as tags()
// sets the position afterwards. A code without a case prints just its code and length.
inline std::string tag(FlashParser &parser, const FlashTag &t, int end) {
    std::string out = "{\"code\": " + std::to_string(t.code) +
                      ", \"length\": " + std::to_string(t.length);
    int version = parser.getVersion();
    String name;
    switch (t.code) {
    case 26:
    case 70:
        out += placeObject(parser, t.code, version);
        break;
    case 2:
    case 22:
    case 32: {
        int shape_version = t.code == 2 ? 1 : t.code == 22 ? 2 : 3;
        out += ", \"id\": " + std::to_string(parser.readU16());
        out += ", \"bounds\": " + rect(parser);
        out += ", \"fills\": " + fills(parser, shape_version);
        break;
    }
    case 5:
        // One read per statement keeps the fields in file order; C++ does not fix the order in
        // which the operands of + are evaluated.
        out += ", \"character\": " + std::to_string(parser.readU16());
        out += ", \"depth\": " + std::to_string(parser.readU16());
        break;
    case 28:
        out += ", \"depth\": " + std::to_string(parser.readU16());
        break;
    case 9: {
        FlashColor c = parser.readRGB();
        out += ", \"color\": [" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " +
               std::to_string(c.b) + "]";
        break;
    }
    case 43:
        parser.readString(name);
        out += ", \"name\": " + text(name.get());
        break;
    case 69:
        out += ", \"as3\": " + std::to_string(FlashFileAttributes(parser).actionscript3);
        break;
    case 12:
        out += ", \"actions\": " + actions(parser);
        break;
    case 39:
        out += ", \"id\": " + std::to_string(parser.readU16());
        out += ", \"frames\": " + std::to_string(parser.readU16());
        // The sprite's own end bounds the inner list, so it stops there even without an End tag.
        out += ", \"tags\": " + tags(parser, end);
        break;
    default:
        break;
    }
    return out + "}";
}

// The tags up to the End tag or the offset; each is read from its start, so a tag that a
// decoder reads wrongly cannot shift the ones after it.
inline std::string tags(FlashParser &parser, int end_offset) {
    std::string out = "[";
    bool first = true;
    while (parser.getOffset() < end_offset) {
        FlashTag t;
        if (!parser.readTag(t))
            break;
        // The offset is now at the body: a body at 100 with length 12 ends at 112.
        int end = parser.getOffset() + t.length;
        out += (first ? "" : ", ") + tag(parser, t, end);
        first = false;
        // A decoder that ran into an error must not leave the flag set, because fills() would then
        // stop at once in a later shape.
        parser.clearFailed();
        parser.setOffset(end);
        // Tested after printing, so the End tag itself appears in the list.
        if (t.code == 0)
            break;
    }
    return out + "]";
}

// The whole movie, or an empty text when it does not load.
inline std::string movie(const char *path) {
    FlashParser parser;
    if (!parser.load(path))
        return "";
    std::string out = "{\"version\": " + std::to_string(parser.getVersion()) +
                      ", \"length\": " + std::to_string(parser.getLength());
    out += ", \"frame\": " + rect(parser);
    // Undoes the 8.8 fixed-point scaling to print the stored integer: 12.5 frames per second gives
    // 3200.
    out += ", \"rate\": " + std::to_string(int(parser.readFixed8() * 256.0f));
    out += ", \"count\": " + std::to_string(parser.readU16());
    out += ", \"tags\": " + tags(parser, parser.getLength());
    return out + "}";
}

} // namespace swf_dump
