/* FlashFunctionBase: a native function of ActionScript objects, implemented in the engine.
 *
 * An adapter holds one engine function and calls it with what its shape asks for: the first
 * digit of its class name says what the engine function receives besides the arguments (0
 * nothing, 1 self, 2 the context, 3 self and the context) and 4 to 7 the same for functions
 * that answer a value; the second digit how the arguments pass: none, exactly one, or the
 * whole vector (FlashFunction00 to 02, 11 to 13, 20 to 22, 30 to 32, 40 to 42, 50 to 52, 60 to
 * 62, 70 to 72 in that order). Adapters that take none or one check the count: another count
 * logs "FlashFunction51(): bad number of arguments" (the class's own name), the engine
 * function does not run and the result is undefined. Shapes without a value always give
 * undefined.
 *
 * Rules of use: make adapters with flashFunction(engine function), which picks the class by the
 * function's type; the object's native table owns them.
 */

#pragma once

#include "corelib/Log.h"
#include "corelib/Vector.h"
#include "flash/FlashRef.h"
#include "flash/FlashVariable.h"

#include <type_traits>

class FlashContext;
class FlashObject;

class FlashFunctionBase {
public:
    FlashFunctionBase() = default;
    virtual ~FlashFunctionBase() = default;
    FlashFunctionBase(const FlashFunctionBase &) = delete;
    FlashFunctionBase &operator=(const FlashFunctionBase &) = delete;

    // Fills the result (undefined unless the function gives a value) and returns it.
    virtual FlashVariable &call(FlashVariable &result, const FlashRef<FlashObject> &self,
                                FlashContext *context, const Vector<FlashVariable> &args) = 0;
};

using FlashSelf = const FlashRef<FlashObject> &;
using FlashArgument = const FlashVariable &;
using FlashArguments = const Vector<FlashVariable> &;

// The engine function's value becomes the result; a function without one leaves it undefined.
template <class Function, class... Args>
void flashFunctionCall(FlashVariable &result, Function function, Args &&...args) {
    if constexpr (std::is_void_v<std::invoke_result_t<Function, Args...>>) {
        function(args...);
    } else {
        FlashVariable value = function(args...);
        result = value;
    }
}

// One adapter class per shape: NAME (its engine function's type is NAME##Type), the count
// the call needs (-1 for any), and what the call passes on: self (s), the context (c), the
// first argument (a[0]) or the vector (a).
#define FLASH_FUNCTION_ADAPTER(NAME, COUNT, ...)                                                \
    class NAME : public FlashFunctionBase {                                                    \
    public:                                                                                    \
        using Function = NAME##Type;                                                           \
        explicit NAME(Function function) : function(function) {}                               \
        FlashVariable &call(FlashVariable &result, FlashSelf s, FlashContext *c,               \
                            FlashArguments a) override {                                       \
            (void)s;                                                                           \
            (void)c;                                                                           \
            result = FlashVariable();                                                          \
            if (COUNT >= 0 && a.size() != COUNT) {                                             \
                Log::error(#NAME "(): bad number of arguments\n");                              \
                return result;                                                                 \
            }                                                                                  \
            flashFunctionCall(result, function __VA_OPT__(, ) __VA_ARGS__);                   \
            return result;                                                                     \
        }                                                                                      \
                                                                                               \
    private:                                                                                   \
        Function function;                                                                     \
    };                                                                                         \
    inline FlashFunctionBase *flashFunction(NAME::Function function) {                         \
        return new NAME(function);                                                             \
    }

using FlashFunction00Type = void (*)();
FLASH_FUNCTION_ADAPTER(FlashFunction00, 0)
using FlashFunction01Type = void (*)(FlashArgument);
FLASH_FUNCTION_ADAPTER(FlashFunction01, 1, a[0])
using FlashFunction02Type = void (*)(FlashArguments);
FLASH_FUNCTION_ADAPTER(FlashFunction02, -1, a)
using FlashFunction11Type = void (*)(FlashSelf);
FLASH_FUNCTION_ADAPTER(FlashFunction11, 0, s)
using FlashFunction12Type = void (*)(FlashSelf, FlashArgument);
FLASH_FUNCTION_ADAPTER(FlashFunction12, 1, s, a[0])
using FlashFunction13Type = void (*)(FlashSelf, FlashArguments);
FLASH_FUNCTION_ADAPTER(FlashFunction13, -1, s, a)
using FlashFunction20Type = void (*)(FlashContext *);
FLASH_FUNCTION_ADAPTER(FlashFunction20, 0, c)
using FlashFunction21Type = void (*)(FlashContext *, FlashArgument);
FLASH_FUNCTION_ADAPTER(FlashFunction21, 1, c, a[0])
using FlashFunction22Type = void (*)(FlashContext *, FlashArguments);
FLASH_FUNCTION_ADAPTER(FlashFunction22, -1, c, a)
using FlashFunction30Type = void (*)(FlashSelf, FlashContext *);
FLASH_FUNCTION_ADAPTER(FlashFunction30, 0, s, c)
using FlashFunction31Type = void (*)(FlashSelf, FlashContext *, FlashArgument);
FLASH_FUNCTION_ADAPTER(FlashFunction31, 1, s, c, a[0])
using FlashFunction32Type = void (*)(FlashSelf, FlashContext *, FlashArguments);
FLASH_FUNCTION_ADAPTER(FlashFunction32, -1, s, c, a)
using FlashFunction40Type = FlashVariable (*)();
FLASH_FUNCTION_ADAPTER(FlashFunction40, 0)
using FlashFunction41Type = FlashVariable (*)(FlashArgument);
FLASH_FUNCTION_ADAPTER(FlashFunction41, 1, a[0])
using FlashFunction42Type = FlashVariable (*)(FlashArguments);
FLASH_FUNCTION_ADAPTER(FlashFunction42, -1, a)
using FlashFunction50Type = FlashVariable (*)(FlashSelf);
FLASH_FUNCTION_ADAPTER(FlashFunction50, 0, s)
using FlashFunction51Type = FlashVariable (*)(FlashSelf, FlashArgument);
FLASH_FUNCTION_ADAPTER(FlashFunction51, 1, s, a[0])
using FlashFunction52Type = FlashVariable (*)(FlashSelf, FlashArguments);
FLASH_FUNCTION_ADAPTER(FlashFunction52, -1, s, a)
using FlashFunction60Type = FlashVariable (*)(FlashContext *);
FLASH_FUNCTION_ADAPTER(FlashFunction60, 0, c)
using FlashFunction61Type = FlashVariable (*)(FlashContext *, FlashArgument);
FLASH_FUNCTION_ADAPTER(FlashFunction61, 1, c, a[0])
using FlashFunction62Type = FlashVariable (*)(FlashContext *, FlashArguments);
FLASH_FUNCTION_ADAPTER(FlashFunction62, -1, c, a)
using FlashFunction70Type = FlashVariable (*)(FlashSelf, FlashContext *);
FLASH_FUNCTION_ADAPTER(FlashFunction70, 0, s, c)
using FlashFunction71Type = FlashVariable (*)(FlashSelf, FlashContext *, FlashArgument);
FLASH_FUNCTION_ADAPTER(FlashFunction71, 1, s, c, a[0])
using FlashFunction72Type = FlashVariable (*)(FlashSelf, FlashContext *, FlashArguments);
FLASH_FUNCTION_ADAPTER(FlashFunction72, -1, s, c, a)

#undef FLASH_FUNCTION_ADAPTER
