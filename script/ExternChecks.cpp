// The checks of binding rows: the parts that do not depend on the row's class.

#include "script/ExternChecks.h"

#include "corelib/Log.h"
#include "script/ScriptError.h"
#include "script/VariableHooks.h"

#include <cmath>
#include <cstring>

namespace {

// Callers pass the address of a value's first component and its count, so the components must lie
// one after another in memory. Stops at the first NaN or infinity.
template <class S>
int allFinite(const S *values, int count) {
    for (int i = 0; i < count; i++) {
        if (!std::isfinite(values[i])) {
            return 0;
        }
    }
    return 1;
}

// Whether every floating component of the value is finite; other values have none.
int isFiniteValue(const Variable &v) {
    switch (v.getType()) {
    case Variable::FLOAT:
        return std::isfinite(v.getFloat());
    case Variable::DOUBLE:
        return std::isfinite(v.getDouble());
    case Variable::VEC3:
        return allFinite(&v.getVec3().x, 3);
    case Variable::VEC4:
        return allFinite(&v.getVec4().x, 4);
    case Variable::QUAT:
        return allFinite(&v.getQuat().x, 4);
    case Variable::DVEC3:
        return allFinite(&v.getDVec3().x, 3);
    case Variable::DVEC4:
        return allFinite(&v.getDVec4().x, 4);
    case Variable::MAT4:
        return allFinite(v.getMat4().mat, 16);
    case Variable::DMAT4:
        return allFinite(v.getDMat4().mat, 12);
    }
    // Ints, strings and handles end here and pass, so finite(n) accepts a variable argument that
    // holds no floating value.
    return 1;
}

// Whether the value names no object: the int 0, or a handle whose object is gone or null.
// Other values are left to the call's conversion, which raises its own error.
int isNullObject(const Variable &v) {
    if (v.getType() == Variable::INT) {
        return v.getInt() == 0;
    }
    VariableHooks *hooks = VariableHooks::current();
    // Without hooks a handle cannot be looked up, so it counts as not null and goes on to the
    // call.
    if (v.getType() != Variable::EXTERN_CLASS || hooks == nullptr) {
        return 0;
    }
    return hooks->getExternObject(v.getClassId(), v.getObjectId(), v.getSerial()) == nullptr;
}

} // namespace

// Must not return: validate() goes on to read kinds[arg - 1], which an argument number out of
// range would take outside the table.
void ExternChecksBase::bad_row(const char *caller, int arg, const char *problem) {
    Log::fatal("ExternCheck: the check of argument %d of %s() names %s\n", arg, caller, problem);
}

// "class Node *" or "struct mat3" without the keyword, the blank and the asterisk.
StringStack<64> ExternChecksBase::class_name(const char *type_name) {
    // "class Node *" loses its first 6 characters, then "*" and the blank from the end, leaving
    // "Node".
    StringStack<64> name(type_name);
    for (const char *keyword : {"class ", "struct "}) {
        if (strncmp(name.get(), keyword, strlen(keyword)) == 0) {
            name.remove(0, int(strlen(keyword)));
        }
    }
    while (!name.empty() && (name[name.size() - 1] == '*' || name[name.size() - 1] == ' ')) {
        name.removeLast();
    }
    return name;
}

// Runs after the wrapped function, on the result at the stack top. A result that is no handle,
// such as int 0, or whose object is not found is left unmarked.
void ExternChecksBase::keep(const Variable &result) {
    VariableHooks *hooks = VariableHooks::current();
    if (result.getType() != Variable::EXTERN_CLASS || hooks == nullptr) {
        return;
    }
    ExternClassBase *registry = hooks->extern_class(result.getClassId());
    void *object = registry->get_object(result.getObjectId(), result.getSerial());
    if (object != nullptr) {
        registry->keep_object(object);
    }
}

// Relies on ExternChecks::run() to skip entries whose argument number exceeds count, so
// values[entry.arg - 1] stays inside the array.
void ExternChecksBase::run_plain(const Entry &entry, const Variable *const *values,
                                 int count) const {
    switch (entry.kind) {
    case Kind::INDEX:
        // With a fixed count of 4, the values 0 to 3 pass and 4 raises; orNone() lowers the bottom
        // to -1.
        check_index(values[entry.arg - 1]->getIntSafe(), entry.lowest, entry.fixed_count,
                    entry.word);
        break;
    case Kind::FINITE:
        if (entry.arg != 0) {
            check_finite(*values[entry.arg - 1], entry.arg);
            break;
        }
        // Argument 0 means every argument declared as floating. Variable arguments are passed over
        // here and are checked only when a row names their place.
        for (int i = 0; i < count; i++) {
            if (kinds[i] == ExternArgumentKind::FLOAT) {
                check_finite(*values[i], i + 1);
            }
        }
        break;
    case Kind::OBJECT:
        if (isNullObject(*values[entry.arg - 1])) {
            script_error("%s(): %s is NULL\n", caller.get(), entry.word);
        }
        break;
    case Kind::COUNT: {
        int number = values[entry.arg - 1]->getIntSafe();
        // Refused before the size check, so script_check_size only sees counts from 0 up.
        if (number < 0) {
            script_error("%s(): bad %s count %d\n", caller.get(), entry.word, number);
        }
        script_check_size(String::format("%s()", caller.get()).get(), number, entry.size);
        break;
    }
    // Neither has work here: add() turns KEPT into a flag instead of an entry, and an ID check
    // carries a lookup method, which run() calls itself.
    case Kind::KEPT:
    case Kind::ID:
        break;
    }
}

void ExternChecksBase::check_finite(const Variable &value, int arg) const {
    if (!isFiniteValue(value)) {
        script_error("%s(): argument %d is not finite\n", caller.get(), arg);
    }
}

void ExternChecksBase::check_id(int value, int held, const char *word) const {
    if (held == 0) {
        script_error("%s(): bad %s %d\n", caller.get(), word, value);
    }
}

// The range is half open. With lowest 0 and count 0 no value passes, which ExternChecks::run()
// uses to report an unknown id.
void ExternChecksBase::check_index(int value, int lowest, int count, const char *word) const {
    if (value < lowest || value >= count) {
        script_error("%s(): bad %s %d\n", caller.get(), word, value);
    }
}

// The limit itself passes: with 4096, both 1 and 4096 are accepted, 0 and 4097 raise. Zero is
// refused here, unlike in the count check by element size.
void ExternChecksBase::check_limited_count(int value, int limit, const char *word) const {
    if (value < 1 || value > limit) {
        script_error("%s(): bad %s count %d\n", caller.get(), word, value);
    }
}
