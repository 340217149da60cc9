/*
 * Forwards each measure and draw to the font's face, which does the locking; only the drawing
 * calls pass the font's colour along, since measures do not depend on it.
 */
#include "gui/FontTTF.h"

int FontTTF::getSize(int size, const unsigned int *str, int &width, int &height) {
    return source->getSize(size, str, width, height);
}

int FontTTF::getSize(int size, const char *str, int &width, int &height) {
    return source->getSize(size, str, width, height);
}

void FontTTF::render(int x, int y, int size, const unsigned int *str) {
    source->render(x, y, size, color, str);
}

void FontTTF::render(int x, int y, int size, const char *str) {
    source->render(x, y, size, color, str);
}

void FontTTF::vrenderf(int x, int y, int size, const char *format, va_list args) {
    source->renderf(x, y, size, color, format, args);
}
