/* GLExt: the OpenGL back end's view of the current context: its newer entry points, its
 * identification strings and extensions, the back end's fixed-function layer, and a small
 * cache of context state that every OpenGL class goes through instead of calling OpenGL.
 *
 * init runs once a context is current: it resolves each newer entry point under its plain
 * name, then with ARB, then with EXT appended (the first that the resolver finds wins; none
 * leaves the entry null without a message), reads the four strings and the extension list,
 * creates the fixed-function layer and installs it as Ffp::get, and sets the initial state
 * (depth test LEQUAL, back faces culled). shutdown forgets all of it.
 *
 * The cache: the program and the texture bound to each of units 0-31 are changed in OpenGL
 * only when they differ from the cached value, and the active unit only when a bind needs
 * another one; the multisample switch and the viewport are always forwarded. setTexture may
 * leave another unit active; bindTexture always leaves its unit active, for callers that go on
 * to change the bound texture. A cached unit holds at most one bound texture: texture 0 unbinds
 * whatever target is bound there. Units outside 0-31 are not cached: their binds always reach
 * OpenGL and their getters give the defaults.
 *
 * Rules of use:
 * - Main thread only, with the context current; one context at a time.
 * - The cache is only right while every bind of programs and textures goes through it.
 * - Tests install a resolver of their own (setResolver) to fill the entries without a
 *   context; the back end installs its fixed-function layer's creator (setFfpCreator).
 */

#pragma once

class Ffp;

class GLExt {
public:
    enum {
        NUM_TEXTURES = 32,
        EXTENSIONS_SIZE = 128,
    };

    // An entry point by name, null when the driver has none (eglGetProcAddress by default).
    using Resolver = void *(*)(const char *name);
    // The back end's fixed-function layer (GLFfp by default); making it installs
    // it as Ffp::get, deleting it puts back the one before.
    using FfpCreator = Ffp *(*)();

    GLExt() = delete;

    static int init();
    static int shutdown();
    // 1 while the fixed-function layer that init created exists.
    static int isInitialized();

    // Null restores the default.
    static void setResolver(Resolver resolver);
    static void setFfpCreator(FfpCreator creator);

    static const char *getVendor();
    static const char *getRenderer();
    static const char *getVersion();
    static const char *getShadingLanguage();
    // Every extension name followed by one blank; null before init.
    static const char *getExtensions();
    // 1 when the list contains the name anywhere, also as a prefix of a longer name.
    static int isExtension(const char *name);

    static void setMultisample(int enable);
    static int getMultisample();
    static void setViewport(int x, int y, int width, int height);
    // x, y, width, height.
    static const int *getViewport();
    static void setProgram(unsigned int program);
    static unsigned int getProgram();

    // Makes unit 0 active and forgets every binding; nothing is unbound in OpenGL.
    static void clearTextures();
    static void setTexture(int unit, unsigned int target, unsigned int texture);
    static void bindTexture(int unit, unsigned int target, unsigned int texture);
    static unsigned int getTextureTarget(int unit);
    static unsigned int getTexture(int unit);
    // Deletes the texture and forgets it on every unit that has it bound, as OpenGL does.
    static void deleteTexture(unsigned int texture);

    // Logs the error of the code; 1 when it is one.
    static int checkError(unsigned int code);
    // Logs every queued error; 1 when there was one.
    static int checkErrors();
};
