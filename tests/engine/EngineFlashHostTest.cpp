// A movie's engine object over the engine's own host: the system script the engine interpreter
// loads, no world and no editor, and console variables and commands through the console.

#include "engine/EngineFlashHost.h"

#include "corelib/Config.h"
#include "corelib/ConsoleVariable.h"
#include "engine/Console.h"
#include "engine/EngineInterpreter.h"
#include "platform/EngineGlobals.h"
#include "tests/flash/ClipScripts.h"
#include "tests/flash/RecordingMovie.h"
#include "tests/flash/SwfFixtures.h"
#include "tests/support/ConsoleLines.h"
#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

// Runs a Flash movie whose script calls its engine object, and compares the traced results with
// what a real system script and a real console should give. The console variables here are the
// movie's targets, the script text below supplies the functions it calls, and the Python text
// builds the movie file. The test then wires console, interpreter and host together through the
// globals, plays the movie and reads the variables back. The values the movie writes differ from
// the initial ones, so a lost write shows.
ConsoleVariable<int> flash_host_int("flash_host_int", "an int for movies", 0, 1, 0, 100);
ConsoleVariable<float> flash_host_float("flash_host_float", "a float for movies", 0, 0.5f, 0.0f,
                                        8.0f);
ConsoleVariableString flash_host_string("flash_host_string", "a text for movies", 0, "none");

// The functions cover no argument, one argument and six. The last returns 2^32 + 5, of which the
// movie is expected to see the low 32 bits, 5.
const char *const FLASH_HOST_SYSTEM = R"(
int x = 1;
int zero() { return 10; }
int one(int a) { return a + 1; }
string seven(int a, int b, int c, int d, int e, int f) { return string(a) + b + c + d + e + f; }
int wide() { return long("4294967301"); }
)";

// This Python text runs behind CLIP_SCRIPT_PREFIX, which has to supply A, engine_call and w. The
// order of the calls is the order of the expected lines, so a call added here needs its line at
// the same place in the test.
const char *const FLASH_HOST_MOVIE = R"(
r = A()
engine_call(r, 'systemSet', 'x', 41); engine_call(r, 'systemGet', 'x')
engine_call(r, 'systemCall', 'zero'); engine_call(r, 'systemCall', 'one', 1)
engine_call(r, 'systemCall', 'seven', 1, 2, 3, 4, 5, 6)
engine_call(r, 'systemCall', 'seven', 1, 2, 3, 4, 5, 6, 7)
engine_call(r, 'systemCall', 'wide')
engine_call(r, 'worldGet', 'x'); engine_call(r, 'editorCall', 'zero')
engine_call(r, 'consoleSetInt', 'flash_host_int', 42)
engine_call(r, 'consoleGetInt', 'flash_host_int')
engine_call(r, 'consoleSetFloat', 'flash_host_float', 2.5)
engine_call(r, 'consoleGetFloat', 'flash_host_float')
engine_call(r, 'consoleSetString', 'flash_host_string', 'movie')
engine_call(r, 'consoleGetString', 'flash_host_string')
engine_call(r, 'consoleIsVariable', 'flash_host_int')
engine_call(r, 'consoleIsVariable', 'flash_host_none')
engine_call(r, 'consoleRun', 'flash_host_int 7')
engine_call(r, 'consoleGetInt', 'flash_host_int')
tags = [w.file_attributes(), w.do_action(r), w.show_frame(), w.end()]
open('host.swf', 'wb').write(w.movie(tags, version=8, frame=(0, 2000, 0, 2000)))
)";

TEST(EngineFlashHost, MoviesReachTheSystemScriptAndTheConsole) {
    // The process id keeps test processes that run at the same time out of each other's folder.
    std::string folder = testing::TempDir() + "engine_flash_host_" + std::to_string(getpid()) + "/";
    std::filesystem::create_directories(folder);
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // interpreter loads it.
    std::ofstream(folder + "system.cpp") << FLASH_HOST_SYSTEM;
    auto config = std::make_unique<Config>((folder + "host.cfg").c_str());
    auto console = std::make_unique<Console>(config.get());
    ConsoleLines *view = new ConsoleLines();
    console->init(view);
    auto system = std::make_unique<EngineInterpreter>();
    engine_globals.console = console.get();
    engine_globals.interpreter = system.get();
    EngineFlashHost host;
    FlashHost::set(&host);
    {
        // The inner block ends the movie, its folder and the log recorder while the host, the
        // console and the interpreter are still in place.
        LogRecorder log;
        ASSERT_EQ(system->load((folder + "system.cpp").c_str(), nullptr), 1) << log.errors;
        SwfFolder movies("engine_flash_movies");
        movies.python(CLIP_SCRIPT_PREFIX + FLASH_HOST_MOVIE);
        // Drops what loading the script logged, leaving the movie's own lines to compare.
        log.clear();
        RecordingMovie movie;
        ASSERT_TRUE(movie.load(movies.path("host.swf").c_str()));
        movie.render(0, 0, 0);
        movie.update(0.1f);
        // Setters trace undefined, and a failing call gives two lines, its error and then
        // undefined. The count in the argument error includes the function name: seven with 7
        // values makes 8. The last 42 shows that consoleRun has only queued its line.
        EXPECT_EQ(clipLines(log.errors),
                  (std::vector<std::string>{
                      "undefined", "41", "10", "2", "123456",
                      "flash_engine_system_call(): bad number of arguments 8", "undefined", "5",
                      "flash_engine_world_get(): world is not loaded", "undefined",
                      "flash_engine_editor_call(): editor is not loaded", "undefined",
                      "undefined", "42", "undefined", "2.5", "undefined", "movie", "1", "0",
                      "undefined", "42"}));
        // The console runs its queued lines at its update.
        console->update();
        EXPECT_EQ(*flash_host_int.get(), 7);
        EXPECT_FLOAT_EQ(*flash_host_float.get(), 2.5f);
        EXPECT_STREQ(flash_host_string.get()->get(), "movie");
    }
    // The host is a local object, so it is unset before it goes out of scope. The globals are
    // cleared before their objects are destroyed, and the config goes after the console that was
    // built on it.
    FlashHost::set(nullptr);
    engine_globals.interpreter = nullptr;
    engine_globals.console = nullptr;
    system.reset();
    console.reset();
    config.reset();
    std::filesystem::remove_all(folder);
}

} // namespace
