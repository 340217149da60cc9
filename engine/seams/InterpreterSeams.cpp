#include "engine/seams/InterpreterSeams.h"

#include "physics/collision/Shape.h"
#include "script/ExternClass.h"
#include "script/Interpreter.h"

namespace {

// A bound class without methods on its base: enough for class_cast and typed arguments.
template <class Type>
void addSeamClass(Interpreter *interpreter, const char *name, const char *base) {
    ExternClass<Type> *registry = new ExternClass<Type>();
    if (base != nullptr)
        registry->addBaseClass(interpreter->getExternClass(base));
    interpreter->addExternClass(name, registry);
}

} // namespace

PhysicsInterpreter::PhysicsInterpreter(EngineInterpreterOwner *owner)
    : EngineInterpreterInstance(owner) {
    Interpreter *interpreter = owner->getInterpreter();
    addSeamClass<Shape>(interpreter, "Shape", nullptr);
}
