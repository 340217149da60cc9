// Attachments between widgets of every kind that the GUI builds and the widgets that hold a
// value (slider, spin box, edit line), the check box and the grid box, made from either side
// and ended by deleting either side first: the survivor keeps no record of the deleted widget,
// so its value exchange, its enabling, its layout and its own end touch only live widgets
// (the test build's AddressSanitizer stops at the first dangling one).

#include "gui/Gui.h"
#include "gui/WidgetButton.h"
#include "gui/WidgetCanvas.h"
#include "gui/WidgetCheckBox.h"
#include "gui/WidgetComboBox.h"
#include "gui/WidgetDialog.h"
#include "gui/WidgetEditLine.h"
#include "gui/WidgetEditText.h"
#include "gui/WidgetGridBox.h"
#include "gui/WidgetGroupBox.h"
#include "gui/WidgetHBox.h"
#include "gui/WidgetHPaned.h"
#include "gui/WidgetIcon.h"
#include "gui/WidgetLabel.h"
#include "gui/WidgetListBox.h"
#include "gui/WidgetMenuBar.h"
#include "gui/WidgetMenuBox.h"
#include "gui/WidgetScroll.h"
#include "gui/WidgetScrollBox.h"
#include "gui/WidgetSlider.h"
#include "gui/WidgetSpacer.h"
#include "gui/WidgetSpinBox.h"
#include "gui/WidgetSprite.h"
#include "gui/WidgetTabBox.h"
#include "gui/WidgetTreeBox.h"
#include "gui/WidgetVBox.h"
#include "gui/WidgetVPaned.h"
#include "gui/WidgetWindow.h"
#include "tests/support/FixedFontGui.h"
#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

using MakeWidget = std::function<std::unique_ptr<Widget>(Gui *)>;

template <class W>
MakeWidget maker() {
    return [](Gui *gui) { return std::unique_ptr<Widget>(std::make_unique<W>(gui)); };
}

struct Kind {
    const char *name;
    MakeWidget make;
};

const Kind EVERY_KIND[] = {
    {"vbox", maker<WidgetVBox>()},         {"hbox", maker<WidgetHBox>()},
    {"vpaned", maker<WidgetVPaned>()},     {"hpaned", maker<WidgetHPaned>()},
    {"gridbox", maker<WidgetGridBox>()},   {"groupbox", maker<WidgetGroupBox>()},
    {"tabbox", maker<WidgetTabBox>()},     {"scrollbox", maker<WidgetScrollBox>()},
    {"window", maker<WidgetWindow>()},     {"dialog", maker<WidgetDialog>()},
    {"label", maker<WidgetLabel>()},       {"sprite", maker<WidgetSprite>()},
    {"canvas", maker<WidgetCanvas>()},     {"icon", maker<WidgetIcon>()},
    {"button", maker<WidgetButton>()},     {"checkbox", maker<WidgetCheckBox>()},
    {"combobox", maker<WidgetComboBox>()}, {"menubar", maker<WidgetMenuBar>()},
    {"menubox", maker<WidgetMenuBox>()},   {"listbox", maker<WidgetListBox>()},
    {"treebox", maker<WidgetTreeBox>()},   {"spacer", maker<WidgetSpacer>()},
    {"slider", maker<WidgetSlider>()},     {"scroll", maker<WidgetScroll>()},
    {"spinbox", maker<WidgetSpinBox>()},   {"editline", maker<WidgetEditLine>()},
    {"edittext", maker<WidgetEditText>()},
};

// What a survivor does with its attachments: exchange its value, pass on its enabling, lay
// out and draw.
void useAttachments(Gui &gui, Widget &widget) {
    if (auto *slider = dynamic_cast<WidgetSlider *>(&widget))
        slider->setValue(slider->getValue() + 1);
    if (auto *spin = dynamic_cast<WidgetSpinBox *>(&widget))
        spin->setValue(spin->getValue() + 1);
    if (auto *line = dynamic_cast<WidgetEditLine *>(&widget))
        line->setText("7");
    widget.setEnabled(0);
    widget.setEnabled(1);
    gui.addChild(&widget, GUI_ALIGN_OVERLAP);
    gui.render(5, 5, 0, 0);
    gui.removeChild(&widget);
}

TEST(WidgetAttach, EitherSideOfEveryKindGoesFirst) {
    LogRecorder log; // value exchanges with kinds that take none are reported
    FixedFontGui gui;
    gui.setSize(200, 100);
    const Kind partners[] = {{"slider", maker<WidgetSlider>()},
                             {"spinbox", maker<WidgetSpinBox>()},
                             {"editline", maker<WidgetEditLine>()},
                             {"checkbox", maker<WidgetCheckBox>()},
                             {"gridbox", maker<WidgetGridBox>()}};
    for (const Kind &kind : EVERY_KIND) {
        for (const Kind &partner : partners) {
            for (int from_kind : {0, 1}) {
                for (int kind_first : {0, 1}) {
                    SCOPED_TRACE(std::string(kind.name) + " with " + partner.name +
                                 (from_kind ? ", attached by it" : ", attached to it") +
                                 (kind_first ? ", deleted first" : ", deleted last"));
                    std::unique_ptr<Widget> a = kind.make(&gui), b = partner.make(&gui);
                    if (from_kind)
                        a->addAttach(b.get());
                    else
                        b->addAttach(a.get());
                    std::unique_ptr<Widget> &gone = kind_first ? a : b;
                    std::unique_ptr<Widget> &kept = kind_first ? b : a;
                    gone.reset();
                    EXPECT_EQ(kept->getNumAttaches(), 0);
                    if (auto *box = dynamic_cast<WidgetCheckBox *>(kept.get()))
                        EXPECT_TRUE(box->getGroup().empty());
                    useAttachments(gui, *kept);
                }
            }
        }
    }
    EXPECT_EQ(gui.getNumChilds(), 0);
}

} // namespace
