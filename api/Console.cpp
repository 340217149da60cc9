// Velorin::Console, a singleton without fields over the engine's global console, and the
// application's console variables over the engine's.

#include "api/Singleton.h"
#include "corelib/ConsoleCommand.h"
#include "corelib/ConsoleVariable.h"
#include "engine/Console.h"
#include "platform/EngineGlobals.h"

#include "Velorin/Console.h"

#include <new>
#include <unordered_map>

namespace Velorin {

// Hands each call to engine_globals.console, read anew every time and not tested for null, so the
// engine's console must exist before any method is used; get() itself does not need it.
class ConsoleInterface : public Console,
                         public Singleton<ConsoleInterface, ShutdownStep::CONSOLE> {
public:
    void setActivity(int activity) override { engine_globals.console->setActivity(activity); }
    int getActivity() override { return engine_globals.console->getActivity(); }
    void run(const char *command) override { engine_globals.console->run(command); }
    void update() override { engine_globals.console->update(); }
    int isVariable(const char *name) override { return engine_globals.console->isVariable(name); }
    void setInt(const char *name, int value) override {
        engine_globals.console->setInt(name, value);
    }
    int getInt(const char *name) override { return engine_globals.console->getInt(name); }
    void setFloat(const char *name, float value) override {
        engine_globals.console->setFloat(name, value);
    }
    float getFloat(const char *name) override { return engine_globals.console->getFloat(name); }
    void setString(const char *name, const char *value) override {
        engine_globals.console->setString(name, value);
    }
    const char *getString(const char *name) override {
        return engine_globals.console->getString(name);
    }
    int isCommand(const char *name) override { return engine_globals.console->isCommand(name); }
    int addCommand(const char *name, const char *help, void (*func)(int, char **, void *),
                   void *data) override {
        // The class of the wrapper object decides the call's shape: this one is for functions that
        // take data, the one below for functions without it, which therefore registers null.
        return added(name, help, new ConsoleCommandFunction_ArgsData(func), data);
    }
    int addCommand(const char *name, const char *help, void (*func)(int, char **)) override {
        return added(name, help, new ConsoleCommandFunction_Args(func), nullptr);
    }
    int removeCommand(const char *name) override {
        return engine_globals.console->removeCommand(name);
    }

private:
    // The console takes the command only when it registers it.
    static int added(const char *name, const char *help, ConsoleCommandBase *command,
                     void *data) {
        if (engine_globals.console->addCommand(name, help, command, data))
            return 1;
        // A refused command still belongs to this function, so it is deleted here; after a 1 it
        // must not be.
        delete command;
        return 0;
    }
};

Console::~Console() = default;

Console *Console::get() {
    return Singleton<ConsoleInterface, ShutdownStep::CONSOLE>::get();
}

} // namespace Velorin

namespace {

using IntVariable = ConsoleVariable<int>;
using FloatVariable = ConsoleVariable<float>;

IntVariable *intOf(void *variable) {
    return static_cast<IntVariable *>(variable);
}

FloatVariable *floatOf(void *variable) {
    return static_cast<FloatVariable *>(variable);
}

::ConsoleVariableString *textOf(void *variable) {
    return static_cast<::ConsoleVariableString *>(variable);
}

// How many exported string variables refer to each engine variable: assignment shares one, and
// the last of them deletes it. The table outlives every static variable of the application.
std::unordered_map<const void *, int> &sharedTexts() {
    // Only the pointer is static and the map is never deleted, so dropText() still finds its
    // counts when static variables are destroyed at exit.
    static auto *counts = new std::unordered_map<const void *, int>();
    return *counts;
}

// A new key starts at 0 in the map, so the first share counts 1. Null passes through uncounted,
// and dropText() skips it likewise.
void *shareText(void *variable) {
    if (variable != nullptr)
        ++sharedTexts()[variable];
    return variable;
}

void dropText(void *variable) {
    // Null is tested first, so it never gets an entry. With two handles on one variable the first
    // drop takes 2 to 1 and returns; the second reaches 0 and goes on to delete.
    if (variable == nullptr || --sharedTexts()[variable] > 0)
        return;
    // The entry goes together with the variable, so the table holds live variables only.
    sharedTexts().erase(variable);
    delete textOf(variable);
}

} // namespace

namespace Velorin {

ConsoleVariableInt::ConsoleVariableInt(const char *name, const char *help, int flags, int value,
                                       int min, int max)
    : variable(new (std::nothrow) IntVariable(name, help, flags, value, min, max)) {}

ConsoleVariableInt::~ConsoleVariableInt() {
    // Deleted at once, without a count such as the string variables have.
    delete intOf(variable);
}

void ConsoleVariableInt::set(int value) {
    intOf(variable)->set(value);
}

int ConsoleVariableInt::get() const {
    return *intOf(variable)->get();
}

// Returns the argument, not a value read back: should the variable hold something else because of
// min and max, only get() would show it.
int ConsoleVariableInt::operator=(int value) {
    set(value);
    return value;
}

ConsoleVariableInt::operator int() const {
    return get();
}

ConsoleVariableFloat::ConsoleVariableFloat(const char *name, const char *help, int flags,
                                           float value, float min, float max)
    : variable(new (std::nothrow) FloatVariable(name, help, flags, value, min, max)) {}

ConsoleVariableFloat::~ConsoleVariableFloat() {
    delete floatOf(variable);
}

void ConsoleVariableFloat::set(float value) {
    floatOf(variable)->set(value);
}

float ConsoleVariableFloat::get() const {
    return *floatOf(variable)->get();
}

float ConsoleVariableFloat::operator=(float value) {
    set(value);
    return value;
}

ConsoleVariableFloat::operator float() const {
    return get();
}

ConsoleVariableString::ConsoleVariableString(const char *name, const char *help, int flags,
                                             const char *value)
    : variable(shareText(new (std::nothrow) ::ConsoleVariableString(name, help, flags, value))) {
}

ConsoleVariableString::~ConsoleVariableString() {
    dropText(variable);
}

ConsoleVariableString &ConsoleVariableString::operator=(const ConsoleVariableString &v) {
    // Covers self-assignment and two handles that already share: the counts stay as they are.
    if (v.variable != variable) {
        void *old = variable;
        // The new variable is counted before the old one is dropped. With a and b at 1 each, a = b
        // takes b's variable to 2 and a's old one to 0, which deletes it.
        variable = shareText(v.variable);
        dropText(old);
    }
    return *this;
}

// After an assignment between handles both refer to one engine variable, so a text set through one
// is read through the other.
void ConsoleVariableString::set(const char *value) {
    textOf(variable)->set(value);
}

const char *ConsoleVariableString::get() const {
    // The first get() reaches the engine's string, the second its characters. They belong to the
    // variable, so do not keep the pointer past a later set() or the last handle.
    return textOf(variable)->get()->get();
}

// Gives back the caller's own pointer, not the text held by the variable.
const char *ConsoleVariableString::operator=(const char *value) {
    set(value);
    return value;
}

ConsoleVariableString::operator const char *() const {
    return get();
}

} // namespace Velorin
