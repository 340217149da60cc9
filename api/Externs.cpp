/* The application's script functions and variables: adapters that the engine's registry of
 * application bindings holds (engine/EngineInterpreter.h) and clones into every interpreter made
 * afterwards. A function's arguments come off the script's stack into the shared argument
 * values, the first argument first, and its result goes back as a value of the interpreter that
 * runs it.
 */

#include "api/Singleton.h"
#include "api/VariableValue.h"

#include "corelib/Log.h"
#include "corelib/String.h"
#include "corelib/Vector.h"
#include "engine/EngineInterpreter.h"
#include "script/ExternBinding.h"
#include "script/Interpreter.h"

#include "Velorin/Interpreter.h"

#include <cstring>

namespace Velorin {

namespace {

// Zero-fills the whole array and copies at most 127 characters, so the last byte stays zero: a
// 200-character text is cut to its first 127, and a null text gives an empty string. The fill also
// lets the copy operations below take all 128 bytes without reading unset ones.
void copyText(char (&dest)[128], const char *text) {
    memset(dest, 0, sizeof(dest));
    if (text != nullptr)
        strncpy(dest, text, sizeof(dest) - 1);
}

} // namespace

class ExternFunctionExport final : public ::ExternFunctionBase {
public:
    // The count and argument text are copied here, but the function object itself is only pointed
    // to. clone() goes through this constructor again and rereads both from that object, so it
    // must still exist whenever an interpreter is made.
    explicit ExternFunctionExport(Velorin::ExternFunctionBase *function)
        : binding(function), num_args(function->num_args), args(function->args) {}

    ::ExternFunctionBase *clone() const override { return new ExternFunctionExport(binding); }
    int get_num_args() const override { return num_args; }
    const ::String &get_args() const override { return args; }
    // The application's types are unknown to the script.
    StringStack<256> get_declaration(const char *name) const override {
        // The argument count isn't shown either: a function named "add" is listed as "unknown
        // add(unknown);" whether it takes none or eight.
        return ::String::format("unknown %s(unknown);\n", name);
    }
    void run(ValueStack &stack) override {
        ::Interpreter *interpreter = ::Interpreter::get();
        // Each pop takes one value off the stack, so the loop must run exactly num_args times to
        // leave the caller's other values in place.
        for (int i = 0; i < num_args; i++)
            fromScript(exportArgument(i), interpreter, stack.pop());
        // The application gets a pointer to the first shared value and no count. Values from
        // num_args upwards aren't written by this call, so the function must read no further than
        // the count it declared.
        Variable result = binding->run(&exportArgument(0));
        ::Variable value;
        toScript(value, interpreter, result, "Velorin::ExternFunctionBase::run");
        // One result is pushed for each call, after its arguments are gone: a function of two
        // arguments leaves the stack one value shorter than before.
        stack.push().swap(value);
    }

    // Not owned: deleting the adapter leaves the application's object alone. applicationBinding()
    // reads this field, and takes its return type from it.
    Velorin::ExternFunctionBase *binding;

private:
    int num_args;
    ::String args;
};

class ExternVariableExport final : public ::ExternVariableBase {
public:
    explicit ExternVariableExport(Velorin::ExternVariableBase *variable) : binding(variable) {}

    ::ExternVariableBase *clone() const override { return new ExternVariableExport(binding); }
    StringStack<256> get_declaration(const char *name) const override {
        return ::String::format("unknown %s;\n", name);
    }
    // The application is asked at every read and nothing is cached here, so a script sees the
    // value current at that moment.
    void get_value(::Variable &ret) const override {
        Variable value = binding->get();
        toScript(ret, ::Interpreter::get(), value, "Velorin::ExternVariableBase::get");
    }

    Velorin::ExternVariableBase *binding;
};

namespace {

// The adapters the registry holds, deleted when removed or at the engine's shutdown.
template <class Adapter>
::Vector<Adapter *> &madeAdapters() {
    // Each adapter type gets its own list. The vector is allocated on first use and never deleted,
    // so no static destructor can take it away while something still refers to it.
    static ::Vector<Adapter *> *made = new ::Vector<Adapter *>();
    return *made;
}

// Frees only the adapters passed to keep(), not their clones or the application's objects.
// Emptying the lists stops a second run from deleting the same pointers, and the step is cleared
// until keep() sets it again.
void deleteAdapters() {
    for (ExternFunctionExport *adapter : madeAdapters<ExternFunctionExport>())
        delete adapter;
    for (ExternVariableExport *adapter : madeAdapters<ExternVariableExport>())
        delete adapter;
    madeAdapters<ExternFunctionExport>().destroy();
    madeAdapters<ExternVariableExport>().destroy();
    InterfaceShutdown::set(ShutdownStep::INTERPRETER, nullptr);
}

template <class Adapter>
void keep(Adapter *adapter) {
    madeAdapters<Adapter>().append(adapter);
    // Set at every addition, because deleteAdapters() clears it; repeating it just stores the same
    // function for both adapter types.
    InterfaceShutdown::set(ShutdownStep::INTERPRETER, &deleteAdapters);
}

template <class Adapter>
void forget(Adapter *adapter) {
    ::Vector<Adapter *> &made = madeAdapters<Adapter>();
    // A missing adapter gives end() and changes nothing. Otherwise the pointer difference is its
    // position: found two past begin(), it is removed at index 2.
    Adapter **found = made.find(adapter);
    if (found != made.end())
        made.remove(int(found - made.begin()), 1);
}

// The application's object of the first registration of the name when the registration is the
// application's; removing, the registration goes and its adapter with it.
template <class Adapter, class Engine>
auto applicationBinding(Engine *(*find)(const char *), Engine *(*remove)(const char *),
                        const char *name, bool removing) -> decltype(Adapter::binding) {
    // The cast gives null both when no registration is found and when the one found isn't of this
    // adapter type. In either case nothing is removed, even if removing is set.
    auto *adapter = dynamic_cast<Adapter *>(find(name));
    if (adapter == nullptr)
        return nullptr;
    // Read before the adapter is deleted below, since the result must outlive it.
    auto *binding = adapter->binding;
    if (removing) {
        // The registry lets go first, then the list, and only then is the adapter deleted, so
        // neither is left with a dangling pointer. remove() gets just the name, so it must pick
        // the same registration that find() returned.
        remove(name);
        forget(adapter);
        delete adapter;
    }
    return binding;
}

} // namespace

// The count is stored unchecked; addExternFunction() tests its range at registration.
ExternFunctionBase::ExternFunctionBase(int num_args, const char *args) : num_args(num_args) {
    copyText(this->args, args);
}

ExternFunctionBase::ExternFunctionBase(const ExternFunctionBase &function)
    : num_args(function.num_args) {
    memcpy(args, function.args, sizeof(args));
}

ExternFunctionBase &ExternFunctionBase::operator=(const ExternFunctionBase &function) {
    num_args = function.num_args;
    memcpy(args, function.args, sizeof(args));
    return *this;
}

ExternFunctionBase::~ExternFunctionBase() = default;

ExternVariableBase::ExternVariableBase() = default;

ExternVariableBase::~ExternVariableBase() = default;

void Interpreter::addExternDefine(const char *name) {
    EngineInterpreter::addExternDefine(name);
}

void Interpreter::removeExternDefine(const char *name) {
    EngineInterpreter::removeExternDefine(name);
}

void Interpreter::addExternLibrary(const char *name) {
    EngineInterpreter::addExternLibrary(name);
}

void Interpreter::removeExternLibrary(const char *name) {
    EngineInterpreter::removeExternLibrary(name);
}

void Interpreter::addExternVariable(const char *name, ExternVariableBase *variable) {
    if (name == nullptr || variable == nullptr) {
        Log::error("Velorin::Interpreter::addExternVariable(): variable is NULL\n");
        return;
    }
    auto *adapter = new ExternVariableExport(variable);
    // Recorded before registration, so that shutdown and removal can find the adapter. The
    // variable stays the application's and must outlive its registration.
    keep(adapter);
    EngineInterpreter::addExternVariable(name, adapter);
}

ExternVariableBase *Interpreter::getExternVariable(const char *name) {
    return applicationBinding<ExternVariableExport>(&EngineInterpreter::getExternVariable,
                                                    &EngineInterpreter::removeExternVariable,
                                                    name, false);
}

ExternVariableBase *Interpreter::removeExternVariable(const char *name) {
    // The returned object is still the application's to delete; only the adapter around it is
    // gone.
    return applicationBinding<ExternVariableExport>(&EngineInterpreter::getExternVariable,
                                                    &EngineInterpreter::removeExternVariable,
                                                    name, true);
}

// The shared argument values hold eight: a count outside 0 to 8 would write past them.
void Interpreter::addExternFunction(const char *name, ExternFunctionBase *function) {
    if (name == nullptr || function == nullptr) {
        Log::error("Velorin::Interpreter::addExternFunction(): function is NULL\n");
        return;
    }
    int num_args = function->num_args;
    if (num_args < 0 || num_args > NUM_EXPORT_ARGUMENTS) {
        Log::error("Velorin::Interpreter::addExternFunction(): \"%s\" function has %d arguments, "
                   "at most %d are allowed\n",
                   name, num_args, NUM_EXPORT_ARGUMENTS);
        return;
    }
    // Reached only with a count in range: a function declaring nine arguments has been refused
    // above, with no adapter made.
    auto *adapter = new ExternFunctionExport(function);
    keep(adapter);
    EngineInterpreter::addExternFunction(name, adapter);
}

ExternFunctionBase *Interpreter::getExternFunction(const char *name) {
    return applicationBinding<ExternFunctionExport>(&EngineInterpreter::getExternFunction,
                                                    &EngineInterpreter::removeExternFunction,
                                                    name, false);
}

ExternFunctionBase *Interpreter::removeExternFunction(const char *name) {
    return applicationBinding<ExternFunctionExport>(&EngineInterpreter::getExternFunction,
                                                    &EngineInterpreter::removeExternFunction,
                                                    name, true);
}

} // namespace Velorin
