// The script class Gui and the library engine.gui: one list of rows in the class's order, of
// which engine.gui takes those it shares, in the same order, bound to the engine's own Gui.

#include "bindings/gui/GuiExterns.h"

#include "bindings/gui/GuiClassTable.h"
#include "bindings/world/LibraryRows.h"
#include "gui/Gui.h"
#include "gui/WidgetSprite.h"

namespace {

// The mouse sprite is any widget to the Gui; scripts give and get sprites.
void guiSetMouseSprite(Gui *gui, WidgetSprite *sprite) {
    // The sprite converts to its base class here, and a null pointer stays null through that
    // conversion.
    gui->setMouseSprite(sprite);
}

// The result is null both when the Gui has no mouse widget and when that widget is not a
// WidgetSprite, so a script cannot tell the two apart. A class derived from WidgetSprite passes
// the cast.
WidgetSprite *guiGetMouseSprite(Gui *gui) {
    return dynamic_cast<WidgetSprite *>(gui->getMouseSprite());
}

/* The rows of Gui in their registration order. Rows is told each row as the class's own
 * (method) or as one engine.gui has too (shared), with its argument text and checks.
 */
template <class Rows>
void guiRows(Rows &rows) {
    // Changing a row from method to shared also publishes it in engine.gui, while the class keeps
    // it either way. The third argument is the default text and has no default of its own in the
    // visitors, which is why rows without one spell out nullptr.
    rows.method("getWidth", &Gui::getWidth, nullptr);
    rows.method("getHeight", &Gui::getHeight, nullptr);
    // From here on shared rows are mixed in between the class's own, since both registrations walk
    // this single list and their relative order comes from it.
    rows.shared("setEnabled", &Gui::setEnabled, nullptr);
    rows.shared("isEnabled", &Gui::isEnabled, nullptr);
    rows.shared("setHidden", &Gui::setHidden, nullptr);
    rows.shared("isHidden", &Gui::isHidden, nullptr);
    rows.method("setExposeSpeed", &Gui::setExposeSpeed, nullptr);
    rows.method("getExposeSpeed", &Gui::getExposeSpeed, nullptr);
    rows.method("setFadeInSpeed", &Gui::setFadeInSpeed, nullptr);
    rows.method("getFadeInSpeed", &Gui::getFadeInSpeed, nullptr);
    rows.method("setFadeOutSpeed", &Gui::setFadeOutSpeed, nullptr);
    rows.method("getFadeOutSpeed", &Gui::getFadeOutSpeed, nullptr);
    rows.method("setDefaultSize", &Gui::setDefaultSize, nullptr);
    rows.method("getDefaultSize", &Gui::getDefaultSize, nullptr);
    rows.method("setDefaultColor", &Gui::setDefaultColor, nullptr);
    rows.method("getDefaultColor", &Gui::getDefaultColor, nullptr);
    rows.method("setDefaultAlpha", &Gui::setDefaultAlpha, nullptr);
    rows.method("getDefaultAlpha", &Gui::getDefaultAlpha, nullptr);
    rows.method("setFocusedEnabled", &Gui::setFocusedEnabled, nullptr);
    rows.method("isFocusedEnabled", &Gui::isFocusedEnabled, nullptr);
    rows.method("setFocusedColor", &Gui::setFocusedColor, nullptr);
    rows.method("getFocusedColor", &Gui::getFocusedColor, nullptr);
    rows.method("setFocusedAlpha", &Gui::setFocusedAlpha, nullptr);
    rows.method("getFocusedAlpha", &Gui::getFocusedAlpha, nullptr);
    rows.method("setDisabledEnabled", &Gui::setDisabledEnabled, nullptr);
    rows.method("isDisabledEnabled", &Gui::isDisabledEnabled, nullptr);
    rows.method("setDisabledColor", &Gui::setDisabledColor, nullptr);
    rows.method("getDisabledColor", &Gui::getDisabledColor, nullptr);
    rows.method("setDisabledAlpha", &Gui::setDisabledAlpha, nullptr);
    rows.method("getDisabledAlpha", &Gui::getDisabledAlpha, nullptr);
    rows.method("setTransparentEnabled", &Gui::setTransparentEnabled, nullptr);
    rows.method("isTransparentEnabled", &Gui::isTransparentEnabled, nullptr);
    rows.method("setTransparentColor", &Gui::setTransparentColor, nullptr);
    rows.method("getTransparentColor", &Gui::getTransparentColor, nullptr);
    rows.method("setTransparentAlpha", &Gui::setTransparentAlpha, nullptr);
    rows.method("getTransparentAlpha", &Gui::getTransparentAlpha, nullptr);
    rows.method("setToolTipSize", &Gui::setToolTipSize, nullptr);
    rows.method("getToolTipSize", &Gui::getToolTipSize, nullptr);
    rows.method("setToolTipColor", &Gui::setToolTipColor, nullptr);
    rows.method("getToolTipColor", &Gui::getToolTipColor, nullptr);
    rows.method("setToolTipAlpha", &Gui::setToolTipAlpha, nullptr);
    rows.method("getToolTipAlpha", &Gui::getToolTipAlpha, nullptr);
    rows.method("setToolTipTime", &Gui::setToolTipTime, nullptr);
    rows.method("getToolTipTime", &Gui::getToolTipTime, nullptr);
    rows.method("setToolTip", &Gui::setToolTip, nullptr);
    rows.shared("setMouseEnabled", &Gui::setMouseEnabled, nullptr);
    rows.shared("isMouseEnabled", &Gui::isMouseEnabled, nullptr);
    // The two sprite rows use the free functions above, whose first parameter is the Gui, so that
    // the script types are sprites and not plain widgets.
    rows.shared("setMouseSprite", &guiSetMouseSprite, nullptr);
    rows.shared("getMouseSprite", &guiGetMouseSprite, nullptr);
    rows.shared("setMouseCursor", &Gui::setMouseCursor, nullptr);
    rows.shared("getMouseCursor", &Gui::getMouseCursor, nullptr);
    // The wrapper takes a Gui and ignores it, because the function behind it is static. A mouse
    // button state set through one Gui is thus what getMouseButton reports through any other.
    rows.shared("setMouseButton", &GuiSharedRow<&Gui::setMouseButton>::row, nullptr);
    rows.shared("getMouseButton", &GuiSharedRow<&Gui::getMouseButton>::row, nullptr);
    rows.shared("getMouseX", &Gui::getMouseX, nullptr);
    rows.shared("getMouseY", &Gui::getMouseY, nullptr);
    rows.shared("getMouseDX", &Gui::getMouseDX, nullptr);
    rows.shared("getMouseDY", &Gui::getMouseDY, nullptr);
    rows.shared("setMouseGrab", &GuiSharedRow<&Gui::setMouseGrab>::row, nullptr);
    rows.shared("getMouseGrab", &GuiSharedRow<&Gui::getMouseGrab>::row, nullptr);
    rows.shared("getFocus", &GuiSharedRow<&Gui::getFocus>::row, nullptr);
    rows.shared("getOverlappedFocus", &Gui::getOverlappedFocus, nullptr);
    rows.shared("getPermanentFocus", &Gui::getPermanentFocus, nullptr);
    // The default text ",0" makes the second argument optional: addChild(widget) runs as
    // addChild(widget, 0).
    rows.shared("addChild", &Gui::addChild, ",0");
    rows.shared("removeChild", &Gui::removeChild, nullptr);
    // Two commas leave the first two slots empty, so both widgets are required and only the third
    // argument falls back to 0.
    rows.shared("replaceChild", &Gui::replaceChild, ",,0");
    rows.shared("isChild", &Gui::isChild, nullptr);
    rows.shared("getNumChilds", &Gui::getNumChilds, nullptr);
    // The child number is tested against this Gui's current count before getChild runs, so the
    // limit moves as children are added and removed.
    rows.shared("getChild", &Gui::getChild, nullptr,
                ExternCheck::index(1, "child", &Gui::getNumChilds));
    rows.shared("getActivity", &Gui::getActivity, nullptr);
    rows.shared("getKeyActivity", &Gui::getKeyActivity, nullptr);
    rows.shared("setFont", &Gui::setFont, nullptr);
    rows.shared("setSkin", &Gui::setSkin, nullptr);
    rows.shared("setResource", &Gui::setResource, nullptr);
    rows.shared("getColor", &GuiSharedRow<&Gui::getColor>::row, nullptr);
    // Clearing is a class row only, while loading, saving and translating are shared: engine.gui
    // has no clearDictionary.
    rows.method("clearDictionary", &Gui::clearDictionary, nullptr);
    rows.shared("loadDictionary", &Gui::loadDictionary, nullptr);
    rows.shared("saveDictionary", &Gui::saveDictionary, nullptr);
    rows.shared("translate", &Gui::translate, nullptr);
}

// Every row, as a method of the class.
struct ClassRows {
    // The table is only filled through this pointer. addGuiClass creates it and hands it to the
    // interpreter once the rows are in.
    ExternClass<Gui> *table;

    template <class F, class... Checks>
    void method(const char *name, F function, const char *args, const Checks &...checks) {
        table->addFunction(name, function, args, checks...);
    }
    // For the class the distinction has no effect, so a shared row is registered just as an own
    // one is.
    template <class F, class... Checks>
    void shared(const char *name, F function, const char *args, const Checks &...checks) {
        method(name, function, args, checks...);
    }
};

// The shared rows, as functions of engine.gui on one Gui.
struct LibraryGuiRows {
    // Holds the interpreter, the library's name and the single Gui that the functions act on, so
    // scripts call them without naming an object.
    LibraryRows<Gui> library;

    // Drops the row on purpose. The function must still exist with this signature, because guiRows
    // calls method on whichever visitor it is given and would not compile without it.
    template <class F, class... Checks>
    void method(const char *, F, const char *, const Checks &...) {}
    // Takes the member or free function in the same form as ClassRows does, together with its
    // defaults and checks, so a shared row behaves alike through the object and through the
    // library.
    template <class F, class... Checks>
    void shared(const char *name, F function, const char *args, const Checks &...checks) {
        library.member_with_args(name, function, args, checks...);
    }
};

} // namespace

// The functions are bound to the Gui passed here, so it has to stay alive for as long as scripts
// of this interpreter can call them.
void addGuiLibraryRows(Interpreter *interpreter, Gui *gui) {
    // The library is added before any row refers to it. The same name is given to LibraryRows on
    // the next line, and the two must stay equal.
    interpreter->addExternLibrary("engine.gui");
    LibraryGuiRows rows{LibraryRows<Gui>(interpreter, "engine.gui", "Gui", gui)};
    guiRows(rows);
}

// Scripts receive Guis (the engine's, a GUI object's, a widget's) and never make one.
void addGuiClass(Interpreter *interpreter) {
    // guiTable is used and not widgetTable, so the table gets no cast family from Widget. No
    // constructor row is added either, which is what keeps scripts from creating a Gui.
    ClassRows rows{guiTable<Gui>()};
    guiRows(rows);
    // The table is registered after it has been filled, the same order that registerWidgetClass
    // follows for the widgets.
    interpreter->addExternClass("Gui", rows.table);
}
