// The declaration check after compiling, and the saved form of a scope.

#include "script/NameSpace.h"

#include "corelib/Stream.h"
#include "corelib/Log.h"
#include "script/Interpreter.h"
#include "script/ScriptError.h"

// Unused variables and arrays are only logged and the check continues, but a function or class
// that was declared and never defined raises a script error. It judges this scope alone and does
// not descend into children.
void NameSpace::check() const {
    StringStack<256> prefix;
    StringStack<256> function_name;
    int function_id = getParentFunction();
    if (function_id == -1) {
        getPrefix(prefix);
    } else {
        // The scoped id is taken apart again: the low 16 bits pick the scope that declares the
        // function, the high half its index in that scope's table.
        NameSpace *owner = interpreter->scopes[function_id & 0xffff];
        owner->getPrefix(function_name);
        function_name += owner->functions[function_id >> 16].name;
    }
    auto warn = [&](const String &name, const char *kind) {
        // Entries without a name are not reported.
        if (name.size() == 0) {
            return;
        }
        if (function_id == -1) {
            Log::warning("NameSpace::check(): unused %s \"%s%s\"\n", kind, prefix.get(), name.get());
        } else {
            Log::warning("NameSpace::check(): unused %s \"%s%s\" in \"%s\" function\n", kind,
                         prefix.get(), name.get(), function_name.get());
        }
    };
    for (const VariableDecl &decl : variables) {
        if (!decl.used) {
            warn(decl.name, "variable");
        }
    }
    for (const ArrayDecl &decl : arrays) {
        if (!decl.used) {
            warn(decl.name, "array");
        }
    }
    // Computed separately because prefix stays empty when the scope lies inside a function.
    StringStack<256> own_prefix;
    getPrefix(own_prefix);
    for (const FunctionDecl &decl : functions) {
        // An entry still at its initial -1 means that the function was declared but never got a
        // body.
        if (decl.entry == -1) {
            script_error("NameSpace::check(): function \"%s%s\" with %d arguments is not defined\n",
                         own_prefix.get(), decl.name.get(), decl.getNumArgs());
        }
    }
    for (const ClassDecl &decl : classes) {
        if (decl.begin == -1) {
            script_error("NameSpace::check(): class \"%s%s\" is not defined\n", own_prefix.get(),
                         decl.name.get());
        }
    }
}

namespace {

int scopeId(const NameSpace *scope) {
    return scope != nullptr ? scope->getID() : -1;
}

} // namespace

// The stream has no tags, so restoreState must read the same fields in the same order and widths;
// change both together. Links to scopes are written as ids. The used marks, the usings and the
// loop and switch state are not written, so a restored scope has them at their initial values.
void NameSpace::saveState(Stream *s) const {
    s->writeInt(id);
    s->writeInt(scopeId(parent));
    s->writeInt(childs.size());
    for (const NameSpace *child : childs) {
        s->writeInt(child->id);
    }
    s->writeString(name.get());
    s->writeInt(function);
    s->writeInt(class_id);
    s->writeUChar(access);
    s->writeInt(constants.size());
    for (const ConstantDecl &decl : constants) {
        s->writeString(decl.name.get());
        s->writeInt(decl.index);
    }
    s->writeInt(variables.size());
    for (const VariableDecl &decl : variables) {
        s->writeString(decl.name.get());
        s->writeUChar(decl.access);
        // The byte goes out sign-extended: 255 is written as -1, and the cast in restoreState
        // turns it back into 255.
        s->writeInt(static_cast<signed char>(decl.reserved));
    }
    s->writeInt(arrays.size());
    for (const ArrayDecl &decl : arrays) {
        s->writeString(decl.name.get());
        s->writeUChar(decl.access);
    }
    s->writeInt(functions.size());
    for (const FunctionDecl &decl : functions) {
        s->writeString(decl.name.get());
        s->writeUChar(decl.access);
        s->writeInt(decl.entry);
        s->writeInt(decl.end);
        s->writeInt(decl.depth);
        // One byte is enough because a function has at most 127 arguments; readFunction keeps only
        // the low seven bits.
        s->writeUChar(static_cast<unsigned char>(decl.getNumArgs()));
        for (const ArgumentDecl &argument : decl.arguments) {
            s->writeString(argument.name.get());
            s->writeString(argument.type.get());
            s->writeString(argument.default_value.get());
            s->writeUChar(argument.reference);
            s->writeUChar(argument.array);
            s->writeInt(argument.id);
        }
        s->writeInt(scopeId(decl.scope));
    }
    s->writeInt(classes.size());
    for (const ClassDecl &decl : classes) {
        s->writeString(decl.name.get());
        s->writeInt(decl.begin);
        s->writeInt(decl.end);
        s->writeInt(decl.index);
        s->writeInt(scopeId(decl.scope));
    }
    s->writeInt(cases.size());
    for (auto it = cases.begin(); it != cases.end(); ++it) {
        s->writeInt(it->key);
        s->writeInt(it->data);
    }
    s->writeInt(values.size());
    for (const Variable &value : values) {
        value.saveState(s);
    }
    s->writeInt(array_ids.size());
    for (int array_id : array_ids) {
        s->writeInt(array_id);
    }
    s->writeInt(addresses.size());
    for (int address : addresses) {
        s->writeInt(address);
    }
}

// Restoring trusts no count or id: each is checked against the limits and the scope table.
namespace {

// The upper bound also limits how long a damaged stream can keep the reading loops going: 32767
// passes, 32768 and -1 raise an error.
int nameSpaceReadCount(Stream *s) {
    int count = s->readInt();
    if (count < 0 || count > NameSpace::MAX_ENTRIES) {
        script_error("NameSpace::restoreState(): bad count %d\n", count);
    }
    return count;
}

String readText(Stream *s) {
    return String(s->readString().get());
}

} // namespace

// An id of -1 stands for no scope, as scopeId writes it. With three scopes, 0 to 2 are accepted
// and 3 raises an error. The scope returned may not have read its own record yet, so callers here
// just keep the pointer.
NameSpace *NameSpace::readScope(Stream *s) const {
    int scope_id = s->readInt();
    if (scope_id == -1) {
        return nullptr;
    }
    if (scope_id < 0 || scope_id >= interpreter->scopes.size()) {
        script_error("NameSpace::restoreState(): bad namespace id %d\n", scope_id);
    }
    return interpreter->scopes[scope_id];
}

// Expects a newly made scope that is already in the interpreter's table: the lists are appended
// to, not cleared first.
void NameSpace::restoreState(Stream *s) {
    id = s->readInt();
    // The record must name the very slot this object occupies, so records have to come in table
    // order. This also makes the id fit to index the scope table later on.
    if (id < 0 || id >= interpreter->scopes.size() || interpreter->scopes[id] != this) {
        script_error("NameSpace::restoreState(): bad namespace id %d\n", id);
    }
    parent = readScope(s);
    for (int count = nameSpaceReadCount(s); count > 0; count--) {
        NameSpace *child = readScope(s);
        // No scope is a valid answer for a parent, but not for an entry in the list of children.
        if (child == nullptr) {
            script_error("NameSpace::restoreState(): bad namespace id %d\n", -1);
        }
        childs.append(child);
    }
    name = readText(s);
    function = s->readInt();
    class_id = s->readInt();
    access = s->readUChar();
    for (int count = nameSpaceReadCount(s); count > 0; count--) {
        ConstantDecl decl;
        decl.name = readText(s);
        decl.index = s->readInt();
        constants.append(decl);
    }
    for (int count = nameSpaceReadCount(s); count > 0; count--) {
        VariableDecl decl;
        decl.name = readText(s);
        decl.access = s->readUChar();
        decl.reserved = static_cast<unsigned char>(s->readInt());
        variables.append(decl);
    }
    for (int count = nameSpaceReadCount(s); count > 0; count--) {
        ArrayDecl decl;
        decl.name = readText(s);
        decl.access = s->readUChar();
        arrays.append(decl);
    }
    for (int count = nameSpaceReadCount(s); count > 0; count--) {
        // Functions are not appended directly like the other declarations: findFunctionWhere reads
        // function_hashes[i] beside functions[i], so the table must not grow without its hash.
        appendFunction(readFunction(s));
    }
    for (int count = nameSpaceReadCount(s); count > 0; count--) {
        ClassDecl decl;
        decl.name = readText(s);
        decl.begin = s->readInt();
        decl.end = s->readInt();
        decl.index = s->readInt();
        decl.scope = readScope(s);
        classes.append(decl);
        // Without this count isClass would answer 0 for every name after a restore.
        interpreter->class_declarations++;
    }
    for (int count = nameSpaceReadCount(s); count > 0; count--) {
        // Read in a statement of its own, so that the key leaves the stream before the data
        // however the next line is evaluated.
        int key = s->readInt();
        cases.append(key)->data = s->readInt();
    }
    for (int count = nameSpaceReadCount(s); count > 0; count--) {
        Variable value;
        value.restoreState(s);
        values.append(value);
    }
    for (int count = nameSpaceReadCount(s); count > 0; count--) {
        array_ids.append(s->readInt());
    }
    for (int count = nameSpaceReadCount(s); count > 0; count--) {
        addresses.append(s->readInt());
    }
    // Comes after the values, array ids and addresses are complete, since appending may move a
    // vector's storage and leave earlier pointers into it stale.
    updateStorage();
}

NameSpace::FunctionDecl NameSpace::readFunction(Stream *s) const {
    FunctionDecl decl;
    decl.name = readText(s);
    decl.access = s->readUChar();
    decl.entry = s->readInt();
    decl.end = s->readInt();
    decl.depth = s->readInt();
    for (int count = s->readUChar() & 0x7f; count > 0; count--) {
        ArgumentDecl argument;
        argument.name = readText(s);
        argument.type = readText(s);
        argument.default_value = readText(s);
        argument.reference = s->readUChar();
        argument.array = s->readUChar();
        argument.id = s->readInt();
        decl.arguments.append(argument);
    }
    decl.scope = readScope(s);
    return decl;
}

// Scopes are written in table order, which restoreState relies on when it compares each record's
// id with its slot.
void Interpreter::save_scopes(Stream *s) const {
    s->writeInt(scopes.size());
    for (const NameSpace *scope : scopes) {
        scope->saveState(s);
    }
}

void Interpreter::restore_scopes(Stream *s) {
    // Old scopes go before the new ones are read, so a failed restore does not bring the former
    // program back.
    clear();
    // A new scope belongs to the interpreter that is current when it is made, so this one has to
    // be entered before read_scopes creates any.
    Entry entry(this);
    read_scopes(s);
}

// Every scope object exists before any is restored: a scope names others by id.
void Interpreter::read_scopes(Stream *s) {
    int count = s->readInt();
    if (count < 0 || count > NameSpace::MAX_SCOPES) {
        script_error("Interpreter::restore_scopes(): bad namespace count %d\n", count);
    }
    for (int i = 0; i < count; i++) {
        // The three tables grow in step because one scope id indexes them all; the null entries
        // hold the places until the scopes have storage.
        scopes.append(new NameSpace());
        scope_values.append(nullptr);
        scope_array_ids.append(nullptr);
    }
    try {
        for (NameSpace *scope : scopes) {
            scope->restoreState(s);
        }
        // Possible only after the last record: a parent and its child state their link in separate
        // records, and either may come first.
        check_scope_tree();
    } catch (...) {
        // Scopes own their children by the restored links, which may be incomplete: free each
        // scope alone. The table lets them go first: the objects their values release look
        // their classes up through it, and would meet scopes already freed.
        Vector<NameSpace *> restored;
        for (NameSpace *scope : scopes) {
            restored.append(scope);
        }
        scopes.clear();
        scope_values.clear();
        scope_array_ids.clear();
        for (NameSpace *scope : restored) {
            // With the list emptied, the destructor finds no children to free, and each scope in
            // the copy is deleted exactly once.
            scope->childs.clear();
            delete scope;
        }
        throw;
    }
    // Set only after everything was read and checked, so a failed restore never leaves global
    // pointing at a freed scope from this table.
    if (count > 0) {
        global = scopes[0];
    }
}

// The tree that deleting the global scope walks: scope 0 is the root, every other scope is the
// child of exactly the parent it names, once.
void Interpreter::check_scope_tree() const {
    // Counts for each scope id how often it is named as a child.
    Vector<int> seen;
    seen.resize(scopes.size());
    for (int &count : seen) {
        count = 0;
    }
    for (const NameSpace *scope : scopes) {
        for (const NameSpace *child : scope->childs) {
            // The increment runs only if the child names this scope as parent and is not scope 0.
            // The first mention sees 0 and passes; a second, in this list or another, sees 1 and
            // raises the error.
            if (child->parent != scope || child->id == 0 || seen[child->id]++ != 0) {
                script_error("Interpreter::restore_scopes(): bad namespace tree\n");
            }
        }
    }
    for (int id = 0; id < scopes.size(); id++) {
        // Scope 0 must have no parent and every other scope must have one. A count of 0 here
        // exposes a scope whose parent does not list it, which the loop above cannot notice.
        if ((id == 0) != (scopes[id]->parent == nullptr) || (id != 0 && seen[id] != 1)) {
            script_error("Interpreter::restore_scopes(): bad namespace tree\n");
        }
    }
}
