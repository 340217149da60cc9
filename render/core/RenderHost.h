/* RenderHost: what the render object and the render manager's caches ask of the engine around
 * them.
 *
 * The render core stands below the engine core, so it cannot include the classes it calls there:
 * the game's clock and player, the editor (whether it is loaded, its player), the splash screen,
 * the profiler, and (until they join the render core) the material and render managers. The
 * engine implements this interface over its singletons and installs it before it creates the
 * render object.
 *
 * The base answers as an engine with nothing loaded: no game, world or players, no splash, the
 * profiler off, no editor, no shaders to rebuild, no textures to reload and no render
 * targets. It is what RenderHost::get gives while none is installed, so a render object works
 * in a test without an engine.
 *
 * Rules of use:
 * - Install with set before the render object exists and remove (set null) after it is gone;
 *   main thread only.
 * - getPlayerView reads a player that getEditorPlayer or getGamePlayer returned in this frame.
 */

#pragma once

#include "math/Mat4.h"

class Material;
class Player;
class TextureRender;

// A player's view as the render object reads it.
struct RenderPlayerView {
    // The projection is given for a square view.
    mat4 projection;
    mat4 modelview;
    // The modelview of the previous frame, which motion blur compares against.
    mat4 old_modelview;
    // Applied in front of the modelview.
    mat4 offset;
    // Comma-separated material names, possibly empty; valid while the player lives.
    const char *post_materials = "";
    int viewport_mask = -1;
    int reflection_mask = -1;
};

class RenderHost {
public:
    RenderHost() = default;
    virtual ~RenderHost() = default;
    RenderHost(const RenderHost &) = delete;
    RenderHost &operator=(const RenderHost &) = delete;

    virtual int isGameEnabled() const { return 0; }
    // The game's frame duration in seconds, scaled by the game's time scale.
    virtual float getGameIFps() const { return 0.0f; }
    // The game's clock in seconds.
    virtual float getGameTime() const { return 0.0f; }
    // The frames the game has counted; 0 before its first update.
    virtual int getGameFrame() const { return 0; }
    virtual Player *getGamePlayer() const { return nullptr; }
    // 1 while the editor is loaded: cached textures then follow changes of their files.
    virtual int isEditorLoaded() const { return 0; }
    // Null when the editor has no player (the editor exists whether or not one is loaded).
    virtual Player *getEditorPlayer() const { return nullptr; }
    virtual void getPlayerView(const Player *, RenderPlayerView &) const {}

    // 1 while a world is loaded: the render settings file is read and written only then.
    virtual int isWorldLoaded() const { return 0; }

    virtual int isSplashEnabled() const { return 0; }
    virtual int isProfilerEnabled() const { return 0; }
    // How the visualizer's lines meet the scene: 2 over everything, else depth tested.
    virtual int getVisualizerMode() const { return 1; }
    virtual void beginProfiler(const char *) {}
    virtual void endProfiler() {}

    // The material of that name in the loaded libraries, or null.
    virtual Material *findMaterial(const char *) const { return nullptr; }
    // Recompiles the shaders of every material.
    virtual void createShaders() {}
    // Reloads the cached textures at the texture quality now in force.
    virtual void reloadTextures() {}
    // A 2D render target made by the back end; null when it cannot be made.
    virtual TextureRender *createTextureRender2D(int, int, int) { return nullptr; }
    // Drops the reflection textures that the materials of the object nodes hold: they may
    // name frame textures that are about to be deleted.
    virtual void clearMaterialReflections() {}
    // Runs a console command line (an effect that cannot draw switches itself off).
    virtual void runConsole(const char *) {}

    // Null removes the installed host.
    static void set(RenderHost *host);
    static RenderHost *get();
};
