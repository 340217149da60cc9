/* CPUShader: a job that the CPU workers run in parts.
 *
 * A job knows how to do part i of num parts. CPUShaderObject0 .. CPUShaderObject4 bind it to an
 * object and a member function void (Class::*)(int part, int num, A1 .. AN); CPUShader6 binds
 * it to a free function with six arguments. The arguments are stored in the job and passed to
 * every part of a run.
 *
 * runSync() splits the job over the sync workers and the calling thread and returns when every
 * part is done; runAsync() queues every part on the async workers and returns at once, and the
 * caller polls isRunning() until it is 0. One busy flag per part is the only completion signal.
 *
 * Rules of use:
 * - Set every argument with setArgument() before each run: int, float and pointer values, each
 *   of the exact type its slot holds, so a pointer is stored whole.
 * - process() runs for different parts at the same time on different threads.
 * - A job belongs to the subsystem that runs it and is reused for every run; it must not be
 *   deleted, re-run or given new arguments while isRunning() is 1.
 * - A job may start further synchronous work only on sync workers it does not occupy: the
 *   reserved count of runSync() leaves that many workers out.
 */

#pragma once

#include "corelib/Vector.h"

#include <cassert>
#include <cstring>
#include <functional>
#include <tuple>
#include <type_traits>

class CPUShaderBase {
public:
    virtual ~CPUShaderBase() = default;

    virtual int getNumArgs() const = 0;
    virtual void setArg0(const void *data, int size);
    virtual void setArg1(const void *data, int size);
    virtual void setArg2(const void *data, int size);
    virtual void setArg3(const void *data, int size);
    virtual void setArg4(const void *data, int size);
    virtual void setArg5(const void *data, int size);
    virtual void setArg6(const void *data, int size);
    virtual void setArg7(const void *data, int size);
    virtual void process(int part, int num) = 0;

    void runSync(int num, int reserved);
    void runAsync(int num);
    int isRunning();
    void clearPart(int part);

    template <class Type>
    requires std::is_same_v<Type, int> || std::is_same_v<Type, float> || std::is_pointer_v<Type>
    void setArgument(int num, Type value) { setArg(num, &value, sizeof(value)); }

private:
    void setArg(int num, const void *data, int size);
    void setBusy(int num);

    Vector<int> busy;
};

// The argument store shared by every binding: slot k of the setters is argument k.
template <class... Args>
class CPUShaderArgs : public CPUShaderBase {
    static_assert(sizeof...(Args) <= 8 && (std::is_trivially_copyable_v<Args> && ...));

public:
    int getNumArgs() const override { return sizeof...(Args); }
    void setArg0(const void *data, int size) override { store<0>(data, size); }
    void setArg1(const void *data, int size) override { store<1>(data, size); }
    void setArg2(const void *data, int size) override { store<2>(data, size); }
    void setArg3(const void *data, int size) override { store<3>(data, size); }
    void setArg4(const void *data, int size) override { store<4>(data, size); }
    void setArg5(const void *data, int size) override { store<5>(data, size); }
    void setArg6(const void *data, int size) override { store<6>(data, size); }
    void setArg7(const void *data, int size) override { store<7>(data, size); }

protected:
    std::tuple<Args...> args{};

private:
    // A value of another size would be read past its end or stored in part.
    template <size_t K>
    void store(const void *data, int size) {
        if constexpr (K < sizeof...(Args)) {
            auto &arg = std::get<K>(args);
            assert(size == int(sizeof(arg)));
            if (size == int(sizeof(arg)))
                std::memcpy(&arg, data, sizeof(arg));
        }
    }
};

template <class Class, class Func, class... Args>
class CPUShaderObject : public CPUShaderArgs<Args...> {
public:
    CPUShaderObject(Class *object, Func func) : object(object), func(func) {}

    void process(int part, int num) override {
        std::apply([&](const Args &...values) { std::invoke(func, object, part, num, values...); },
                   this->args);
    }

private:
    Class *object;
    Func func;
};

template <class Func, class... Args>
class CPUShaderFunction : public CPUShaderArgs<Args...> {
public:
    explicit CPUShaderFunction(Func func) : func(func) {}

    void process(int part, int num) override {
        std::apply([&](const Args &...values) { func(part, num, values...); }, this->args);
    }

private:
    Func func;
};

template <class Class, class Func>
using CPUShaderObject0 = CPUShaderObject<Class, Func>;
template <class Class, class Func, class A1>
using CPUShaderObject1 = CPUShaderObject<Class, Func, A1>;
template <class Class, class Func, class A1, class A2>
using CPUShaderObject2 = CPUShaderObject<Class, Func, A1, A2>;
template <class Class, class Func, class A1, class A2, class A3>
using CPUShaderObject3 = CPUShaderObject<Class, Func, A1, A2, A3>;
template <class Class, class Func, class A1, class A2, class A3, class A4>
using CPUShaderObject4 = CPUShaderObject<Class, Func, A1, A2, A3, A4>;
template <class Func, class A1, class A2, class A3, class A4, class A5, class A6>
using CPUShader6 = CPUShaderFunction<Func, A1, A2, A3, A4, A5, A6>;
