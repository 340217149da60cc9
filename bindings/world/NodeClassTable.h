/* addNodeClass: one node class of a script module, registered in the sequence every node class
 * follows: its table with the state pair of script-constructed nodes (NodeScriptState.h), its
 * script constructors and own rows (the rows function), its base table (Node's, or the table of
 * an abstract family class that has Node's as its base; the base's rows follow the own ones, so
 * an own row hides a base row of the same name and count), and its name.
 *
 * Rules of use:
 * - The rows function adds the constructors first, then the rows in their registration order:
 *   the order is the interface that saved states and compiled-script caches record.
 * - The base table is complete before the first class uses it: a base's rows are copied when it
 *   is added.
 */

#pragma once

#include "bindings/world/NodeScriptState.h"
#include "script/ExternClass.h"
#include "script/Interpreter.h"

template <class T>
void addNodeClass(Interpreter *interpreter, ExternClassBase *base, const char *name,
                  void (*rows)(ExternClass<T> *table)) {
    auto *table = new ExternClass<T>(&nodeSaveState<T>, &nodeRestoreState<T>);
    rows(table);
    table->addBaseClass(base);
    interpreter->addExternClass(name, table);
}

// The clone row of a node class: the node's own virtual clone, typed as the class.
template <class T>
T *nodeCloneAs(T *node) {
    return static_cast<T *>(node->clone());
}

// The script constructors of the node classes, by their arguments: none, a name (a node file, a
// mesh or spline file; 0 is a null name), both, or a size (finite: it becomes the node's
// bounds). A class whose constructors are all it binds so far has one as its rows function.
template <class T>
void defaultConstructorRows(ExternClass<T> *table) {
    table->template addConstructor<>();
}

template <class T>
void nameConstructorRows(ExternClass<T> *table) {
    table->template addConstructor<const char *>();
}

template <class T>
void defaultAndNameConstructorRows(ExternClass<T> *table) {
    table->template addConstructor<>();
    table->template addConstructor<const char *>();
}

template <class T>
void sizeConstructorRows(ExternClass<T> *table) {
    table->template addConstructor<const vec3 &>(nullptr, ExternCheck::finite());
}
