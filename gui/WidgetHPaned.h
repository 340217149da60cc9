/* WidgetHPaned: a WidgetVPaned whose children sit side by side, the bar between them running
 * down.
 */

#pragma once

#include "gui/WidgetVPaned.h"

class WidgetHPaned : public WidgetVPaned {
public:
    explicit WidgetHPaned(Gui *gui);
};
