/* What the tests that start the whole engine in their own process share: the render's number
 * switches kept and given back, and the start on a data folder of the test's own.
 *
 * Rules of use:
 * - RenderSwitches: the render's number switches (its console variables) as they were when the
 *   object was made are set back when it goes, so that a test's switches do not carry into the
 *   next. Make it before the engine starts.
 * - WorkingFolder: the process's working folder, which the engine's start changes to its own,
 *   as it was when the object was made is set back when it goes (before the engine's folder is
 *   removed, for the programs the test starts after).
 * - startEngine: the engine on the video app at the window's size (video_multisample: 0 none,
 *   1 to 4 for 2 to 16 samples), no sound, the core library's system script; its application
 *   folder and data below it are the folder's, its home the folder's "home". Null when the
 *   start failed.
 * - runFrames runs whole frames (update, render, swap); grabFrame draws one and reads it back
 *   before it is presented: 8-bit RGB, top row first.
 */

#pragma once

#include "Velorin/Engine.h"
#include "corelib/ConsoleVariable.h"
#include "image/Image.h"
#include "platform/EngineGlobals.h"
#include "render/core/Render.h"

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

class RenderSwitches {
public:
    RenderSwitches() {
        for (ConsoleVariableBase *v = ConsoleVariableBase::getHead(); v; v = v->getNext()) {
            auto *number = dynamic_cast<ConsoleVariable<int> *>(v);
            if (number != nullptr && std::string(v->getName()).rfind("render_", 0) == 0)
                saved.emplace_back(number, *number->get());
        }
    }
    ~RenderSwitches() {
        for (auto &[variable, value] : saved)
            variable->set(value);
    }
    RenderSwitches(const RenderSwitches &) = delete;
    RenderSwitches &operator=(const RenderSwitches &) = delete;

private:
    std::vector<std::pair<ConsoleVariable<int> *, int>> saved;
};

class WorkingFolder {
public:
    WorkingFolder() : saved(std::filesystem::current_path()) {}
    ~WorkingFolder() { std::filesystem::current_path(saved); }
    WorkingFolder(const WorkingFolder &) = delete;
    WorkingFolder &operator=(const WorkingFolder &) = delete;

private:
    std::filesystem::path saved;
};

inline Velorin::Engine *startEngine(const std::string &folder, const std::string &video_app,
                                    int width, int height, int multisample) {
    const std::string options[][2] = {{"-video_app", video_app},
                                      {"-sound_app", "null"},
                                      {"-video_mode", "-1"},
                                      {"-video_width", std::to_string(width)},
                                      {"-video_height", std::to_string(height)},
                                      {"-video_multisample", std::to_string(multisample)},
                                      {"-system_script", "core/velorin.cpp"}};
    std::vector<std::string> words = {"test"};
    for (const auto &option : options)
        words.insert(words.end(), {option[0], option[1]});
    std::vector<char *> argv;
    for (std::string &word : words)
        argv.push_back(word.data());
    return Velorin::Engine::init(Velorin::Engine::VERSION, nullptr, folder.c_str(),
                                 (folder + "home").c_str(), int(argv.size()), argv.data());
}

inline void runFrames(Velorin::Engine *engine, int count) {
    for (int i = 0; i < count; i++) {
        engine->update();
        engine->render();
        engine->swap();
    }
}

inline Image grabFrame(Velorin::Engine *engine) {
    engine->update();
    engine->render();
    Image image;
    engine_globals.render->grabScreen(image);
    engine->swap();
    return image;
}
