#include "engine/seams/InterpreterSeams.h"

#include "physics/Body.h"
#include "physics/PhysicalTrigger.h"
#include "physics/collision/ShapeCapsule.h"
#include "script/ExternClass.h"
#include "script/Interpreter.h"

namespace {

// A bound class without methods on its base: enough for class_cast and typed arguments. A
// class that the engine's registry binds under the name (a plugin's) takes its place.
template <class Type>
void addSeamClass(Interpreter *interpreter, const char *name, const char *base) {
    if (EngineInterpreter::getExternClass(name) != nullptr)
        return;
    ExternClass<Type> *registry = new ExternClass<Type>();
    ExternClassBase *base_class = base != nullptr ? interpreter->getExternClass(base) : nullptr;
    if (base_class != nullptr)
        registry->addBaseClass(base_class);
    interpreter->addExternClass(name, registry);
}

} // namespace

PhysicsInterpreter::PhysicsInterpreter(EngineInterpreterOwner *owner)
    : EngineInterpreterInstance(owner) {
    Interpreter *interpreter = owner->getInterpreter();
    addSeamClass<Shape>(interpreter, "Shape", nullptr);
    addSeamClass<ShapeCapsule>(interpreter, "ShapeCapsule", "Shape");
    addSeamClass<Body>(interpreter, "Body", nullptr);
    addSeamClass<PhysicalTrigger>(interpreter, "PhysicalTrigger", "Node");
}
