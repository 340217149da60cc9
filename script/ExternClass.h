/* ExternClass<Type>: the registry of one bound engine class inside one interpreter.
 *
 * It holds the class's constructors and its function table (own functions first, then those
 * inherited from the bases added with addBaseClass), on top of the object tables of
 * script/ExternClassObjects.h. The machine constructs, calls and deletes through it by index;
 * the compiler resolves names and argument counts once (get_constructor, get_function).
 *
 * Registering a class is a few short lines:
 *     ExternClass<Node> *node = new ExternClass<Node>();
 *     node->addConstructor<const char *>();
 *     node->addFunction("getName", &Node::getName);
 *     node->addFunction("setName", &Node::setName);
 *     node->addBaseClass(interpreter->getExternClass("Base"));  // after the own functions
 *     interpreter->addExternClass("Node", node);
 * A row whose member trusts its arguments names its checks after the argument text
 * (script/ExternChecks.h): node->addFunction("getChild", &Node::getChild, nullptr,
 * ExternCheck::index(1, "child", &Node::getNumChilds)).
 *
 * Ownership: an object that the engine hands to a script (a result of a bound function) stays
 * the engine's. An object made by a script constructor, or handed over with "append", belongs
 * to the interpreter: the script's delete, Interpreter::clear and the registry's destruction
 * delete it (as Type). "Remove" hands it back; "manage" deletes it with its last reference.
 * A bindable engine class calls DestroyListeners::notify(this) from its destructor so that no
 * registry keeps a pointer to a deleted object (Interpreter::forgetExternObject listens).
 *
 * Rules of use:
 * - Add own functions before the base classes: an own entry then hides an inherited one of the
 *   same name and count; added after, it is refused as already defined.
 * - Save functions come in pairs (save and restore, save id and restore id); a half pair is
 *   dropped.
 * - The registry owns its bindings; base registries are not owned and outlive it: an inherited
 *   row runs in its base and reads its name and argument text there.
 * - setKeep names the objects of the class that the engine keeps (every object, or those its
 *   rule picks): class_append refuses them, through this class and every class derived from it.
 * - setFamily<Root> makes class_cast into this class ask the object itself (a dynamic_cast from
 *   Root) when the value's class is Root or derives from it, so that objects of native classes
 *   that no table binds are still seen as what they are.
 */

#pragma once

#include "corelib/Log.h"
#include "script/ExternChecks.h"
#include "script/ExternClassFunction.h"
#include "script/ExternClassObjects.h"

#include <cstring>
#include <memory>
#include <typeinfo>

class Stream;

template <class Type>
class ExternClass : public ExternClassObjects {
public:
    using SaveFunction = void (*)(Stream *, Type *);
    using RestoreFunction = Type *(*)(Stream *);
    using KeepFunction = int (*)(const Type *);

    explicit ExternClass(SaveFunction save = nullptr, RestoreFunction restore = nullptr,
                         SaveFunction save_id = nullptr, RestoreFunction restore_id = nullptr)
        : ExternClassObjects(typeInfo<Type *>(), typeInfo<const Type *>()) {
        set_save_restore(save, restore);
        set_save_restore_id(save_id, restore_id);
    }
    ~ExternClass() override {
        ExternClass::clear();
        for (ExternClassConstructorBase<Type> *constructor : constructors) {
            delete constructor;
        }
        for (FunctionEntry &entry : functions) {
            delete entry.function;
        }
    }
    ExternClass(const ExternClass &) = delete;
    ExternClass &operator=(const ExternClass &) = delete;

    void set_save_restore(SaveFunction save, RestoreFunction restore) {
        bool pair = save != nullptr && restore != nullptr;
        save_function = pair ? save : nullptr;
        restore_function = pair ? restore : nullptr;
    }
    void set_save_restore_id(SaveFunction save, RestoreFunction restore) {
        bool pair = save != nullptr && restore != nullptr;
        save_id_function = pair ? save : nullptr;
        restore_id_function = pair ? restore : nullptr;
    }

    // The objects the engine keeps: those for which keep answers nonzero.
    void setKeep(KeepFunction keep) { keep_function = keep; }

    template <class Root>
    void setFamily() {
        family_root = &typeInfo<Root *>();
        family_check = [](void *object) -> int {
            return dynamic_cast<Type *>(static_cast<Root *>(object)) != nullptr;
        };
    }
    int is_object_of(const ExternClassBase *source, void *object) const override {
        if (family_check == nullptr || !source->is_type(*family_root)) {
            return -1;
        }
        return family_check(object);
    }

    const std::type_info &get_native_type() const override { return typeid(Type); }
    const std::type_info *get_dynamic_type(void *object) const override {
        if constexpr (std::is_polymorphic_v<Type>) {
            return &typeid(*static_cast<Type *>(object));
        } else {
            return nullptr;
        }
    }

    ExternClassBase *clone() const override {
        ExternClass *copy =
            new ExternClass(save_function, restore_function, save_id_function, restore_id_function);
        copy->keep_function = keep_function;
        copy->family_root = family_root;
        copy->family_check = family_check;
        copy->base_classes = base_classes;
        for (ExternClassConstructorBase<Type> *constructor : constructors) {
            copy->constructors.append(constructor->clone());
        }
        for (const FunctionEntry &entry : functions) {
            copy->functions.append(entry);
            if (entry.function != nullptr) {
                FunctionEntry *own = copy->functions.last();
                own->function = entry.function->clone();
                own->function->name = entry.function->name;
                own->name = &own->function->name;
                own->args = &own->function->get_args();
            }
        }
        return copy;
    }

    // Registration.
    template <class... A>
    void addConstructor(const char *info = nullptr) {
        add_constructor(new ExternClassConstructor<Type, int, A...>(info));
    }
    template <class... A>
    void addConstructor(Type *(*function)(A...), const char *info = nullptr) {
        add_constructor(new ExternClassConstructor<Type, Type *(*)(A...), A...>(function, info));
    }
    template <class F>
    void addFunction(const char *name, F function, const char *info = nullptr) {
        add_function(name, new ExternClassFunction<Type, F>(function, info));
    }
    // Rows with checks (script/ExternChecks.h), reported as "Class::name()".
    template <class... A, class Spec, class... Specs>
    void addConstructor(const char *info, const Spec &spec, const Specs &...specs) {
        using Kinds = ExternArgumentKinds<ExternSignature<Type *, A...>>;
        StringStack<64> name = ExternChecksBase::class_name(typeName<Type *>());
        int last = name.rfind(':');
        ExternChecks<Type> checks(caller(name.get() + last + 1).get(), Kinds::kinds,
                                  Kinds::num_args, false, spec, specs...);
        add_constructor(new ExternCheckedConstructor<Type>(
            new ExternClassConstructor<Type, int, A...>(info), checks));
    }
    template <class F, class Spec, class... Specs>
    void addFunction(const char *name, F function, const char *info, const Spec &spec,
                     const Specs &...specs) {
        using Kinds = ExternArgumentKinds<typename MethodSignatureOf<Type, F>::Signature>;
        ExternChecks<Type> checks(caller(name).get(), Kinds::kinds, Kinds::num_args, true, spec,
                                  specs...);
        add_function(name, new ExternCheckedClassFunction<Type>(
                               new ExternClassFunction<Type, F>(function, info), checks));
    }
    void addBaseClass(ExternClassBase *base);

    virtual void add_constructor(ExternClassConstructorBase<Type> *constructor);
    virtual void add_function(const char *name, ExternClassFunctionBase<Type> *function);

    // Constructors.
    int get_num_constructors() const override { return constructors.size(); }
    int get_constructor(int num_args) const override;
    int get_constructor_num_args(int index) const override {
        return constructor_at(index)->get_num_args();
    }
    const String &get_constructor_args(int index) const override {
        return constructor_at(index)->get_args();
    }
    int run_constructor(int index, ValueStack &stack) override;

    // Functions.
    int get_num_functions() const override { return functions.size(); }
    int is_function(const char *name) const override;
    int get_function(const char *name, int num_args) const override;
    const String &get_function_name(int index) const override { return *entry_at(index).name; }
    int get_function_num_args(int index) const override { return entry_at(index).num_args; }
    const String &get_function_args(int index) const override { return *entry_at(index).args; }
    void run_function(void *object, int index, ValueStack &stack) override;
    void run_function(int id, int instance, int index, const TypeInfo &type,
                      ValueStack &stack) override;
    void run_function(int id, int instance, int index, ValueStack &stack) override {
        run_function(get_object(id, instance), index, stack);
    }

protected:
    void delete_object(void *object) override { delete static_cast<Type *>(object); }
    int object_size() const override { return int(sizeof(Type)); }
    int can_save() const override { return save_function != nullptr; }
    void save_object(Stream *s, void *object) const override {
        save_function(s, static_cast<Type *>(object));
    }
    void *restore_object(Stream *s) const override { return restore_function(s); }
    int can_save_id() const override { return save_id_function != nullptr; }
    void save_id(Stream *s, void *object) const override {
        save_id_function(s, static_cast<Type *>(object));
    }
    void *restore_id(Stream *s) const override { return restore_id_function(s); }
    void append_declarations(String &text, const char *name) const override;
    int keeps(void *object) const override {
        return keep_function != nullptr && keep_function(static_cast<const Type *>(object));
    }

private:
    // The name a checked row reports under: "Node::getChild".
    static StringStack<256> caller(const char *name) {
        return String::format("%s::%s", ExternChecksBase::class_name(typeName<Type *>()).get(),
                              name);
    }

    // One row of the function table; an inherited row has no binding and names the base and
    // the row of the base's table that implements it.
    // A row's texts live in its function object, an own row's here, an inherited row's in the
    // base that owns it: a class inherits rows without copying them.
    struct FunctionEntry {
        const String *name = nullptr;
        const String *args = nullptr;
        ExternClassFunctionBase<Type> *function = nullptr;
        signed char num_args = 0;
        signed char base = -1;
        short base_function = -1;
    };

    const ExternClassConstructorBase<Type> *constructor_at(int index) const {
        if (index < 0 || index >= constructors.size()) {
            script_error("ExternClass::get_constructor(): bad constructor %d in \"%s\" class\n",
                         index, get_type_info().name);
        }
        return constructors[index];
    }
    const FunctionEntry &entry_at(int index) const {
        if (index < 0 || index >= functions.size()) {
            script_error("ExternClass::get_function(): bad function %d in \"%s\" class\n", index,
                         get_type_info().name);
        }
        return functions[index];
    }

    Vector<ExternClassConstructorBase<Type> *> constructors;
    Vector<FunctionEntry> functions;
    SaveFunction save_function = nullptr;
    RestoreFunction restore_function = nullptr;
    SaveFunction save_id_function = nullptr;
    RestoreFunction restore_id_function = nullptr;
    KeepFunction keep_function = nullptr;
    const TypeInfo *family_root = nullptr;
    int (*family_check)(void *object) = nullptr;
};

template <class Type>
void ExternClass<Type>::add_constructor(ExternClassConstructorBase<Type> *constructor) {
    for (ExternClassConstructorBase<Type> *other : constructors) {
        if (other->get_num_args() == constructor->get_num_args()) {
            Log::error("ExternClass::add_constructor(): constructor with %d arguments is already "
                       "defined\n",
                       constructor->get_num_args());
            delete constructor;
            return;
        }
    }
    constructors.append(constructor);
}

template <class Type>
void ExternClass<Type>::add_function(const char *name, ExternClassFunctionBase<Type> *function) {
    // A class binds up to a few hundred rows, each checked against those before it: the count
    // and the length rule out most of them before any text is compared.
    int num_args = function->get_num_args();
    int length = static_cast<int>(std::strlen(name));
    for (const FunctionEntry &entry : functions) {
        if (entry.num_args == num_args && entry.name->size() == length && *entry.name == name) {
            Log::error("ExternClass::add_function(): \"%s\" function with %d arguments is already "
                       "defined\n",
                       name, function->get_num_args());
            delete function;
            return;
        }
    }
    function->name = name;
    functions.append(FunctionEntry());
    FunctionEntry *entry = functions.last();
    entry->name = &function->name;
    entry->args = &function->get_args();
    entry->function = function;
    entry->num_args = (signed char)num_args;
}

// The base's rows are copied as inherited rows, in its order, after the own ones.
template <class Type>
void ExternClass<Type>::addBaseClass(ExternClassBase *base) {
    if (base == this) {
        Log::error("ExternClass::addBaseClass(): it the same class\n");
        return;
    }
    if (base_classes.find(base) != base_classes.end()) {
        Log::error("ExternClass::addBaseClass(): %p base class is already defined\n",
                   static_cast<void *>(base));
        return;
    }
    functions.reserve(functions.size() + base->get_num_functions());
    for (int j = 0; j < base->get_num_functions(); j++) {
        functions.append(FunctionEntry());
        FunctionEntry *entry = functions.last();
        entry->name = &base->get_function_name(j);
        entry->args = &base->get_function_args(j);
        entry->num_args = (signed char)base->get_function_num_args(j);
        entry->base = (signed char)base_classes.size();
        entry->base_function = short(j);
    }
    base_classes.append(base);
}

// The exact count first, then the first constructor with an argument text to complete a call.
template <class Type>
int ExternClass<Type>::get_constructor(int num_args) const {
    for (int i = 0; i < constructors.size(); i++) {
        if (constructors[i]->get_num_args() == num_args) {
            return i;
        }
    }
    for (int i = 0; i < constructors.size(); i++) {
        if (!constructors[i]->get_args().empty()) {
            return i;
        }
    }
    script_error("ExternClass::get_constructor(): can't find constructor with %d arguments\n",
                 num_args);
}

// A creation function that gives null has made nothing the interpreter could own.
template <class Type>
int ExternClass<Type>::run_constructor(int index, ValueStack &stack) {
    constructor_at(index);
    Type *object = constructors[index]->run(stack);
    if (object == nullptr) {
        script_error("ExternClass::run_constructor(): can't create object in \"%s\" class\n",
                     get_type_info().name);
    }
    add_constructed_object(object);
    return add_object(object);
}

template <class Type>
int ExternClass<Type>::is_function(const char *name) const {
    for (const FunctionEntry &entry : functions) {
        if (*entry.name == name) {
            return 1;
        }
    }
    return 0;
}

template <class Type>
int ExternClass<Type>::get_function(const char *name, int num_args) const {
    for (int i = 0; i < functions.size(); i++) {
        if (*functions[i].name == name && functions[i].num_args == num_args) {
            return i;
        }
    }
    for (int i = 0; i < functions.size(); i++) {
        if (*functions[i].name == name && !functions[i].args->empty()) {
            return i;
        }
    }
    script_error("ExternClass::get_function(): can't find \"%s\" function with %d arguments in "
                 "\"%s\" class\n",
                 name, num_args, get_type_info().name);
}

template <class Type>
void ExternClass<Type>::run_function(void *object, int index, ValueStack &stack) {
    if (object == nullptr) {
        script_error("ExternClass::run_function(): object is NULL in \"%s\" class\n",
                     get_type_info().name);
    }
    const FunctionEntry &entry = entry_at(index);
    if (entry.function != nullptr) {
        entry.function->run(static_cast<Type *>(object), stack);
    } else {
        base_classes[entry.base]->run_function(object, entry.base_function, stack);
    }
}

template <class Type>
void ExternClass<Type>::run_function(int id, int instance, int index, const TypeInfo &type,
                                     ValueStack &stack) {
    void *object = get_object(id, instance);
    if (object == nullptr) {
        script_error("ExternClass::run_function(): object is NULL in \"%s\" class\n",
                     get_type_info().name);
    }
    ExternClassBase *base = get_base_class(type);
    if (base == nullptr) {
        script_error("ExternClass::run_function(): can't find \"%s\" base class in \"%s\" class\n",
                     type.name, get_type_info().name);
    }
    base->run_function(object, index, stack);
}

// Constructors, then own functions; inherited rows are the bases' to declare.
template <class Type>
void ExternClass<Type>::append_declarations(String &text, const char *name) const {
    for (ExternClassConstructorBase<Type> *constructor : constructors) {
        text += constructor->get_declaration(name);
    }
    for (const FunctionEntry &entry : functions) {
        if (entry.function != nullptr) {
            text += entry.function->get_declaration(entry.name->get());
        }
    }
}

// The save pair of a class whose objects save themselves: saveState and restoreState taking
// the stream (a pointer or a reference) and answering 1 on success.
template <class Type>
int externSaveState(Stream *s, Type *object) {
    if constexpr (requires { object->saveState(*s); }) {
        return object->saveState(*s);
    } else {
        return object->saveState(s);
    }
}

template <class Type>
int externRestoreState(Stream *s, Type *object) {
    if constexpr (requires { object->restoreState(*s); }) {
        return object->restoreState(*s);
    } else {
        return object->restoreState(s);
    }
}

template <class Type>
void ExternClassSaveState(Stream *s, Type *object) {
    if (!externSaveState(s, object)) {
        script_error("ExternClassSaveState(): can't save object state\n");
    }
}

// A new object that fails to restore itself is deleted before the error.
template <class Type>
Type *ExternClassRestoreState(Stream *s) {
    std::unique_ptr<Type> object(new Type());
    if (!externRestoreState(s, object.get())) {
        script_error("ExternClassRestoreState(): can't restore object state\n");
    }
    return object.release();
}
