/* FontTTFFace and FontTTFGlyphs: one TrueType face and its glyph caches, one per pixel size.
 *
 * The face reads the whole font file into memory and opens it with FreeType; a glyph cache
 * measures the face at one size (the em is size pixels: FreeType's 72-dpi default). Advances
 * are whole pixels as FreeType gives them with hinting, cached per character. The graphics
 * side of a cache (glyph pages and the drawing of strings) belongs to the back end, which
 * derives from both classes: its face makes its own caches.
 *
 * Drawing: each character is rendered by FreeType once per size and its coverage packed into
 * the back end's glyph pages (size x 16 by size x 8 texels, rounded up to powers of two, at
 * most 1024 x 1024), row by row with two empty texels around every glyph. All glyphs of a text
 * are made before its batch opens; then every character is one textured quad (two with an
 * outline, the black shadow first, outline pixels right and down) in one fixed-function batch,
 * drawn whenever the page changes or 16384 vertices are reached. Above the largest page (1024)
 * the glyphs are rendered at SCALED_RASTER pixels and their quads scaled up to the size (a
 * glyph rendered at the size itself would not fit a page, and FreeType's bitmap grows with the
 * square of the size); texts measure by the advances at the size. The baseline lies size pixels
 * below the top of the line. Tab stops of a drawn text lie at multiples of
 * the tab width from the drawing origin. Colour sequences change the colour (see FontText).
 *
 * Measuring a text: a line is size + vertical spacing high; every character advances by its
 * advance plus the horizontal spacing; LF starts a new line and CR returns to its start; TAB
 * moves to the next multiple of four spaces (each with the horizontal spacing) from the start
 * of the text; ESC '[' ... 'm' is a colour sequence and measures nothing. An empty text is one
 * line high and 0 wide.
 *
 * Rules of use:
 * - A face that could not be opened (no file, not a font, no Unicode character map, a FreeType
 *   library other than the one the engine was built with) logs why once and stays unloaded: it
 *   measures nothing (0 heights and widths, text sizes left untouched). So does a size of 0 or
 *   less.
 * - Outline and spacings take effect on the next measure.
 * - Measuring and drawing hold the face's lock, so threads may share a face. clear and the
 *   setters do not lock: call them from the main thread.
 * - Draw between the font's begin and end (the back end's text state).
 */

#pragma once

#include "corelib/Map.h"
#include "corelib/SpinLock.h"
#include "corelib/Vector.h"
#include "platform/Ffp.h"

#include <cstdarg>
#include <cstddef>

struct FT_FaceRec_;
struct FT_Bitmap_;
class FontTTFGlyphs;

class FontTTFFace {
public:
    explicit FontTTFFace(const char *name);
    virtual ~FontTTFFace();
    FontTTFFace(const FontTTFFace &) = delete;
    FontTTFFace &operator=(const FontTTFFace &) = delete;

    int isLoaded() const { return data.size() != 0; }
    void setOutline(int value) { outline = value; }
    int getOutline() const { return outline; }
    void setHSpacing(int value) { hspacing = value; }
    int getHSpacing() const { return hspacing; }
    void setVSpacing(int value) { vspacing = value; }
    int getVSpacing() const { return vspacing; }

    // Releases the glyph pages of every cache and deletes the caches.
    void clear();

    int getHeight(int size);
    int getWidth(int size, unsigned int code);
    // 1 in every case; width and height stay as they were when nothing can be measured.
    int getSize(int size, const unsigned int *str, int &width, int &height);
    int getSize(int size, const char *str, int &width, int &height);
    // color is four bytes R, G, B, A. Nothing is drawn without a cache for the size.
    void render(int x, int y, int size, const unsigned char *color, const unsigned int *str);
    void render(int x, int y, int size, const unsigned char *color, const char *str);
    // Formatted into 4096 bytes (cut at 4095 characters), then drawn as UTF-8.
    void renderf(int x, int y, int size, const unsigned char *color, const char *format,
                 va_list args);

protected:
    // A glyph cache of the back end's own class for this face at a size.
    virtual FontTTFGlyphs *create_glyphs(int size) = 0;

    // The cache of a size, made on first use; null for a size of 0 or less or an unloaded face.
    FontTTFGlyphs *get_glyphs(int size);
    FT_FaceRec_ *getFace() const { return face; }

private:
    // The cache with this face's spacings copied in, or null.
    FontTTFGlyphs *measuring(int size);
    // The cache with this face's outline and spacings copied in and the text's glyphs made.
    template <class Text>
    FontTTFGlyphs *drawing(int size, const Text *str);
    void close();

    SpinLock lock;
    Vector<unsigned char> data;
    FT_FaceRec_ *face = nullptr;
    int outline = 0;
    int hspacing = 0;
    int vspacing = 0;
    Map<int, FontTTFGlyphs *> glyphs;
};

// One packed glyph. A glyph without pixels has the page current when it was made (-1 before
// the first page).
struct FontTTFGlyph {
    short x_offset;
    // From the top of the line to the bottom of the bitmap.
    short bottom_offset;
    short width;
    short height;
    short texture_x;
    short texture_y;
    short texture;
};

class FontTTFGlyphs {
public:
    enum {
        // Empty texels left of and above every glyph.
        BORDER = 2,
        MAX_TEXTURE_SIZE = 1024,
        // The size at which the glyphs of sizes above MAX_TEXTURE_SIZE are rendered: two rows
        // of them fit a page.
        SCALED_RASTER = 512,
        // A batch that holds this many vertices is drawn before the next glyph.
        MAX_BATCH_VERTICES = 16384,
    };

    FontTTFGlyphs(FT_FaceRec_ *face, int size);
    virtual ~FontTTFGlyphs() = default;
    FontTTFGlyphs(const FontTTFGlyphs &) = delete;
    FontTTFGlyphs &operator=(const FontTTFGlyphs &) = delete;

    // The back end's side: its glyph pages go; strings are drawn with the pages; a new page is
    // added (1 on success); a glyph's 8-bit coverage bitmap is written into the last page,
    // giving that page's index.
    virtual void release_textures() = 0;
    virtual void render_string(int x, int y, const unsigned char *color,
                               const unsigned int *str) = 0;
    virtual void render_string(int x, int y, const unsigned char *color, const char *str) = 0;
    virtual int create_texture() = 0;
    virtual int render_glyph(int width, int height, const unsigned char *coverage) = 0;

    int getSize() const { return size; }
    // How much larger than its glyphs' bitmaps the size draws: 1 up to MAX_TEXTURE_SIZE.
    float getScale() const { return float(size) / float(raster); }
    void set_spacing(int hspacing, int vspacing);
    void set_outline(int value) { outline = value; }

    // The advance of a character in pixels; 0 for one the face cannot load.
    int get_advance(unsigned int code);
    // One character as text measures it (no advance for NUL, LF and CR; TAB a tab stop).
    int get_width(unsigned int code);
    void get_size(const unsigned int *str, int &width, int &height);
    void get_size(const char *str, int &width, int &height);

    // The packed glyph of a character, made on first use; null for one FreeType cannot render
    // or whose page cannot be made (tried again on its next use). Its offsets and size are in
    // pixels of the raster size, getSize () / getScale ().
    const FontTTFGlyph *get_glyph(unsigned int code);
    // Makes the glyphs of every drawn character of a text.
    void preload(const unsigned int *str);
    void preload(const char *str);

    int getTextureWidth() const { return texture_width; }
    int getTextureHeight() const { return texture_height; }
    int getPenX() const { return pen_x; }
    int getPenY() const { return pen_y; }

protected:
    // The drawing loop of the back ends' render_string: bind_texture is called whenever a
    // glyph of another page comes; message (with %d) logs an unknown colour code.
    void draw_string(int x, int y, const unsigned char *color, const unsigned int *str,
                     const char *message);
    void draw_string(int x, int y, const unsigned char *color, const char *str,
                     const char *message);
    virtual void bind_texture(int index) = 0;
    // For a back end whose pages cannot be as large: the page size of the next pages.
    void cap_texture_size(int max_width, int max_height);
    // A glyph of this size cut to what lies on the page at the pen (0 by 0 when nothing does):
    // rows and columns past the page's edge are left out (a glyph taller than its row in the
    // last one, or wider than the page).
    void cut_glyph(int &width, int &height) const;
    // The cut glyph's texels of texel_size bytes, rows pitch bytes apart: white (255) in every
    // byte but the last, which takes the coverage.
    static void write_glyph(const unsigned char *coverage, int width, int cut_width,
                            int cut_height, unsigned char *texels, size_t pitch, int texel_size);
    // A new page's texels in the same layout: white at coverage 0. Only glyph rectangles are
    // ever drawn, but linear (and anisotropic) filtering reads their neighbours: a page left
    // black would darken the edge of every glyph.
    static void clear_page(int width, int height, unsigned char *texels, size_t pitch,
                           int texel_size);

private:
    template <class Reader>
    void measure(Reader reader, int &width, int &height);
    template <class Reader>
    void preload_text(Reader reader);
    template <class Reader>
    void draw(Reader reader, int x, int y, const unsigned char *color, const char *message);
    // FreeType's face at that many pixels (the size for advances, the raster for glyphs).
    int set_char_size(int pixels);
    // Moves the pen to room for a glyph of this width, on a new row or a new page; 0 when a
    // new page could not be made (the pen and the page size are then as they were).
    int place(int width);
    int store(unsigned int code, const FT_Bitmap_ &bitmap, FontTTFGlyph glyph);
    void equalise_digits();
    void render_quad(int x, int y, const Ffp::Vertex &main, const Ffp::Vertex &shadow,
                     const FontTTFGlyph &glyph) const;

    FT_FaceRec_ *face;
    int outline = 0;
    int hspacing = 0;
    int vspacing = 0;
    int size;
    int raster;
    int space;
    int digits = 0;
    int texture_width = 0;
    int texture_height = 0;
    float inverse_width = 0.0f;
    float inverse_height = 0.0f;
    int pen_x = 0;
    int pen_y = 0;
    Map<int, int> advances;
    Map<int, FontTTFGlyph> glyphs;
};
