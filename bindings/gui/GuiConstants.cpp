// The integer constants of the GUI script module, in their registration order: the GUI_*
// constants, the widget type ids, the sprite-material primitives and the manipulator masks.

#include "bindings/gui/GuiExterns.h"

#include "gui/Gui.h"
#include "gui/Widget.h"
#include "script/ExternVariable.h"

namespace {

// Events, orientations, validators, attachments, alignment, colour masks, blend factors and
// cursors.
const ExternConstantRow guiConstants[] = {
    {"GUI_SHOW", GUI_SHOW},
    {"GUI_HIDE", GUI_HIDE},
    {"GUI_FOCUS_IN", GUI_FOCUS_IN},
    {"GUI_FOCUS_OUT", GUI_FOCUS_OUT},
    {"GUI_CHANGED", GUI_CHANGED},
    {"GUI_CLICKED", GUI_CLICKED},
    {"GUI_DOUBLE_CLICKED", GUI_DOUBLE_CLICKED},
    {"GUI_PRESSED", GUI_PRESSED},
    {"GUI_RELEASED", GUI_RELEASED},
    {"GUI_KEY_PRESSED", GUI_KEY_PRESSED},
    {"GUI_ENTER", GUI_ENTER},
    {"GUI_LEAVE", GUI_LEAVE},
    {"GUI_DRAG_DROP", GUI_DRAG_DROP},
    {"GUI_VERTICAL", GUI_VERTICAL},
    {"GUI_HORIZONTAL", GUI_HORIZONTAL},
    {"GUI_VALIDATOR_ANY", GUI_VALIDATOR_ANY},
    {"GUI_VALIDATOR_INT", GUI_VALIDATOR_INT},
    {"GUI_VALIDATOR_UINT", GUI_VALIDATOR_UINT},
    {"GUI_VALIDATOR_FLOAT", GUI_VALIDATOR_FLOAT},
    {"GUI_ATTACH_LOG10", GUI_ATTACH_LOG10},
    {"GUI_ATTACH_MIN_EXPAND", GUI_ATTACH_MIN_EXPAND},
    {"GUI_ATTACH_MAX_EXPAND", GUI_ATTACH_MAX_EXPAND},
    {"GUI_ALIGN_CENTER", GUI_ALIGN_CENTER},
    {"GUI_ALIGN_LEFT", GUI_ALIGN_LEFT},
    {"GUI_ALIGN_RIGHT", GUI_ALIGN_RIGHT},
    {"GUI_ALIGN_TOP", GUI_ALIGN_TOP},
    {"GUI_ALIGN_BOTTOM", GUI_ALIGN_BOTTOM},
    {"GUI_ALIGN_EXPAND", GUI_ALIGN_EXPAND},
    {"GUI_ALIGN_OVERLAP", GUI_ALIGN_OVERLAP},
    {"GUI_ALIGN_BACKGROUND", GUI_ALIGN_BACKGROUND},
    {"GUI_ALIGN_FIXED", GUI_ALIGN_FIXED},
    {"GUI_BUFFER_RED", GUI_BUFFER_RED},
    {"GUI_BUFFER_GREEN", GUI_BUFFER_GREEN},
    {"GUI_BUFFER_BLUE", GUI_BUFFER_BLUE},
    {"GUI_BUFFER_ALPHA", GUI_BUFFER_ALPHA},
    {"GUI_BUFFER_ALL", GUI_BUFFER_ALL},
    {"GUI_BLEND_NONE", GUI_BLEND_NONE},
    {"GUI_BLEND_ZERO", GUI_BLEND_ZERO},
    {"GUI_BLEND_ONE", GUI_BLEND_ONE},
    {"GUI_BLEND_SRC_COLOR", GUI_BLEND_SRC_COLOR},
    {"GUI_BLEND_ONE_MINUS_SRC_COLOR", GUI_BLEND_ONE_MINUS_SRC_COLOR},
    {"GUI_BLEND_SRC_ALPHA", GUI_BLEND_SRC_ALPHA},
    {"GUI_BLEND_ONE_MINUS_SRC_ALPHA", GUI_BLEND_ONE_MINUS_SRC_ALPHA},
    {"GUI_BLEND_DEST_COLOR", GUI_BLEND_DEST_COLOR},
    {"GUI_BLEND_ONE_MINUS_DEST_COLOR", GUI_BLEND_ONE_MINUS_DEST_COLOR},
    {"GUI_BLEND_DEST_ALPHA", GUI_BLEND_DEST_ALPHA},
    {"GUI_BLEND_ONE_MINUS_DEST_ALPHA", GUI_BLEND_ONE_MINUS_DEST_ALPHA},
    {"GUI_CURSOR_NONE", GUI_CURSOR_NONE},
    {"GUI_CURSOR_ARROW", GUI_CURSOR_ARROW},
    {"GUI_CURSOR_NA", GUI_CURSOR_NA},
    {"GUI_CURSOR_DND", GUI_CURSOR_DND},
    {"GUI_CURSOR_WIDTH", GUI_CURSOR_WIDTH},
    {"GUI_CURSOR_HEIGHT", GUI_CURSOR_HEIGHT},
    {"GUI_CURSOR_NESW", GUI_CURSOR_NESW},
    {"GUI_CURSOR_NWSE", GUI_CURSOR_NWSE},
    {"GUI_CURSOR_MOVE", GUI_CURSOR_MOVE},
    {"GUI_CURSOR_ROTATE", GUI_CURSOR_ROTATE},
    {"GUI_CURSOR_SCALE", GUI_CURSOR_SCALE},
};

// The canvas's id stands before the sprite's; no constant names the dialogs' 9.
const ExternConstantRow widgetTypeConstants[] = {
    {"WIDGET_VBOX", WIDGET_VBOX},         {"WIDGET_HBOX", WIDGET_HBOX},
    {"WIDGET_VPANED", WIDGET_VPANED},     {"WIDGET_HPANED", WIDGET_HPANED},
    {"WIDGET_GRIDBOX", WIDGET_GRIDBOX},   {"WIDGET_GROUPBOX", WIDGET_GROUPBOX},
    {"WIDGET_TABBOX", WIDGET_TABBOX},     {"WIDGET_SCROLLBOX", WIDGET_SCROLLBOX},
    {"WIDGET_WINDOW", WIDGET_WINDOW},     {"WIDGET_LABEL", WIDGET_LABEL},
    {"WIDGET_CANVAS", WIDGET_CANVAS},     {"WIDGET_SPRITE", WIDGET_SPRITE},
    {"WIDGET_ICON", WIDGET_ICON},         {"WIDGET_BUTTON", WIDGET_BUTTON},
    {"WIDGET_CHECKBOX", WIDGET_CHECKBOX}, {"WIDGET_COMBOBOX", WIDGET_COMBOBOX},
    {"WIDGET_MENUBAR", WIDGET_MENUBAR},   {"WIDGET_MENUBOX", WIDGET_MENUBOX},
    {"WIDGET_LISTBOX", WIDGET_LISTBOX},   {"WIDGET_TREEBOX", WIDGET_TREEBOX},
    {"WIDGET_SPACER", WIDGET_SPACER},     {"WIDGET_SLIDER", WIDGET_SLIDER},
    {"WIDGET_SCROLL", WIDGET_SCROLL},     {"WIDGET_SPINBOX", WIDGET_SPINBOX},
    {"WIDGET_EDITLINE", WIDGET_EDITLINE}, {"WIDGET_EDITTEXT", WIDGET_EDITTEXT},
    {"WIDGET_UNKNOWN", WIDGET_UNKNOWN},
};

// What WidgetSpriteMaterial renders its material on.
const ExternConstantRow spriteMaterialConstants[] = {
    {"WIDGET_SPRITE_MATERIAL_PRIMITIVE_BOX", 0},
    {"WIDGET_SPRITE_MATERIAL_PRIMITIVE_SPHERE", 1},
    {"WIDGET_SPRITE_MATERIAL_PRIMITIVE_DODECAHEDRON", 2},
};

// The axes a manipulator edits.
const ExternConstantRow manipulatorMaskConstants[] = {
    {"WIDGET_MANIPULATOR_MASK_X", 1},
    {"WIDGET_MANIPULATOR_MASK_Y", 2},
    {"WIDGET_MANIPULATOR_MASK_Z", 4},
    {"WIDGET_MANIPULATOR_MASK_XYZ", 7},
};

} // namespace

// Runs once for each GuiInterpreter made, from add_externs, after the optional screens hook and
// before the engine.gui rows. The order of the rows is part of the interface that saved script
// states and compiled-script caches record, so a row inserted or moved in the middle shifts the
// place of the ones after it.
void addGuiConstants(Interpreter *interpreter) {
    // The table carries no end row and no count is passed, so the length can come only from the
    // array's type: pass the array itself, since a pointer to its first row would lose it. The
    // values are the Gui's own enumerators, so scripts follow a renumbering there once this is
    // rebuilt.
    addExternConstants(interpreter, guiConstants);
}

// Called after the classes Gui and UserInterface and just before addWidgetClass, so the type ids
// precede Widget and its subclasses in the interface.
void addWidgetTypeConstants(Interpreter *interpreter) {
    // The table is laid out in two columns but registers row by row, left then right: WIDGET_VBOX,
    // WIDGET_HBOX, WIDGET_VPANED and so on, with WIDGET_UNKNOWN last.
    addExternConstants(interpreter, widgetTypeConstants);
}

// add_externs does not call this one directly: its place is inside the sprite source group,
// between WidgetSpriteShader and WidgetSpriteMaterial.
void addSpriteMaterialConstants(Interpreter *interpreter) {
    // These values are plain numbers in the table, not enumerators, so a renumbering elsewhere
    // does not reach scripts until the rows are edited too.
    addExternConstants(interpreter, spriteMaterialConstants);
}

// Called between addFlashClass and addManipulatorClasses, so the masks are registered before the
// manipulator classes they serve.
void addManipulatorMaskConstants(Interpreter *interpreter) {
    // Each axis has a bit of its own, so masks combine with a bitwise or: X and Z give 1 | 4 = 5,
    // and all three give 1 | 2 | 4 = 7, the value of the XYZ row. That row has to stay the union
    // of the single axes if their bits change.
    addExternConstants(interpreter, manipulatorMaskConstants);
}
