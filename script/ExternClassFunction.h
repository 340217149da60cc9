/* ExternClassFunction, ExternClassConstructor: the methods and constructors of a bound class.
 *
 * A method binding calls a member function of Type (const or not), or a free function that
 * takes the Type * first (a wrapper written for the binding), on the object that the class
 * registry resolved from the script value. A constructor binding makes a new Type, with new
 * Type(a1, ..., an) or through a creation function Type *(*)(A...). Both take their arguments
 * from the value stack as function bindings do (script/ExternFunction.h); the method stores its
 * result in the entry of its last argument, the constructor gives the object to the registry,
 * which records it as constructed.
 *
 * Registration goes through ExternClass<Type> (script/ExternClass.h):
 *     registry->addConstructor<const char *, int>(",0");
 *     registry->addFunction("getName", &Node::getName);
 *
 * Rules of use:
 * - The object is never null in run(): the registry refuses a null object first.
 * - The argument text is read by the compiler (defaults, "[]", "..."), never by the binding.
 */

#pragma once

#include "script/ExternFunction.h"

template <class Type>
class ExternClassFunctionBase {
public:
    virtual ~ExternClassFunctionBase() = default;
    virtual ExternClassFunctionBase *clone() const = 0;
    virtual int get_num_args() const = 0;
    virtual const String &get_args() const = 0;
    virtual StringStack<256> get_declaration(const char *name) const = 0;
    virtual void run(Type *object, ValueStack &stack) = 0;

    // The row's name, kept with the function so that the classes inheriting the row read it
    // here rather than keep copies of their own.
    String name;
};

template <class Type>
class ExternClassConstructorBase {
public:
    virtual ~ExternClassConstructorBase() = default;
    virtual ExternClassConstructorBase *clone() const = 0;
    virtual int get_num_args() const = 0;
    virtual const String &get_args() const = 0;
    virtual StringStack<256> get_declaration(const char *name) const = 0;
    virtual Type *run(ValueStack &stack) = 0;
};

// The script-visible signature of a function bound as a method of Type.
template <class Type, class F>
struct MethodSignatureOf {
    using Signature = typename SignatureOf<F>::Type;
};

template <class Type, class Object, class R, class... A>
requires std::is_convertible_v<Type *, Object *>
struct MethodSignatureOf<Type, R (*)(Object *, A...)> {
    using Signature = ExternSignature<R, A...>;
};

template <class Type, class Object, class R, class... A>
requires std::is_convertible_v<Type *, Object *>
struct MethodSignatureOf<Type, R (*)(Object *, A...) noexcept>
    : MethodSignatureOf<Type, R (*)(Object *, A...)> {
};

template <class Type, class F>
class ExternClassFunction : public ExternClassFunctionBase<Type> {
public:
    using Signature = typename MethodSignatureOf<Type, F>::Signature;

    ExternClassFunction(F function, const char *info) : function(function), info(info) {}
    ExternClassFunctionBase<Type> *clone() const override {
        return new ExternClassFunction(function, info.copy());
    }
    int get_num_args() const override { return Signature::num_args; }
    const String &get_args() const override { return info.get(); }
    StringStack<256> get_declaration(const char *name) const override {
        return Signature::declaration("\t", Signature::result(), name);
    }
    void run(Type *object, ValueStack &stack) override { Signature::run(stack, function, object); }

private:
    F function;
    ExternArgumentText info;
};

// Creator is int for new Type(A...), or a creation function Type *(*)(A...).
template <class Type, class Creator, class... A>
class ExternClassConstructor : public ExternClassConstructorBase<Type> {
public:
    explicit ExternClassConstructor(const char *info) : function(0), info(info) {}
    ExternClassConstructor(Creator function, const char *info) : function(function), info(info) {}
    ExternClassConstructorBase<Type> *clone() const override {
        return new ExternClassConstructor(function, info.copy());
    }
    int get_num_args() const override { return sizeof...(A); }
    const String &get_args() const override { return info.get(); }
    StringStack<256> get_declaration(const char *name) const override {
        return ExternSignature<Type *, A...>::declaration("\t", nullptr, name);
    }
    Type *run(ValueStack &stack) override {
        ExternArguments<A...> arguments(stack);
        if constexpr (std::is_same_v<Creator, int>) {
            return arguments.call([](auto &&...values) { return new Type(values...); });
        } else {
            return arguments.call(function);
        }
    }

private:
    Creator function;
    ExternArgumentText info;
};
