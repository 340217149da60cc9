/* Stand-ins of the graphics back ends that are not built yet, and of the material manager.
 *
 * The engine creates the render manager that video_app names and falls back to another one
 * (see Engine). The Direct3D managers are not built: their init fails (the Direct3D libraries
 * are reported as unbindable as well), so the engine's fallback ends at OpenGL
 * (render/gl) or at its fatal error.
 *
 * Rules of use: see SeamCalls. The names are those of the real classes, which replace them.
 */

#pragma once

#include "engine/seams/KeptSection.h"
#include "engine/seams/SeamState.h"
#include "render/core/NULLRenderManager.h"
#include "render/gl/GLRenderManager.h"

class Node;
class Stream;
class Xml;

// The Direct3D back ends, which are not built: a factory whose init fails.
class D3D9RenderManager : public NULLRenderManager {
public:
    int init() override;
};

class D3D11RenderManager : public NULLRenderManager {
public:
    int init() override;
};

// Binding the system library of a back end: 1 when it is (or now becomes) bound.
struct D3D9Wrapper {
    static int init();
};

struct D3D11Wrapper {
    static int init();
};

// The world's material libraries are kept as the world file names them (KeptSection); a node
// file's libraries are read and not written.
class MaterialManager {
public:
    MaterialManager();
    ~MaterialManager();
    void destroy();
    void checkShaders();
    void createShaders();

    int loadWorld(const Xml *xml) { return world_libraries.load(xml); }
    int saveWorld(Xml *xml) const { return world_libraries.save(xml); }
    int loadNode(const Xml *xml);
    int saveNode(Xml *xml, Node *node);
    void clearWorldLibraries() { world_libraries.clear(); }
    int saveState(Stream &stream) const { return SeamState::save(stream); }
    int restoreState(Stream &stream) { return SeamState::restore(stream); }

private:
    KeptSection world_libraries;
};
