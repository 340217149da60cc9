/*
 * Opens plugin libraries with dlopen and passes the engine's calls on to the objects they create.
 * addPlugin builds a record step by step, and a failed step leaves its plugin pointer null. That
 * pointer is the one state that init, shutdown and forEach test, so a failed record is stepped
 * over without being removed. The hooks from destroy to swap go through forEach.
 */
#include "engine/EnginePlugins.h"

#include "corelib/Log.h"
#include "engine/Engine.h"

#include <dlfcn.h>

EnginePlugins::EnginePlugins() {
    engine_globals.plugins = this;
}

EnginePlugins::~EnginePlugins() {
    for (Record *record : plugins) {
        release(*record);
        delete record;
    }
    // Another instance may have published itself since, and its pointer must stay.
    if (engine_globals.plugins == this)
        engine_globals.plugins = nullptr;
}

// A bare file name would make the system loader search its own folders and skip the working
// directory, so a name without a folder is given one: "./".
StringStack<256> EnginePlugins::getFileName(const char *name) {
    StringStack<256> folder = String::pathname(String::dirname(name).get());
    if (folder.empty())
        folder = "./";
    return folder + String::basename(name) + "_x86.so";
}

// Clearing the pointer makes a second call do nothing, so the destructor can pass over records
// that addPlugin or init already released.
void EnginePlugins::release(Record &record) {
    if (record.plugin)
        record.release(record.plugin);
    record.plugin = nullptr;
}

int EnginePlugins::addPlugin(const char *name, int initialize) {
    for (const Record *record : plugins) {
        if (record->name == name) {
            Log::error("EnginePlugins::addPlugin(): \"%s\" plugin is already loaded\n", name);
            return 0;
        }
    }
    Record *record = new Record();
    record->name = name;
    plugins.append(record);
    StringStack<256> file = getFileName(name);
    Log::message("Loading \"%s\"...\n", file.get());
    // RTLD_NOW makes an unresolved symbol fail here instead of at a later call. RTLD_LOCAL keeps a
    // library's symbols to itself, so several libraries can export the same CreatePlugin name.
    record->module = dlopen(file.get(), RTLD_NOW | RTLD_LOCAL);
    if (record->module == nullptr) {
        Log::error("EnginePlugins::addPlugin(): can't load \"%s\" library %s\n", file.get(),
                   dlerror());
        return 0;
    }
    record->create = reinterpret_cast<CreatePluginFunc>(dlsym(record->module, "CreatePlugin"));
    record->release = reinterpret_cast<ReleasePluginFunc>(dlsym(record->module, "ReleasePlugin"));
    if (record->create == nullptr) {
        Log::error("EnginePlugins::addPlugin(): can't find CreatePlugin() function in \"%s\" "
                   "library\n",
                   file.get());
        return 0;
    }
    // Tested before create() runs, so that no object exists without a function to release it.
    if (record->release == nullptr) {
        Log::error("EnginePlugins::addPlugin(): can't find ReleasePlugin() function in \"%s\" "
                   "library\n",
                   file.get());
        return 0;
    }
    record->plugin = record->create();
    if (record->plugin == nullptr) {
        Log::error("EnginePlugins::addPlugin(): can't create \"%s\" plugin\n", name);
        return 0;
    }
    // Asked before init(), so a plugin built for another interface is released before any of its
    // hooks run.
    int version = record->plugin->getVersion();
    if (version != Plugin::VERSION) {
        Log::error("EnginePlugins::addPlugin(): bad \"%s\" plugin version %x\n", name, version);
        release(*record);
        return 0;
    }
    if (initialize && !record->plugin->init()) {
        Log::error("EnginePlugins::addPlugin(): can't initialize \"%s\" plugin\n", name);
        release(*record);
        return 0;
    }
    return 1;
}

void EnginePlugins::init() {
    for (Record *record : plugins) {
        if (record->plugin && !record->plugin->init()) {
            Log::error("EnginePlugins::init(): can't initialize \"%s\" plugin\n",
                       record->name.get());
            // Only the object goes; the record stays in the list, so the loop is not disturbed.
            release(*record);
        }
    }
}

void EnginePlugins::shutdown() {
    for (Record *record : plugins) {
        if (record->plugin && !record->plugin->shutdown())
            Log::error("EnginePlugins::shutdown(): can't shutdown \"%s\" plugin\n",
                       record->name.get());
    }
}

template <class Hook>
void EnginePlugins::forEach(Hook hook) {
    for (Record *record : plugins) {
        if (record->plugin)
            (record->plugin->*hook)();
    }
}

// Runs the plugins' own destroy hook; the objects themselves live on until release().
void EnginePlugins::destroy() {
    forEach(&Plugin::destroy);
}

void EnginePlugins::update() {
    forEach(&Plugin::update);
}

void EnginePlugins::render() {
    forEach(&Plugin::render);
}

void EnginePlugins::gui() {
    forEach(&Plugin::gui);
}

void EnginePlugins::physics() {
    forEach(&Plugin::physics);
}

void EnginePlugins::swap() {
    forEach(&Plugin::swap);
}
