// User-interface files loaded for the module's scripts: the exported widgets become script
// variables, the declared callbacks script widget callbacks, both under the caller's prefix;
// and the script class UserInterface over the loaded records.

#include "bindings/gui/GuiInterpreter.h"

#include "bindings/gui/GuiClassTable.h"
#include "bindings/gui/GuiExterns.h"
#include "corelib/Log.h"
#include "gui/UserInterface.h"
#include "gui/Widget.h"
#include "script/Interpreter.h"
#include "script/ScriptError.h"
#include "script/Variable.h"

namespace {

// The widget as a value of its own script class, which the script does not own.
Variable guiWidgetValue(Widget *widget) {
    Variable value;
    value.setExternClassObject(widget->getTypeName(), widget);
    return value;
}

} // namespace

/* Each widget is bound on its own: an error while one is (a class that is not registered, a
 * value that does not convert) is logged and the next ones are still bound.
 */
UserInterface *GuiInterpreter::addUserInterface(Gui *gui, const char *name, const char *prefix) {
    if (gui == nullptr)
        script_error("GuiInterpreter::addUserInterface(): gui is NULL\n");
    auto *ui = new UserInterface(gui, name);
    user_interfaces.append(ui);
    Interpreter *interpreter = getInterpreter();
    const String before = prefix ? prefix : "";
    for (int i = 0; i < ui->getNumWidgets(); i++) {
        Widget *widget = ui->getWidget(i);
        try {
            if (ui->getWidgetExport(i))
                interpreter->setVariable((before + ui->getWidgetName(i)).get(),
                                         guiWidgetValue(widget));
            for (int j = 0; j < ui->getNumCallbacks(i); j++) {
                Variable values[4];
                int k = 0;
                if (Widget *data = ui->getCallbackWidgetData(i, j))
                    values[k++] = guiWidgetValue(data);
                const char *text = ui->getCallbackStringData(i, j);
                if (text != nullptr && *text)
                    values[k++].setString(text);
                const char *variable = ui->getCallbackVariableData(i, j);
                if (variable != nullptr && *variable)
                    values[k++] = interpreter->getVariable((before + variable).get());
                set_callback(widget, ui->getCallback(i, j),
                             (before + ui->getCallbackName(i, j)).get(), values[0], values[1],
                             values[2], values[3]);
            }
        } catch (const char *error) {
            Log::error("%s", error);
        }
    }
    return ui;
}

void GuiInterpreter::removeUserInterface(UserInterface *ui, const char *prefix) {
    auto *node = user_interfaces.remove(ui);
    if (node == nullptr)
        return;
    user_interfaces.release(node);
    Interpreter *interpreter = getInterpreter();
    const String before = prefix ? prefix : "";
    for (int i = 0; i < ui->getNumWidgets(); i++) {
        Widget *widget = ui->getWidget(i);
        try {
            if (ui->getWidgetExport(i)) {
                Variable none;
                none.setExternClassObject(widget->getTypeName(), nullptr);
                interpreter->setVariable((before + ui->getWidgetName(i)).get(), none);
            }
        } catch (const char *error) {
            Log::error("%s", error);
        }
        for (int j = 0; j < ui->getNumCallbacks(i); j++)
            widget->setCallback(ui->getCallback(i, j), nullptr);
    }
    delete ui;
}

// The variables are left alone: the interpreter is being cleared or goes.
void GuiInterpreter::clear_user_interfaces() {
    while (user_interfaces.size() > 0) {
        UserInterface *ui = user_interfaces.begin()->key;
        user_interfaces.release(user_interfaces.remove(ui));
        delete ui;
    }
}

namespace {

const char *userInterfaceWidgetName(UserInterface *ui, int num) {
    return ui->getWidgetName(num).get();
}

} // namespace

void addUserInterfaceClass(Interpreter *interpreter) {
    using UI = UserInterface;
    ExternClass<UI> *table = guiTable<UI>();
    const auto record = ExternCheck::index(1, "widget", &UI::getNumWidgets);
    table->addFunction("updateWidgets", &UI::updateWidgets);
    table->addFunction("getNumWidgets", &UI::getNumWidgets);
    table->addFunction("getWidget", &UI::getWidget, nullptr, record);
    table->addFunction("getWidgetName", &userInterfaceWidgetName, nullptr, record);
    table->addFunction("getWidgetExport", &UI::getWidgetExport, nullptr, record);
    interpreter->addExternClass("UserInterface", table);
}
