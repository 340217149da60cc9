/* The registrations of the GUI script module, one function per group, each registering its
 * rows in their order; GuiInterpreter::add_externs calls them in the order of the interface.
 *
 * Rules of use: the classes a group's rows name as results are registered before the first
 * script call that returns one (a base class before the classes derived from it).
 */

#pragma once

class ExternClassBase;
class Gui;
class Interpreter;

// GuiConstants.cpp: the 58 GUI_* constants, the 27 WIDGET_* type ids, the three
// WIDGET_SPRITE_MATERIAL_PRIMITIVE_* and the four WIDGET_MANIPULATOR_MASK_* constants.
void addGuiConstants(Interpreter *interpreter);
void addWidgetTypeConstants(Interpreter *interpreter);
void addSpriteMaterialConstants(Interpreter *interpreter);
void addManipulatorMaskConstants(Interpreter *interpreter);

// GuiClass.cpp: the rows of engine.gui that call the Gui (the library's first 36), bound to
// gui, and the class Gui with its 78 rows.
void addGuiLibraryRows(Interpreter *interpreter, Gui *gui);
void addGuiClass(Interpreter *interpreter);

// GuiUserInterfaces.cpp: the class UserInterface with its 5 rows, after Gui.
void addUserInterfaceClass(Interpreter *interpreter);
// WidgetClass.cpp: the class Widget with its 66 rows; its table, the base of the others.
ExternClassBase *addWidgetClass(Interpreter *interpreter);
// BoxClasses.cpp: WidgetVBox, WidgetHBox, WidgetVPaned, WidgetHPaned, WidgetGridBox,
// WidgetGroupBox, WidgetTabBox, WidgetScrollBox.
void addBoxClasses(Interpreter *interpreter, ExternClassBase *widget);
// WindowClasses.cpp: WidgetWindow and WidgetDialog; the standard dialogs WidgetDialogMessage,
// WidgetDialogFile, WidgetDialogColor and WidgetDialogImage (after the editors), on WidgetDialog.
void addWindowClasses(Interpreter *interpreter, ExternClassBase *widget);
void addDialogClasses(Interpreter *interpreter);
// ValueClasses.cpp: WidgetSpacer, WidgetSlider, WidgetScroll, WidgetSpinBox, WidgetEditLine and
// WidgetEditText (after the tree box).
void addValueClasses(Interpreter *interpreter, ExternClassBase *widget);
// LeafClasses.cpp: WidgetLabel (after the dialogs), then WidgetIcon, WidgetButton,
// WidgetCheckBox, WidgetComboBox, WidgetMenuBar, WidgetMenuBox, WidgetListBox and WidgetTreeBox
// (after the canvas).
void addLabelClass(Interpreter *interpreter, ExternClassBase *widget);
void addButtonClasses(Interpreter *interpreter, ExternClassBase *widget);
// SpriteClasses.cpp: WidgetSprite (41 rows) and WidgetCanvas (73 rows); returns WidgetSprite's
// table, the base of the sprites that draw a source of their own.
ExternClassBase *addSpriteClasses(Interpreter *interpreter, ExternClassBase *widget);
// SpriteSourceClasses.cpp: WidgetSpriteVideo (14 rows), WidgetSpriteShader (2), the material
// primitive constants, WidgetSpriteMaterial (13), WidgetSpriteViewport (19), WidgetSpriteNode
// (21), each based on WidgetSprite's table.
void addSpriteSourceClasses(Interpreter *interpreter, ExternClassBase *sprite);
// FlashClass.cpp: WidgetFlash (32 rows), after the sprites, on Widget's table.
void addFlashClass(Interpreter *interpreter, ExternClassBase *widget);
// ManipulatorClasses.cpp: WidgetManipulator and its translator, rotator and scaler, after the
// mask constants.
void addManipulatorClasses(Interpreter *interpreter, ExternClassBase *widget);
