/* FlashFunction: the native functions of ActionScript objects, engine functions bound through
 * adapters, and the tables that hold them.
 *
 * An adapter holds one engine function and calls it with what its shape asks for. The shape is
 * the adapter's two-digit code, its class name FlashFunctionNN:
 * - the first digit: 0 nothing, 1 the object (its self reference), 2 the calling context, 3 the
 *   object and the context; 4 to 7 the same, and the engine function's value is the result
 *   (otherwise the result is undefined);
 * - the second digit: the arguments, 0 none, 1 exactly one, 2 the whole list (any number);
 *   for 11, 12 and 13 it counts from 1.
 * An adapter with a count rule that gets another number of arguments logs
 * "FlashFunction51(): bad number of arguments" with its own code, does not call the function
 * and gives undefined.
 *
 * Engine functions take const FlashRef<FlashObject> & for the object, FlashContext * for the
 * context, const FlashVariable & for one argument and const Vector<FlashVariable> & for the
 * list, in that order, and return FlashVariable for the result codes.
 *
 * FlashNatives maps names to adapters and owns them. FlashSharedNatives is the table that every
 * object of one kind shares: the first object builds it and the last one frees it. Rules of use:
 * main thread only, like the objects.
 */

#pragma once

#include "corelib/Log.h"
#include "corelib/Map.h"
#include "corelib/String.h"
#include "corelib/Vector.h"
#include "flash/FlashRef.h"
#include "flash/FlashVariable.h"

class FlashContext;
class FlashObject;

class FlashFunctionBase {
public:
    FlashFunctionBase() = default;
    virtual ~FlashFunctionBase() = default;
    FlashFunctionBase(const FlashFunctionBase &) = delete;
    FlashFunctionBase &operator=(const FlashFunctionBase &) = delete;

    // Fills the result (undefined first) and returns it.
    virtual FlashVariable &call(FlashVariable &result, const FlashRef<FlashObject> &self,
                                FlashContext *context, const Vector<FlashVariable> &arguments) = 0;
};

template <int Code, class Function>
class FlashFunction : public FlashFunctionBase {
    static constexpr int receives = Code / 10 % 4;
    static constexpr bool has_value = Code / 10 >= 4;
    static constexpr int ARGUMENTS_LIST = 2;
    static constexpr int arguments = Code % 10 - (Code / 10 == 1 ? 1 : 0);
    static_assert(Code >= 0 && Code <= 72 && arguments >= 0 && arguments <= ARGUMENTS_LIST);

public:
    explicit FlashFunction(Function function) : function(function) {}

    FlashVariable &call(FlashVariable &result, const FlashRef<FlashObject> &self,
                        FlashContext *context, const Vector<FlashVariable> &list) override {
        result = FlashVariable();
        if (arguments != ARGUMENTS_LIST && list.size() != arguments) {
            Log::error("FlashFunction%02d(): bad number of arguments\n", Code);
            return result;
        }
        auto run = [&](const auto &...given) {
            if constexpr (receives == 0)
                return function(given...);
            else if constexpr (receives == 1)
                return function(self, given...);
            else if constexpr (receives == 2)
                return function(context, given...);
            else
                return function(self, context, given...);
        };
        auto invoke = [&] {
            if constexpr (arguments == 0)
                return run();
            else if constexpr (arguments == 1)
                return run(list[0]);
            else
                return run(list);
        };
        if constexpr (has_value)
            result = invoke();
        else
            invoke();
        return result;
    }

private:
    Function function;
};

// The adapter of that code around the engine function.
template <int Code, class Function>
FlashFunctionBase *makeFlashFunction(Function function) {
    return new FlashFunction<Code, Function>(function);
}

// Native functions by name; the table owns its adapters.
class FlashNatives {
public:
    FlashNatives() = default;
    ~FlashNatives();
    FlashNatives(const FlashNatives &) = delete;
    FlashNatives &operator=(const FlashNatives &) = delete;

    // Inserts or replaces (the replaced adapter is freed).
    void add(const char *name, FlashFunctionBase *function);
    // Null when there is none.
    FlashFunctionBase *find(const char *name) const;

private:
    Map<String, FlashFunctionBase *> functions;
};

// The table of one kind of object: built by the first acquire, freed by the last release.
class FlashSharedNatives {
public:
    explicit FlashSharedNatives(void (*build)(FlashNatives &table)) : build(build) {}
    FlashSharedNatives(const FlashSharedNatives &) = delete;
    FlashSharedNatives &operator=(const FlashSharedNatives &) = delete;

    FlashNatives *acquire();
    void release();
    // Whether a table exists (while objects of the kind live).
    int isBuilt() const { return table != nullptr; }

private:
    void (*build)(FlashNatives &table);
    FlashNatives *table = nullptr;
    int users = 0;
};
