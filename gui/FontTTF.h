/* FontTTF: a TrueType font of a drawing back end: its face (FontTTFFace, of the back end's own
 * class, owned) answers every measure and draws every text with the font's colour. The back
 * end adds the text state of begin and end.
 *
 * Rules of use: main thread only; draw between begin and end.
 */

#pragma once

#include "gui/FontDrawn.h"
#include "gui/FontTTFFace.h"

class FontTTF : public FontOf<FontTTFFace> {
public:
    explicit FontTTF(FontTTFFace *face) : FontOf(face) {}

    void clear() override { source->clear(); }
    int getSize(int size, const unsigned int *str, int &width, int &height) override;
    int getSize(int size, const char *str, int &width, int &height) override;
    void render(int x, int y, int size, const unsigned int *str) override;
    void render(int x, int y, int size, const char *str) override;
    void vrenderf(int x, int y, int size, const char *format, va_list args) override;
    using FontDrawn::render;
    using FontDrawn::vrenderf;
};
