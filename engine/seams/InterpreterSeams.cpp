#include "engine/seams/InterpreterSeams.h"

#include "players/PlayerSpectator.h"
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

PlayerInterpreter::PlayerInterpreter(EngineInterpreterOwner *owner) : EngineInterpreterBase(owner) {
    Interpreter *interpreter = owner->getInterpreter();
    addSeamClass<Player>(interpreter, "Player", "Node");
    addSeamClass<PlayerSpectator>(interpreter, "PlayerSpectator", "Player");
}

void SoundInterpreter::add_defines() {
    owner->getInterpreter()->setDefine("HAS_OPENAL");
}

void ControlsInterpreter::add_defines() {
    owner->getInterpreter()->setDefine("HAS_XPAD360");
    owner->getInterpreter()->setDefine("HAS_JOYSTICK");
}
