/* ExternFunction, ExternRetFunction, ExternObjectFunction: bindings of native functions.
 *
 * - ExternFunction: a free function R f(A1, ..., An).
 * - ExternRetFunction: a free function void f(Variable &result, A1, ..., An) that stores its
 *   script result itself (results whose type depends on the arguments).
 * - ExternObjectFunction: a member function R (C::*)(A1, ..., An), const or not, or a free
 *   function R (*)(C *, A1, ..., An) written for the binding, called on one fixed object given
 *   at registration, which outlives every interpreter that holds the binding (a null object,
 *   one the engine had not made, raises a script error when called).
 *
 * Declaring one is one line, with the argument text optional:
 *     interpreter->addExternFunction("clamp", makeExternFunction(&clamp, ",0,1"));
 *     interpreter->addExternFunction("engine.getTime", makeExternObjectFunction(engine,
 * &Engine::getTime));
 *
 * A call: the arguments lie on the value stack with the first one on top. run() pops and
 * converts them first to last (script/VariableToType.h), calls, and stores the result into the
 * entry that held the last argument (int 0 for void). One template instance serves every
 * function of a signature; the function pointer is data.
 *
 * Rules of use:
 * - A failed conversion raises its script error before the native function is called; the
 *   depth is then already lowered by the arguments popped so far.
 * - ExternRetFunction's result entry is the entry that held the last argument: with a const
 *   Variable & last parameter both are the same value, so read the arguments before storing.
 * - A variable-length function ("..." in its argument text) pops its extra arguments itself
 *   with Interpreter::popStack: first their count, which every call passes right after the
 *   declared arguments, then each of them in script order (formatScriptText does both).
 */

#pragma once

#include "script/ExternBinding.h"
#include "script/VariableToType.h"

#include <functional>
#include <utility>

// The converted arguments A... of one call: built from the stack, first argument first.
template <class... A>
struct ExternArguments;

template <>
struct ExternArguments<> {
    explicit ExternArguments(ValueStack &) {}
    template <class F, class... Done>
    decltype(auto) call(F &&f, Done &&...done) {
        return std::invoke(std::forward<F>(f), std::forward<Done>(done)...);
    }
};

// Members are initialised in order, so the first argument is popped and converted first.
template <class A, class... Rest>
struct ExternArguments<A, Rest...> {
    explicit ExternArguments(ValueStack &stack) : first(stack.pop()), rest(stack) {}
    // Calls f with the leading values done..., then the converted arguments.
    template <class F, class... Done>
    decltype(auto) call(F &&f, Done &&...done) {
        return rest.call(std::forward<F>(f), std::forward<Done>(done)..., first.get());
    }

    VariableToType<A> first;
    ExternArguments<Rest...> rest;
};

// A native signature R(A...): its conversions, its call and its declaration line.
template <class R, class... A>
struct ExternSignature {
    using Arguments = ExternArguments<A...>;
    static constexpr int num_args = sizeof...(A);
    static const char *result() { return resultName<R>(); }

    // Pops the arguments, calls f with the leading values and the arguments, and pushes the
    // result. The result is made before the push: the call may run script code.
    template <class F, class... Leading>
    static void run(ValueStack &stack, F &&f, Leading &&...leading) {
        ExternArguments<A...> arguments(stack);
        if constexpr (std::is_void_v<R>) {
            arguments.call(std::forward<F>(f), std::forward<Leading>(leading)...);
            stack.push().setInt(0);
        } else {
            decltype(auto) result =
                arguments.call(std::forward<F>(f), std::forward<Leading>(leading)...);
            TypeToVariable<R>::set(stack.push(), result);
        }
    }

    // The line for a name: prefix, result word (none for a constructor), name, argument words.
    static StringStack<256> declaration(const char *prefix, const char *result, const char *name) {
        static const char *const *const names = argumentNames();
        return externDeclaration(prefix, result, name, names, num_args);
    }

private:
    static const char *const *argumentNames() {
        static const char *const names[num_args + 1] = {parameterName<A>()..., nullptr};
        return names;
    }
};

// The signature of a function type, and for a member function its class.
template <class F>
struct SignatureOf;

template <class R, class... A>
struct SignatureOf<R (*)(A...)> {
    using Type = ExternSignature<R, A...>;
};

template <class C, class R, class... A>
struct SignatureOf<R (C::*)(A...)> {
    using Type = ExternSignature<R, A...>;
    using Class = C;
};

template <class C, class R, class... A>
struct SignatureOf<R (C::*)(A...) const> : SignatureOf<R (C::*)(A...)> {};

// noexcept is part of a function's type; it changes nothing here.
template <class R, class... A>
struct SignatureOf<R (*)(A...) noexcept> : SignatureOf<R (*)(A...)> {};
template <class C, class R, class... A>
struct SignatureOf<R (C::*)(A...) noexcept> : SignatureOf<R (C::*)(A...)> {};
template <class C, class R, class... A>
struct SignatureOf<R (C::*)(A...) const noexcept> : SignatureOf<R (C::*)(A...)> {};

template <class F>
class ExternFunction : public ExternFunctionBase {
public:
    using Signature = typename SignatureOf<F>::Type;

    ExternFunction(F function, const char *args) : function(function), args(args) {}
    ExternFunctionBase *clone() const override { return new ExternFunction(function, args.copy()); }
    int get_num_args() const override { return Signature::num_args; }
    const String &get_args() const override { return args.get(); }
    StringStack<256> get_declaration(const char *name) const override {
        return Signature::declaration("", Signature::result(), name);
    }
    void run(ValueStack &stack) override { Signature::run(stack, function); }

private:
    F function;
    ExternArgumentText args;
};

// F is void (*)(Variable &, A...); its signature is that of the A...
template <class F>
struct RetSignatureOf;

template <class... A>
struct RetSignatureOf<void (*)(Variable &, A...)> {
    using Type = ExternSignature<void, A...>;
};

template <class... A>
struct RetSignatureOf<void (*)(Variable &, A...) noexcept>
    : RetSignatureOf<void (*)(Variable &, A...)> {};

template <class F>
class ExternRetFunction : public ExternFunctionBase {
public:
    using Signature = typename RetSignatureOf<F>::Type;

    ExternRetFunction(F function, const char *args) : function(function), args(args) {}
    ExternFunctionBase *clone() const override {
        return new ExternRetFunction(function, args.copy());
    }
    int get_num_args() const override { return Signature::num_args; }
    const String &get_args() const override { return args.get(); }
    StringStack<256> get_declaration(const char *name) const override {
        return Signature::declaration("", "Variable", name);
    }
    // The result entry is pushed untouched after the arguments are converted.
    void run(ValueStack &stack) override {
        typename Signature::Arguments arguments(stack);
        arguments.call(function, stack.push());
    }

private:
    F function;
    ExternArgumentText args;
};

// The signature of a function bound to a fixed object: a member function of the object's class,
// or a free function that takes a pointer to the object first.
template <class M>
struct ObjectSignatureOf : SignatureOf<M> {};

template <class C, class R, class... A>
requires std::is_class_v<C>
struct ObjectSignatureOf<R (*)(C *, A...)> {
    using Type = ExternSignature<R, A...>;
    using Class = C;
};

template <class M>
class ExternObjectFunction : public ExternFunctionBase {
public:
    using Signature = typename ObjectSignatureOf<M>::Type;
    using Class = typename ObjectSignatureOf<M>::Class;

    ExternObjectFunction(Class *object, M method, const char *args)
        : object(object), method(method), args(args) {}
    ExternFunctionBase *clone() const override {
        return new ExternObjectFunction(object, method, args.copy());
    }
    int get_num_args() const override { return Signature::num_args; }
    const String &get_args() const override { return args.get(); }
    StringStack<256> get_declaration(const char *name) const override {
        return Signature::declaration("", Signature::result(), name);
    }
    // An engine object that did not exist when the row was registered cannot be called.
    void run(ValueStack &stack) override {
        if (object == nullptr) {
            script_error("ExternObjectFunction::run(): object is NULL\n");
        }
        Signature::run(stack, method, object);
    }

private:
    Class *object;
    M method;
    ExternArgumentText args;
};

template <class F>
ExternFunctionBase *makeExternFunction(F function, const char *args = nullptr) {
    return new ExternFunction<F>(function, args);
}

template <class F>
ExternFunctionBase *makeExternRetFunction(F function, const char *args = nullptr) {
    return new ExternRetFunction<F>(function, args);
}

template <class C, class M>
ExternFunctionBase *makeExternObjectFunction(C *object, M method, const char *args = nullptr) {
    return new ExternObjectFunction<M>(object, method, args);
}
