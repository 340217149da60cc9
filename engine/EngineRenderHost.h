/* EngineRenderHost: the render object's view of the engine, over the engine's singletons.
 *
 * It answers the render object's questions (the game's clock and player, the editor and its
 * player, the splash screen, the profiler) and passes its requests on to the material and render
 * managers. Each singleton may be missing during start-up and shutdown: the answer is then
 * that of an engine without it.
 *
 * Rules of use: the engine installs one (RenderHost::set) before it creates the render object
 * and removes it after the render object is gone.
 */

#pragma once

#include "render/core/RenderHost.h"

class EngineRenderHost : public RenderHost {
public:
    int isGameEnabled() const override;
    float getGameIFps() const override;
    float getGameTime() const override;
    int getGameFrame() const override;
    Player *getGamePlayer() const override;
    int isEditorLoaded() const override;
    Player *getEditorPlayer() const override;
    void getPlayerView(const Player *player, RenderPlayerView &view) const override;

    int isWorldLoaded() const override;

    int isSplashEnabled() const override;
    int isProfilerEnabled() const override;
    int getVisualizerMode() const override;
    void beginProfiler(const char *name) override;
    void endProfiler() override;

    Material *findMaterial(const char *name) const override;
    void createShaders() override;
    void reloadTextures() override;
    TextureRender *createTextureRender2D(int width, int height, int flags) override;
    void clearMaterialReflections() override;
    void runConsole(const char *line) override;
};
