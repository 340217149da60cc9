/* FontTTFFace and FontTTFGlyphs: one TrueType face and its glyph caches, one per pixel size.
 *
 * The face reads the whole font file into memory and opens it with FreeType; a glyph cache
 * measures the face at one size (the em is size pixels: FreeType's 72-dpi default). Advances
 * are whole pixels as FreeType gives them with hinting, cached per character. The graphics
 * side of a cache (glyph pages and the drawing of strings) belongs to the back end, which
 * derives from both classes: its face makes its own caches.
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
 * - Measuring holds the face's lock, so threads may share a face. clear and the setters do not
 *   lock: call them from the main thread.
 */

#pragma once

#include "corelib/Map.h"
#include "corelib/SpinLock.h"
#include "corelib/Vector.h"

struct FT_FaceRec_;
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

protected:
    // A glyph cache of the back end's own class for this face at a size.
    virtual FontTTFGlyphs *create_glyphs(int size) = 0;

    // The cache of a size, made on first use; null for a size of 0 or less or an unloaded face.
    FontTTFGlyphs *get_glyphs(int size);
    FT_FaceRec_ *getFace() const { return face; }

private:
    // The cache with this face's spacings copied in, or null.
    FontTTFGlyphs *measuring(int size);
    void close();

    SpinLock lock;
    Vector<unsigned char> data;
    FT_FaceRec_ *face = nullptr;
    int outline = 0;
    int hspacing = 0;
    int vspacing = 0;
    Map<int, FontTTFGlyphs *> glyphs;
};

class FontTTFGlyphs {
public:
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
    void set_spacing(int hspacing, int vspacing);

    // The advance of a character in pixels; 0 for one the face cannot load.
    int get_advance(unsigned int code);
    // One character as text measures it (no advance for NUL, LF and CR; TAB a tab stop).
    int get_width(unsigned int code);
    void get_size(const unsigned int *str, int &width, int &height);
    void get_size(const char *str, int &width, int &height);

private:
    template <class Reader>
    void measure(Reader reader, int &width, int &height);
    int set_char_size();

    FT_FaceRec_ *face;
    int hspacing = 0;
    int vspacing = 0;
    int size;
    int space;
    Map<int, int> advances;
};
