// The object script module: its registrations in their order.

#include "bindings/object/ObjectInterpreter.h"

#include "script/ExternClass.h"
#include "script/Interpreter.h"

ObjectInterpreter::ObjectInterpreter(EngineInterpreterOwner *owner)
    : EngineInterpreterBase(owner) {
    add_externs();
}

void ObjectInterpreter::add_externs() {
    Interpreter *interpreter = owner->getInterpreter();
    ExternClass<Object> *object = add_object_class(interpreter, interpreter->getExternClass("Node"));
    add_mesh_classes(interpreter, object);
    add_scenery_classes(interpreter, object);
}
