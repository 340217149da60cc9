/* NULLFont: what the null back end's fonts share: they measure as their kind of font does and
 * draw nothing. begin and end switch the null fixed-function layer on and off (program 0, as
 * text is drawn); colours are not kept.
 */

#pragma once

#include "gui/Font.h"

class NULLFont : public Font {
public:
    void begin(int width, int height) override;
    void end() override;
    void setColor(float, float, float, float) override {}
    void setColor(const vec4 &) override {}
    void render(int, int, int, const unsigned int *) override {}
    void render(int, int, int, const char *) override {}
    void render(int, const unsigned int *) override {}
    void render(int, const char *) override {}
    void renderf(int, int, int, const char *, ...) override {}
    void renderf(int, const char *, ...) override {}
    void vrenderf(int, int, int, const char *, va_list) override {}
    void vrenderf(int, const char *, va_list) override {}
};
