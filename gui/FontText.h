/* FontText: what the TrueType and the bitmap fonts share when they draw a text: the colour
 * sequences inside the text and the textured quad of one glyph.
 *
 * A colour sequence is ESC '[' digits ... 'm'. Only the first number counts: a ';' ends the
 * digits and the rest up to 'm' is skipped. 0 gives back the caller's colour; 30 to 37 give
 * dark grey, red, green, yellow, blue, magenta, cyan and white; the alpha never changes.
 *
 * Rules of use: read_color_code is called with the reader just past the ESC, which must be
 * followed by '['. Quads go to the fixed-function layer's open triangle batch.
 */

#pragma once

#include "platform/Ffp.h"

#include <climits>

class FontText {
public:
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
};
