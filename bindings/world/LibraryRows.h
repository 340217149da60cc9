/* LibraryRows: the registration of one script library's functions, "library.name" each: plain
 * wrappers, and members of the one engine object the library binds, whose checked rows
 * (script/ExternChecks.h) report as "Owner::name()".
 *
 * Rules of use: the owner is read once, at registration, and must outlive the interpreter (a
 * null owner makes every member row raise its "object is NULL" error when called).
 */

#pragma once

#include "corelib/String.h"
#include "script/ExternChecks.h"
#include "script/Interpreter.h"

template <class Owner>
class LibraryRows {
public:
    LibraryRows(Interpreter *interpreter, const char *library, const char *owner_name, Owner *owner)
        : interpreter(interpreter), library(library), owner_name(owner_name), owner(owner) {}

    void add(const char *name, ExternFunctionBase *function) {
        interpreter->addExternFunction(String::format("%s.%s", library, name).get(), function);
    }
    template <class M, class... Checks>
    void member(const char *name, M method, const Checks &...checks) {
        member_with_args(name, method, nullptr, checks...);
    }
    // A member row with an argument text.
    template <class M, class... Checks>
    void member_with_args(const char *name, M method, const char *args, const Checks &...checks) {
        if constexpr (sizeof...(checks) == 0)
            add(name, makeExternObjectFunction(owner, method, args));
        else
            add(name,
                makeExternCheckedObjectFunction(String::format("%s::%s", owner_name, name).get(),
                                                owner, method, args, checks...));
    }
    // A wrapper row whose checks report as the owner's member of the same name.
    template <class F, class... Checks>
    void wrapper(const char *name, F function, const char *args, const Checks &...checks) {
        if constexpr (sizeof...(checks) == 0)
            add(name, makeExternFunction(function, args));
        else
            add(name, makeExternCheckedFunction(String::format("%s::%s", owner_name, name).get(),
                                                function, args, checks...));
    }
    Owner *get_owner() const { return owner; }

private:
    Interpreter *interpreter;
    const char *library;
    const char *owner_name;
    Owner *owner;
};
