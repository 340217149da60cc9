#include "gui/FontDrawn.h"

#include "math/Vec4.h"

// Components outside 0 to 1 (and NaN, as 0) are clamped: a script's colour must not turn into
// an undefined conversion or wrap around to another colour.
void FontDrawn::setColor(float r, float g, float b, float a) {
    const float components[4] = {r, g, b, a};
    for (int i = 0; i < 4; i++) {
        const float value = components[i] * 255.0f;
        color[i] = value >= 255.0f ? 255 : value > 0.0f ? (unsigned char)value : 0;
    }
}

void FontDrawn::setColor(const vec4 &value) {
    setColor(value.x, value.y, value.z, value.w);
}

void FontDrawn::renderf(int x, int y, int size, const char *format, ...) {
    va_list args;
    va_start(args, format);
    vrenderf(x, y, size, format, args);
    va_end(args);
}

void FontDrawn::renderf(int size, const char *format, ...) {
    va_list args;
    va_start(args, format);
    vrenderf(0, 0, size, format, args);
    va_end(args);
}

void FontDrawn::vrenderf(int size, const char *format, va_list args) {
    vrenderf(0, 0, size, format, args);
}
