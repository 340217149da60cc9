/*
 * Gives WidgetVPaned this widget's own type and a zero.
 */
#include "gui/WidgetHPaned.h"

WidgetHPaned::WidgetHPaned(Gui *gui) : WidgetVPaned(WIDGET_HPANED, gui, 0) {}
