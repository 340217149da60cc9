/*
 * Registers the script libraries engine.console, engine.splash and engine.profiler on the
 * interpreter of a GuiInterpreter module. Most names bind straight to a method of the console,
 * splash or profiler that engine_globals holds at that moment, so these must exist first. Free
 * functions stand in between where a call needs more: formatting a variable argument list, keeping
 * render frames in step, or choosing an overload by value type. They read engine_globals again at
 * each call.
 */
#include "engine/ScreenExterns.h"

#include "bindings/gui/GuiInterpreter.h"
#include "engine/Console.h"
#include "engine/Profiler.h"
#include "engine/Splash.h"
#include "image/Image.h"
#include "platform/EngineGlobals.h"
#include "render/core/Render.h"
#include "script/ExternFunction.h"
#include "script/Interpreter.h"
#include "script/ScriptError.h"
#include "script/library/LibraryFormat.h"

namespace {

// The text of a format function's call: the format with the values that follow it.
String formattedText(const char *format) {
    String text;
    // The values after the format are no C++ parameters: they are taken from the stack of the
    // interpreter that Interpreter::get answers. This therefore works only within a script's call
    // to a binding declared with ",...".
    formatScriptText(text, format, Interpreter::get()->getStack());
    return text;
}

// The built text goes whole: its percent signs are not read as conversions again.
void consolePrint(const char *format) {
    engine_globals.console->print("%s", formattedText(format).get());
}

// The command line is put together first: the format "quality %d" with the value 2 reaches the
// console as "quality 2".
void consoleRun(const char *format) {
    engine_globals.console->run(formattedText(format).get());
}

// The queued command lines run now, between two render frames.
void consoleFlush() {
    // Expects an open render frame. The two calls are a pair: without beginFrame the rest of the
    // frame would go on with none open.
    engine_globals.render->endFrame();
    engine_globals.console->update();
    engine_globals.render->beginFrame();
}

// Takes the whole module, not just its interpreter, because the two command rows bind to the
// module itself.
void addConsole(GuiInterpreter *module) {
    Interpreter *interpreter = module->getInterpreter();
    Console *console = engine_globals.console;
    // Binds a console method to a script name; the generic parameter lets one lambda serve methods
    // of different signatures.
    auto add = [&](const char *name, auto method) {
        interpreter->addExternFunction(name, makeExternObjectFunction(console, method));
    };
    interpreter->addExternLibrary("engine.console");
    add("engine.console.setBackgroundColor", &Console::setBackgroundColor);
    add("engine.console.setMessageColor", &Console::setMessageColor);
    add("engine.console.setWarningColor", &Console::setWarningColor);
    add("engine.console.setErrorColor", &Console::setErrorColor);
    add("engine.console.setTextColor", &Console::setTextColor);
    add("engine.console.setPrompt", &Console::setPrompt);
    add("engine.console.setLock", &Console::setLock);
    add("engine.console.getLock", &Console::getLock);
    add("engine.console.setActivity", &Console::setActivity);
    add("engine.console.getActivity", &Console::getActivity);
    // The "..." field lets a script pass any number of values after the format, which
    // formattedText then picks up.
    interpreter->addExternFunction("engine.console.print",
                                   makeExternFunction(&consolePrint, ",..."));
    interpreter->addExternFunction("engine.console.run", makeExternFunction(&consoleRun, ",..."));
    interpreter->addExternFunction("engine.console.flush", makeExternFunction(&consoleFlush));
    add("engine.console.isVariable", &Console::isVariable);
    add("engine.console.setInt", &Console::setInt);
    add("engine.console.getInt", &Console::getInt);
    add("engine.console.setFloat", &Console::setFloat);
    add("engine.console.getFloat", &Console::getFloat);
    add("engine.console.setString", &Console::setString);
    add("engine.console.getString", &Console::getString);
    add("engine.console.isCommand", &Console::isCommand);
    // The module's own: a script's commands belong to the module of its interpreter.
    interpreter->addExternFunction("engine.console.addCommand",
                                   makeExternObjectFunction(module, &GuiInterpreter::add_command));
    interpreter->addExternFunction(
        "engine.console.removeCommand",
        makeExternObjectFunction(module, &GuiInterpreter::remove_command));
}

/* While the splash is shown no engine render frame stays open: the splash presents frames of
 * its own. Any non-zero value shows it, so a second show ends no second frame.
 */
void splashSetEnabled(int value) {
    Splash *splash = engine_globals.splash;
    // The same check covers hiding: 0 while the splash is already hidden returns here, as
    // beginFrame would otherwise run with a frame still open.
    if (splash->isEnabled() == (value != 0))
        return;
    splash->setEnabled(value);
    if (value)
        engine_globals.render->endFrame();
    else
        engine_globals.render->beginFrame();
}

// This and profilerBeginColor stand in for Profiler::begin, whose colour is an optional pointer; a
// script gets one form without a colour and one with it. The stack index that begin returns is not
// passed on.
void profilerBegin(const char *name) {
    engine_globals.profiler->begin(name);
}

void profilerBeginColor(const char *name, const vec4 &color) {
    engine_globals.profiler->begin(name, &color);
}

/* The colour arrives as the script's float array of it (a vector's components; none for 0)
 * and is read as four floats. The value's type chooses the form: an int value takes an int
 * maximum, a float value a float one.
 */
void profilerSetValue(const char *name, const char *unit, const Variable &value,
                      const Variable &max, const float *color) {
    // Declared outside the if because given may point to it until the setValue call is done.
    // Without a colour given stays null and the value gets no graph.
    vec4 rgba;
    if (color)
        rgba = vec4(color[0], color[1], color[2], color[3]);
    const vec4 *given = color ? &rgba : nullptr;
    Profiler *profiler = engine_globals.profiler;
    // A value of 3 with a maximum of 7.5 takes the int form and the maximum is converted; 3.0 with
    // 7 takes the float form. A value of another type is refused with a script error.
    if (value.getType() == Variable::INT)
        profiler->setValue(name, unit, value.getInt(), max.getIntSafe(), given);
    else if (value.getType() == Variable::FLOAT)
        profiler->setValue(name, unit, value.getFloat(), max.getFloatSafe(), given);
    else
        script_error("profiler_set_value(): unknown type of argument (%s)\n",
                     Variable::getTypeName(value.getType()));
}

void addSplash(Interpreter *interpreter) {
    Splash *splash = engine_globals.splash;
    // args holds one field per parameter: ",0" leaves the first one required and gives the second
    // the default 0, so scripts may omit it.
    auto add = [&](const char *name, auto method, const char *args = nullptr) {
        interpreter->addExternFunction(name, makeExternObjectFunction(splash, method, args));
    };
    interpreter->addExternLibrary("engine.splash");
    add("engine.splash.setColor", &Splash::setColor);
    add("engine.splash.setSplash", &Splash::setSplash, ",0");
    add("engine.splash.setSplashImage", &Splash::setSplashImage, ",0");
    add("engine.splash.setSystem", &Splash::setSystem, ",0");
    add("engine.splash.setSystemImage", &Splash::setSystemImage, ",0");
    add("engine.splash.setWorld", &Splash::setWorld, ",0");
    add("engine.splash.setWorldImage", &Splash::setWorldImage, ",0");
    // Bound to splashSetEnabled and not to Splash::setEnabled: the method alone would leave the
    // engine's render frame open while the splash presents its own.
    interpreter->addExternFunction("engine.splash.setEnabled",
                                   makeExternFunction(&splashSetEnabled));
    add("engine.splash.isEnabled", &Splash::isEnabled);
    add("engine.splash.renderSplash", &Splash::renderSplash);
    add("engine.splash.renderSystem", &Splash::renderSystem);
    add("engine.splash.renderWorld", &Splash::renderWorld);
    add("engine.splash.renderInterface", &Splash::renderInterface);
}

void addProfiler(Interpreter *interpreter) {
    Profiler *profiler = engine_globals.profiler;
    auto addFree = [&](const char *name, auto function, const char *args = nullptr) {
        interpreter->addExternFunction(name, makeExternFunction(function, args));
    };
    interpreter->addExternLibrary("engine.profiler");
    interpreter->addExternFunction("engine.profiler.isEnabled",
                                   makeExternObjectFunction(profiler, &Profiler::isEnabled));
    // Two functions under one name, told apart by their argument count.
    addFree("engine.profiler.begin", &profilerBegin);
    addFree("engine.profiler.begin", &profilerBeginColor);
    interpreter->addExternFunction("engine.profiler.end",
                                   makeExternObjectFunction(profiler, &Profiler::end));
    // Name, unit and value are required; the maximum and the colour default to 0, and a colour of
    // 0 reaches profilerSetValue as a null pointer.
    addFree("engine.profiler.setValue", &profilerSetValue, ",,,0,0");
    interpreter->addExternFunction("engine.profiler.getValue",
                                   makeExternObjectFunction(profiler, &Profiler::getValue));
}

} // namespace

// Call it once the console, the splash and the profiler have been created: the helpers take their
// addresses from engine_globals right away.
void addScreenExterns(GuiInterpreter *module) {
    Interpreter *interpreter = module->getInterpreter();
    addConsole(module);
    addSplash(interpreter);
    addProfiler(interpreter);
}
