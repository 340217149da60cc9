/*
 * Keeps one record of the current OpenGL context: the driver's strings, the Ffp object and the
 * last bindings made, so that repeated program and texture changes cost no driver call. init needs
 * a current context and resolves the function table before it uses it; shutdown empties the record
 * again. The cache is right only while program, active unit and texture changes go through these
 * methods, because nothing is read back from OpenGL.
 */
#include "render/gl/GLExt.h"

#include "corelib/Log.h"
#include "render/gl/GLFfp.h"
#include "render/gl/GLFunctions.h"

#include <cstdio>
#include <cstring>

namespace {

// Gives null when EGL itself is not loaded, instead of calling through a null pointer.
void *resolveByEGL(const char *name) {
    return egl.eglGetProcAddress ? reinterpret_cast<void *>(egl.eglGetProcAddress(name)) : nullptr;
}

GLExt::Resolver resolver = resolveByEGL;
GLExt::FfpCreator ffp_creator = GLFfp::create;

// The first four strings belong to the driver and are not freed here; extensions and ffp are
// owned.
struct State {
    const char *vendor = nullptr;
    const char *renderer = nullptr;
    const char *version = nullptr;
    const char *shading_language = nullptr;
    char *extensions = nullptr;
    Ffp *ffp = nullptr;
    int multisample = 0;
    int viewport[4] = {};
    unsigned int program = 0;
    int active_texture = 0;
    unsigned int targets[GLExt::NUM_TEXTURES] = {};
    unsigned int textures[GLExt::NUM_TEXTURES] = {};
};

State state;

// The plain name, then the ARB and EXT forms: drivers that predate a function's promotion
// export it under the suffix of its extension only.
void *resolveVariants(const char *name) {
    void *found = resolver(name);
    const char *const suffixes[] = {"ARB", "EXT"};
    for (int i = 0; found == nullptr && i < 2; i++) {
        // Room for a name of 124 characters, a three-letter suffix and the terminator.
        char variant[128];
        snprintf(variant, sizeof(variant), "%s%s", name, suffixes[i]);
        found = resolver(variant);
    }
    return found;
}

const char *getString(GLenum name) {
    return reinterpret_cast<const char *>(gl.glGetString(name));
}

// Every name followed by one blank. The buffer starts at EXTENSIONS_SIZE bytes and grows to
// twice its size plus one as often as the next name needs.
char *readExtensions() {
    size_t capacity = GLExt::EXTENSIONS_SIZE;
    char *list = new char[capacity];
    list[0] = '\0';
    GLint count = 0;
    // A core profile has no single extension string, so the names are read one by one. count stays
    // 0 if the query fails, which gives an empty list.
    gl.glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    size_t length = 0;
    for (GLint i = 0; gl.glGetStringi != nullptr && i < count; i++) {
        const char *name =
            reinterpret_cast<const char *>(gl.glGetStringi(GL_EXTENSIONS, GLuint(i)));
        if (name == nullptr)
            continue;
        size_t size = strlen(name);
        // The 2 is for the blank and the terminator. With capacity 10 and length 8, a name of 5
        // needs 15, so the capacity becomes 21.
        if (length + size + 2 > capacity) {
            while (length + size + 2 > capacity)
                capacity = capacity * 2 + 1;
            char *grown = new char[capacity];
            memcpy(grown, list, length + 1);
            delete[] list;
            list = grown;
        }
        memcpy(list + length, name, size);
        length += size;
        list[length++] = ' ';
        list[length] = '\0';
    }
    return list;
}

// Changes the record only. The zero viewport and multisample values cannot hide a needed call,
// since their setters pass every value on to OpenGL.
void resetCache() {
    state.multisample = 0;
    memset(state.viewport, 0, sizeof(state.viewport));
    state.program = 0;
    state.active_texture = 0;
    for (int unit = 0; unit < GLExt::NUM_TEXTURES; unit++) {
        state.targets[unit] = GL_TEXTURE_2D;
        state.textures[unit] = 0;
    }
}

// Units outside the range still work, but each call for them reaches OpenGL.
int isCached(int unit) {
    return unit >= 0 && unit < GLExt::NUM_TEXTURES;
}

void activate(int unit) {
    if (state.active_texture == unit)
        return;
    state.active_texture = unit;
    gl.glActiveTexture(GLenum(GL_TEXTURE0 + unit));
}

} // namespace

/* Life of the context's state.
 */

int GLExt::init() {
#define VELORIN_RESOLVE(name) gl.name = reinterpret_cast<decltype(gl.name)>(resolveVariants(#name));
    VELORIN_GL_EXT_FUNCTIONS(VELORIN_RESOLVE)
#undef VELORIN_RESOLVE
    state.vendor = getString(GL_VENDOR);
    state.renderer = getString(GL_RENDERER);
    state.version = getString(GL_VERSION);
    state.shading_language = getString(GL_SHADING_LANGUAGE_VERSION);
    // Freed here too, so that a second init without a shutdown between does not leak; the same
    // holds for ffp.
    delete[] state.extensions;
    state.extensions = readExtensions();
    resetCache();
    clearTextures();
    delete state.ffp;
    // Created after the cache reset, so that bindings the creator makes through GLExt stay
    // recorded.
    state.ffp = ffp_creator();
    // Unlike the default GL_LESS, this lets a later pass draw at the same depth as an earlier one.
    gl.glDepthFunc(GL_LEQUAL);
    gl.glEnable(GL_DEPTH_TEST);
    gl.glCullFace(GL_BACK);
    gl.glEnable(GL_CULL_FACE);
    return 1;
}

int GLExt::shutdown() {
    delete state.ffp;
    delete[] state.extensions;
    state = State();
    // State() leaves the texture targets at 0; this sets them to GL_TEXTURE_2D.
    resetCache();
    return 1;
}

int GLExt::isInitialized() {
    return state.ffp != nullptr;
}

// Takes effect at the next init; functions already resolved stay as they are. Null brings back the
// EGL lookup.
void GLExt::setResolver(Resolver value) {
    resolver = value ? value : resolveByEGL;
}

void GLExt::setFfpCreator(FfpCreator creator) {
    ffp_creator = creator ? creator : GLFfp::create;
}

/* The driver's strings.
 */

const char *GLExt::getVendor() {
    return state.vendor;
}

const char *GLExt::getRenderer() {
    return state.renderer;
}

const char *GLExt::getVersion() {
    return state.version;
}

const char *GLExt::getShadingLanguage() {
    return state.shading_language;
}

const char *GLExt::getExtensions() {
    return state.extensions;
}

int GLExt::isExtension(const char *name) {
    return state.extensions != nullptr && strstr(state.extensions, name) != nullptr;
}

/* The state cache.
 */

void GLExt::setMultisample(int enable) {
    // The value is kept as given, so 4 reads back as 4, while OpenGL is only switched on or off.
    state.multisample = enable;
    if (enable)
        gl.glEnable(GL_MULTISAMPLE);
    else
        gl.glDisable(GL_MULTISAMPLE);
}

int GLExt::getMultisample() {
    return state.multisample;
}

void GLExt::setViewport(int x, int y, int width, int height) {
    state.viewport[0] = x;
    state.viewport[1] = y;
    state.viewport[2] = width;
    state.viewport[3] = height;
    gl.glViewport(x, y, width, height);
}

// Points at the live record: to restore a viewport later, copy the four values before the next
// setViewport.
const int *GLExt::getViewport() {
    return state.viewport;
}

void GLExt::setProgram(unsigned int program) {
    if (state.program == program)
        return;
    state.program = program;
    gl.glUseProgram(program);
}

unsigned int GLExt::getProgram() {
    return state.program;
}

void GLExt::clearTextures() {
    state.active_texture = 0;
    // Called directly because activate would skip it when the record already says unit 0. The
    // textures are only forgotten, not unbound.
    gl.glActiveTexture(GL_TEXTURE0);
    for (int unit = 0; unit < NUM_TEXTURES; unit++) {
        state.targets[unit] = GL_TEXTURE_2D;
        state.textures[unit] = 0;
    }
}

/* OpenGL keeps a binding per target on each unit, the cache one per unit. So that the two agree,
 * texture 0 unbinds the target that is bound, whatever target it is given, and a texture of
 * another target first unbinds the one before: no texture stays bound behind the cache's back,
 * where binding it again later would change nothing.
 */
void GLExt::setTexture(int unit, unsigned int target, unsigned int texture) {
    if (isCached(unit)) {
        // Comparing names is enough, since a texture keeps the target of its first binding. This
        // exit leaves the active unit as it was.
        if (state.textures[unit] == texture)
            return;
        if (texture == 0) {
            // If the unit holds texture 5 as GL_TEXTURE_2D, a call with a cube map target and
            // texture 0 unbinds GL_TEXTURE_2D.
            target = state.targets[unit];
        } else if (state.textures[unit] != 0 && state.targets[unit] != target) {
            activate(unit);
            gl.glBindTexture(state.targets[unit], 0);
        }
        state.targets[unit] = target;
        state.textures[unit] = texture;
    }
    activate(unit);
    gl.glBindTexture(target, texture);
}

void GLExt::bindTexture(int unit, unsigned int target, unsigned int texture) {
    // setTexture may return before it selects the unit, so callers that go on to edit the bound
    // texture need this.
    activate(unit);
    setTexture(unit, target, texture);
}

unsigned int GLExt::getTextureTarget(int unit) {
    return isCached(unit) ? state.targets[unit] : GL_TEXTURE_2D;
}

unsigned int GLExt::getTexture(int unit) {
    return isCached(unit) ? state.textures[unit] : 0;
}

void GLExt::deleteTexture(unsigned int texture) {
    if (gl.glIsTexture(texture))
        gl.glDeleteTextures(1, &texture);
    // OpenGL unbinds a deleted texture from the current context, and the record must follow: a new
    // texture may get the same name, and setTexture would take it as already bound.
    for (int unit = 0; unit < NUM_TEXTURES; unit++) {
        if (state.textures[unit] == texture) {
            state.targets[unit] = GL_TEXTURE_2D;
            state.textures[unit] = 0;
        }
    }
}

/* Errors.
 */

int GLExt::checkError(unsigned int code) {
    static const struct {
        GLenum code;
        const char *text;
    } errors[] = {
        {GL_INVALID_ENUM, "invalid enum"},
        {GL_INVALID_VALUE, "invalid value"},
        {GL_INVALID_OPERATION, "invalid operation"},
        {GL_STACK_OVERFLOW, "stack overflow"},
        {GL_STACK_UNDERFLOW, "stack underflow"},
        {GL_OUT_OF_MEMORY, "out of memory"},
        {GL_INVALID_FRAMEBUFFER_OPERATION, "invalid framebuffer operation"},
    };
    if (code == GL_NO_ERROR)
        return 0;
    for (const auto &error : errors) {
        if (error.code == code) {
            Log::error("OpenGL error: %s\n", error.text);
            return 1;
        }
    }
    // Codes outside the table are logged in hexadecimal: GL_CONTEXT_LOST appears as 0x0507.
    Log::error("OpenGL error: 0x%04X\n", code);
    return 1;
}

int GLExt::checkErrors() {
    int reported = 0;
    // OpenGL can hold several error flags and returns one per call, so the loop runs until none is
    // left.
    while (GLenum code = gl.glGetError())
        reported |= checkError(code);
    return reported;
}
