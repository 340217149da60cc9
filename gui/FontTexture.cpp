/*
 * Hands measuring and drawing to the glyph set in source, and expands formatted text into the
 * shared buffer to draw it as a char text.
 */
#include "gui/FontTexture.h"

#include <cstdio>

namespace {

// The formatted text of every bitmap font: fonts draw on the main thread only.
char format_buffer[4096];

} // namespace

int FontTexture::getSize(int size, const unsigned int *str, int &width, int &height) {
    source->getSize(size, str, width, height);
    return 1;
}

int FontTexture::getSize(int size, const char *str, int &width, int &height) {
    source->getSize(size, str, width, height);
    return 1;
}

// A null text is turned away before bind_glyphs is called, so it never causes a texture to be
// made.
void FontTexture::render(int x, int y, int size, const unsigned int *str) {
    if (str && bind_glyphs())
        source->render_string(x, y, source->get_scale(size), color, str);
}

void FontTexture::render(int x, int y, int size, const char *str) {
    if (str && bind_glyphs())
        source->render_string(x, y, source->get_scale(size), color, str);
}

void FontTexture::vrenderf(int x, int y, int size, const char *format, va_list args) {
    vsnprintf(format_buffer, sizeof(format_buffer), format, args);
    render(x, y, size, format_buffer);
}
