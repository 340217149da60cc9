/* FuzzFlashHost: the engine's side of a movie's engine object, for the Flash targets that play
 * movies. Its system, world and editor interpreters each hold a small program (variables x and
 * s, functions of zero, one and six arguments, and results of other types), the world and the
 * editor count as loaded, and the console holds a few plain variables. Without a host a
 * movie's engine calls end at "world is not loaded" before any value is passed on.
 *
 * Rules of use: one per process, as a static of the target; it is the Flash host while it
 * lives. Call reset() at the start of each input, so that every input starts from the same
 * programs and console (the interpreters are made once, then emptied and compiled again).
 */

#pragma once

#include "corelib/String.h"
#include "flash/FlashHost.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/ReusedInterpreter.h"

#include <map>
#include <string>

class FuzzFlashHost : public FlashHost {
public:
    FuzzFlashHost() { FlashHost::set(this); }
    ~FuzzFlashHost() override { FlashHost::set(nullptr); }
    FuzzFlashHost(const FuzzFlashHost &) = delete;
    FuzzFlashHost &operator=(const FuzzFlashHost &) = delete;

    void reset() {
        for (ReusedInterpreter *reused : {&system, &world, &editor}) {
            Interpreter &interpreter = reused->next();
            FUZZ_CHECK(interpreter.compile(PROGRAM, "engine.cpp") == 1);
        }
        variables = {{"width", "640"}, {"scale", "0.5"}, {"name", "movie"}};
    }

    Interpreter *getSystemInterpreter() const override { return &system.current(); }
    Interpreter *getWorldInterpreter() const override { return &world.current(); }
    Interpreter *getEditorInterpreter() const override { return &editor.current(); }
    int isWorldLoaded() const override { return 1; }
    int isEditorLoaded() const override { return 1; }
    void consoleRun(const char *) override {}
    int isConsoleVariable(const char *name) const override { return variables.count(name) != 0; }
    int getConsoleInt(const char *name) override { return String::atoi(value(name)); }
    void setConsoleInt(const char *name, int value) override { set(name, std::to_string(value)); }
    float getConsoleFloat(const char *name) override { return String::atof(value(name)); }
    void setConsoleFloat(const char *name, float value) override {
        set(name, std::to_string(value));
    }
    String getConsoleString(const char *name) override { return String(value(name)); }
    void setConsoleString(const char *name, const char *value) override { set(name, value); }

private:
    static constexpr const char *PROGRAM = R"(
int x = 1;
string s = "text";
int zero() { return 10; }
int one(int a) { return a + 1; }
string six(int a, int b, int c, int d, int e, int f) { return string(a) + b + c + d + e + f; }
int wide() { return long("4294967301"); }
int vector() { return vec3(1, 2, 3); }
string both() { return string(x) + s; }
int start() { return x; }
)";

    const char *value(const char *name) const {
        auto found = variables.find(name);
        return found != variables.end() ? found->second.c_str() : "";
    }
    // Only the console's own variables change: a movie cannot make the console grow.
    void set(const char *name, const std::string &value) {
        auto found = variables.find(name);
        if (found != variables.end())
            found->second = value;
    }

    mutable ReusedInterpreter system, world, editor;
    std::map<std::string, std::string> variables;
};
