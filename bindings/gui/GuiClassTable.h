/* GuiClassTable: what every script class of the GUI shares, for the rows of each class.
 *
 * - guiTable<T>() makes the table of a GUI class. Scripts never take a GUI object over: the
 *   engine's Gui, the widgets a dialog or a user interface holds and the widgets another
 *   script made all have an owner already, so class_append refuses every GUI value.
 * - widgetTable<T>() makes the table of a widget class: class_cast of any widget value into T
 *   asks the widget itself (a dynamic_cast from Widget), so a label is never a button, and a
 *   widget of a class that no table binds is still what it derives from.
 * - registerWidgetClass<T> registers a widget class in the order every one follows: its table,
 *   its constructors and own rows (the rows function, in their registration order), its base
 *   (complete by then: its rows are copied) and its name.
 * - addGuiConstructor<T, A...> adds a script constructor whose first argument is the Gui the
 *   widget belongs to; a null Gui is the script's error ("WidgetLabel::WidgetLabel(): gui is
 *   NULL"), since a widget cannot exist outside one.
 * - addSpacingRows<T> registers the eight rows of a box's space and padding (setSpace to
 *   getPaddingBottom), alike in the boxes and in the containers that pass them to an inner box.
 * - GuiSharedRow<&Gui::setMouseButton>::row binds a state that every Gui of the process shares
 *   (a static of the class) as a row of each Gui.
 * - GuiImageRow<&T::getImage>::row gives the image a GUI object holds as the script's Image
 *   value, which refers to it without owning it, or a null Image value while the object holds
 *   none; addGuiImageRow registers such a row, whose image class_append refuses. A getter of
 *   an index (a sprite's layer, a canvas's polygon) takes the index first, with its checks.
 *
 * Rules of use: rows name their checks (script/ExternChecks.h) where the engine member trusts
 * an index, a count or a pointer; the script names are the engine's, whatever the member the
 * row calls.
 */

#pragma once

#include "gui/Widget.h"
#include "image/Image.h"
#include "script/ExternClass.h"
#include "script/Interpreter.h"

class Gui;

template <class T>
int guiKept(const T *) {
    return 1;
}

template <class T>
ExternClass<T> *guiTable() {
    auto *table = new ExternClass<T>();
    table->setKeep(&guiKept<T>);
    return table;
}

template <class T>
ExternClass<T> *widgetTable() {
    ExternClass<T> *table = guiTable<T>();
    table->template setFamily<Widget>();
    return table;
}

template <class T>
ExternClass<T> *registerWidgetClass(Interpreter *interpreter, const char *name,
                                    ExternClassBase *base, void (*rows)(ExternClass<T> *table)) {
    ExternClass<T> *table = widgetTable<T>();
    rows(table);
    table->addBaseClass(base);
    interpreter->addExternClass(name, table);
    return table;
}

template <class T, class... A>
void addGuiConstructor(ExternClass<T> *table, const char *args = nullptr) {
    table->template addConstructor<Gui *, A...>(args, ExternCheck::object(1, "gui"));
}

template <class T>
void addSpacingRows(ExternClass<T> *table) {
    table->addFunction("setSpace", &T::setSpace);
    table->addFunction("getSpaceX", &T::getSpaceX);
    table->addFunction("getSpaceY", &T::getSpaceY);
    table->addFunction("setPadding", &T::setPadding);
    table->addFunction("getPaddingLeft", &T::getPaddingLeft);
    table->addFunction("getPaddingRight", &T::getPaddingRight);
    table->addFunction("getPaddingTop", &T::getPaddingTop);
    table->addFunction("getPaddingBottom", &T::getPaddingBottom);
}

template <auto function>
struct GuiSharedRow;

template <class R, class... A, R (*function)(A...)>
struct GuiSharedRow<function> {
    static R row(Gui *, A... args) { return function(args...); }
};

template <auto get>
struct GuiImageRow;

// An object without a texture answers an empty image of its own.
inline Image *guiHeldImage(const Image &image) {
    return image.isLoaded() ? const_cast<Image *>(&image) : nullptr;
}

template <class T, const Image &(T::*get)() const>
struct GuiImageRow<get> {
    static Image *row(T *object) { return guiHeldImage((object->*get)()); }
};

template <class T, const Image &(T::*get)(int) const>
struct GuiImageRow<get> {
    static Image *row(T *object, int num) { return guiHeldImage((object->*get)(num)); }
};

template <auto get, class T, class... Checks>
void addGuiImageRow(ExternClass<T> *table, const char *name, const Checks &...checks) {
    table->addFunction(name, &GuiImageRow<get>::row, nullptr, ExternCheck::kept(), checks...);
}
