/*
 * Gives WidgetVBox the horizontal box's type, alignment set and spacing.
 */
#include "gui/WidgetHBox.h"

#include "gui/Gui.h"

WidgetHBox::WidgetHBox(Gui *gui, int space_x, int space_y)
    : WidgetVBox(WIDGET_HBOX, gui, space_x, space_y,
                 {0, GUI_ALIGN_TOP, GUI_ALIGN_BOTTOM, GUI_ALIGN_RIGHT, 1}) {}
