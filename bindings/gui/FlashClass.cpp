// The script class WidgetFlash: the widget that plays a movie, its playback, statistics and
// exported bitmaps, and its bridge to the movie's ActionScript through the movie's engine
// object (its variables, arrays and functions). Every row calls the widget's member of the same
// name; runFunction is one row for each count of arguments from 0 to 4.
//
// The constructor needs both the Gui and the file name: a movie is never asked to load without
// a name. The names of the bridge rows reach the widget as texts of their own (0 is the empty
// name), those of the bitmap rows as the script's text; the Image of getBitmapImage is written
// in place, so the script's Image keeps referring to the same engine image.

#include "bindings/gui/GuiExterns.h"

#include "bindings/gui/GuiClassTable.h"
#include "flash/WidgetFlash.h"
#include "script/ScriptError.h"
#include "script/Variable.h"

namespace {

WidgetFlash *newWidgetFlash(Gui *gui, const char *name) {
    if (gui == nullptr)
        script_error("WidgetFlash::WidgetFlash(): gui is NULL\n");
    if (name == nullptr)
        script_error("WidgetFlash::WidgetFlash(): file name is NULL\n");
    return new WidgetFlash(gui, name);
}

using FlashCall0 = Variable (WidgetFlash::*)(const String &);
using FlashCall1 = Variable (WidgetFlash::*)(const String &, const Variable &);
using FlashCall2 = Variable (WidgetFlash::*)(const String &, const Variable &, const Variable &);
using FlashCall3 = Variable (WidgetFlash::*)(const String &, const Variable &, const Variable &,
                                             const Variable &);
using FlashCall4 = Variable (WidgetFlash::*)(const String &, const Variable &, const Variable &,
                                             const Variable &, const Variable &);

void flashRows(ExternClass<WidgetFlash> *table) {
    using Movie = WidgetFlash;
    table->addConstructor(&newWidgetFlash);
    table->addFunction("isLoaded", &Movie::isLoaded);
    table->addFunction("getFlashWidth", &Movie::getFlashWidth);
    table->addFunction("getFlashHeight", &Movie::getFlashHeight);
    table->addFunction("getNumFrames", &Movie::getNumFrames);
    table->addFunction("setFrame", &Movie::setFrame);
    table->addFunction("getFrame", &Movie::getFrame);
    table->addFunction("play", &Movie::play);
    table->addFunction("stop", &Movie::stop);
    table->addFunction("isPlaying", &Movie::isPlaying);
    table->addFunction("isStopped", &Movie::isStopped);
    table->addFunction("getActivity", &Movie::getActivity);
    table->addFunction("setFontScale", &Movie::setFontScale);
    table->addFunction("getFontScale", &Movie::getFontScale);
    table->addFunction("setThresholdScale", &Movie::setThresholdScale);
    table->addFunction("getThresholdScale", &Movie::getThresholdScale);
    table->addFunction("setBitmapImage", &Movie::setBitmapImage);
    table->addFunction("getBitmapImage", &Movie::getBitmapImage);
    table->addFunction("isVariable", &Movie::isVariable);
    table->addFunction("setVariable", &Movie::setVariable);
    table->addFunction("getVariable", &Movie::getVariable);
    table->addFunction("isArray", &Movie::isArray);
    table->addFunction("setArray", &Movie::setArray, ",[]");
    table->addFunction("getArray", &Movie::getArray, ",[]");
    table->addFunction("isFunction", &Movie::isFunction);
    table->addFunction("runFunction", static_cast<FlashCall0>(&Movie::runFunction));
    table->addFunction("runFunction", static_cast<FlashCall1>(&Movie::runFunction));
    table->addFunction("runFunction", static_cast<FlashCall2>(&Movie::runFunction));
    table->addFunction("runFunction", static_cast<FlashCall3>(&Movie::runFunction));
    table->addFunction("runFunction", static_cast<FlashCall4>(&Movie::runFunction));
    table->addFunction("getNumDips", &Movie::getNumDips);
    table->addFunction("getNumLines", &Movie::getNumLines);
    table->addFunction("getNumTriangles", &Movie::getNumTriangles);
}

} // namespace

void addFlashClass(Interpreter *interpreter, ExternClassBase *widget) {
    registerWidgetClass(interpreter, "WidgetFlash", widget, &flashRows);
}
