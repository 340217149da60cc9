/* EnginePlugins: the loaded plugins, in load order, and the fan-out of every hook to them.
 *
 * Plugins are named in extern_plugin (loaded during start-up and initialised once the engine's
 * console commands exist) or added later with addPlugin, which can initialise at once. A record
 * is kept for every name tried, also when loading failed (with no object), so a name is never
 * loaded twice. A plugin that fails to load, reports another version or fails its init is
 * reported and released; the engine runs on without it. Every hook reaches each plugin that
 * has an object, in list order.
 *
 * Rules of use:
 * - Main thread only; one EnginePlugins at a time, published in engine_globals.plugins.
 * - The destructor releases every plugin object through its library's "ReleasePlugin";
 *   libraries are never unloaded, so code a plugin left behind stays valid.
 */

#pragma once

#include "corelib/String.h"
#include "corelib/Vector.h"
#include "engine/Plugin.h"

class EnginePlugins {
public:
    EnginePlugins();
    virtual ~EnginePlugins();
    EnginePlugins(const EnginePlugins &) = delete;
    EnginePlugins &operator=(const EnginePlugins &) = delete;

    // 1 when the plugin was loaded (and, when asked, initialised).
    int addPlugin(const char *name, int initialize);
    // The library file of a plugin name: its folder, its file name + "_x86.so".
    static StringStack<256> getFileName(const char *name);

    void init();
    void shutdown();

    void destroy();
    void update();
    void render();
    void gui();
    void physics();
    void swap();

private:
    struct Record {
        String name;
        Plugin *plugin = nullptr;
        void *module = nullptr;
        CreatePluginFunc create = nullptr;
        ReleasePluginFunc release = nullptr;
    };

    static void release(Record &record);
    template <class Hook>
    void forEach(Hook hook);

    Vector<Record *> plugins;
};
