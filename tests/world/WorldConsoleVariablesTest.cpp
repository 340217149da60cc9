// The world's console variables as the console meets them: names, on/off kind, defaults, the
// saved flag and help texts.

#include "tests/support/ConsoleVariables.h"

#include <gtest/gtest.h>

namespace {

// Checks a table of expected console variables against the registered ones, in two passes. The
// first looks up each row by name and compares its value, range, flags and help. The second goes
// the other way and counts the listed names that start with world_, so a variable added without a
// row here is noticed too.
struct VariableCase {
    const char *name;
    int value;
    // Compared character for character, line breaks included, so rewording a help text means
    // changing it here as well.
    const char *help;
};

const VariableCase VARIABLES[] = {
    {"world_threaded", 1,
     "multiple-threaded world update toggle\n0 is not to use multiple-threaded world update\n1 "
     "is to use multiple-threaded world update\n"},
    {"world_show_spatial", 0,
     "show spatial tree\n0 is not to show spatial tree\n1 is to show spatial tree\n"},
    {"world_show_handlers", 0,
     "show node handlers\n0 is not to show nodes handlers\n1 is to show node handlers\n"},
    {"world_show_sectors", 0,
     "show sector nodes\n0 is not to show sector nodes\n1 is to show sector nodes\n"},
    {"world_show_portals", 0,
     "show portal nodes\n0 is not to show portal nodes\n1 is to show portal nodes\n"},
    {"world_show_spacers", 0,
     "show spacer nodes\n0 is not to show spacer nodes\n1 is to show spacer nodes\n"},
    {"world_show_triggers", 0,
     "show trigger nodes\n0 is not to show trigger nodes\n1 is to show trigger nodes\n"},
    {"world_show_occluders", 0,
     "show occluder nodes\n0 is not to show occluder nodes\n1 is to show occluder nodes\n"},
    {"world_show_transforms", 0,
     "show transform nodes\n0 is not to show transform nodes\n1 is to show transform nodes\n"},
    {"world_show_lights", 0,
     "show light nodes\n0 is not to show light nodes\n1 is to show light nodes\n"},
    {"world_show_physicals", 0,
     "show physical nodes\n0 is not to show physical nodes\n1 is to show physical nodes\n"},
    {"world_show_navigations", 0,
     "show navigation nodes\n0 is not to show navigation nodes\n1 is to show navigation nodes\n"},
    {"world_show_obstacles", 0,
     "show obstacle nodes\n0 is not to show obstacle nodes\n1 is to show obstacle nodes\n"},
    {"world_show_sounds", 0,
     "show sound nodes\n0 is not to show sound nodes\n1 is to show sound nodes\n"},
};

TEST(WorldConsoleVariables, OnOffSwitchesSavedInTheConfiguration) {
    for (const VariableCase &c : VARIABLES) {
        ConsoleVariableBool &variable = consoleVariable<ConsoleVariableBool>(c.name);
        // This reads the value held now, which is the default only while nothing earlier in the
        // process has changed it.
        EXPECT_EQ(*variable.get(), c.value) << c.name;
        EXPECT_EQ(variable.getMin(), 0) << c.name;
        EXPECT_EQ(variable.getMax(), 1) << c.name;
        EXPECT_EQ(variable.getFlags(), 1) << c.name;
        EXPECT_STREQ(variable.getHelp(), c.help) << c.name;
    }
    int listed = 0;
    // rfind with position 0 can match only at the start of the name, so world_threaded adds 1 and
    // a name with world_ further in adds 0.
    for (const std::string &name : listedVariableNames())
        listed += name.rfind("world_", 0) == 0;
    // One for each row of VARIABLES; a new world_ variable needs both a row and a higher count.
    EXPECT_EQ(listed, 14);
}

} // namespace
