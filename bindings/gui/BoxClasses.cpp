// The script classes of the box and paned containers: WidgetVBox, WidgetHBox, WidgetVPaned and
// WidgetHPaned, each after its base.

#include "bindings/gui/GuiExterns.h"

#include "bindings/gui/GuiClassTable.h"
#include "gui/WidgetHBox.h"
#include "gui/WidgetHPaned.h"
#include "gui/WidgetVBox.h"
#include "gui/WidgetVPaned.h"
#include "script/Interpreter.h"

namespace {

void vboxRows(ExternClass<WidgetVBox> *table) {
    addGuiConstructor<WidgetVBox, int, int>(table, ",0,0");
    table->addFunction("setSpace", &WidgetVBox::setSpace);
    table->addFunction("getSpaceX", &WidgetVBox::getSpaceX);
    table->addFunction("getSpaceY", &WidgetVBox::getSpaceY);
    table->addFunction("setPadding", &WidgetVBox::setPadding);
    table->addFunction("getPaddingLeft", &WidgetVBox::getPaddingLeft);
    table->addFunction("getPaddingRight", &WidgetVBox::getPaddingRight);
    table->addFunction("getPaddingTop", &WidgetVBox::getPaddingTop);
    table->addFunction("getPaddingBottom", &WidgetVBox::getPaddingBottom);
    table->addFunction("setStencil", &WidgetVBox::setStencil);
    table->addFunction("getStencil", &WidgetVBox::getStencil);
    table->addFunction("setBackground", &WidgetVBox::setBackground);
    table->addFunction("getBackground", &WidgetVBox::getBackground);
}

void hboxRows(ExternClass<WidgetHBox> *table) {
    addGuiConstructor<WidgetHBox, int, int>(table, ",0,0");
}

void vpanedRows(ExternClass<WidgetVPaned> *table) {
    addGuiConstructor<WidgetVPaned>(table);
    table->addFunction("setValue", &WidgetVPaned::setValue);
    table->addFunction("getValue", &WidgetVPaned::getValue);
}

void hpanedRows(ExternClass<WidgetHPaned> *table) {
    addGuiConstructor<WidgetHPaned>(table);
}

} // namespace

void addBoxClasses(Interpreter *interpreter, ExternClassBase *widget) {
    ExternClassBase *vbox = registerWidgetClass(interpreter, "WidgetVBox", widget, &vboxRows);
    registerWidgetClass(interpreter, "WidgetHBox", vbox, &hboxRows);
    ExternClassBase *vpaned = registerWidgetClass(interpreter, "WidgetVPaned", widget, &vpanedRows);
    registerWidgetClass(interpreter, "WidgetHPaned", vpaned, &hpanedRows);
}
