/* A real application window: SDL2 opens a window and a desktop OpenGL context (through EGL) on
 * a private Xvfb server, llvmpipe draws, and a Velorin::App over SDL2 is the engine's window.
 * The application binds the engine's OpenGL back end to its context, starts the engine with
 * its window, drives the frames and feeds SDL's events to the input calls. Frame 30 shows the
 * reference scene of tests/data/reference, read back with glReadPixels and compared with the
 * numpy model of tests/host/reference_scene.py by ImageMagick, and so is the same view rendered
 * into an application's image through Velorin::Render; a grave key typed by xdotool
 * opens the console; triangles and lines drawn through Velorin::Ffp equal numpy's raster of
 * them. After the shutdown the back end stops and no engine window is left.
 */

#include "ClientEngine.h"
#include "ClientOracle.h"
#include "ClientWindowBase.h"

#include "Velorin/App.h"
#include "Velorin/Console.h"
#include "Velorin/Engine.h"
#include "Velorin/Ffp.h"
#include "Velorin/Image.h"
#include "Velorin/Render.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_opengl.h>
#include <SDL2/SDL_syswm.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

const int WINDOW_WIDTH = 160;
const int WINDOW_HEIGHT = 120;

/* A private X server on a display it chooses; DISPLAY names it while the object lives. The
 * server ends with the test program even when that ends through a fatal error, and holds none
 * of its output streams, which the test runner waits on.
 */
class ClientXvfb {
public:
    ClientXvfb() {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        std::string fd = std::to_string(fds[1]);
        pid = fork();
        if (pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            int null = open("/dev/null", O_RDWR);
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
            close(fds[0]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "320x240x24",
                   "-nolisten", "tcp", "-noreset", static_cast<char *>(nullptr));
            _exit(127);
        }
        if (pid < 0)
            pid = 0;
        close(fds[1]);
        char c;
        while (pid != 0 && read(fds[0], &c, 1) == 1 && c != '\n')
            display += c;
        close(fds[0]);
        if (!display.empty())
            setenv("DISPLAY", (":" + display).c_str(), 1);
    }
    ~ClientXvfb() {
        if (pid != 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        unsetenv("DISPLAY");
    }
    ClientXvfb(const ClientXvfb &) = delete;
    ClientXvfb &operator=(const ClientXvfb &) = delete;

    std::string display;

private:
    pid_t pid = 0;
};

// The engine's key code of an SDL key: printable characters are their own, a few named keys.
unsigned int engineKey(SDL_Keycode key) {
    if (key >= 32 && key < 127)
        return unsigned(key >= 'A' && key <= 'Z' ? key - 'A' + 'a' : key);
    switch (key) {
    case SDLK_ESCAPE: return 256;
    case SDLK_TAB: return 257;
    case SDLK_BACKSPACE: return 258;
    case SDLK_RETURN: return 259;
    default: return 0;
    }
}

int engineButton(Uint8 button) {
    switch (button) {
    case SDL_BUTTON_LEFT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    case SDL_BUTTON_RIGHT: return 4;
    default: return 0;
    }
}

// The application's window over SDL2. The engine's calls of its video mode and title are
// recorded; SDL's events become the window's key and button states and the engine's input.
class SdlWindow : public ClientWindowBase {
public:
    explicit SdlWindow(SDL_Window *window) : window(window) {}

    int isInitialized() override { return window != nullptr; }
    const char *getName() override { return "opengl"; }
    int setVideoMode(int width, int height, int mode_flags, int) override {
        calls.push_back("setVideoMode " + std::to_string(width) + " " + std::to_string(height));
        SDL_SetWindowSize(window, width, height);
        flags = mode_flags;
        return 1;
    }
    int restoreVideoMode() override {
        calls.push_back("restoreVideoMode");
        return 1;
    }
    int setUpdate(int value) override {
        update_flag = value;
        return 1;
    }
    int setGamma(float) override { return 1; }
    int setTitle(const char *title) override {
        SDL_SetWindowTitle(window, title);
        return 1;
    }
    int setIcon(const unsigned char *, int) override { return 1; }
    int getWidth() override {
        int width = 0, height = 0;
        SDL_GL_GetDrawableSize(window, &width, &height);
        return width;
    }
    int getHeight() override {
        int width = 0, height = 0;
        SDL_GL_GetDrawableSize(window, &width, &height);
        return height;
    }
    int getFlags() override { return flags; }
    int getUpdate() override { return update_flag; }
    void setMouse(int x, int y) override { SDL_WarpMouseInWindow(window, x, y); }
    void setMouseGrab(int grab) override { mouse_grab = grab; }
    void setMouseShow(int show) override { mouse_show = show; }
    int setMouseCursor(const unsigned char *, int, int, int) override { return 1; }
    int getMouseX() override {
        int x = 0;
        SDL_GetMouseState(&x, nullptr);
        return x;
    }
    int getMouseY() override {
        int y = 0;
        SDL_GetMouseState(nullptr, &y);
        return y;
    }
    int getMouseGrab() override { return mouse_grab; }
    int getMouseShow() override { return mouse_show; }
    int isDone() override { return done; }
    // The events of the frame, as the window's states and the engine's input.
    void doUpdate() override {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            if (event.type == SDL_QUIT) {
                done = 1;
            } else if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) {
                unsigned int key = engineKey(event.key.keysym.sym);
                int pressed = event.type == SDL_KEYDOWN;
                if (key == 0)
                    continue;
                keys_seen.push_back(int(key));
                setKeyState(int(key), pressed);
                pressed ? keyPress(key) : keyRelease(key);
                // The engine reads a pressed key's state in its update: the release waits for
                // the next frame.
                if (pressed)
                    break;
            } else if (event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP) {
                int button = engineButton(event.button.button);
                if (event.type == SDL_MOUSEBUTTONDOWN) {
                    buttons |= button;
                    buttonPress(button);
                } else {
                    buttons &= ~button;
                    buttonRelease(button);
                }
            }
        }
    }
    void doRender() override {}
    void doSwap() override { SDL_GL_SwapWindow(window); }
    void exit() override { done = 1; }

    SDL_Window *window;
    std::vector<std::string> calls;
    std::vector<int> keys_seen;

private:
    int flags = 0;
    int update_flag = 0;
    int mouse_grab = 0;
    int mouse_show = 1;
    int done = 0;
};

// The few OpenGL calls of the application's own, from SDL.
struct ClientGL {
    void (*readPixels)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void *);
    void (*pixelStorei)(GLenum, GLint);
    void (*getIntegerv)(GLenum, GLint *);
    void (*bindFramebuffer)(GLenum, GLuint);
    void (*enable)(GLenum);
    void (*disable)(GLenum);
    void (*blendFunc)(GLenum, GLenum);
    void (*clearColor)(GLfloat, GLfloat, GLfloat, GLfloat);
    void (*clear)(GLbitfield);
    void (*viewport)(GLint, GLint, GLsizei, GLsizei);
    void (*colorMask)(GLboolean, GLboolean, GLboolean, GLboolean);
    void (*activeTexture)(GLenum);
    void (*genTextures)(GLsizei, GLuint *);
    void (*bindTexture)(GLenum, GLuint);
    void (*texParameteri)(GLenum, GLenum, GLint);
    void (*texImage2D)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum,
                       const void *);
    void (*deleteTextures)(GLsizei, const GLuint *);
    void (*finish)();

    template <class Function>
    static bool find(Function &function, const char *name) {
        function = reinterpret_cast<Function>(SDL_GL_GetProcAddress(name));
        return function != nullptr;
    }
    bool load() {
        return find(readPixels, "glReadPixels") && find(pixelStorei, "glPixelStorei") &&
               find(getIntegerv, "glGetIntegerv") && find(bindFramebuffer, "glBindFramebuffer") &&
               find(enable, "glEnable") && find(disable, "glDisable") &&
               find(blendFunc, "glBlendFunc") && find(clearColor, "glClearColor") &&
               find(clear, "glClear") && find(viewport, "glViewport") &&
               find(colorMask, "glColorMask") && find(activeTexture, "glActiveTexture") &&
               find(genTextures, "glGenTextures") && find(bindTexture, "glBindTexture") &&
               find(texParameteri, "glTexParameteri") && find(texImage2D, "glTexImage2D") &&
               find(deleteTextures, "glDeleteTextures") && find(finish, "glFinish");
    }

    // The back buffer of the window, rows from the top, as a binary PPM.
    void savePPM(const std::string &path, int width, int height) {
        GLint read_framebuffer = 0;
        getIntegerv(0x8CAA /* GL_READ_FRAMEBUFFER_BINDING */, &read_framebuffer);
        bindFramebuffer(0x8CA8 /* GL_READ_FRAMEBUFFER */, 0);
        pixelStorei(GL_PACK_ALIGNMENT, 1);
        finish();
        std::vector<unsigned char> pixels(size_t(width) * size_t(height) * 3);
        readPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
        bindFramebuffer(0x8CA8, GLuint(read_framebuffer));
        std::ofstream file(path, std::ios::binary);
        file << "P6\n" << width << " " << height << "\n255\n";
        for (int y = height - 1; y >= 0; y--)
            file.write(reinterpret_cast<const char *>(&pixels[size_t(y) * size_t(width) * 3]),
                       std::streamsize(width) * 3);
    }
};

// The model's world script: the reference camera as the editor's player, which the render
// takes over the game's.
const char *const CAMERA_SCRIPT = R"(
PlayerDummy camera;
int init() {
	camera = new PlayerDummy();
	camera.setProjection(perspective(50.0f, 1.0f, 0.1f, 200.0f));
	camera.setModelview(lookAt(vec3(0.0f, -8.0f, 4.0f), vec3(0.0f, 0.0f, 0.5f), vec3(0.0f, 0.0f, 1.0f)));
	engine.editor.setPlayer(camera);
	return 1;
}
mat4 projection() {
	return camera.getProjection();
}
mat4 modelview() {
	return camera.getModelview();
}
)";

const char *const REFERENCE_LOAD =
    "render_deferred 0 && render_hdr 0 && render_glow 0 && render_occlusion 0 && "
    "render_motion_blur 0 && render_dof 0 && render_restart && world_load reference/reference";

void copyReferenceData(const std::string &path) {
    std::string source = VELORIN_SOURCE_DIR;
    const auto options = std::filesystem::copy_options::recursive |
                         std::filesystem::copy_options::overwrite_existing;
    std::filesystem::copy(source + "/tests/data/reference", path + "data/reference", options);
    std::filesystem::create_directories(path + "data/core_render");
    std::filesystem::copy_file(source + "/data/core_render/box.mesh",
                               path + "data/core_render/box.mesh");
    std::ofstream(path + "data/reference/reference.cpp") << CAMERA_SCRIPT;
    std::ofstream(path + "velorin.cfg")
        << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<config version=\"1.00\"/>\n";
}

// What a program wrote (standard output and errors), and whether it ran to success.
std::string runTool(const std::vector<std::string> &words, int *status = nullptr) {
    std::string out = clientTempPath("tool.out");
    int result = runClientProgram(words, "/dev/null", out, true);
    if (status)
        *status = result;
    std::ifstream file(out);
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    unlink(out.c_str());
    return text;
}

// ImageMagick's RMSE of two images as a share of the full range; -1 without a comparison.
double rmseShare(const std::string &first, const std::string &second) {
    std::string text = runTool({"compare", "-metric", "RMSE", first, second, "null:"});
    size_t open = text.find('(');
    return open == std::string::npos ? -1.0 : std::stod(text.substr(open + 1));
}

TEST(ClientWindow, AnSdlWindowShowsTheEngine) {
#if defined(__SANITIZE_ADDRESS__)
    // Mesa and SDL keep blocks of their own past their shutdown; they are not the engine's.
    __lsan::ScopedDisabler outside_blocks;
#endif
    ClientXvfb server;
    ASSERT_FALSE(server.display.empty()) << "Xvfb named no display";
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    // The engine's back end speaks EGL: SDL makes its context through EGL too.
    SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_Window *sdl_window = SDL_CreateWindow("client", 0, 0, WINDOW_WIDTH, WINDOW_HEIGHT,
                                              SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    ASSERT_NE(sdl_window, nullptr) << SDL_GetError();
    SDL_GLContext context = SDL_GL_CreateContext(sdl_window);
    ASSERT_NE(context, nullptr) << SDL_GetError();
    ClientGL gl;
    ASSERT_TRUE(gl.load());

    ClientEngineFolder folder;
    copyReferenceData(folder.path);
    {
        auto *window = new SdlWindow(sdl_window);
        ASSERT_EQ(window->getWidth(), WINDOW_WIDTH);
        ASSERT_EQ(window->initGL(), 1);
        EXPECT_EQ(window->isGLInitialized(), 1);
        std::vector<std::string> words = {"client",
                                          "-sound_app",
                                          "null",
                                          "-system_script",
                                          "core/velorin.cpp",
                                          "-video_mode",
                                          "-1",
                                          "-video_multisample",
                                          "0",
                                          "-video_width",
                                          std::to_string(WINDOW_WIDTH),
                                          "-video_height",
                                          std::to_string(WINDOW_HEIGHT),
                                          "-console_command",
                                          REFERENCE_LOAD};
        std::vector<char *> argv;
        for (std::string &word : words)
            argv.push_back(word.data());
        setenv("VELORIN_CAMERA_EYE", "0 -8 4", 1);
        setenv("VELORIN_CAMERA_TARGET", "0 0 0.5", 1);
        setenv("VELORIN_CAMERA_FOV", "50", 1);
        Velorin::Engine *engine =
            Velorin::Engine::init(Velorin::Engine::VERSION, window, folder.path.c_str(),
                                  (folder.path + "home").c_str(), int(argv.size()), argv.data());
        ASSERT_NE(engine, nullptr);
        Velorin::App *current = Velorin::App::get();
        // The engine uses the application's window: its title, its video mode.
        EXPECT_EQ(current->getWidth(), WINDOW_WIDTH);
        EXPECT_STREQ(current->getName(), "opengl");
        EXPECT_STREQ(current->getVideoModeName(), "160x120 windowed");
        EXPECT_NE(std::string(SDL_GetWindowTitle(sdl_window)), "client");
        ASSERT_FALSE(window->calls.empty());
        EXPECT_EQ(window->calls[0], "setVideoMode 160 120");

        auto frame = [&](bool present = true) {
            window->doUpdate();
            window->update();
            window->render();
            window->swap();
            if (present)
                window->doSwap();
        };
        for (int i = 1; i < 30; i++)
            frame();
        frame(false);
        std::string screen = folder.path + "screen.ppm";
        gl.savePPM(screen, WINDOW_WIDTH, WINDOW_HEIGHT);
        window->doSwap();
        std::string model = folder.path + "model.ppm";
        int modelled = -1;
        std::string modelling = runTool({"/usr/bin/python3",
                                         std::string(VELORIN_SOURCE_DIR) +
                                             "/tests/host/reference_scene.py",
                                         folder.path + "data", std::to_string(WINDOW_WIDTH),
                                         std::to_string(WINDOW_HEIGHT), model},
                                        &modelled);
        ASSERT_EQ(modelled, 0) << modelling;
        double rmse = rmseShare(screen, model);
        EXPECT_GE(rmse, 0.0) << "no comparison";
        EXPECT_LT(rmse, 0.02);
        // The scene fills the view: an empty screen would be far from it.
        EXPECT_GT(rmseShare(model, "xc:black[" + std::to_string(WINDOW_WIDTH) + "x" +
                                       std::to_string(WINDOW_HEIGHT) + "!]"),
                  0.1);

        // The same view rendered into an image of the application's through Velorin::Render,
        // with the camera's matrices as the world script gives them.
        Velorin::mat4 projection = engine->runWorldFunction("projection").getMat4();
        Velorin::mat4 modelview = engine->runWorldFunction("modelview").getMat4();
        Velorin::Ptr<Velorin::Image> image(Velorin::Image::create_image());
        ASSERT_EQ(Velorin::Render::get()->renderImage2D(projection, modelview, image, WINDOW_WIDTH,
                                                         WINDOW_HEIGHT, nullptr, 0),
                  1);
        EXPECT_EQ(image->getWidth(0), WINDOW_WIDTH);
        std::string rendered = folder.path + "rendered.png";
        ASSERT_TRUE(image->save(rendered.c_str(), 1.0f));
        double image_rmse = rmseShare(rendered, model);
        EXPECT_GE(image_rmse, 0.0) << "no comparison";
        EXPECT_LT(image_rmse, 0.02);

        // The grave key, typed into the focused window, opens the console.
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        ASSERT_TRUE(SDL_GetWindowWMInfo(sdl_window, &info));
        std::string id = std::to_string(info.info.x11.window);
        runTool({"xdotool", "windowfocus", "--sync", id});
        runTool({"xdotool", "mousemove", "--window", id, "10", "10"});
        EXPECT_EQ(Velorin::Console::get()->getActivity(), 0);
        int typed = -1;
        runTool({"xdotool", "key", "grave"}, &typed);
        EXPECT_EQ(typed, 0);
        for (int i = 0; i < 300 && Velorin::Console::get()->getActivity() == 0; i++) {
            frame();
            usleep(2000);
        }
        EXPECT_EQ(Velorin::Console::get()->getActivity(), 1);
        EXPECT_NE(std::find(window->keys_seen.begin(), window->keys_seen.end(), '`'),
                  window->keys_seen.end());

        // Triangles and lines of the fixed-function layer, blended over a grey background,
        // after the engine's last frame.
        GLuint white = 0;
        const unsigned char texel[4] = {255, 255, 255, 255};
        gl.genTextures(1, &white);
        gl.activeTexture(GL_TEXTURE0);
        gl.bindTexture(GL_TEXTURE_2D, white);
        gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        gl.texImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
        gl.bindFramebuffer(0x8D40 /* GL_FRAMEBUFFER */, 0);
        gl.viewport(0, 0, WINDOW_WIDTH, WINDOW_HEIGHT);
        gl.disable(GL_DEPTH_TEST);
        gl.disable(GL_CULL_FACE);
        gl.disable(GL_SCISSOR_TEST);
        gl.colorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        gl.clearColor(0.2f, 0.2f, 0.2f, 1.0f);
        gl.clear(GL_COLOR_BUFFER_BIT);
        gl.enable(GL_BLEND);
        gl.blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        struct Primitive {
            bool triangle;
            float points[6];
            unsigned int color;
        };
        const Primitive primitives[] = {
            {true, {10.3f, 10.2f, 90.7f, 20.1f, 30.4f, 100.6f}, 0xFFFF0000},
            {true, {150.2f, 5.3f, 60.6f, 60.4f, 140.1f, 110.8f}, 0x8000FF00},
            {true, {20.2f, 110.3f, 80.8f, 70.1f, 120.3f, 115.6f}, 0x400000FF},
            {false, {5.5f, 60.5f, 150.5f, 60.5f}, 0xFFFFFF00},
            {false, {100.5f, 2.5f, 100.5f, 117.5f}, 0x80FF00FF},
        };
        Velorin::Ffp *ffp = Velorin::Ffp::get();
        ffp->enable(0);
        ffp->setOrtho(WINDOW_WIDTH, WINDOW_HEIGHT);
        std::string line = screen + " " + std::to_string(WINDOW_WIDTH) + " " +
                           std::to_string(WINDOW_HEIGHT) + " 51";
        for (const Primitive &p : primitives) {
            int count = p.triangle ? 3 : 2;
            p.triangle ? ffp->beginTriangles() : ffp->beginLines();
            p.triangle ? ffp->addTriangleIndices(1) : ffp->addLineIndices(1);
            for (int i = 0; i < count; i++) {
                ffp->addVertex(p.points[i * 2], p.points[i * 2 + 1], 0.0f);
                ffp->setColor(p.color);
            }
            p.triangle ? ffp->endTriangles() : ffp->endLines();
            line += p.triangle ? " t" : " l";
            for (int i = 0; i < count * 2; i++)
                line += " " + std::to_string(p.points[i]);
            for (int shift : {16, 8, 0, 24})
                line += " " + std::to_string((p.color >> shift) & 0xFF);
        }
        ffp->disable();
        gl.disable(GL_BLEND);
        gl.savePPM(screen, WINDOW_WIDTH, WINDOW_HEIGHT);
        gl.deleteTextures(1, &white);
        EXPECT_LE(std::stoi("0" + askOracle("raster", {line})[0]), 2);

        Velorin::Engine::shutdown();
        EXPECT_EQ(window->calls.back(), "restoreVideoMode");
        EXPECT_EQ(window->shutdownGL(), 1);
        EXPECT_EQ(window->isGLInitialized(), 0);
        // No engine window is left: the wrapper went with the engine.
        EXPECT_EQ(Velorin::App::get()->getWidth(), 0);
        delete window;
        // A clean run: nothing but messages, and llvmpipe's unknown GPU.
        for (const std::string &entry : engineLogEntries(folder.path + "log.html")) {
            if (entry[0] != 'm')
                EXPECT_EQ(entry, "e GLRender::GLRender(): Unknown GPU");
        }
        for (const char *name :
             {"VELORIN_CAMERA_EYE", "VELORIN_CAMERA_TARGET", "VELORIN_CAMERA_FOV"})
            unsetenv(name);
    }
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(sdl_window);
    SDL_Quit();
}

} // namespace
