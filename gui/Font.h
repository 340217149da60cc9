/* Font: the interface through which the engine measures and draws text.
 *
 * A font is made by the GUI's font factory, which each graphics back end implements: a
 * TrueType font (FontTTFFace) for a ".ttf" file or no file, a bitmap font (FontTextureGlyphs)
 * for an image of 16 x 8 character cells. Text comes as UTF-8 or as zero-terminated 32-bit
 * code points; every operation takes either and treats both alike. Sizes are pixel sizes of the
 * em; measures are in pixels.
 *
 * Rules of use:
 * - Draw between begin (the target's size in pixels) and end, after setting the colour,
 *   outline and spacings; measuring needs no bracket.
 * - clear drops what the font made on the graphics device; it is made again on next use.
 * - A font that could not be loaded answers isLoaded with 0, measures nothing and draws
 *   nothing.
 * - Main thread only.
 */

#pragma once

#include <cstdarg>

struct vec4;

class Font {
public:
    Font() = default;
    virtual ~Font() = default;
    Font(const Font &) = delete;
    Font &operator=(const Font &) = delete;

    virtual int isLoaded() const = 0;
    virtual void clear() = 0;
    virtual void begin(int width, int height) = 0;
    virtual void end() = 0;
    virtual void setColor(float r, float g, float b, float a) = 0;
    virtual void setColor(const vec4 &color) = 0;
    // The offset in pixels of the shadow drawn under every character; 0 draws none.
    virtual void setOutline(int outline) = 0;
    // Extra pixels after every character and after every line.
    virtual void setHSpacing(int spacing) = 0;
    virtual void setVSpacing(int spacing) = 0;
    // The height of a line, the advance of one character and the size of a whole text.
    virtual int getHeight(int size) = 0;
    virtual int getWidth(int size, unsigned int code) = 0;
    virtual int getSize(int size, const unsigned int *str, int &width, int &height) = 0;
    virtual int getSize(int size, const char *str, int &width, int &height) = 0;
    virtual void render(int x, int y, int size, const unsigned int *str) = 0;
    virtual void render(int x, int y, int size, const char *str) = 0;
    virtual void render(int size, const unsigned int *str) = 0;
    virtual void render(int size, const char *str) = 0;
    virtual void renderf(int x, int y, int size, const char *format, ...) = 0;
    virtual void renderf(int size, const char *format, ...) = 0;
    virtual void vrenderf(int x, int y, int size, const char *format, va_list args) = 0;
    virtual void vrenderf(int size, const char *format, va_list args) = 0;
};
