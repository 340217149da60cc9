// Fuzz target: shader text through the six stage loaders of the OpenGL back end and the link,
// on a surfaceless context of the system's OpenGL (Mesa's llvmpipe), made once. Bad text ends
// in a logged compile or link error.
//
// Texts that could include a file or export one are skipped: they would read or write files of
// this machine by any name.

#include "fuzz/FuzzGLContext.h"
#include "fuzz/FuzzInput.h"
#include "render/gl/GLFunctions.h"
#include "render/gl/GLShader.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

constexpr size_t MAX_TEXT = 4096;

#if defined(__SANITIZE_ADDRESS__)
// Mesa keeps blocks of its own from the context and from some compiles and links; they are not
// ours to report, while the engine's own blocks stay watched.
PFNGLCOMPILESHADERPROC driver_compile = nullptr;
PFNGLLINKPROGRAMPROC driver_link = nullptr;

void ignoreDriverBlocks() {
    driver_compile = gl.glCompileShader;
    driver_link = gl.glLinkProgram;
    gl.glCompileShader = [](GLuint shader) {
        __lsan::ScopedDisabler mesa_blocks;
        driver_compile(shader);
    };
    gl.glLinkProgram = [](GLuint program) {
        __lsan::ScopedDisabler mesa_blocks;
        driver_link(program);
    };
}
#else
void ignoreDriverBlocks() {}
#endif

bool makeContext() {
    if (!makeSurfacelessContext())
        return false;
    ignoreDriverBlocks();
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const bool context = makeContext();
    FUZZ_CHECK(context);
    std::string text(reinterpret_cast<const char *>(data), std::min(size, MAX_TEXT));
    if (text.find("include") != std::string::npos || text.find("export") != std::string::npos)
        return 0;
    // A name with a line end is the text itself, never a file.
    text.push_back('\n');
    GLShader shader(text.c_str(), nullptr);
    shader.compile();
    return 0;
}
