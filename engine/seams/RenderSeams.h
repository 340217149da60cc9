/* Stand-ins of the render core and its graphics back ends, until they are built.
 *
 * RenderManager chooses nothing itself: the engine creates the manager that video_app names
 * and falls back to another one (see Engine). The null manager starts and gives a headless
 * window, a GUI, a Render that draws nothing and screenshots of a black screen. The OpenGL and
 * Direct3D managers are not built yet, and their libraries are reported as unbindable, so the
 * engine's fallback ends at the null manager or at its fatal error.
 *
 * Rules of use: see SeamCalls. The names are those of the real classes, which replace them.
 */

#pragma once

#include "corelib/String.h"
#include "corelib/Vector.h"
#include "math/Vec4.h"

#include <cstddef>

class App;
class Gui;
class Image;
class Render;

class RenderManager {
public:
    virtual ~RenderManager();
    virtual int init() = 0;
    virtual App *createApp();
    virtual Gui *createGui(const char *path);
    virtual Render *createRender();
    // Evicts cached resources over budget; releases and reloads graphics objects.
    virtual void update();
    virtual void destroy();
    virtual void reload();
    size_t getMeshMemory() const { return 0; }
    size_t getTextureMemory() const { return 0; }
};

class NULLRenderManager : public RenderManager {
public:
    int init() override;
};

// The back ends that are not built: their init fails.
class GLRenderManager : public RenderManager {
public:
    int init() override;
};

class D3D9RenderManager : public RenderManager {
public:
    int init() override;
};

class D3D11RenderManager : public RenderManager {
public:
    int init() override;
};

// Binding the system library of a back end: 1 when it is (or now becomes) bound.
struct GLWrapper {
    static int init();
};

struct D3D9Wrapper {
    static int init();
};

struct D3D11Wrapper {
    static int init();
};

// A material: named states (ints) and parameters (vec4s). find gives the index of a name or
// -1; the values are read by index.
class Material {
public:
    int addState(const char *name, int value);
    int addParameter(const char *name, const vec4 &value);
    int findState(const char *name) const;
    int getStateValue(int num) const { return states[num].value; }
    int findParameter(const char *name) const;
    const vec4 &getParameterValue(int num) const { return parameters[num].value; }

private:
    template <class Item>
    static int find(const Vector<Item> &items, const char *name);

    struct State {
        String name;
        int value;
    };
    struct Parameter {
        String name;
        vec4 value;
    };
    Vector<State> states;
    Vector<Parameter> parameters;
};

class MaterialManager {
public:
    MaterialManager();
    ~MaterialManager();
    void destroy();
    void checkShaders();
};

class PropertyManager {
public:
    PropertyManager();
    ~PropertyManager();
};

class Render {
public:
    Render();
    ~Render();
    void beginFrame();
    void endFrame();
    void update();
    void setViewport(int x, int y, int width, int height);
    void renderWorld();
    void destroy();
    // The back buffer: black pixels of the window's size.
    void getScreenshot(Image &image);
};

class Visualizer {
public:
    Visualizer();
    ~Visualizer();
    void setEnabled(int enabled);
    int isEnabled() const { return enabled; }

private:
    int enabled = 0;
};
