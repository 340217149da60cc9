// Name lookup through the scope tree: qualified names, own tables, shadowing, base classes,
// parents and usings.

#include "script/NameSpace.h"

#include "corelib/VectorStack.h"
#include "script/Interpreter.h"
#include "script/ScriptError.h"

#include <cstring>

namespace {

// Names are rarely qualified: a search for ':' rules most of them out faster than one for "::".
bool isQualified(const char *name) {
    // The first colon is enough to start from, since no "::" can begin before it: "a:b::c" is
    // found from its first colon on, while "a:b" passes the first test and fails the second.
    const char *colon = std::strchr(name, ':');
    return colon != nullptr && std::strstr(colon, "::") != nullptr;
}

} // namespace

// Answers nonzero for a reserved word or a name this scope itself declares. Surroundings are not
// searched, and null counts as free. A qualified name raises an error, so lookup turns those away
// before it calls here.
int NameSpace::checkName(const char *name) const {
    if (name == nullptr) {
        return 0;
    }
    if (isQualified(name)) {
        script_error("NameSpace::checkName(): bad name \"%s\"\n", name);
    }
    return interpreter->isReserved(name) || findName(name);
}

// Constants are left out on purpose of the test: a constant of this scope does not hide an outer
// name of another kind. Functions match by name alone, whatever their argument count.
int NameSpace::findName(const char *name) const {
    return findTable(variables, name) != -1 || findTable(arrays, name) != -1 ||
           findFunction(name, ANY_COUNT, false) != -1 || findTable(classes, name) != -1;
}

// FNV-1a.
unsigned NameSpace::hashName(const char *name) {
    unsigned hash = 2166136261u;
    for (const char *s = name; *s != '\0'; s++) {
        // The cast keeps characters above 127 from being sign-extended, so the hash is the same
        // whether char is signed or not. The multiplication wraps, which is well defined for
        // unsigned.
        hash = (hash ^ static_cast<unsigned char>(*s)) * 16777619u;
    }
    return hash;
}

template <class Accept>
int NameSpace::findFunctionWhere(const char *name, Accept accept) const {
    unsigned hash = hashName(name);
    auto matches = [&](int i) {
        // Cheapest test first: unequal hashes rule out nearly every entry without a string
        // comparison, and the name comparison then settles collisions.
        return function_hashes[i] == hash && functions[i].name == name && accept(functions[i]);
    };
    if (function_slots.size() == 0) {
        for (int i = 0; i < functions.size(); i++) {
            if (matches(i)) {
                return i;
            }
        }
        return -1;
    }
    // The mask needs a slot count that is a power of two, and the loop ends only because some slot
    // is always -1. With 16 slots and a hash ending in 14, the probe visits 14, 15, 0, 1 and so
    // on.
    int mask = function_slots.size() - 1;
    for (int slot = static_cast<int>(hash) & mask; function_slots[slot] != -1;
         slot = (slot + 1) & mask) {
        if (matches(function_slots[slot])) {
            return function_slots[slot];
        }
    }
    return -1;
}

// The first function with the name and count; failing that, with defaults, the first one with
// more arguments whose arguments from num_args on all have a default.
int NameSpace::findFunction(const char *name, int num_args, bool defaults) const {
    int found = findFunctionWhere(name, [num_args](const FunctionDecl &decl) {
        return num_args == ANY_COUNT || decl.getNumArgs() == num_args;
    });
    if (found != -1 || !defaults) {
        return found;
    }
    return findFunctionWhere(name, [num_args](const FunctionDecl &decl) {
        // The test for a negative count keeps ANY_COUNT from being used as an index into the
        // arguments below.
        if (decl.getNumArgs() <= num_args || num_args < 0) {
            return false;
        }
        // For f(a, b = 1, c = 2), a call with one argument walks a from 1 to 3 and is accepted; a
        // call with none stops at 0, because the first argument has no default.
        int a = num_args;
        while (a < decl.getNumArgs() && decl.arguments[a].default_value.size() != 0) {
            a++;
        }
        return a == decl.getNumArgs();
    });
}

// Searches this scope's table alone. Only the is* and find* lookups, which set shadow, mark a
// variable or array as used, and check() later warns about those left unmarked; a get* lookup
// leaves no mark.
int NameSpace::findOwn(const Query &query) {
    int index = -1;
    switch (query.kind) {
    case CONSTANTS:
        index = findTable(constants, query.name);
        return index == -1 ? -1 : constants[index].index;
    case VARIABLES:
        index = findTable(variables, query.name);
        if (index != -1 && query.shadow) {
            variables[index].used = 1;
        }
        break;
    case ARRAYS:
        index = findTable(arrays, query.name);
        if (index != -1 && query.shadow) {
            arrays[index].used = 1;
        }
        break;
    case FUNCTIONS:
        index = findFunction(query.name, query.num_args, query.defaults);
        break;
    case CLASSES:
        index = findTable(classes, query.name);
        break;
    }
    // Index 3 in scope 5 gives (3 << 16) | 5 = 196613. The entry limit keeps the shifted index
    // positive, so -1 stays free to mean a miss.
    return index == -1 ? -1 : scopedId(index);
}

NameSpace *NameSpace::getRoot() {
    NameSpace *scope = this;
    while (scope->parent != nullptr) {
        scope = scope->parent;
    }
    return scope;
}

NameSpace *NameSpace::getBaseScope() const {
    return class_id == -1 ? nullptr : interpreter->get_base_class_scope(class_id);
}

// A child of that name, else the scope of a class of that name, else this scope when its own
// name matches; then the same outward.
NameSpace *NameSpace::findScope(const char *qualifier) {
    // For "a::b::x" the second qualifier is sought from a while a is detached, so this walk ends
    // at a instead of climbing to an unrelated outer b.
    for (NameSpace *scope = this; scope != nullptr; scope = scope->parent) {
        for (NameSpace *child : scope->childs) {
            if (child->name == qualifier) {
                return child;
            }
        }
        int index = findTable(scope->classes, qualifier);
        // A class that has no scope yet is passed over, and the search goes on outward.
        if (index != -1 && scope->classes[index].scope != nullptr) {
            return scope->classes[index].scope;
        }
        if (scope->name == qualifier) {
            return scope;
        }
    }
    return nullptr;
}

// Looks up in a scope cut off from its surroundings: its parent is null for the call.
int NameSpace::lookupDetached(NameSpace *scope, const Query &query, int nesting) {
    // The destructor puts the parent back even when the lookup leaves by a script error. The real
    // parent is saved before it is cleared, so nested detachments of one scope undo themselves in
    // reverse order.
    struct Detach {
        NameSpace *scope;
        NameSpace *parent;
        ~Detach() { scope->parent = parent; }
    } detach{scope, scope->parent};
    scope->parent = nullptr;
    return scope->lookup(query, nesting);
}

int NameSpace::lookupQualified(const Query &query, int nesting) {
    char qualifier[1024];
    std::strncpy(qualifier, query.name, sizeof(qualifier) - 1);
    // strncpy writes no terminator when the name fills the buffer.
    qualifier[sizeof(qualifier) - 1] = '\0';
    char *separator = std::strstr(qualifier, "::");
    if (separator == nullptr) {
        return -1;
    }
    *separator = '\0';
    NameSpace *scope = qualifier[0] == '\0' ? getRoot() : findScope(qualifier);
    if (scope == nullptr) {
        return -1;
    }
    Query rest = query;
    // The offset is measured in the copy but applied to the caller's string, so the rest is never
    // cut short by the buffer: in "a::x" the separator is at 1 and the rest starts at 3.
    rest.name = query.name + (separator + 2 - qualifier);
    return lookupDetached(scope, rest, nesting);
}

// Only the outermost level sees a qualified or reserved name: a qualifier is resolved there
// (the rest keeps the level) and a reserved name ends the lookup there, so the outer levels,
// which repeat the name, test it against the tables alone.
int NameSpace::lookup(const Query &query, int nesting) {
    if (nesting == 0 && isQualified(query.name)) {
        return lookupQualified(query, nesting);
    }
    int ret = findOwn(query);
    if (ret != -1) {
        return ret;
    }
    // With an array x here, isVariable("x") stops even if an outer scope has a variable x, whereas
    // getVariableID("x") goes on outward. Likewise f with two arguments here ends isFunction("f",
    // 1).
    if (query.shadow && (nesting == 0 ? checkName(query.name) : findName(query.name))) {
        return -1;
    }
    NameSpace *base = getBaseScope();
    // The base class goes first without its surroundings, so that an inherited member wins over a
    // name in the scopes around this one; what surrounds the base is tried only after the parents.
    if (base != nullptr && (ret = lookupDetached(base, query, nesting + 1)) != -1) {
        return ret;
    }
    if (parent != nullptr && (ret = parent->lookup(query, nesting + 1)) != -1) {
        return ret;
    }
    if (base != nullptr && (ret = base->lookup(query, nesting + 1)) != -1) {
        return ret;
    }
    // Usings are followed from the outermost level only, so two scopes that use each other cannot
    // send the lookup round in circles.
    if (nesting > 0) {
        return -1;
    }
    VectorStack<NameSpace *, 16> list;
    // Nearer scopes contribute their usings first and so win. In a detached scope the walk ends at
    // once, leaving just that scope's own usings.
    for (NameSpace *scope = this; scope != nullptr; scope = scope->parent) {
        list.append(scope->usings);
    }
    for (NameSpace *scope : list) {
        if ((ret = lookupDetached(scope, query, nesting + 1)) != -1) {
            return ret;
        }
    }
    if (query.error != nullptr) {
        script_error(query.error, query.name);
    }
    return -1;
}

int NameSpace::isConstant(const char *name) {
    return findConstant(name) != -1;
}

int NameSpace::isVariable(const char *name) {
    return findVariable(name) != -1;
}

int NameSpace::findConstant(const char *name) {
    return lookup({CONSTANTS, name, ANY_COUNT, false, true, nullptr}, 0);
}

int NameSpace::findVariable(const char *name) {
    return lookup({VARIABLES, name, ANY_COUNT, false, true, nullptr}, 0);
}

int NameSpace::isArray(const char *name) {
    return lookup({ARRAYS, name, ANY_COUNT, false, true, nullptr}, 0) != -1;
}

int NameSpace::isFunction(const char *name) {
    return lookup({FUNCTIONS, name, ANY_COUNT, false, true, nullptr}, 0) != -1;
}

// Defaults do not count here: for f(a, b = 1), isFunction("f", 1) answers 0, although
// getFunctionID("f", 1) accepts the function.
int NameSpace::isFunction(const char *name, int num_args) {
    return lookup({FUNCTIONS, name, num_args, false, true, nullptr}, 0) != -1;
}

int NameSpace::isClass(const char *name) {
    // Spares programs without classes the whole walk. It depends on the counter being raised
    // wherever a class is declared, as restoreState does for the classes it reads.
    if (interpreter->class_declarations == 0) {
        return 0;
    }
    return lookup({CLASSES, name, ANY_COUNT, false, true, nullptr}, 0) != -1;
}

int NameSpace::getConstant(const char *name) {
    return lookup({CONSTANTS, name, ANY_COUNT, false, false,
                   "NameSpace::getConstant(): can't find \"%s\" constant\n"},
                  0);
}

int NameSpace::getVariableID(const char *name) {
    return lookup({VARIABLES, name, ANY_COUNT, false, false,
                   "NameSpace::getVariableID(): can't find \"%s\" variable\n"},
                  0);
}

int NameSpace::getArrayID(const char *name) {
    return lookup({ARRAYS, name, ANY_COUNT, false, false,
                   "NameSpace::getArrayID(): can't find \"%s\" array\n"},
                  0);
}

// Each scope tries the exact count and then defaults before the search moves outward, so an inner
// f(a, b = 1) takes a call with one argument ahead of an outer f(a).
int NameSpace::getFunctionID(const char *name, int num_args) {
    return lookup({FUNCTIONS, name, num_args, true, false,
                   "NameSpace::getFunctionID(): can't find \"%s\" function\n"},
                  0);
}

int NameSpace::getClassID(const char *name) {
    return lookup({CLASSES, name, ANY_COUNT, false, false,
                   "NameSpace::getClassID(): can't find \"%s\" class\n"},
                  0);
}

// Looks in this scope only and answers the access byte of the first match among variables, arrays
// and functions, or 0 for no match. For overloaded functions the first one declared answers.
int NameSpace::isPrivate(const char *name) const {
    int index = findTable(variables, name);
    if (index != -1) {
        return variables[index].access;
    }
    if ((index = findTable(arrays, name)) != -1) {
        return arrays[index].access;
    }
    if ((index = findFunction(name, ANY_COUNT, false)) != -1) {
        return functions[index].access;
    }
    return 0;
}
