// Fuzz target: image file bytes through Image::load from memory into an OpenGL texture with
// flags taken from the input, on a surfaceless context of the system's OpenGL (Mesa's
// llvmpipe), made once; then the same image again in place and a read-back. Images the loader
// refuses and formats the texture refuses end in a logged error.
//
// The first four bytes are the texture flags; the rest is the file.

#include "fuzz/FuzzGLContext.h"
#include "fuzz/FuzzInput.h"
#include "image/Image.h"
#include "render/gl/GLExt.h"
#include "render/gl/GLFunctions.h"
#include "render/gl/GLTexture.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
// Mesa builds its mipmaps with a shader of its own and keeps blocks from compiling it; they are
// not ours to report, while the engine's own blocks stay watched.
PFNGLGENERATEMIPMAPPROC driver_generate_mipmap = nullptr;

bool makeTextureContext() {
    if (!makeSurfacelessContext())
        return false;
    driver_generate_mipmap = gl.glGenerateMipmap;
    gl.glGenerateMipmap = [](GLenum target) {
        __lsan::ScopedDisabler mesa_blocks;
        driver_generate_mipmap(target);
    };
    return true;
}
#else
bool makeTextureContext() {
    return makeSurfacelessContext();
}
#endif

// Larger images only slow the search down: the uploads are the same code at any size.
constexpr size_t MAX_IMAGE_BYTES = 4 << 20;

// What the driver reports; a texture operation raises at most one error per upload call, and
// OpenGL keeps one flag per kind, so the queue is short.
int drainErrors() {
    int errors = 0;
    while (gl.glGetError() != GL_NO_ERROR && errors < 16)
        errors++;
    return errors;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const bool context = makeTextureContext();
    FUZZ_CHECK(context);
    FuzzInput input(data, size);
    int flags = 0;
    for (int k = 0; k < 4; k++)
        flags |= input.byte() << (k * 8);
    Image image;
    if (!image.load(input.remaining(), input.left()) || image.getSize() > MAX_IMAGE_BYTES)
        return 0;

    GLTexture texture;
    if (texture.create(image, flags)) {
        FUZZ_CHECK(texture.getTextureID() != 0);
        FUZZ_CHECK(texture.getNumUploadedLevels() >= 1);
        texture.setImage(image);
        Image read;
        texture.getImage(read);
    }
    FUZZ_CHECK(GLExt::getTexture(0) == 0);
    FUZZ_CHECK(drainErrors() < 16);
    return 0;
}
