/* ExternCheck: what a binding row checks of a call before the native function runs.
 *
 * Many engine members trust their caller: an index goes straight into an array, a NaN into a
 * transform, a null pointer is followed, a count is allocated. Scripts are outside input, so the
 * row that binds such a member names its checks, and the call raises a script error before the
 * member runs. The checks read the arguments as they lie on the value stack, with the
 * conversions the call itself uses, and are named by the argument's place, counted from 1:
 *
 *   ExternCheck::index(1, "child", &Node::getNumChilds)  an int in 0 .. count - 1, the count
 *       read from the same object (a method's object, a library function's bound object), or a
 *       fixed count: "Node::getChild(): bad child %d\n"
 *   ExternCheck::index(1, "vertex number", &ObjectMesh::getNumVertex, 3)  the same with a count
 *       that depends on other int arguments, given by their places (one or two): here the
 *       vertices of the surface that argument 3 names. Check those arguments first.
 *   ExternCheck::index(...).orNone()  -1 passes as well, where it names none ("the blend of
 *       every layer")
 *   ExternCheck::id(1, "item", &WidgetTreeBox::isItem)  an int that the object's own lookup
 *       knows (ids that need not be dense): "WidgetTreeBox::setItemText(): bad item %d\n";
 *       .orNone() lets -1 pass as well
 *   ExternCheck::finite()  every component of every float, double, vector, quaternion and
 *       matrix argument is finite (finite(2): only that argument, which may also be a variable
 *       argument, checked when it holds such a value):
 *       "WorldSector::WorldSector(): argument 1 is not finite\n"
 *   ExternCheck::object(1, "image")  a class argument names an object (not 0, not a deleted or
 *       null handle): "LightProb::setImageTexture(): image is NULL\n"
 *   ExternCheck::count(1, "vertex", sizeof(Vertex))  an int of at least 0 ("...(): bad vertex
 *       count %d\n") whose elements of that size the machine can allocate (script_check_size)
 *   ExternCheck::count(1, "width", &Render::getMaxTextureSize)  an int in 1 .. limit, the limit
 *       read from the same object: "Render::renderImage2D(): bad width count %d\n"
 *   ExternCheck::kept()  the result is an object the engine keeps: class_append refuses it
 *
 * A row carries them after its argument text:
 *     node->addFunction("getChild", &Node::getChild, nullptr,
 *                       ExternCheck::index(1, "child", &Node::getNumChilds));
 *     sector->addConstructor<const vec3 &>(nullptr, ExternCheck::finite());
 * A class row reports as "Class::name()" (the native class of its table, the row's name); a
 * library row names its reporter itself (makeExternCheckedObjectFunction).
 *
 * Rules of use:
 * - A check names an argument of the kind it reads (index and count an integer, object a class
 *   pointer or reference, finite(n) a floating one), a counted index needs an object: a row
 *   that breaks this is refused at registration with a fatal error, as a fault of the engine.
 * - The checks run in the order of the row; an argument that does not convert raises the
 *   conversion's own error.
 */

#pragma once

#include "corelib/String.h"
#include "corelib/Vector.h"
#include "math/DMat4.h"
#include "math/Mat4.h"
#include "math/Quat.h"
#include "script/ExternClassFunction.h"
#include "script/ExternFunction.h"

#include <cstddef>
#include <type_traits>

// What a native parameter takes, as the checks read it.
enum class ExternArgumentKind { OTHER, INT, FLOAT, OBJECT, VARIABLE };

template <class A>
constexpr ExternArgumentKind externArgumentKind() {
    using U = std::remove_cvref_t<A>;
    using Pointee = std::remove_cv_t<std::remove_pointer_t<U>>;
    constexpr bool floating =
        std::is_floating_point_v<U> || std::is_same_v<U, vec2> || std::is_same_v<U, vec3> ||
        std::is_same_v<U, vec4> || std::is_same_v<U, dvec3> || std::is_same_v<U, dvec4> ||
        std::is_same_v<U, mat3> || std::is_same_v<U, mat4> || std::is_same_v<U, dmat4> ||
        std::is_same_v<U, quat>;
    if constexpr (std::is_integral_v<U>) {
        return ExternArgumentKind::INT;
    } else if constexpr (std::is_same_v<U, Variable>) {
        return ExternArgumentKind::VARIABLE;
    } else if constexpr (floating) {
        return ExternArgumentKind::FLOAT;
    } else if constexpr (std::is_pointer_v<U> && std::is_class_v<Pointee>) {
        return ExternArgumentKind::OBJECT;
    } else if constexpr (std::is_class_v<U> && std::is_reference_v<A> &&
                         !std::is_same_v<U, String> && !std::is_same_v<U, ivec3> &&
                         !std::is_same_v<U, ivec4>) {
        return ExternArgumentKind::OBJECT;
    } else {
        return ExternArgumentKind::OTHER;
    }
}

// The kinds of a signature's script arguments.
template <class Signature>
struct ExternArgumentKinds;

template <class R, class... A>
struct ExternArgumentKinds<ExternSignature<R, A...>> {
    static constexpr int num_args = sizeof...(A);
    static constexpr ExternArgumentKind kinds[num_args + 1] = {externArgumentKind<A>()...,
                                                               ExternArgumentKind::OTHER};
};

// One check as a row writes it; the index check's count is a method of the class C.
enum class ExternCheckKind { INDEX, ID, FINITE, OBJECT, COUNT, KEPT };

struct ExternCheckEntry {
    ExternCheckKind kind;
    int arg = 0;
    const char *word = nullptr;
    int fixed_count = 0;
    size_t size = 0;
    // The index check's lowest number (-1 where it may name none) and the places of the
    // arguments its count reads (0: none).
    int lowest = 0;
    int of[2] = {0, 0};
};

// The member that counts an index's range, of no, one or two int arguments: one of the three.
template <class C>
struct ExternCheckCounter {
    int (C::*none)() const = nullptr;
    int (C::*one)(int) const = nullptr;
    int (C::*two)(int, int) const = nullptr;

    template <class D>
    ExternCheckCounter<D> as() const {
        return {none, one, two};
    }
    int given() const { return none != nullptr || one != nullptr || two != nullptr; }
};

template <class C = void>
struct ExternCheckSpec : ExternCheckEntry {
    ExternCheckCounter<C> count;

    ExternCheckSpec orNone() const {
        ExternCheckSpec spec = *this;
        spec.lowest = -1;
        return spec;
    }
};

template <>
struct ExternCheckSpec<void> : ExternCheckEntry {
    ExternCheckSpec orNone() const {
        ExternCheckSpec spec = *this;
        spec.lowest = -1;
        return spec;
    }
};

struct ExternCheck {
    using Kind = ExternCheckKind;

    template <class C>
    static ExternCheckSpec<C> index(int arg, const char *word, int (C::*count)() const) {
        return {{Kind::INDEX, arg, word}, {count}};
    }
    template <class C>
    static ExternCheckSpec<C> index(int arg, const char *word, int (C::*count)(int) const, int of) {
        return {{Kind::INDEX, arg, word, 0, 0, 0, {of, 0}}, {nullptr, count}};
    }
    template <class C>
    static ExternCheckSpec<C> index(int arg, const char *word, int (C::*count)(int, int) const,
                                    int of0, int of1) {
        return {{Kind::INDEX, arg, word, 0, 0, 0, {of0, of1}}, {nullptr, nullptr, count}};
    }
    // The lookup answers non-zero for an id it knows; it reads the argument itself.
    template <class C>
    static ExternCheckSpec<C> id(int arg, const char *word, int (C::*known)(int) const) {
        return {{Kind::ID, arg, word, 0, 0, 0, {arg, 0}}, {nullptr, known}};
    }
    static ExternCheckSpec<> index(int arg, const char *word, int count) {
        return {{Kind::INDEX, arg, word, count}};
    }
    // 0: every floating argument.
    static ExternCheckSpec<> finite(int arg = 0) { return {{Kind::FINITE, arg}}; }
    static ExternCheckSpec<> object(int arg, const char *word) {
        return {{Kind::OBJECT, arg, word}};
    }
    static ExternCheckSpec<> count(int arg, const char *word, size_t size) {
        return {{Kind::COUNT, arg, word, 0, size}};
    }
    template <class C>
    static ExternCheckSpec<C> count(int arg, const char *word, int (C::*limit)() const) {
        return {{Kind::COUNT, arg, word}, {limit}};
    }
    static ExternCheckSpec<> kept() { return {{Kind::KEPT}}; }
};

// The object of a row without one (a free library function).
struct ExternNoObject {};

/* ExternChecks<Type>: the checks of one row, bound to the row's object class and signature. */
class ExternChecksBase {
public:
    // Arguments beyond it cannot be named by a check.
    static constexpr int MAX_ARGS = 16;

    // Raised while a row is registered: the row breaks the rules of use.
    [[noreturn]] static void bad_row(const char *caller, int arg, const char *problem);
    // The native class's own name ("Node" of "class Node *").
    static StringStack<64> class_name(const char *type_name);

    const String &get_caller() const { return caller; }
    int keeps_result() const { return keep_result; }
    // Marks the object of a result value as kept by the engine.
    static void keep(const Variable &result);

protected:
    using Kind = ExternCheckKind;
    using Entry = ExternCheckEntry;

    // The checks that read no object, on the argument values (values[0] is argument 1).
    void run_plain(const Entry &entry, const Variable *const *values, int count) const;
    void check_finite(const Variable &value, int arg) const;
    void check_index(int value, int lowest, int count, const char *word) const;
    void check_limited_count(int value, int limit, const char *word) const;

    String caller;
    const ExternArgumentKind *kinds = nullptr;
    int num_args = 0;
    int keep_result = 0;
};

template <class Type>
class ExternChecks : public ExternChecksBase {
public:
    template <class... Specs>
    ExternChecks(const char *caller, const ExternArgumentKind *kinds, int num_args, bool has_object,
                 const Specs &...specs) {
        this->caller = caller;
        this->kinds = kinds;
        this->num_args = num_args;
        (add(specs, has_object), ...);
    }

    // Before the call: the arguments lie on the stack, the first on top.
    void run(const Type *object, ValueStack &stack) const {
        const Variable *values[MAX_ARGS];
        int depth = stack.getDepth();
        int count = num_args < MAX_ARGS ? num_args : MAX_ARGS;
        count = count < depth ? count : depth;
        for (int i = 0; i < count; i++) {
            values[i] = &stack[depth - 1 - i];
        }
        for (int i = 0; i < entries.size(); i++) {
            const Entry &entry = entries[i];
            if (entry.arg > count || entry.of[0] > count || entry.of[1] > count) {
                continue;
            }
            const Counter &counter = counters[i];
            if (!counter.given()) {
                run_plain(entry, values, count);
                continue;
            }
            int value = values[entry.arg - 1]->getIntSafe();
            int limit = counter.none != nullptr ? (object->*counter.none)()
                        : counter.one != nullptr
                            ? (object->*counter.one)(values[entry.of[0] - 1]->getIntSafe())
                            : (object->*counter.two)(values[entry.of[0] - 1]->getIntSafe(),
                                                     values[entry.of[1] - 1]->getIntSafe());
            if (entry.kind == Kind::ID) {
                // An unknown id fails as an index into nothing.
                if (limit == 0 && !(entry.lowest == -1 && value == -1))
                    check_index(value, 0, 0, entry.word);
            } else if (entry.kind == Kind::INDEX) {
                check_index(value, entry.lowest, limit, entry.word);
            } else {
                check_limited_count(value, limit, entry.word);
            }
        }
    }

private:
    using Counter = ExternCheckCounter<Type>;

    template <class C>
    void add(const ExternCheckSpec<C> &spec, bool has_object) {
        Counter counter;
        if constexpr (!std::is_void_v<C>) {
            counter = spec.count.template as<Type>();
            if (!has_object) {
                bad_row(caller.get(), spec.arg, "a counted index without an object");
            }
        }
        validate(spec.kind, spec.arg);
        for (int of : spec.of) {
            if (of != 0) {
                validate(Kind::INDEX, of);
            }
        }
        if (spec.kind == Kind::KEPT) {
            keep_result = 1;
            return;
        }
        entries.append(static_cast<const Entry &>(spec));
        counters.append(counter);
    }
    void validate(Kind kind, int arg) const {
        if (kind == Kind::KEPT || (kind == Kind::FINITE && arg == 0)) {
            return;
        }
        if (arg < 1 || arg > num_args || arg > MAX_ARGS) {
            bad_row(caller.get(), arg, "no such argument");
        }
        ExternArgumentKind wanted = kind == Kind::FINITE   ? ExternArgumentKind::FLOAT
                                    : kind == Kind::OBJECT ? ExternArgumentKind::OBJECT
                                                           : ExternArgumentKind::INT;
        bool variable = kind == Kind::FINITE && kinds[arg - 1] == ExternArgumentKind::VARIABLE;
        if (kinds[arg - 1] != wanted && !variable) {
            bad_row(caller.get(), arg, "an argument of another kind");
        }
    }

    Vector<Entry> entries;
    Vector<Counter> counters;
};

// A binding that wraps another one of the same kind, whose argument count, text and
// declaration it shows.
template <class Base>
class ExternWrapped : public Base {
public:
    explicit ExternWrapped(Base *inner) : inner(inner) {}
    int get_num_args() const override { return inner->get_num_args(); }
    const String &get_args() const override { return inner->get_args(); }
    StringStack<256> get_declaration(const char *name) const override {
        return inner->get_declaration(name);
    }

protected:
    std::unique_ptr<Base> inner;
};

// A method of Type with checks run before the call.
template <class Type>
class ExternCheckedClassFunction : public ExternWrapped<ExternClassFunctionBase<Type>> {
public:
    ExternCheckedClassFunction(ExternClassFunctionBase<Type> *function,
                               const ExternChecks<Type> &checks)
        : ExternWrapped<ExternClassFunctionBase<Type>>(function), checks(checks) {}
    ExternClassFunctionBase<Type> *clone() const override {
        return new ExternCheckedClassFunction(this->inner->clone(), checks);
    }
    void run(Type *object, ValueStack &stack) override {
        checks.run(object, stack);
        this->inner->run(object, stack);
        if (checks.keeps_result()) {
            ExternChecksBase::keep(stack.top());
        }
    }

private:
    ExternChecks<Type> checks;
};

// A constructor of Type with checks run before the object is made.
template <class Type>
class ExternCheckedConstructor : public ExternWrapped<ExternClassConstructorBase<Type>> {
public:
    ExternCheckedConstructor(ExternClassConstructorBase<Type> *constructor,
                             const ExternChecks<Type> &checks)
        : ExternWrapped<ExternClassConstructorBase<Type>>(constructor), checks(checks) {}
    ExternClassConstructorBase<Type> *clone() const override {
        return new ExternCheckedConstructor(this->inner->clone(), checks);
    }
    Type *run(ValueStack &stack) override {
        checks.run(nullptr, stack);
        return this->inner->run(stack);
    }

private:
    ExternChecks<Type> checks;
};

// A library function with checks; Object is the class of its bound object, or ExternNoObject.
template <class Object>
class ExternCheckedFunction : public ExternWrapped<ExternFunctionBase> {
public:
    ExternCheckedFunction(ExternFunctionBase *function, const Object *object,
                          const ExternChecks<Object> &checks)
        : ExternWrapped(function), object(object), checks(checks) {}
    ExternFunctionBase *clone() const override {
        return new ExternCheckedFunction(inner->clone(), object, checks);
    }
    void run(ValueStack &stack) override {
        if (!std::is_same_v<Object, ExternNoObject> && object == nullptr) {
            script_error("ExternObjectFunction::run(): object is NULL\n");
        }
        checks.run(object, stack);
        inner->run(stack);
        if (checks.keeps_result()) {
            ExternChecksBase::keep(stack.top());
        }
    }

private:
    const Object *object;
    ExternChecks<Object> checks;
};

// Library rows with checks: caller is the name the errors report ("World::getUpdateNode").
template <class F, class... Specs>
ExternFunctionBase *makeExternCheckedFunction(const char *caller, F function, const char *args,
                                              const Specs &...specs) {
    using Kinds = ExternArgumentKinds<typename SignatureOf<F>::Type>;
    return new ExternCheckedFunction<ExternNoObject>(
        new ExternFunction<F>(function, args), nullptr,
        ExternChecks<ExternNoObject>(caller, Kinds::kinds, Kinds::num_args, false, specs...));
}

template <class C, class M, class... Specs>
ExternFunctionBase *makeExternCheckedObjectFunction(const char *caller, C *object, M method,
                                                    const char *args, const Specs &...specs) {
    using Object = typename ObjectSignatureOf<M>::Class;
    using Kinds = ExternArgumentKinds<typename ObjectSignatureOf<M>::Type>;
    return new ExternCheckedFunction<Object>(
        new ExternObjectFunction<M>(object, method, args), object,
        ExternChecks<Object>(caller, Kinds::kinds, Kinds::num_args, true, specs...));
}
