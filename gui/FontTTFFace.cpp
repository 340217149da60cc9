#include "gui/FontTTFFace.h"

#include "corelib/File.h"
#include "corelib/Log.h"
#include "corelib/String.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>

namespace {

// Made by the first face and kept for the whole process.
FT_Library library = nullptr;

constexpr unsigned int CODE_TAB = 9;
constexpr unsigned int CODE_LF = 10;
constexpr unsigned int CODE_CR = 13;
constexpr unsigned int CODE_ESC = 27;
constexpr unsigned int CODE_SPACE = 32;

// The characters of a text of code points, and of a UTF-8 text, one at a time; 0 at its end.
struct TTFCodeReader {
    const unsigned int *text;

    unsigned int peek() const { return *text; }
    unsigned int next() { return *text ? *text++ : 0; }
};

struct TTFUtf8Reader {
    const char *text;

    unsigned int peek() const {
        unsigned int code = 0;
        String::utf8ToUnicode(text, code);
        return code;
    }
    unsigned int next() {
        unsigned int code = 0;
        if (*text)
            text += String::utf8ToUnicode(text, code);
        return code;
    }
};

int openLibrary() {
    if (library == nullptr && FT_Init_FreeType(&library) != 0) {
        library = nullptr;
        Log::error("FontTTF::FontTTF(): can't initialize library\n");
        return 0;
    }
    FT_Int major = 0, minor = 0, patch = 0;
    FT_Library_Version(library, &major, &minor, &patch);
    if (major != FREETYPE_MAJOR || minor != FREETYPE_MINOR || patch != FREETYPE_PATCH) {
        Log::error("FontTTF::FontTTF(): wrong version %d.%d.%d\n", major, minor, patch);
        return 0;
    }
    return 1;
}

int readFile(const char *name, Vector<unsigned char> &data) {
    File file;
    if (name == nullptr || !file.open(name, "rb")) {
        Log::error("FontTTF::FontTTF(): can't open \"%s\" file\n", name ? name : "");
        return 0;
    }
    int size = file.getSize();
    data.resize(size > 0 ? size : 0);
    if (file.read(data.get(), 1, size_t(data.size())) != size_t(data.size())) {
        data.destroy();
        Log::error("FontTTF::FontTTF(): can't open \"%s\" file\n", name);
        return 0;
    }
    return 1;
}

} // namespace

/* A failure leaves the face without data, which is what "not loaded" means; the messages name
 * the first step that failed.
 */
FontTTFFace::FontTTFFace(const char *name) {
    if (!openLibrary() || !readFile(name, data))
        return;
    if (FT_New_Memory_Face(library, data.get(), data.size(), 0, &face) != 0) {
        face = nullptr;
        Log::error("FontTTF::FontTTF(): can't create face\n");
        data.destroy();
        return;
    }
    if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0 || face->charmap == nullptr ||
        face->charmap->encoding != FT_ENCODING_UNICODE) {
        Log::error("FontTTF::FontTTF(): can't select unicode charmap\n");
        close();
    }
}

FontTTFFace::~FontTTFFace() {
    close();
}

void FontTTFFace::close() {
    for (auto &node : glyphs)
        delete node.data;
    glyphs.clear();
    if (face)
        FT_Done_Face(face);
    face = nullptr;
    data.destroy();
}

void FontTTFFace::clear() {
    for (auto &node : glyphs) {
        node.data->release_textures();
        delete node.data;
    }
    glyphs.clear();
}

FontTTFGlyphs *FontTTFFace::get_glyphs(int size) {
    if (size <= 0 || !isLoaded())
        return nullptr;
    auto *node = glyphs.find(size);
    if (node == nullptr) {
        node = glyphs.append(size);
        node->data = create_glyphs(size);
    }
    return node->data;
}

FontTTFGlyphs *FontTTFFace::measuring(int size) {
    FontTTFGlyphs *cache = get_glyphs(size);
    if (cache)
        cache->set_spacing(hspacing, vspacing);
    return cache;
}

int FontTTFFace::getHeight(int size) {
    SpinLockGuard guard(lock);
    return measuring(size) ? size + vspacing : 0;
}

int FontTTFFace::getWidth(int size, unsigned int code) {
    SpinLockGuard guard(lock);
    FontTTFGlyphs *cache = measuring(size);
    return cache ? cache->get_width(code) : 0;
}

int FontTTFFace::getSize(int size, const unsigned int *str, int &width, int &height) {
    SpinLockGuard guard(lock);
    if (FontTTFGlyphs *cache = measuring(size))
        cache->get_size(str, width, height);
    return 1;
}

int FontTTFFace::getSize(int size, const char *str, int &width, int &height) {
    SpinLockGuard guard(lock);
    if (FontTTFGlyphs *cache = measuring(size))
        cache->get_size(str, width, height);
    return 1;
}

/* FontTTFGlyphs.
 */

FontTTFGlyphs::FontTTFGlyphs(FT_FaceRec_ *face, int size)
    : face(face), size(size), space(size / 2) {
    if (!set_char_size()) {
        Log::error("FontTTFGlyphs::FontTTFGlyphs(): can't set %d char size\n", size);
        return;
    }
    space = get_advance(CODE_SPACE);
}

// Every size shares the one FreeType face, so each use sets its size again.
int FontTTFGlyphs::set_char_size() {
    return FT_Set_Char_Size(face, 0, FT_F26Dot6(size) * 64, 0, 0) == 0;
}

void FontTTFGlyphs::set_spacing(int new_hspacing, int new_vspacing) {
    hspacing = new_hspacing;
    vspacing = new_vspacing;
}

// A character FreeType cannot load is not remembered: it is tried again on its next use.
int FontTTFGlyphs::get_advance(unsigned int code) {
    if (auto *node = advances.find(int(code)))
        return node->data;
    if (!set_char_size() || FT_Load_Char(face, code, FT_LOAD_DEFAULT) != 0)
        return 0;
    int advance = int(face->glyph->advance.x >> 6);
    advances.append(int(code))->data = advance;
    return advance;
}

int FontTTFGlyphs::get_width(unsigned int code) {
    if (code == 0 || code == CODE_LF || code == CODE_CR)
        return 0;
    if (code == CODE_TAB)
        return 4 * (space + hspacing);
    return get_advance(code) + hspacing;
}

void FontTTFGlyphs::get_size(const unsigned int *str, int &width, int &height) {
    measure(TTFCodeReader{str}, width, height);
}

void FontTTFGlyphs::get_size(const char *str, int &width, int &height) {
    measure(TTFUtf8Reader{str}, width, height);
}

template <class Reader>
void FontTTFGlyphs::measure(Reader reader, int &width, int &height) {
    width = height = 0;
    const int line = size + vspacing;
    int total = line;
    int pen = 0;
    while (unsigned int code = reader.next()) {
        if (code == CODE_ESC && reader.peek() == '[') {
            unsigned int skipped;
            while ((skipped = reader.next()) != 0 && skipped != 'm') {
            }
        } else if (code == CODE_LF) {
            width = std::max(width, pen);
            pen = 0;
            total += line;
        } else if (code == CODE_CR) {
            width = std::max(width, pen);
            pen = 0;
        } else if (code == CODE_TAB) {
            int stop = 4 * (space + hspacing);
            if (stop != 0)
                pen = (pen / stop + 1) * stop;
        } else {
            pen += get_advance(code) + hspacing;
        }
    }
    width = std::max(width, pen);
    height = std::max(height, total);
}
