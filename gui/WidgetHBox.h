/* WidgetHBox: a container that lays its children out from left to right, by the rules of
 * WidgetVBox turned sideways (gui/WidgetVBox.h).
 *
 * Rules of use: those of WidgetVBox.
 */

#pragma once

#include "gui/WidgetVBox.h"

class WidgetHBox : public WidgetVBox {
public:
    explicit WidgetHBox(Gui *gui, int space_x = 0, int space_y = 0);
};
