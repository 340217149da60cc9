/* FontTextureGlyphs: a bitmap font read from one image of 16 x 8 character cells.
 *
 * The image holds the characters 0 to 127, sixteen to a row from the top-left cell, each cell
 * image width / 16 pixels square. It is kept in R8; a cell's pixel column is ink when any of
 * its pixels is above 2. A character's glyph is the run of ink columns from the first one to
 * the next blank column (a character of two separate strokes keeps only the left one); it
 * advances by that width plus one pixel, or not at all when its cell is blank. The ten digits
 * all advance by the widest digit's advance, the narrower ones centred.
 *
 * Measures are in cell pixels: a back end scales them by get_scale (the requested pixel size
 * over the cell size). Measuring a text: a line is cell + vertical spacing high; characters
 * advance by their advance plus the horizontal spacing, a space by half a cell plus it; LF
 * starts a new line, CR returns to its start, TAB moves to the next multiple of four spacings
 * plus two cells; ESC '[' ... 'm' measures nothing; codes 128 and above are skipped (in a char
 * text, every byte with the top bit set).
 *
 * Drawing adds one textured quad per character to the fixed-function batch (two with an
 * outline: the black shadow first, outline cell pixels right and down), every measure times
 * the scale; the tops of the first line lie a quarter cell below y. The batch is drawn when it
 * holds more than 16383 vertices and at the end. Colour sequences change the colour (see
 * FontText).
 *
 * Rules of use:
 * - An image that cannot be read, converted, is not twice as wide as high or has cells under
 *   one pixel gives an unloaded font (logged once): it has cells of one pixel and blank
 *   characters, so only blanks and spacings measure.
 * - A back end derives from it to draw from the image; the image stays for the font's life.
 *   It binds the image's texture before render_string.
 */

#pragma once

#include "image/Image.h"
#include "platform/Ffp.h"

class FontTextureGlyphs {
public:
    enum {
        NUM_COLUMNS = 16,
        NUM_ROWS = 8,
        NUM_CODES = 128,
        // A batch that holds more vertices is drawn before the next character.
        MAX_BATCH_VERTICES = 16383,
    };

    struct Glyph {
        short x_offset;
        short bottom_offset;
        short width;
        short height;
        short advance;
        // Where the ink lies in the image, in texture coordinates.
        float s0, s1, t0, t1;
    };

    explicit FontTextureGlyphs(const char *name);
    virtual ~FontTextureGlyphs() = default;
    FontTextureGlyphs(const FontTextureGlyphs &) = delete;
    FontTextureGlyphs &operator=(const FontTextureGlyphs &) = delete;

    int isLoaded() const { return image.isLoaded(); }
    void setOutline(int value) { outline = value; }
    int getOutline() const { return outline; }
    void setHSpacing(int value) { hspacing = value; }
    int getHSpacing() const { return hspacing; }
    void setVSpacing(int value) { vspacing = value; }
    int getVSpacing() const { return vspacing; }

    int getCellSize() const { return cell; }
    const Glyph &getGlyph(int code) const { return glyphs[code]; }
    const Image &getImage() const { return image; }

    // The factor from cell pixels to a font size in pixels.
    float get_scale(int size) const;
    // In cell pixels.
    int getHeight() const;
    int getWidth(unsigned int code) const;
    void getSize(const unsigned int *str, int &width, int &height) const;
    void getSize(const char *str, int &width, int &height) const;
    // In pixels of a font size: the measures above times get_scale, truncated.
    int getHeight(int size) const;
    int getWidth(int size, unsigned int code) const;
    void getSize(int size, const unsigned int *str, int &width, int &height) const;
    void getSize(int size, const char *str, int &width, int &height) const;

    // Adds the quads of a text at (x, y) to the batch; color is four bytes R, G, B, A.
    void render_string(int x, int y, float scale, const unsigned char *color,
                       const unsigned int *str) const;
    void render_string(int x, int y, float scale, const unsigned char *color,
                       const char *str) const;

protected:
    // The image for the back end's texture, converted in place (once) to an 8-bit format of
    // one to four channels: white (255) in all but its last channel, which takes the luminance.
    const Image &get_texture_image(int format);

private:
    int open(const char *name);
    void measure_cell(int column, int row);
    void equalise_digits();
    template <class Reader>
    void measure(Reader reader, int &width, int &height) const;
    template <class Reader>
    void draw(Reader reader, int x, int y, float scale, const unsigned char *color) const;
    void scale(int size, int &width, int &height) const;

    Image image;
    int outline = 0;
    int hspacing = 0;
    int vspacing = 0;
    int cell = 1;
    Glyph glyphs[NUM_CODES] = {};
};
