/* FontDrawn: what the drawing back ends' fonts share: the text colour and the text forms that
 * lead to another (each form at (0, 0), the formatted ones through vrenderf (x, y, ...)).
 * FontOf adds the measures and settings that a font takes from what measures it (a TrueType
 * face or a bitmap glyph set, owned).
 *
 * Rules of use: main thread only; the colour is four bytes R, G, B, A (each component times
 * 255, truncated; outside 0 to 1 clamped), white at first.
 */

#pragma once

#include "gui/Font.h"

class FontDrawn : public Font {
public:
    void setColor(float r, float g, float b, float a) override;
    void setColor(const vec4 &color) override;
    void render(int size, const unsigned int *str) override { render(0, 0, size, str); }
    void render(int size, const char *str) override { render(0, 0, size, str); }
    void renderf(int x, int y, int size, const char *format, ...) override;
    void renderf(int size, const char *format, ...) override;
    void vrenderf(int size, const char *format, va_list args) override;
    using Font::render;
    using Font::vrenderf;

    const unsigned char *getColor() const { return color; }

protected:
    unsigned char color[4] = {255, 255, 255, 255};
};

template <class Source>
class FontOf : public FontDrawn {
public:
    explicit FontOf(Source *source) : source(source) {}
    ~FontOf() override { delete source; }

    int isLoaded() const override { return source->isLoaded(); }
    void setOutline(int outline) override { source->setOutline(outline); }
    void setHSpacing(int spacing) override { source->setHSpacing(spacing); }
    void setVSpacing(int spacing) override { source->setVSpacing(spacing); }
    int getHeight(int size) override { return source->getHeight(size); }
    int getWidth(int size, unsigned int code) override { return source->getWidth(size, code); }

protected:
    Source *source;
};
