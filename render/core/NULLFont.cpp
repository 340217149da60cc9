// The fonts of the null back end: TrueType and bitmap.

#include "render/core/NULLFont.h"
#include "render/core/NULLFontTTF.h"
#include "render/core/NULLFontTexture.h"

#include "platform/Ffp.h"

// Text is drawn with the plain program 0 of the fixed-function layer, when there is one.
void NULLFont::begin(int, int) {
    // Having no layer is not an error: begin and end then do nothing.
    if (Ffp *ffp = Ffp::get())
        ffp->enable(0);
}

void NULLFont::end() {
    if (Ffp *ffp = Ffp::get())
        ffp->disable();
}

// Each call makes a new glyph cache for one size, built on the handle that getFace() gives, so
// caches of several sizes share one face.
FontTTFGlyphs *NULLFontTTFFace::create_glyphs(int size) {
    return new NULLFontTTFGlyphs(getFace(), size);
}

// The font owns one face from constructor to destructor and never replaces it, so the other
// methods forward to it without a null check; isLoaded tells whether loading worked.
NULLFontTTF::NULLFontTTF(const char *name) : face(new NULLFontTTFFace(name)) {}

NULLFontTTF::~NULLFontTTF() {
    delete face;
}

int NULLFontTTF::getSize(int size, const unsigned int *str, int &width, int &height) {
    return face->getSize(size, str, width, height);
}

int NULLFontTTF::getSize(int size, const char *str, int &width, int &height) {
    return face->getSize(size, str, width, height);
}

NULLFontTexture::NULLFontTexture(const char *name) : glyphs(new NULLFontTextureGlyphs(name)) {}

NULLFontTexture::~NULLFontTexture() {
    delete glyphs;
}

int NULLFontTexture::getHeight(int size) {
    return glyphs->getHeight(size);
}

int NULLFontTexture::getWidth(int size, unsigned int code) {
    return glyphs->getWidth(size, code);
}

// Success is always reported here, whereas NULLFontTTF passes on what its face returns.
int NULLFontTexture::getSize(int size, const unsigned int *str, int &width, int &height) {
    glyphs->getSize(size, str, width, height);
    return 1;
}

int NULLFontTexture::getSize(int size, const char *str, int &width, int &height) {
    glyphs->getSize(size, str, width, height);
    return 1;
}
