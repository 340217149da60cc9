/* FontText: what the fonts and the text layouts share when they read and draw a text: the
 * readers of its characters, the colour sequences inside it, the textured quad of one glyph,
 * and the drawing of laid-out glyphs in runs.
 *
 * A colour sequence is ESC '[' digits ... 'm'. Only the first number counts: a ';' ends the
 * digits and the rest up to 'm' is skipped. 0 gives back the caller's colour; 30 to 37 give
 * dark grey, red, green, yellow, blue, magenta, cyan and white; the alpha never changes.
 *
 * Rules of use: read_color_code is called with the reader just past the ESC, which must be
 * followed by '['. Quads go to the fixed-function layer's open triangle batch. Layouts sum
 * pixel measures in 64 bits and keep them with clamp_int, so that no text, however long or
 * large, overflows a position.
 */

#pragma once

#include "corelib/String.h"
#include "corelib/Vector.h"
#include "math/Vec4.h"
#include "platform/Ffp.h"

#include <algorithm>
#include <climits>
#include <cmath>

class FontText {
public:
    // The characters of a zero-terminated text one at a time, 0 at its end: code points, or
    // the bytes of a char text as they are.
    template <class Char>
    struct Reader {
        const Char *text;

        unsigned int peek() const { return *text; }
        unsigned int next() { return *text ? *text++ : 0; }
    };
    using CodeReader = Reader<unsigned int>;
    using ByteReader = Reader<unsigned char>;

    // The characters of a UTF-8 text, decoded with String::utf8ToUnicode.
    struct Utf8Reader {
        const char *text;

        unsigned int peek() const {
            unsigned int code = 0;
            String::utf8ToUnicode(text, code);
            return code;
        }
        unsigned int next() {
            unsigned int code = 0;
            if (*text)
                text += String::utf8ToUnicode(text, code);
            return code;
        }
    };

    // The code of the sequence, reader left past its 'm' (or at the end of the text). A number
    // too long for an int saturates: it is an unknown code like any other.
    template <class Reader>
    static int read_color_code(Reader &reader) {
        reader.next(); // the '['
        long long code = 0;
        while (reader.peek() >= '0' && reader.peek() <= '9') {
            code = code * 10 + (reader.next() - '0');
            if (code > INT_MAX)
                code = INT_MAX;
        }
        unsigned int skipped;
        while ((skipped = reader.next()) != 0 && skipped != 'm') {
        }
        return int(code);
    }

    // Sets the red, green and blue of rgb for a code, from base for 0; 0 for an unknown code.
    static int apply_color_code(int code, const unsigned char *base, unsigned char *rgb);

    // One quad from its bottom-left corner up: s0, t0 at the top left, s1, t1 at the bottom
    // right. The vertex gives the colour; only x, y and the first two texture coordinates
    // change.
    static void add_quad(Ffp::Vertex vertex, float left, float bottom, float width, float height,
                         float s0, float t0, float s1, float t1);

    static int clamp_int(long long value) {
        return int(std::clamp<long long>(value, INT_MIN, INT_MAX));
    }

    // Colours of one run differ in no component by more than a millionth.
    static bool same_color(const vec4 &a, const vec4 &b) {
        return std::fabs(a.x - b.x) <= 1e-6f && std::fabs(a.y - b.y) <= 1e-6f &&
               std::fabs(a.z - b.z) <= 1e-6f && std::fabs(a.w - b.w) <= 1e-6f;
    }

    /* Laid-out glyphs (code, color, x, y, advance) drawn in runs: a glyph joins the run before
     * it when it has the same colour and y, starts exactly where the previous one ends and
     * same (previous, glyph) holds. draw (first glyph, codes) draws a run's zero-terminated
     * code points. A glyph of code 0 draws nothing and ends the run, which it would cut short.
     */
    template <class Glyph, class Same, class Draw>
    static void draw_runs(const Vector<Glyph> &glyphs, Vector<unsigned int> &codes, Same same,
                          Draw draw) {
        const Glyph *first = nullptr;
        auto flush = [&] {
            if (first) {
                codes.append(0);
                draw(*first, codes.get());
            }
            codes.clear();
            first = nullptr;
        };
        for (int i = 0; i < glyphs.size(); i++) {
            const Glyph &glyph = glyphs[i];
            if (glyph.code == 0) {
                flush();
                continue;
            }
            if (first) {
                const Glyph &previous = glyphs[i - 1];
                if (glyph.y != previous.y ||
                    (long long)glyph.x != (long long)previous.x + previous.advance ||
                    !same_color(glyph.color, previous.color) || !same(previous, glyph))
                    flush();
            }
            if (!first)
                first = &glyph;
            codes.append(unsigned(glyph.code));
        }
        flush();
    }
};
