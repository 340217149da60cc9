#include "engine/seams/InterpreterSeams.h"

#include "engine/Game.h"
#include "physics/collision/Shape.h"
#include "platform/EngineGlobals.h"
#include "players/Player.h"
#include "script/ExternClass.h"
#include "script/ExternFunction.h"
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

void gameSetPlayer(Player *player) {
    if (engine_globals.game)
        engine_globals.game->setPlayer(player);
}

Player *gameGetPlayer() {
    return engine_globals.game ? engine_globals.game->getPlayer() : nullptr;
}

} // namespace

GameInterpreter::GameInterpreter(EngineInterpreterOwner *owner) : EngineInterpreterBase(owner) {
    Interpreter *interpreter = owner->getInterpreter();
    interpreter->addExternLibrary("engine.game");
    interpreter->addExternFunction("engine.game.setPlayer", makeExternFunction(&gameSetPlayer));
    interpreter->addExternFunction("engine.game.getPlayer", makeExternFunction(&gameGetPlayer));
}

PhysicsInterpreter::PhysicsInterpreter(EngineInterpreterOwner *owner)
    : EngineInterpreterInstance(owner) {
    Interpreter *interpreter = owner->getInterpreter();
    addSeamClass<Shape>(interpreter, "Shape", nullptr);
}
