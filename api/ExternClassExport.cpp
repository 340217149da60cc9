/* The application's script classes: ExternClassExport is the registry a script interpreter keeps
 * for one application class. The object tables, the constructed and managed sets and their saved
 * sections are the engine's own (script/ExternClassObjects.h); the adapter adds the class's
 * types, bases, constructors and methods read from the application's class when the adapter is
 * made, and calls the application to make, delete, call, save and restore objects.
 *
 * The adapter that a class object keeps is shared by its copies, the registration list's entry
 * and the adapters of classes derived from it: it counts those holders and goes with the last.
 * Each interpreter gets clones with tables of their own, which share the kept adapters of the
 * bases.
 */

#include "api/StreamInterface.h"
#include "api/VariableValue.h"

#include "corelib/Log.h"
#include "corelib/String.h"
#include "corelib/Vector.h"
#include "engine/EngineInterpreter.h"
#include "script/ExternClassObjects.h"
#include "script/Interpreter.h"
#include "script/ScriptError.h"

#include "Velorin/Interpreter.h"
#include "Velorin/Stream.h"

#include <cstring>
#include <typeinfo>

namespace Velorin {

namespace {

void copyName(char (&dest)[128], const char *text) {
    memset(dest, 0, sizeof(dest));
    if (text != nullptr)
        strncpy(dest, text, sizeof(dest) - 1);
}

::TypeInfo engineTypeOf(const TypeInfo &type) {
    return ::TypeInfo{type.id, type.name};
}

} // namespace

class ExternClassExport final : public ExternClassObjects {
public:
    // The kept adapter of a class, made at its first use (the class object holds it then).
    static ExternClassExport *keptOf(Velorin::ExternClassBase *klass) {
        if (klass->adapter == nullptr)
            klass->adapter = new ExternClassExport(klass);
        return klass->adapter;
    }

    void hold() { holders++; }
    void drop() {
        if (--holders == 0)
            delete this;
    }

    ~ExternClassExport() override {
        ExternClassExport::clear();
        if (kept && klass->adapter == this)
            klass->adapter = nullptr;
        for (ExternClassExport *base : bases)
            base->drop();
    }

    ::ExternClassBase *clone() const override { return new ExternClassExport(*this); }
    // The application's classes declare no members in the listing of bound classes.
    ::StringStack<256> get_info(const char *name) const override {
        return ::String::format("class %s { };\n", name);
    }

    const std::type_info &get_native_type() const override { return typeid(void); }
    const std::type_info *get_dynamic_type(void *) const override { return nullptr; }

    int get_num_constructors() const override { return constructors.size(); }
    // The exact count first, then the first constructor whose defaults complete the call.
    int get_constructor(int num_args) const override {
        for (int i = 0; i < constructors.size(); i++) {
            if (constructors[i].num_args == num_args)
                return i;
        }
        for (int i = 0; i < constructors.size(); i++) {
            if (!constructors[i].args.empty())
                return i;
        }
        script_error("Velorin::ExternClassExport::get_constructor(): can't find constructor with "
                     "%d arguments\n",
                     num_args);
    }
    int get_constructor_num_args(int index) const override {
        return constructor_at(index).num_args;
    }
    const ::String &get_constructor_args(int index) const override {
        return constructor_at(index).args;
    }
    int run_constructor(int index, ValueStack &stack) override {
        const Constructor &constructor = constructor_at(index);
        popArguments(stack, constructor.num_args);
        void *object = klass->runConstructor(constructor.num, &exportArgument(0));
        if (object == nullptr)
            script_error("Velorin::ExternClassExport::run_constructor(): can't create object in "
                         "\"%s\" class\n",
                         get_type_info().name);
        add_constructed_object(object);
        return add_object(object);
    }

    int get_num_functions() const override { return functions.size(); }
    int is_function(const char *name) const override {
        for (const Function &function : functions) {
            if (function.name == name)
                return 1;
        }
        return 0;
    }
    int get_function(const char *name, int num_args) const override {
        for (int i = 0; i < functions.size(); i++) {
            if (functions[i].name == name && functions[i].num_args == num_args)
                return i;
        }
        for (int i = 0; i < functions.size(); i++) {
            if (functions[i].name == name && !functions[i].args.empty())
                return i;
        }
        script_error("Velorin::ExternClassExport::get_function(): can't find \"%s\" function "
                     "with %d arguments in \"%s\" class\n",
                     name, num_args, get_type_info().name);
    }
    const ::String &get_function_name(int index) const override { return function_at(index).name; }
    int get_function_num_args(int index) const override { return function_at(index).num_args; }
    const ::String &get_function_args(int index) const override { return function_at(index).args; }
    // An inherited method runs in its base with its index there.
    void run_function(void *object, int index, ValueStack &stack) override {
        if (object == nullptr)
            script_error("Velorin::ExternClassExport::run_function(): object is NULL in \"%s\" "
                         "class\n",
                         get_type_info().name);
        const Function &function = function_at(index);
        if (function.base != -1) {
            bases[function.base]->run_function(object, function.index, stack);
            return;
        }
        ::Interpreter *interpreter = ::Interpreter::get();
        popArguments(stack, function.num_args);
        Variable result = klass->runFunction(object, function.index, &exportArgument(0));
        ::Variable value;
        toScript(value, interpreter, result, "Velorin::ExternClassBase::runFunction");
        stack.push().swap(value);
    }
    void run_function(int id, int instance, int index, const ::TypeInfo &type,
                      ValueStack &stack) override {
        void *object = get_object(id, instance);
        if (object == nullptr)
            script_error("Velorin::ExternClassExport::run_function(): object is NULL in \"%s\" "
                         "class\n",
                         get_type_info().name);
        ::ExternClassBase *base = get_base_class(type);
        if (base == nullptr)
            script_error("Velorin::ExternClassExport::run_function(): can't find \"%s\" base "
                         "class in \"%s\" class\n",
                         type.name, get_type_info().name);
        base->run_function(object, index, stack);
    }
    void run_function(int id, int instance, int index, ValueStack &stack) override {
        run_function(get_object(id, instance), index, stack);
    }

    Velorin::ExternClassBase *klass;

protected:
    void delete_object(void *object) override { klass->runDestructor(object); }
    int object_size() const override { return 0; }
    int can_save() const override { return klass->isConstructedSaveRestore(); }
    void save_object(::Stream *s, void *object) const override {
        klass->saveConstructed(streamOf(s), object);
    }
    void *restore_object(::Stream *s) const override {
        return klass->restoreConstructed(streamOf(s));
    }
    int can_save_id() const override { return klass->isObjectSaveRestore(); }
    void save_id(::Stream *s, void *object) const override {
        klass->saveObject(streamOf(s), object);
    }
    void *restore_id(::Stream *s) const override { return klass->restoreObject(streamOf(s)); }
    // The application's types are unknown to the script: get_info lists no members.
    void append_declarations(::String &, const char *) const override {}
    int keeps(void *) const override { return 0; }
    const char *reporter() const override { return "Velorin::ExternClassExport"; }

private:
    struct Constructor {
        int num;
        int num_args;
        ::String args;
    };
    // An own method (base -1, its number in the class) or one inherited from a base (the base's
    // position and the method's number in the base's table).
    struct Function {
        ::String name;
        int num_args;
        ::String args;
        int base;
        int index;
    };

    // The kept adapter: the class's rows, read once; its bases are the bases' kept adapters.
    explicit ExternClassExport(Velorin::ExternClassBase *klass)
        : ExternClassObjects(engineTypeOf(klass->getTypeInfo()),
                             engineTypeOf(klass->getConstTypeInfo())),
          klass(klass), kept(1), holders(1), second(engineTypeOf(klass->getConstTypeInfo())) {
        klass->adapter = this;
        const char *name = get_type_info().name;
        for (int i = 0; i < klass->getNumConstructors(); i++) {
            int num_args = klass->getConstructorNumArgs(i);
            if (num_args < 0 || num_args > NUM_EXPORT_ARGUMENTS) {
                Log::error("Velorin::ExternClassExport::ExternClassExport(): constructor %d of "
                           "\"%s\" class has %d arguments, at most %d are allowed\n",
                           i, name, num_args, NUM_EXPORT_ARGUMENTS);
                continue;
            }
            constructors.append(Constructor{i, num_args, ::String(klass->getConstructorArgs(i))});
        }
        for (int i = 0; i < klass->getNumFunctions(); i++) {
            int num_args = klass->getFunctionNumArgs(i);
            if (num_args < 0 || num_args > NUM_EXPORT_ARGUMENTS) {
                Log::error("Velorin::ExternClassExport::ExternClassExport(): \"%s\" function of "
                           "\"%s\" class has %d arguments, at most %d are allowed\n",
                           klass->getFunctionName(i), name, num_args, NUM_EXPORT_ARGUMENTS);
                continue;
            }
            functions.append(Function{::String(klass->getFunctionName(i)), num_args,
                                      ::String(klass->getFunctionArgs(i)), -1, i});
        }
        for (int i = 0; i < klass->getNumBaseClasses(); i++) {
            Velorin::ExternClassBase *base_class = klass->getBaseClass(i);
            if (base_class == nullptr || base_class == klass || base_class->adapter == this)
                continue;
            ExternClassExport *base = keptOf(base_class);
            base->hold();
            for (int j = 0; j < base->functions.size(); j++) {
                const Function &inherited = base->functions[j];
                functions.append(Function{inherited.name, inherited.num_args, inherited.args,
                                          bases.size(), j});
            }
            bases.append(base);
            base_classes.append(base);
        }
    }

    // An interpreter's clone: the same rows and bases, tables of its own.
    ExternClassExport(const ExternClassExport &other)
        : ExternClassObjects(other.get_type_info(), other.second), klass(other.klass), kept(0),
          holders(1), second(other.second), constructors(other.constructors),
          functions(other.functions), bases(other.bases) {
        for (ExternClassExport *base : bases) {
            base->hold();
            base_classes.append(base);
        }
    }

    const Constructor &constructor_at(int index) const {
        if (index < 0 || index >= constructors.size())
            script_error("Velorin::ExternClassExport::get_constructor(): bad constructor %d in "
                         "\"%s\" class\n",
                         index, get_type_info().name);
        return constructors[index];
    }
    const Function &function_at(int index) const {
        if (index < 0 || index >= functions.size())
            script_error("Velorin::ExternClassExport::get_function(): bad function %d in \"%s\" "
                         "class\n",
                         index, get_type_info().name);
        return functions[index];
    }

    // The arguments into the shared argument values, the first argument first.
    static void popArguments(ValueStack &stack, int num_args) {
        ::Interpreter *interpreter = ::Interpreter::get();
        for (int i = 0; i < num_args; i++)
            fromScript(exportArgument(i), interpreter, stack.pop());
    }

    static Ptr<Velorin::Stream> streamOf(::Stream *s) {
        return Ptr<Velorin::Stream>(StreamInterface::wrap(s));
    }

    int kept;
    int holders;
    ::TypeInfo second;
    ::Vector<Constructor> constructors;
    ::Vector<Function> functions;
    ::Vector<ExternClassExport *> bases;
};

ExternClassConstructorBase::ExternClassConstructorBase(int num_args, const char *args)
    : num_args(num_args) {
    copyName(this->args, args);
}

ExternClassConstructorBase::ExternClassConstructorBase(const ExternClassConstructorBase &other)
    : num_args(other.num_args) {
    memcpy(args, other.args, sizeof(args));
}

ExternClassConstructorBase &
ExternClassConstructorBase::operator=(const ExternClassConstructorBase &other) {
    num_args = other.num_args;
    memcpy(args, other.args, sizeof(args));
    return *this;
}

ExternClassConstructorBase::~ExternClassConstructorBase() = default;

ExternClassFunctionBase::ExternClassFunctionBase(const char *name, int num_args, const char *args)
    : num_args(num_args) {
    copyName(this->name, name);
    copyName(this->args, args);
}

ExternClassFunctionBase::ExternClassFunctionBase(const ExternClassFunctionBase &other)
    : num_args(other.num_args) {
    memcpy(name, other.name, sizeof(name));
    memcpy(args, other.args, sizeof(args));
}

ExternClassFunctionBase &ExternClassFunctionBase::operator=(const ExternClassFunctionBase &other) {
    memcpy(name, other.name, sizeof(name));
    num_args = other.num_args;
    memcpy(args, other.args, sizeof(args));
    return *this;
}

ExternClassFunctionBase::~ExternClassFunctionBase() = default;

ExternClassBase::ExternClassBase() : adapter(nullptr) {}

// Copies share the adapter and hold it.
ExternClassBase::ExternClassBase(const ExternClassBase &other) : adapter(other.adapter) {
    if (adapter != nullptr)
        adapter->hold();
}

ExternClassBase &ExternClassBase::operator=(const ExternClassBase &other) {
    if (other.adapter != nullptr)
        other.adapter->hold();
    if (adapter != nullptr)
        adapter->drop();
    adapter = other.adapter;
    return *this;
}

// The adapter keeps pointing at the class it was made from: a copy that outlives this one
// keeps answering through it, so the class object must outlive every interpreter.
ExternClassBase::~ExternClassBase() {
    if (adapter != nullptr)
        adapter->drop();
}

void ExternClassBase::reserved() {}

void Interpreter::addExternClass(const char *name, ExternClassBase *klass) {
    if (name == nullptr || klass == nullptr) {
        Log::error("Velorin::Interpreter::addExternClass(): class is NULL\n");
        return;
    }
    ExternClassExport *adapter = ExternClassExport::keptOf(klass);
    adapter->hold();
    EngineInterpreter::addExternClass(name, adapter);
}

ExternClassBase *Interpreter::getExternClass(const char *name) {
    auto *adapter = dynamic_cast<ExternClassExport *>(EngineInterpreter::getExternClass(name));
    return adapter != nullptr ? adapter->klass : nullptr;
}

ExternClassBase *Interpreter::removeExternClass(const char *name) {
    auto *adapter = dynamic_cast<ExternClassExport *>(EngineInterpreter::getExternClass(name));
    if (adapter == nullptr)
        return nullptr;
    EngineInterpreter::removeExternClass(name);
    ExternClassBase *klass = adapter->klass;
    adapter->drop();
    return klass;
}

} // namespace Velorin
