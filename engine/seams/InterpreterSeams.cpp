#include "engine/seams/InterpreterSeams.h"

#include "engine/ScreenExterns.h"
#include "script/Interpreter.h"

GuiInterpreter::GuiInterpreter(EngineInterpreterOwner *owner) : EngineInterpreterInstance(owner) {
    addScreenExterns(owner->getInterpreter());
}

void SoundInterpreter::add_defines() {
    owner->getInterpreter()->setDefine("HAS_OPENAL");
}

void ControlsInterpreter::add_defines() {
    owner->getInterpreter()->setDefine("HAS_XPAD360");
    owner->getInterpreter()->setDefine("HAS_JOYSTICK");
}

void RenderInterpreter::add_defines() {
    owner->getInterpreter()->setDefine("HAS_OPENGL");
    owner->getInterpreter()->setDefine("HAS_DIRECT3D9");
    owner->getInterpreter()->setDefine("HAS_DIRECT3D11");
}
