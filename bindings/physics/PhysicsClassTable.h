/* addPhysicsClass: one class of the physics script module, registered in the sequence every
 * class follows: its table (given with its stream pair), its constructors and own rows (the
 * rows function), its base table by name (its rows follow the own ones), then its name.
 *
 * Rules of use: the base is registered before the class; a name that the engine's registry
 * binds is left to it (the table given is deleted unused), and a class whose base was left so
 * has no base.
 */

#pragma once

#include "bindings/physics/PhysicsObjectState.h"
#include "engine/EngineInterpreter.h"
#include "script/ExternClass.h"
#include "script/Interpreter.h"

template <class T>
void addPhysicsClass(Interpreter *interpreter, const char *name, const char *base,
                     ExternClass<T> *table, void (*rows)(ExternClass<T> *table)) {
    if (EngineInterpreter::getExternClass(name) != nullptr) {
        delete table;
        return;
    }
    rows(table);
    if (base != nullptr && interpreter->has_extern_class(base))
        table->addBaseClass(interpreter->getExternClass(base));
    interpreter->addExternClass(name, table);
}

// The table of a physical node class that scripts construct: saved whole by its own state.
template <class T>
ExternClass<T> *physicsStateTable() {
    return new ExternClass<T>(&ExternClassSaveState<T>, &ExternClassRestoreState<T>);
}

// The table of a body, shape or joint class that scripts construct: saved with its identifier
// and links, so that an object its holder brings back is not made twice.
template <class T>
ExternClass<T> *physicsObjectTable() {
    return new ExternClass<T>(&physicsSaveState<T>, &physicsRestoreState<T>);
}
