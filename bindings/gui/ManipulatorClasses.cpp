// The script classes of the editor's manipulators: WidgetManipulator, whose rows the three kinds
// inherit and which scripts cannot make, then WidgetManipulatorTranslator, WidgetManipulatorRotator
// and WidgetManipulatorScaler, each made with its Gui.

#include "bindings/gui/GuiExterns.h"

#include "bindings/gui/GuiClassTable.h"
#include "editor/WidgetManipulatorRotator.h"
#include "editor/WidgetManipulatorScaler.h"
#include "editor/WidgetManipulatorTranslator.h"
#include "script/Interpreter.h"

namespace {

void manipulatorRows(ExternClass<WidgetManipulator> *table) {
    table->addFunction("setMask", &WidgetManipulator::setMask);
    table->addFunction("getMask", &WidgetManipulator::getMask);
    table->addFunction("setStep", &WidgetManipulator::setStep);
    table->addFunction("getStep", &WidgetManipulator::getStep);
    table->addFunction("setSize", &WidgetManipulator::setSize);
    table->addFunction("getSize", &WidgetManipulator::getSize);
    table->addFunction("setColor", &WidgetManipulator::setColor);
    table->addFunction("getColor", &WidgetManipulator::getColor);
    table->addFunction("setBasis", &WidgetManipulator::setBasis);
    table->addFunction("getBasis", &WidgetManipulator::getBasis);
    table->addFunction("setTransform", &WidgetManipulator::setTransform);
    table->addFunction("getTransform", &WidgetManipulator::getTransform);
    table->addFunction("setProjection", &WidgetManipulator::setProjection);
    table->addFunction("getProjection", &WidgetManipulator::getProjection);
    table->addFunction("setModelview", &WidgetManipulator::setModelview);
    table->addFunction("getModelview", &WidgetManipulator::getModelview);
}

template <class T>
void manipulatorKindRows(ExternClass<T> *table) {
    addGuiConstructor<T>(table);
}

} // namespace

void addManipulatorClasses(Interpreter *interpreter, ExternClassBase *widget) {
    ExternClassBase *base =
        registerWidgetClass(interpreter, "WidgetManipulator", widget, &manipulatorRows);
    registerWidgetClass(interpreter, "WidgetManipulatorTranslator", base,
                        &manipulatorKindRows<WidgetManipulatorTranslator>);
    registerWidgetClass(interpreter, "WidgetManipulatorRotator", base,
                        &manipulatorKindRows<WidgetManipulatorRotator>);
    registerWidgetClass(interpreter, "WidgetManipulatorScaler", base,
                        &manipulatorKindRows<WidgetManipulatorScaler>);
}
