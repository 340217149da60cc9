#include "engine/Engine.h"

#include "engine/Console.h"
#include "gui/Gui.h"
#include "gui/WidgetDialog.h"
#include "platform/App.h"
#include "platform/EngineGlobals.h"

#include <cstdarg>


namespace {

// A new message is fully visible for 7/8 of this time and fades out over the last eighth.
constexpr float MESSAGE_TIME = 1.0f;
constexpr float MESSAGE_FADE = 8.0f;
constexpr float MESSAGE_GONE = 0.000001f;

// A message arriving while more than this many are queued pushes out the oldest.
constexpr int MESSAGES_QUEUED = 32;

// The error text expires when more than this many frames have passed since its last report.
constexpr int ERROR_FRAMES = 4;

// The frame number wraps to 0 after this value, so frame ages are counted modulo its range.
constexpr int FRAME_MASK = 0x3fffffff;

} // namespace

Engine::Engine() : error_frame(0), reports(this) {
    publish(nullptr);
}

Engine::~Engine() {
    if (started)
        shutdown();
    Log::setMessageList(nullptr);
    if (engine_globals.engine == this)
        engine_globals.engine = nullptr;
}

int Engine::getNumArgs() const {
    return args.size();
}

// Scripts and plugins pass any number here.
const char *Engine::getArg(int num) const {
    if (num < 0 || num >= args.size()) {
        Log::error("Engine::getArg(): bad argument number %d\n", num);
        return "";
    }
    return args[num].get();
}

void Engine::Reports::message(const char *text) {
    engine->message("%s", text);
}

void Engine::Reports::warning(const char *text) {
    engine->message("%s", text);
    engine->error("%s", text);
}

void Engine::Reports::error(const char *text) {
    warning(text);
}

const char *Engine::Reports::getPendingErrors() const {
    return engine->error_text.get();
}

void Engine::message(const char *format, ...) {
    va_list args;
    va_start(args, format);
    Message record = {String::vformat(format, args), MESSAGE_TIME};
    va_end(args);
    int size = record.text.size();
    if (size > 0 && record.text[size - 1] == '\n')
        record.text.removeLast();
    if (messages.size() > MESSAGES_QUEUED)
        messages.remove(0, 1);
    messages.append(record);
}

void Engine::error(const char *format, ...) {
    va_list args;
    va_start(args, format);
    error_text += String::vformat(format, args);
    va_end(args);
    error_frame = engine_globals.frame;
}

const char *Engine::getMessage() const {
    LogLock lock;
    return messages.size() ? messages.last()->text.get() : "";
}

StringStack<256> Engine::getError() {
    LogLock lock;
    StringStack<256> text(error_text);
    error_text.clear();
    return text;
}

/* The engine shows these texts in the GUI's message dialog once the GUI exists (not while the
 * console is open, which shows them already), and otherwise in the App's dialog, which on this
 * platform writes them to standard error. Without an App there is nowhere to show them: the
 * text was logged when it was reported, and the error text stays for getError.
 */
void Engine::dialogMessage(const char *title) {
    StringStack<256> text(getMessage());
    show_dialog(title, text.get());
}

void Engine::dialogError(const char *title) {
    if (dialog == nullptr && App::get() == nullptr)
        return;
    StringStack<256> text(getError());
    show_dialog(title, text.get());
}

void Engine::show_dialog(const char *title, const char *text) {
    if (dialog) {
        if (engine_globals.console && engine_globals.console->getActivity())
            return;
        dialog->setText(title);
        dialog->setMessageText(text);
        engine_globals.gui->addChild(dialog, GUI_ALIGN_OVERLAP | GUI_ALIGN_CENTER);
        dialog->setPermanentFocus();
    } else if (App *app = App::get()) {
        app->dialogMessage(title, text);
    }
}

void Engine::updateError() {
    LogLock lock;
    int age = (engine_globals.frame - error_frame) & FRAME_MASK;
    if (!error_text.empty() && age > ERROR_FRAMES)
        error_text.clear();
}

void Engine::updateMessages(float ifps) {
    LogLock lock;
    for (int i = messages.size() - 1; i >= 0; i--) {
        messages[i].time -= ifps;
        if (messages[i].time < MESSAGE_GONE)
            messages.remove(i, 1);
    }
}

void Engine::clearMessages() {
    LogLock lock;
    messages.clear();
}

int Engine::getNumMessages() const {
    LogLock lock;
    return messages.size();
}

StringStack<256> Engine::getMessageText(int num) const {
    LogLock lock;
    return messages[num].text;
}

float Engine::getMessageAlpha(int num) const {
    LogLock lock;
    float alpha = messages[num].time * MESSAGE_FADE;
    return alpha < 1.0f ? alpha : 1.0f;
}
