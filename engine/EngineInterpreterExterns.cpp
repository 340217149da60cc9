// The engine's own script interface, registered into every engine interpreter: log, engine,
// the cross-interpreter libraries, the APP_* constants, engine.app, engine.config and
// engine.memory, in that order.

#include "engine/EngineInterpreter.h"

#include "corelib/Config.h"
#include "corelib/Log.h"
#include "corelib/Memory.h"
#include "platform/App.h"
#include "engine/Engine.h"
#include "engine/EnginePlugins.h"
#include "pathfind/PathFind.h"
#include "players/ControlsApp.h"
#include "gui/Gui.h"
#include "image/Image.h"
#include "script/ExternFunction.h"
#include "script/ExternVariable.h"
#include "script/Interpreter.h"
#include "script/library/LibraryFormat.h"
#include "script/ScriptError.h"

#include <cstring>

namespace {

/* A function (format, ...) that builds its text with the script formatter from the values that
 * follow the format in the call, and hands the text on whole: percent signs in the built text
 * are not read as conversions again.
 */
class FormatFunction : public ExternFunctionBase {
public:
    using Target = void (*)(const char *text);

    // Keeps only a function pointer, which is why clone can rebuild the whole object from it; args
    // is the same constant text in each instance.
    explicit FormatFunction(Target target) : target(target) {}
    ExternFunctionBase *clone() const override { return new FormatFunction(target); }
    // Counts the format alone. The values after it are announced by the "..." in args and vary
    // from call to call.
    int get_num_args() const override { return 1; }
    const String &get_args() const override { return args.get(); }
    StringStack<256> get_declaration(const char *name) const override {
        static const char *const arguments[] = {"string"};
        return externDeclaration("", "void", name, arguments, 1);
    }
    // The format is taken off the stack first, which leaves the values after it for
    // formatScriptText to take. For log.message("%d%%", 50) the format is "%d%%", the formatter
    // takes the 50, and the target receives "50%".
    void run(ValueStack &stack) override {
        Variable format;
        // Swapped into a local so that the format text does not depend on a stack slot while the
        // formatter works on the same stack.
        format.swap(stack.pop());
        String text;
        formatScriptText(text, format.getStringSafe(), stack);
        target(text.get());
        // The declaration says void, yet one value is left on the stack as the result of the call.
        stack.push().setInt(0);
    }

private:
    Target target;
    ExternArgumentText args{",..."};
};

// The finished text is passed as an argument of "%s" and not as the format, so a text such as
// "50%" is printed as it stands. The other targets below do the same.
void logMessage(const char *text) {
    Log::message("%s", text);
}

void logWarning(const char *text) {
    Log::warning("%s", text);
}

void logError(const char *text) {
    Log::error("%s", text);
}

void logFatal(const char *text) {
    Log::fatal("%s", text);
}

// The engine is read from the globals at each call, while the methods bound in addEngine keep the
// pointer they were registered with.
void engineMessage(const char *text) {
    engine_globals.engine->message("%s", text);
}

void engineError(const char *text) {
    engine_globals.engine->error("%s", text);
}

// Read when the script asks, so the function can be registered before the GUI exists and returns
// whatever pointer is current, null included. getControls works the same way.
Gui *getGui() {
    return engine_globals.gui;
}

ControlsApp *getControls() {
    return engine_globals.controls;
}

// Scripts may come with the data: they load plugins from the application's folder only.
int addPlugin(const char *name) {
    // Both kinds of separator are refused on every platform: "../tools" and "..\\tools" are logged
    // and answered with 0, while "tools" goes on to the plugin list. A bad name is not a script
    // error, so the script can test the result.
    if (std::strpbrk(name, "/\\") != nullptr) {
        Log::error("Engine::addPlugin(): bad plugin name \"%s\"\n", name);
        return 0;
    }
    return engine_globals.plugins->addPlugin(name, 1);
}

// The pixels of a square RGBA8 image, or the script error of the caller.
const unsigned char *squarePixels(const char *caller, const Image *image) {
    // The checks run in this order because format and size are only of interest once an image is
    // loaded. The code after each check relies on script_error not returning. The caller's name is
    // passed in so that the error names the function that the script used.
    if (!image->isLoaded())
        script_error("%s(): image is not loaded\n", caller);
    if (image->getFormat() != Image::IMAGE_FORMAT_RGBA8)
        script_error("%s(): bad image format %s\n", caller, image->getFormatName());
    // The application functions take one size for both sides, so a 64x32 image is an error while
    // 32x32 passes.
    if (image->getWidth(0) != image->getHeight(0))
        script_error("%s(): bad image size %dx%d\n", caller, image->getWidth(0),
                     image->getHeight(0));
    return image->getPixels(0);
}

// Without an image the window icon is removed.
int app_set_icon(const Image *image) {
    if (image == nullptr)
        return App::get()->setIcon(nullptr, 0);
    const unsigned char *pixels = squarePixels("app_set_icon", image);
    // The width alone describes the image, as squarePixels has already compared it with the
    // height.
    return App::get()->setIcon(pixels, image->getWidth(0));
}

// Without an image the standard cursor comes back.
int app_set_mouse_cursor(const Image *image, int x, int y) {
    if (image == nullptr)
        return App::get()->setMouseCursor(nullptr, 0, 0, 0);
    // The image is checked before the cursor is touched, so a bad image raises its script error
    // without changing the current cursor.
    const unsigned char *pixels = squarePixels("app_set_mouse_cursor", image);
    return App::get()->setMouseCursor(pixels, image->getWidth(0), x, y);
}

// This one and getKeyName need no App instance, so addApp registers them as free functions instead
// of binding them to the application.
const char *getMouseButtonName(int button) {
    return App::getMouseButtonName(button);
}

const char *getKeyName(int key) {
    return App::getKeyName(key);
}

// Configuration getters with a default: the default only when the name is not stored at all.
int configGetBool(const char *name, int value) {
    Config *config = engine_globals.config;
    // Existence is asked separately because a stored 0 is a valid value: with a default of 1, a
    // name stored as 0 gives 0 and an unknown name gives 1. The default is not written to the
    // configuration.
    return config->isExist(name) ? config->getBool(name) : value;
}

int configGetInt(const char *name, int value) {
    Config *config = engine_globals.config;
    return config->isExist(name) ? config->getInt(name) : value;
}

float configGetFloat(const char *name, float value) {
    Config *config = engine_globals.config;
    return config->isExist(name) ? config->getFloat(name) : value;
}

const char *configGetString(const char *name, const char *value) {
    Config *config = engine_globals.config;
    // The default comes back as the very pointer that was passed in, so in that case the result is
    // valid only as long as the argument is.
    return config->isExist(name) ? config->getString(name) : value;
}

// This and the next three functions fix the script-side type as unsigned or int, whatever type
// Memory itself returns, because the binding is deduced from the function's signature.
unsigned int getHeapUsage() {
    return unsigned(Memory::getHeapUsage());
}

unsigned int getMemoryUsage() {
    return unsigned(Memory::getMemoryUsage());
}

int getNumAllocations() {
    return int(Memory::getNumAllocations());
}

int getNumFrameAllocations() {
    return int(Memory::getNumFrameAllocations());
}

// The button bits and key codes of the App, in registration order.
struct Constant {
    const char *name;
    int value;
};

// Buttons are single bits that can be combined: left and right together are 1 + 4 = 5. Keys are
// consecutive codes from 256 to 288, and APP_NUM_KEYS is one past the last. The two ranges
// overlap, as 256 is both APP_BUTTON_AUX_2 and APP_KEY_ESC, so a value means something only to the
// function it is meant for. The numbers are written out here and must follow any change of the
// codes in App.
const Constant APP_CONSTANTS[] = {
    {"APP_BUTTON_LEFT", 1},       {"APP_BUTTON_MIDDLE", 2},   {"APP_BUTTON_RIGHT", 4},
    {"APP_BUTTON_UP", 8},         {"APP_BUTTON_DOWN", 16},    {"APP_BUTTON_DCLICK", 32},
    {"APP_BUTTON_AUX_0", 64},     {"APP_BUTTON_AUX_1", 128},  {"APP_BUTTON_AUX_2", 256},
    {"APP_BUTTON_AUX_3", 512},    {"APP_KEY_ESC", 256},       {"APP_KEY_TAB", 257},
    {"APP_KEY_BACKSPACE", 258},   {"APP_KEY_RETURN", 259},    {"APP_KEY_DELETE", 260},
    {"APP_KEY_INSERT", 261},      {"APP_KEY_HOME", 262},      {"APP_KEY_END", 263},
    {"APP_KEY_PGUP", 264},        {"APP_KEY_PGDOWN", 265},    {"APP_KEY_LEFT", 266},
    {"APP_KEY_RIGHT", 267},       {"APP_KEY_UP", 268},        {"APP_KEY_DOWN", 269},
    {"APP_KEY_SHIFT", 270},       {"APP_KEY_CTRL", 271},      {"APP_KEY_ALT", 272},
    {"APP_KEY_CMD", 273},         {"APP_KEY_SCROLL", 274},    {"APP_KEY_CAPS", 275},
    {"APP_KEY_NUM", 276},         {"APP_KEY_F1", 277},        {"APP_KEY_F2", 278},
    {"APP_KEY_F3", 279},          {"APP_KEY_F4", 280},        {"APP_KEY_F5", 281},
    {"APP_KEY_F6", 282},          {"APP_KEY_F7", 283},        {"APP_KEY_F8", 284},
    {"APP_KEY_F9", 285},          {"APP_KEY_F10", 286},       {"APP_KEY_F11", 287},
    {"APP_KEY_F12", 288},         {"APP_NUM_KEYS", 289},
};

void addLog(Interpreter *interpreter) {
    // The library is declared before the functions that carry its prefix, and the other groups
    // below keep this order.
    interpreter->addExternLibrary("log");
    interpreter->addExternFunction("log.message", new FormatFunction(logMessage));
    interpreter->addExternFunction("log.warning", new FormatFunction(logWarning));
    interpreter->addExternFunction("log.error", new FormatFunction(logError));
    interpreter->addExternFunction("log.fatal", new FormatFunction(logFatal));
}

// Binds methods to the engine pointer read here, so the engine must exist before an interpreter
// registers its interface and must outlive the script's use of it.
void addEngine(Interpreter *interpreter) {
    Engine *engine = engine_globals.engine;
    // The method's type is deduced, so methods with different signatures go through one helper.
    auto add = [&](const char *name, auto method) {
        interpreter->addExternFunction(name, makeExternObjectFunction(engine, method));
    };
    interpreter->addExternLibrary("engine");
    add("engine.getNumArgs", &Engine::getNumArgs);
    add("engine.getArg", &Engine::getArg);
    add("engine.getAppPath", &Engine::getAppPath);
    add("engine.getDataPath", &Engine::getDataPath);
    add("engine.getHomePath", &Engine::getHomePath);
    add("engine.getSavePath", &Engine::getSavePath);
    add("engine.getCachePath", &Engine::getCachePath);
    // Bound through FormatFunction and not as a method, because the number of values after the
    // format is open. The same holds for engine.error below.
    interpreter->addExternFunction("engine.message", new FormatFunction(engineMessage));
    add("engine.getMessage", &Engine::getMessage);
    add("engine.dialogMessage", &Engine::dialogMessage);
    interpreter->addExternFunction("engine.error", new FormatFunction(engineError));
    add("engine.getError", &Engine::getError);
    add("engine.dialogError", &Engine::dialogError);
    interpreter->addExternFunction("engine.getGui", makeExternFunction(&getGui));
    interpreter->addExternFunction("engine.getControls", makeExternFunction(&getControls));
    interpreter->addExternFunction("engine.addPlugin", makeExternFunction(&addPlugin));
}

void addConstants(Interpreter *interpreter) {
    // Each interpreter gets new constant objects of its own; only the table is shared.
    for (const Constant &constant : APP_CONSTANTS)
        interpreter->addExternVariable(constant.name, new ExternConstant(constant.value));
}

void addApp(Interpreter *interpreter) {
    // Read once and bound into each method below, so the application must exist by now. The free
    // functions fetch it with App::get() when they are called.
    App *app = engine_globals.app;
    auto add = [&](const char *name, auto method) {
        interpreter->addExternFunction(name, makeExternObjectFunction(app, method));
    };
    auto addFree = [&](const char *name, auto function, const char *args = nullptr) {
        interpreter->addExternFunction(name, makeExternFunction(function, args));
    };
    interpreter->addExternLibrary("engine.app");
    add("engine.app.setUpdate", &App::setUpdate);
    add("engine.app.setTitle", &App::setTitle);
    // Scripts pass an Image while the application takes pixels and a size, so the icon, like the
    // cursor below, goes through a checking free function.
    addFree("engine.app.setIcon", &app_set_icon);
    add("engine.app.getWidth", &App::getWidth);
    add("engine.app.getHeight", &App::getHeight);
    add("engine.app.getUpdate", &App::getUpdate);
    add("engine.app.setMouse", &App::setMouse);
    add("engine.app.setMouseGrab", &App::setMouseGrab);
    add("engine.app.setMouseShow", &App::setMouseShow);
    // The text gives the default of each argument between commas: none for the image, 0 for x and
    // 0 for y. A script can therefore pass the image alone.
    addFree("engine.app.setMouseCursor", &app_set_mouse_cursor, ",0,0");
    add("engine.app.getMouseX", &App::getMouseX);
    add("engine.app.getMouseY", &App::getMouseY);
    add("engine.app.getMouseGrab", &App::getMouseGrab);
    add("engine.app.getMouseShow", &App::getMouseShow);
    add("engine.app.setMouseButton", &App::setMouseButton);
    add("engine.app.getMouseButton", &App::getMouseButton);
    add("engine.app.getMouseButtonState", &App::getMouseButtonState);
    add("engine.app.clearMouseButtonState", &App::clearMouseButtonState);
    addFree("engine.app.getMouseButtonName", &getMouseButtonName);
    add("engine.app.setKeyState", &App::setKeyState);
    add("engine.app.getKeyState", &App::getKeyState);
    add("engine.app.clearKeyState", &App::clearKeyState);
    addFree("engine.app.getKeyName", &getKeyName);
    add("engine.app.stopFps", &App::stopFps);
    add("engine.app.startFps", &App::startFps);
    add("engine.app.getFps", &App::getFps);
    add("engine.app.getIFps", &App::getIFps);
    add("engine.app.getFTime", &App::getFTime);
    add("engine.app.setFilter", &App::setFilter);
    add("engine.app.setClipboard", &App::setClipboard);
    add("engine.app.getClipboard", &App::getClipboard);
}

void addConfig(Interpreter *interpreter) {
    // As with the application, the configuration must exist when the functions are registered,
    // since the methods keep this pointer.
    Config *config = engine_globals.config;
    auto add = [&](const char *name, auto method) {
        interpreter->addExternFunction(name, makeExternObjectFunction(config, method));
    };
    auto addFree = [&](const char *name, auto function) {
        interpreter->addExternFunction(name, makeExternFunction(function));
    };
    interpreter->addExternLibrary("engine.config");
    add("engine.config.isExist", &Config::isExist);
    add("engine.config.remove", &Config::remove);
    add("engine.config.setBool", &Config::setBool);
    add("engine.config.getBool", &Config::getBool);
    // Registered under the same name as the method above it: one argument reads the value
    // directly, two arguments supply a default for a missing name. The int, float and string
    // getters are paired in the same way.
    addFree("engine.config.getBool", &configGetBool);
    add("engine.config.setInt", &Config::setInt);
    add("engine.config.getInt", &Config::getInt);
    addFree("engine.config.getInt", &configGetInt);
    add("engine.config.setFloat", &Config::setFloat);
    add("engine.config.getFloat", &Config::getFloat);
    addFree("engine.config.getFloat", &configGetFloat);
    add("engine.config.setString", &Config::setString);
    add("engine.config.getString", &Config::getString);
    addFree("engine.config.getString", &configGetString);
}

// Binds free functions only, so no engine object has to exist for this library.
void addMemory(Interpreter *interpreter) {
    interpreter->addExternLibrary("engine.memory");
    interpreter->addExternFunction("engine.memory.getHeapUsage", makeExternFunction(&getHeapUsage));
    interpreter->addExternFunction("engine.memory.getMemoryUsage",
                                   makeExternFunction(&getMemoryUsage));
    interpreter->addExternFunction("engine.memory.getNumAllocations",
                                   makeExternFunction(&getNumAllocations));
    interpreter->addExternFunction("engine.memory.getNumFrameAllocations",
                                   makeExternFunction(&getNumFrameAllocations));
}

} // namespace

// The cross-interpreter functions declare engine.world and engine.editor here, before any module
// adds to them.
void EngineInterpreter::add_externs() {
    // The plain engine library comes before the libraries nested under its name, such as
    // engine.system and engine.app.
    addLog(interpreter);
    addEngine(interpreter);
    add_cross_externs(interpreter);
    addConstants(interpreter);
    addApp(interpreter);
    addConfig(interpreter);
    addMemory(interpreter);
}
