/* FuzzFont: the font of the text layouts' fuzz targets. Every character advances by half the
 * size plus its code modulo 5 (so runs of several widths occur) and the horizontal spacing;
 * lines are the size plus the vertical spacing high. It draws nothing, but checks that every
 * run it is given is a zero-terminated text of at least one character.
 */

#pragma once

#include "fuzz/FuzzInput.h"
#include "render/core/NULLFont.h"

class FuzzFont : public NULLFont {
public:
    int isLoaded() const override { return 1; }
    void clear() override {}
    void setOutline(int) override {}
    void setHSpacing(int value) override { hspacing = value; }
    void setVSpacing(int value) override { vspacing = value; }
    int getHeight(int size) override { return size + vspacing; }
    int getWidth(int size, unsigned int code) override {
        return size / 2 + int(code % 5) + hspacing;
    }
    int getSize(int, const unsigned int *, int &, int &) override { return 1; }
    int getSize(int, const char *, int &, int &) override { return 1; }
    void render(int, int, int, const unsigned int *str) override {
        FUZZ_CHECK(str != nullptr && str[0] != 0);
    }
    using NULLFont::render;

private:
    int hspacing = 0;
    int vspacing = 0;
};
