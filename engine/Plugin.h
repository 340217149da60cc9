/* Plugin: the interface of a plugin library, which the engine loads by name at run time and
 * calls at fixed points of start-up, of every frame and of shutdown.
 *
 * A plugin NAME is the library "NAME_x86.so" (a name with a folder loads from that folder; a
 * bare name from the working directory, which is the application's folder). It exports two C
 * functions: "CreatePlugin", which returns a new plugin object (or null), and "ReleasePlugin",
 * which destroys one. The object implements this interface, whose operations stand in the
 * table of virtual functions in this order; getVersion must return VERSION.
 *
 * Rules of use:
 * - init and shutdown return non-zero on success. destroy: the graphics device was lost.
 *   update and render: in the engine's update (render after the system script's "render");
 *   gui: in the engine's render, before the GUI; physics: once per fixed physics step; swap:
 *   in the engine's swap, after a screenshot and before the waits for physics and path finding.
 * - A plugin is built with the same compiler family as the engine (the order of the table of
 *   virtual functions is part of the interface). Libraries are never unloaded.
 */

#pragma once

class Plugin {
public:
    static constexpr int VERSION = 0x4004;

    virtual ~Plugin() = default;
    virtual int getVersion() = 0;
    virtual int init() = 0;
    virtual int shutdown() = 0;
    virtual void destroy() = 0;
    virtual void update() = 0;
    virtual void render() = 0;
    virtual void gui() = 0;
    virtual void physics() = 0;
    virtual void swap() = 0;
};

extern "C" {
using CreatePluginFunc = Plugin *(*)();
using ReleasePluginFunc = void (*)(Plugin *plugin);
}
