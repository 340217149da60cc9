// Property: reads through the chain, the own bit of every setter (the 1e-6 margins, vec3's w),
// options, hidden entries and their conditions, indices outside the lists, the index caches
// shared by the instances of one library property, and inherit, clone, clear and deletion.

#include "tests/world/PropertyLibrary.h"

#include <climits>
#include <functional>
#include <thread>

namespace {

TEST(PropertyChain, InstanceWithoutOverridesReadsItsLibraryProperty) {
    PropertyLibrary library;
    Property *wall = library["wall"];
    OwnedProperty instance(wall);

    // Three zero bytes are the empty state: no options, no states, no parameters.
    EXPECT_EQ(stateBytes(instance.get()), (std::vector<unsigned char>{0, 0, 0}));
    EXPECT_EQ(worldText(instance.get()), "<property/>");
    EXPECT_EQ(instance->getDefiningProperty(), wall);
    EXPECT_STREQ(instance->getName(), "wall");
    EXPECT_EQ(instance->getParent(), wall);

    EXPECT_EQ(instance->getNumParameters(), 12);
    EXPECT_STREQ(instance->getParameterName(ROUGH), "rough");
    EXPECT_EQ(instance->getParameterFloat(FRICTION), 0.75f);
    EXPECT_EQ(instance->getParameterFloat(ROUGH), 0.1f);
    EXPECT_EQ(instance->getParameterInt(COUNT), 3);
    EXPECT_EQ(instance->getParameterIntMinValue(COUNT), -5);
    EXPECT_EQ(instance->getParameterIntMaxValue(COUNT), 10);
    EXPECT_EQ(instance->getParameterDouble(MASS), 2.5);
    EXPECT_EQ(instance->getParameterToggle(VISIBLE), 1);
    EXPECT_EQ(instance->getParameterSwitch(SHAPE), 1);
    EXPECT_STREQ(instance->getParameterSwitchItem(SHAPE, 1), "sphere");
    EXPECT_STREQ(instance->getParameterString(TEXTURE), "rock.png");
    EXPECT_EQ(instance->getParameterStringFile(TEXTURE), 1);
    // Asking a parameter that is not a string for its file flag gives 0 instead of failing.
    EXPECT_EQ(instance->getParameterStringFile(COUNT), 0);
    EXPECT_EQ(instance->getParameterColor(TINT).z, 0.25f);
    // "offset" is a three-component parameter, yet it can be read as a vec4, with 1 in the fourth
    // component.
    EXPECT_EQ(instance->getParameterVec4(OFFSET).w, 1.0f);
    EXPECT_EQ(instance->getParameterVec3(OFFSET).z, 3.0f);
    EXPECT_EQ(instance->getParameterVec4(PLANE).w, -2.0f);
    EXPECT_EQ(instance->getIntersection(), 0);
    EXPECT_EQ(instance->getCollision(), 1);

    EXPECT_EQ(instance->getNumStates(), 3);
    EXPECT_EQ(instance->getState(MODE), 1);
    EXPECT_EQ(instance->getStateType(MODE), Property::STATE_SWITCH);
    EXPECT_EQ(instance->getStateSwitchNumItems(MODE), 3);
    EXPECT_STREQ(instance->getStateSwitchItem(MODE, 2), "high");
}

// The defining property is the nearest one with options, states or parameters of its own.
TEST(PropertyChain, DefiningPropertyIsTheNearestThatDefinesSomething) {
    PropertyLibrary library;
    OwnedProperty of_plain(library["plain"]);
    OwnedProperty of_base(library["base"]);
    // "plain" defines nothing itself, so the search passes over it and stops at its parent "wall",
    // both from an instance and from "plain" itself.
    EXPECT_EQ(of_plain->getDefiningProperty(), library["wall"]);
    EXPECT_EQ(library["plain"]->getDefiningProperty(), library["wall"]);
    EXPECT_EQ(of_base->getDefiningProperty(), library["base"]);

    // When nothing in the chain defines anything, the search ends at the root and returns that,
    // never null.
    Property root;
    EXPECT_EQ(root.getDefiningProperty(), &root);
    OwnedProperty of_empty_root(&root);
    EXPECT_EQ(of_empty_root->getDefiningProperty(), &root);

    // One differing option is enough to make the instance its own defining property.
    of_plain->setCollision(0);
    EXPECT_EQ(of_plain->getDefiningProperty(), of_plain.get());
}

TEST(PropertyChain, NamesComeFromTheNearestNamedProperty) {
    PropertyLibrary library;
    OwnedProperty instance(library["plain"]);
    EXPECT_STREQ(instance->getName(), "plain");

    // A clone becomes a sibling of its source, not a child. Without a name of its own it therefore
    // reads the name of the shared parent, "base", and not "wall".
    Property *unnamed_clone = library["wall"]->clone();
    EXPECT_STREQ(unnamed_clone->getName(), "base");
    Property *named_clone = library["wall"]->clone("wall2");
    EXPECT_STREQ(named_clone->getName(), "wall2");
    delete unnamed_clone;
    delete named_clone;

    Property root;
    // With no name anywhere in the chain the result is an empty string, not null, unlike the
    // lookups of entry names by a bad index.
    EXPECT_STREQ(root.getName(), "");
    root.setName("solo");
    EXPECT_STREQ(root.getName(), "solo");
}

struct SetCase {
    const char *title;
    std::function<void(Property *)> set;
    // "<property/>" stands for nothing own; the loop also derives from it which property must be
    // the defining one.
    const char *world; // what the instance writes afterwards: its own entries
};

// Each setter on an instance of "wall": the same value within the margin leaves no own list,
// a different one makes a full copy of the list with one own entry.
TEST(PropertySetters, OwnBitByComparisonWithTheParent) {
    // The margin is probed from both sides: 5e-7 is half of it and must count as equal, 1e-5 is
    // ten times it and must count as different. Both steps are large enough for a float near 1 to
    // hold. Ints, toggles, switches and strings compare exactly, so "rock.PNG" differs from
    // "rock.png".
    const SetCase cases[] = {
        {"float within 1e-6", [](Property *p) { p->setParameterFloat(FRICTION, 0.75f + 5e-7f); },
         "<property/>"},
        {"float past 1e-6", [](Property *p) { p->setParameterFloat(FRICTION, 0.75f + 1e-5f); },
         "<property><parameter name=\"friction\">0.75001</parameter></property>"},
        {"double within 1e-6", [](Property *p) { p->setParameterDouble(MASS, 2.5 + 5e-7); },
         "<property/>"},
        {"double past 1e-6", [](Property *p) { p->setParameterDouble(MASS, 2.5 + 1e-5); },
         "<property><parameter name=\"mass\">2.50001</parameter></property>"},
        {"int equal", [](Property *p) { p->setParameterInt(COUNT, 3); }, "<property/>"},
        {"int different", [](Property *p) { p->setParameterInt(COUNT, 4); },
         "<property><parameter name=\"count\">4</parameter></property>"},
        {"toggle equal", [](Property *p) { p->setParameterToggle(VISIBLE, 1); }, "<property/>"},
        {"toggle different", [](Property *p) { p->setParameterToggle(VISIBLE, 0); },
         "<property><parameter name=\"visible\">0</parameter></property>"},
        {"switch equal", [](Property *p) { p->setParameterSwitch(SHAPE, 1); }, "<property/>"},
        {"switch different", [](Property *p) { p->setParameterSwitch(SHAPE, 0); },
         "<property><parameter name=\"shape\">0</parameter></property>"},
        {"string equal", [](Property *p) { p->setParameterString(TEXTURE, "rock.png"); },
         "<property/>"},
        {"string different", [](Property *p) { p->setParameterString(TEXTURE, "rock.PNG"); },
         "<property><parameter name=\"texture\">rock.PNG</parameter></property>"},
        {"color w within 1e-6",
         [](Property *p) { p->setParameterColor(TINT, vec4(1.0f, 0.5f, 0.25f, 1.0f + 5e-7f)); },
         "<property/>"},
        {"color w past 1e-6",
         [](Property *p) { p->setParameterColor(TINT, vec4(1.0f, 0.5f, 0.25f, 1.0f + 1e-5f)); },
         "<property><parameter name=\"tint\">1 0.5 0.25 1.00001</parameter></property>"},
        {"vec4 equal", [](Property *p) { p->setParameterVec4(PLANE, vec4(0, 0, 1, -2)); },
         "<property/>"},
        {"vec4 x past 1e-6", [](Property *p) { p->setParameterVec4(PLANE, vec4(1e-5f, 0, 1, -2)); },
         "<property><parameter name=\"plane\">1e-05 0 1 -2</parameter></property>"},
        {"vec3 equal", [](Property *p) { p->setParameterVec3(OFFSET, vec3(1, 2, 3)); },
         "<property/>"},
        {"vec3 z past 1e-6", [](Property *p) { p->setParameterVec3(OFFSET, vec3(1, 2, 3.0001f)); },
         "<property><parameter name=\"offset\">1 2 3.0001</parameter></property>"},
        {"state toggle equal", [](Property *p) { p->setState(LIT, 1); }, "<property/>"},
        {"state toggle different", [](Property *p) { p->setState(LIT, 0); },
         "<property><state name=\"lit\">0</state></property>"},
        {"state switch different", [](Property *p) { p->setState(MODE, 2); },
         "<property><state name=\"mode\">2</state></property>"},
    };
    for (const SetCase &c : cases) {
        SCOPED_TRACE(c.title);
        // A new library and instance for each row, so that an own entry left by one setter cannot
        // show up in the text of the next.
        PropertyLibrary library;
        OwnedProperty instance(library["wall"]);
        c.set(instance.get());
        EXPECT_EQ(worldText(instance.get()), c.world);
        bool own = std::string(c.world) != "<property/>";
        // Checks the same fact by another path: an instance left without own entries must be
        // passed over in favour of "wall", not kept as an empty definer.
        EXPECT_EQ(instance->getDefiningProperty(), own ? instance.get() : library["wall"]);
        // An own list is a full copy: every index still names the same entry.
        EXPECT_EQ(instance->getNumParameters(), 12);
        EXPECT_STREQ(instance->getParameterName(ROUGH), "rough");
        EXPECT_EQ(instance->getNumStates(), 3);
        EXPECT_STREQ(instance->getStateName(GLOW), "glow");
    }
}

TEST(PropertySetters, ListCollapsesWhenTheLastOwnValueMatchesAgain) {
    PropertyLibrary library;
    OwnedProperty instance(library["wall"]);
    instance->setParameterFloat(FRICTION, 0.9f);
    instance->setParameterInt(COUNT, 9);
    EXPECT_EQ(instance->getParameterFloat(FRICTION), 0.9f);
    EXPECT_EQ(instance->getDefiningProperty(), instance.get());

    // Setting the parent's value again clears only the own bit of "friction". The list has to
    // stay, because "count" still has its own 9.
    instance->setParameterFloat(FRICTION, 0.75f);
    EXPECT_EQ(worldText(instance.get()),
              "<property><parameter name=\"count\">9</parameter></property>");
    // The last own entry goes, and the list with it. The instance then reads through "wall" again
    // and saves as three zeros, just like a fresh one.
    instance->setParameterInt(COUNT, 3);
    EXPECT_EQ(worldText(instance.get()), "<property/>");
    EXPECT_EQ(stateBytes(instance.get()), (std::vector<unsigned char>{0, 0, 0}));
    EXPECT_EQ(instance->getDefiningProperty(), library["wall"]);
    EXPECT_EQ(instance->getParameterFloat(FRICTION), 0.75f);
}

// A value equal to what the library gives is inherited, so a later change of the library
// shows through; an own value stays.
TEST(PropertySetters, InheritedValuesFollowTheLibrary) {
    PropertyLibrary library;
    OwnedProperty same(library["wall"]);
    OwnedProperty own(library["wall"]);
    same->setParameterInt(COUNT, 3);
    own->setParameterInt(COUNT, 5);
    // "wall" has parameters of its own but does not define "count", so the 8 set on "base" must
    // show through it as well as through the instance with no list. Only the instance that owns 5
    // keeps its value.
    library["base"]->setParameterInt(COUNT, 8);
    EXPECT_EQ(same->getParameterInt(COUNT), 8);
    EXPECT_EQ(own->getParameterInt(COUNT), 5);
    EXPECT_EQ(library["wall"]->getParameterInt(COUNT), 8);
}

TEST(PropertySetters, Vec3IsKeptWithWOneAndComparedWithoutIt) {
    PropertyLibrary library;
    OwnedProperty instance(library["base"]);
    instance->setParameterVec3(OFFSET, vec3(4, 5, 6));
    const vec4 &stored = instance->getParameterVec4(OFFSET);
    EXPECT_EQ(stored.x, 4.0f);
    EXPECT_EQ(stored.y, 5.0f);
    EXPECT_EQ(stored.z, 6.0f);
    // The setter takes three components and fills the fourth with 1.
    EXPECT_EQ(stored.w, 1.0f);

    // The parent's fourth component differs; the three that count are equal.
    library["base"]->setParameterVec4(OFFSET, vec4(1, 2, 3, 7));
    OwnedProperty other(library["base"]);
    // The stored value would be 1, 2, 3, 1 against the parent's 1, 2, 3, 7. As the fourth
    // component is ignored, no own entry is made, and the read below still finds the parent's 7.
    other->setParameterVec3(OFFSET, vec3(1, 2, 3));
    EXPECT_EQ(worldText(other.get()), "<property/>");
    EXPECT_EQ(other->getParameterVec4(OFFSET).w, 7.0f);
}

TEST(PropertyOptions, InstanceDefinesAnOptionOnlyWhileItDiffers) {
    PropertyLibrary library;
    OwnedProperty instance(library["base"]);
    EXPECT_EQ(instance->getIntersection(), 1);

    instance->setIntersection(0);
    EXPECT_EQ(instance->getIntersection(), 0);
    EXPECT_EQ(instance->getDefiningProperty(), instance.get());
    EXPECT_EQ(worldText(instance.get()), "<property><options intersection=\"0\"/></property>");
    // Reads as: options present, a record follows, bit 0 (intersection), value 0, end of options,
    // no states, no parameters.
    EXPECT_EQ(stateBytes(instance.get()), (std::vector<unsigned char>{1, 1, 0, 0, 0, 0, 0}));

    instance->setIntersection(1);
    EXPECT_EQ(instance->getDefiningProperty(), library["base"]);
    EXPECT_EQ(worldText(instance.get()), "<property/>");

    // An option the instance does not define follows its chain.
    OwnedProperty of_plain(library["plain"]);
    EXPECT_EQ(of_plain->getIntersection(), 0);
    // "plain" lies between the instance and "wall" and does not define the option, so the change
    // must be seen across two levels.
    library["wall"]->setIntersection(1);
    EXPECT_EQ(of_plain->getIntersection(), 1);
}

TEST(PropertyOptions, BitsAMaskCannotHoldReadZeroAndAreNotSet) {
    PropertyLibrary library;
    OwnedProperty instance(library["base"]);
    // Shifting a 32-bit value by a negative count or by 32 and more is undefined in C++, so such
    // bits have to be turned away before any shift. The two extremes also catch a range check that
    // overflows.
    for (int bit : {-1, 32, 40, INT_MAX, INT_MIN}) {
        SCOPED_TRACE(bit);
        instance->set_option(bit, 1);
        EXPECT_EQ(instance->get_option(bit), 0);
    }
    EXPECT_EQ(stateBytes(instance.get()), (std::vector<unsigned char>{0, 0, 0}));
    // Bit 31 is the sign bit of an int. It must still read back as 1, not as a negative number.
    instance->set_option(31, 1);
    EXPECT_EQ(instance->get_option(31), 1);
}

struct HiddenCase {
    const char *title;
    std::function<void(Property *)> change;
    // The three numbers are the expected results of the hidden queries, so 1 means hidden, the
    // reverse of "shows".
    int sparks; // "sparks" shows while mode is 0 or 2 and lit is 1
    int debris; // "debris" shows while collision is 0
    int glow;   // "glow" shows while intersection is 1
};

// Conditions are tested against the instance's own values; the hidden mark alone hides.
TEST(PropertyHidden, ConditionsOnOptionsAndStates) {
    // As loaded, mode is 1, lit is 1 and both options are 1: "sparks" and "debris" are hidden and
    // "glow" is visible. The values listed for one state are alternatives, while conditions on
    // different states must all hold. Mode 0 with lit 0 therefore still hides "sparks", although
    // mode alone would pass.
    const HiddenCase cases[] = {
        {"as loaded", [](Property *) {}, 1, 1, 0},
        {"mode 2", [](Property *p) { p->setState(MODE, 2); }, 0, 1, 0},
        {"mode 0, lit 0",
         [](Property *p) {
             p->setState(MODE, 0);
             p->setState(LIT, 0);
         },
         1, 1, 0},
        {"collision 0", [](Property *p) { p->setCollision(0); }, 1, 0, 0},
        {"intersection 0", [](Property *p) { p->setIntersection(0); }, 1, 1, 1},
    };
    for (const HiddenCase &c : cases) {
        SCOPED_TRACE(c.title);
        PropertyLibrary library;
        OwnedProperty instance(library["base"]);
        c.change(instance.get());
        EXPECT_EQ(instance->isParameterHidden(SPARKS), c.sparks);
        EXPECT_EQ(instance->isParameterHidden(DEBRIS), c.debris);
        EXPECT_EQ(instance->isStateHidden(GLOW), c.glow);
        // "count" and "lit" serve as controls: they stay visible whatever the row changes.
        EXPECT_EQ(instance->isParameterHidden(COUNT), 0);
        EXPECT_EQ(instance->isStateHidden(LIT), 0);
    }
    PropertyLibrary library;
    OwnedProperty of_wall(library["wall"]);
    EXPECT_EQ(of_wall->isParameterHidden(ROUGH), 1);
    // "wall" turns intersection off, so the condition of "glow" already fails through the
    // inherited option, without any change on the instance.
    EXPECT_EQ(of_wall->isStateHidden(GLOW), 1);
}

// Conditions keep values and state indices whole: a switch item past 127, a state past 127.
TEST(PropertyHidden, ConditionsBeyondEightBits) {
    std::string text = "<properties><property name=\"many\">";
    for (int i = 0; i < 130; i++)
        text += "<state name=\"s" + std::to_string(i) + "\" type=\"switch\">0</state>";
    // "late" depends on the state with index 129, which a signed byte would turn into -127. "wide"
    // depends on the value 300, which eight bits would cut to 44.
    text += "<parameter name=\"late\" s129=\"3\">1</parameter>";
    text += "<parameter name=\"wide\" s0=\"300\">1</parameter>";
    text += "</property></properties>";
    PropertyLibrary library(text.c_str());
    OwnedProperty instance(library["many"]);
    EXPECT_EQ(instance->isParameterHidden(0), 1);
    EXPECT_EQ(instance->isParameterHidden(1), 1);
    instance->setState(129, 3);
    instance->setState(0, 300);
    EXPECT_EQ(instance->isParameterHidden(0), 0);
    EXPECT_EQ(instance->isParameterHidden(1), 0);
    // 44 is what remains of 300 in eight bits. If the condition were stored cut down, this value
    // would satisfy it and "wide" would show.
    instance->setState(0, 300 - 256);
    EXPECT_EQ(instance->isParameterHidden(1), 1);
}

// Indices outside the nearest list read the not-found defaults and set nothing.
TEST(PropertyIndices, OutsideTheNearestListReadDefaults) {
    PropertyLibrary library;
    // A root with no lists at all covers the case where the search up the chain finds nothing,
    // next to the instance whose nearest list does exist.
    Property bare;
    OwnedProperty instance(library["wall"]);
    for (Property *property : {instance.get(), &bare}) {
        // The second index is the first one past the parameters: 0 for the empty root, 12 for the
        // instance. With only three states, 12 is outside that list too.
        for (int num : {-1, property == &bare ? 0 : 12, 1000, INT_MIN, INT_MAX}) {
            SCOPED_TRACE(num);
            EXPECT_EQ(property->getStateName(num), nullptr);
            EXPECT_EQ(property->getStateType(num), -1);
            EXPECT_EQ(property->isStateHidden(num), 0);
            EXPECT_EQ(property->getState(num), 0);
            EXPECT_EQ(property->getStateSwitchNumItems(num), 0);
            EXPECT_EQ(property->getStateSwitchItem(num, 0), nullptr);
            EXPECT_EQ(property->getParameterName(num), nullptr);
            EXPECT_EQ(property->getParameterType(num), -1);
            EXPECT_EQ(property->isParameterHidden(num), 0);
            EXPECT_EQ(property->getParameterInt(num), 0);
            EXPECT_EQ(property->getParameterIntMinValue(num), 0);
            // The default range is 0 to 1, not 0 to 0, for int, float and double alike.
            EXPECT_EQ(property->getParameterIntMaxValue(num), 1);
            EXPECT_EQ(property->getParameterFloat(num), 0.0f);
            EXPECT_EQ(property->getParameterFloatMaxValue(num), 1.0f);
            EXPECT_EQ(property->getParameterDouble(num), 0.0);
            EXPECT_EQ(property->getParameterDoubleMaxValue(num), 1.0);
            EXPECT_EQ(property->getParameterSliderLog10(num), 0);
            EXPECT_EQ(property->getParameterStringFile(num), 0);
            EXPECT_EQ(property->getParameterString(num), nullptr);
            EXPECT_EQ(property->getParameterSwitchItem(num, 0), nullptr);
            EXPECT_EQ(property->getParameterVec4(num).w, 0.0f);
            EXPECT_EQ(property->getParameterVec3(num).x, 0.0f);
            // The setters get the same bad indices. Had one of them written something, the
            // instance would no longer save as empty below, or the root would report entries.
            property->setState(num, 5);
            property->setParameterInt(num, 5);
            property->setParameterString(num, "x");
            property->setParameterVec3(num, vec3(1, 2, 3));
        }
    }
    EXPECT_EQ(worldText(instance.get()), "<property/>");
    EXPECT_EQ(bare.getNumStates(), 0);
    EXPECT_EQ(bare.getNumParameters(), 0);
    // Item numbers have a range of their own: "shape" has items 0 and 1 and "mode" has 0 to 2, so
    // one past the end and -1 both give null.
    EXPECT_EQ(instance->getParameterSwitchItem(SHAPE, 2), nullptr);
    EXPECT_EQ(instance->getParameterSwitchItem(SHAPE, -1), nullptr);
    EXPECT_EQ(instance->getStateSwitchItem(MODE, 3), nullptr);
    EXPECT_EQ(instance->findParameter(nullptr), -1);
    // Names are matched with regard to case, and a null name is simply not found.
    EXPECT_EQ(instance->findParameter("Friction"), -1);
    EXPECT_EQ(instance->findParameter("friction"), FRICTION);
}

// The cache belongs to the property holding the nearest list: a second name asked in the slot
// of a first one answers with the first one's index, which shows whose cache was used.
TEST(PropertyCache, InstancesOfOneLibraryPropertyShareItsCache) {
    PropertyLibrary library;
    OwnedProperty first(library["plain"]);
    OwnedProperty second(library["wall"]);
    // The order of these calls matters. The first one stores the index of "friction" in the cache
    // of "wall", which holds the nearest list for both instances. The second asks for another name
    // in the same slot and gets the stored index, so callers must tie a slot to one name.
    EXPECT_EQ(first->find_parameter_cached("friction", Property::SLOT_FRICTION), FRICTION);
    EXPECT_EQ(second->find_parameter_cached("rough", Property::SLOT_FRICTION), FRICTION);
    // A failed search is remembered too: after "occlusion" has stored -1, even the existing
    // "rough" is reported missing in that slot.
    EXPECT_EQ(second->find_parameter_cached("occlusion", Property::SLOT_OCCLUSION), -1);
    EXPECT_EQ(first->find_parameter_cached("rough", Property::SLOT_OCCLUSION), -1);

    // An instance with a list of its own fills its own cache.
    OwnedProperty own(library["wall"]);
    own->setParameterFloat(FRICTION, 0.1f);
    // The slot was already filled in the cache of "wall", yet the right index comes back, because
    // the instance now holds the nearest list and starts with an empty cache.
    EXPECT_EQ(own->find_parameter_cached("rough", Property::SLOT_FRICTION), ROUGH);
    // The base's cache is its own too.
    EXPECT_EQ(library["base"]->find_parameter_cached("count", Property::SLOT_FRICTION), COUNT);

    EXPECT_EQ(first->find_state_cached("mode", Property::SLOT_RESTITUTION), MODE);
    EXPECT_EQ(second->find_state_cached("lit", Property::SLOT_RESTITUTION), MODE);
    // The friction slot was used above for parameters only; a state lookup in it still finds
    // "lit", so the two kinds of lookup do not share entries.
    EXPECT_EQ(second->find_state_cached("lit", Property::SLOT_FRICTION), LIT);

    // Slots no caller uses are answered without a cache.
    for (int slot : {-1, 1000000, INT_MAX}) {
        // With a slot out of range the name is searched directly, so the answer is right for the
        // name asked and nothing is stored.
        EXPECT_EQ(first->find_parameter_cached("rough", slot), ROUGH);
        EXPECT_EQ(first->find_state_cached("glow", slot), GLOW);
    }
}

TEST(PropertyCache, ConcurrentLookupsAgree) {
    PropertyLibrary library;
    std::vector<std::unique_ptr<OwnedProperty>> instances;
    // Half the instances hang on "wall" and half on "plain", and all reach the same list, so the
    // four threads meet in a single cache.
    for (int i = 0; i < 16; i++)
        instances.push_back(std::make_unique<OwnedProperty>(library[i % 2 ? "wall" : "plain"]));
    const char *names[] = {"friction", "rough", "occlusion"};
    const int expected[] = {FRICTION, ROUGH, -1};
    std::vector<std::thread> threads;
    // One counter per thread, sized before the threads start and read after they are joined, so
    // the counting needs no lock.
    std::vector<int> wrong(4, 0);
    for (int t = 0; t < 4; t++) {
        // The thread number is captured by value because the loop changes it while earlier threads
        // run; the rest is shared by reference and outlives them through the joins.
        threads.emplace_back([&, t] {
            for (int round = 0; round < 200; round++) {
                for (auto &instance : instances) {
                    // A slot goes with the same name in all threads, so whichever thread fills it
                    // first, the others must read the same index, including the -1 for
                    // "occlusion".
                    for (int slot = 0; slot < 3; slot++) {
                        if ((*instance)->find_parameter_cached(names[slot], slot) != expected[slot])
                            wrong[t]++;
                    }
                }
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

TEST(PropertyTree, InheritCloneAndTheChildrenRegistry) {
    PropertyLibrary library;
    Property *base = library["base"];
    Property *wall = library["wall"];
    // The count is taken first because "base" already has children from the library; the checks
    // below are relative to it. A new child goes to the end, at the old count.
    int before = base->getNumChilds();

    Property *child = base->inherit("child");
    EXPECT_EQ(child->getParent(), base);
    EXPECT_EQ(base->getNumChilds(), before + 1);
    EXPECT_EQ(base->getChild(before), child);
    EXPECT_EQ(base->getChild(before + 1), nullptr);
    EXPECT_EQ(base->getChild(-1), nullptr);
    EXPECT_TRUE(child->isEditable());
    EXPECT_FALSE(child->isHidden());
    EXPECT_EQ(stateBytes(child), (std::vector<unsigned char>{0, 0, 0}));

    // A clone has the same parent and copies of every entry with its own bits.
    Property *copy = wall->clone("wall2");
    EXPECT_EQ(copy->getParent(), base);
    EXPECT_EQ(base->getNumChilds(), before + 2);
    EXPECT_EQ(copy->isEditable(), wall->isEditable());
    // Equal text shows that the clone has the same own entries as "wall", not merely the same
    // readable values.
    EXPECT_EQ(worldText(copy), worldText(wall));
    EXPECT_EQ(copy->getParameterFloat(FRICTION), 0.75f);
    EXPECT_EQ(copy->isParameterHidden(ROUGH), 1);
    // The clone's lists are its own, so changing them must leave the source alone.
    copy->setParameterFloat(FRICTION, 0.5f);
    EXPECT_EQ(wall->getParameterFloat(FRICTION), 0.75f);

    Property *root_copy = base->clone();
    // Cloning a root gives another root, which enters no registry and has to be deleted by its
    // holder.
    EXPECT_EQ(root_copy->getParent(), nullptr);
    EXPECT_EQ(root_copy->getParameterInt(COUNT), 3);
    delete root_copy;

    // Clearing leaves the registry of the parent; so does deleting.
    copy->clear();
    EXPECT_EQ(copy->getParent(), nullptr);
    EXPECT_EQ(base->getNumChilds(), before + 1);
    EXPECT_STREQ(copy->getName(), "");
    // With no parent and no options left, intersection reads its default of 1.
    EXPECT_EQ(copy->getIntersection(), 1);
    EXPECT_EQ(copy->getNumParameters(), 0);
    // The cleared copy has already left the registry, so deleting it must not lower the count
    // again; only deleting the child brings it back to the starting number.
    delete copy;
    delete child;
    EXPECT_EQ(base->getNumChilds(), before);
}

// The children of a deleted property keep their own lists and become roots, never pointing
// at freed memory.
TEST(PropertyTree, DeletingAParentDetachesItsChildren) {
    PropertyLibrary library;
    Property *parent = library["wall"]->inherit("temporary");
    Property *own = parent->inherit();
    Property *inheriting = parent->inherit();
    // This gives one child a full list of 12 parameters before the parent goes, while its sibling
    // keeps relying on the chain.
    own->setParameterInt(COUNT, 6);
    delete parent;
    EXPECT_EQ(own->getParent(), nullptr);
    EXPECT_EQ(inheriting->getParent(), nullptr);
    EXPECT_EQ(own->getParameterInt(COUNT), 6);
    EXPECT_EQ(own->getNumParameters(), 12);
    // The sibling had nothing of its own, so without a parent it has no parameters, and its
    // intersection falls back to 1 where "wall" gave 0.
    EXPECT_EQ(inheriting->getNumParameters(), 0);
    EXPECT_EQ(inheriting->getIntersection(), 1);
    // A parent does not own its children: they outlive it and must be deleted separately.
    delete own;
    delete inheriting;
}

TEST(PropertyTree, PropertiesComeFromThePool) {
    // The object count covers the whole process, so the checks use the difference from this
    // starting value.
    int before = Property::getNumObjects();
    {
        PropertyLibrary library;
        EXPECT_EQ(Property::getNumObjects(), before + 3);
        std::vector<Property *> instances;
        for (int i = 0; i < 300; i++)
            instances.push_back(library["wall"]->inherit());
        EXPECT_EQ(Property::getNumObjects(), before + 303);
        // 300 more objects must not fit in fewer than three chunks, which makes the pool grow
        // during the test.
        EXPECT_GE(Property::getNumChunks(), 3);
        for (Property *instance : instances)
            delete instance;
        // The child left is "plain"; all 300 instances have taken themselves out of the registry.
        EXPECT_EQ(library["wall"]->getNumChilds(), 1);
    }
    // Checked outside the block, once the library's destructor has given back its three
    // properties.
    EXPECT_EQ(Property::getNumObjects(), before);
}

} // namespace
