// Controls: the 32 states and the deltas, the factory by id and by name, the registry of live
// objects by instance id, the id taken over by a restore, saved references, and the dummy's
// saved state against Python's struct.

#include "corelib/DestroyListeners.h"
#include "corelib/Factory.h"
#include "platform/EngineGlobals.h"
#include "players/Controls.h"
#include "players/ControlsApp.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/StateBytes.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <memory>
#include <set>
#include <vector>

namespace {

// Checks the parts of Controls that need no input device, mostly through ControlsDummy: states and
// mouse deltas, creation by id and by name, the registry of live objects, and saving and
// restoring. The ControlsTest fixture publishes a ControlsApp in engine_globals, the object that
// type 0 and saved references to the application controls resolve to. Saved bytes are compared
// with records packed by Python's struct, and failing calls are checked both for their result and
// for the exact text they log.
TEST(ControlsFactory, EntryOneBuildsControlsDummy) {
    // The size counts slots, including the empty ones: ids 0 and 2 are inside the table but have
    // no creator.
    EXPECT_EQ(Factory<Controls>::size(), 5);
    FactoryCreatorBase<Controls> *creator = Factory<Controls>::getCreator(Controls::CONTROLS_DUMMY);
    ASSERT_NE(creator, nullptr);
    std::unique_ptr<Controls> controls(creator->create());
    EXPECT_NE(dynamic_cast<ControlsDummy *>(controls.get()), nullptr);
    EXPECT_EQ(controls->getType(), Controls::CONTROLS_DUMMY);
    // The int casts give the list a single element type, which a range-for over braces needs. 5 is
    // the first id past the table and -1 lies before it.
    for (int type : {int(Controls::CONTROLS_APP), int(Controls::CONTROLS_SIXAXIS), 5, -1})
        EXPECT_EQ(Factory<Controls>::getCreator(type), nullptr) << type;
}

// The engine's application controls object, published as the engine does.
class ControlsTest : public testing::Test {
protected:
    // The members already exist when the body runs, so the address published here belongs to a
    // finished object.
    ControlsTest() : saved(engine_globals) { engine_globals.controls = &app; }
    // The body runs before the members are destroyed, so the global stops pointing at app while
    // app is still alive.
    ~ControlsTest() override { engine_globals = saved; }

    EngineGlobals saved;
    ControlsApp app;
    LogRecorder log;
};

TEST_F(ControlsTest, StatesHoldAnyValueAndClearStateConsumesIt) {
    ControlsDummy controls;
    struct Case {
        int state, value;
    } cases[] = {{0, 5}, {10, -3}, {16, INT_MIN}, {31, INT_MAX}};
    for (const Case &c : cases) {
        controls.setState(c.state, c.value);
        EXPECT_EQ(controls.getState(c.state), c.value) << c.state;
        // clearState returns the old value and leaves 0 behind, so a second call on the same state
        // gives 0.
        EXPECT_EQ(controls.clearState(c.state), c.value) << c.state;
        EXPECT_EQ(controls.getState(c.state), 0) << c.state;
        EXPECT_EQ(controls.clearState(c.state), 0) << c.state;
    }
    // Values start at 1, so that no state, not even state 0, is already 0 before clearStates.
    for (int state = 0; state < Controls::CONTROLS_NUM_STATES; state++)
        controls.setState(state, state + 1);
    controls.clearStates();
    for (int state = 0; state < Controls::CONTROLS_NUM_STATES; state++)
        EXPECT_EQ(controls.getState(state), 0) << state;
}

// A script may pass any index: outside the table it writes nothing and reads 0.
TEST_F(ControlsTest, StatesOutsideTheTableAreIgnored) {
    ControlsDummy controls;
    // Filling the table with 7 makes a stray write visible: a bad index that landed in a real
    // state would leave a 1 there.
    for (int state = 0; state < Controls::CONTROLS_NUM_STATES; state++)
        controls.setState(state, 7);
    // 32 is the first index past the table, and the two extremes catch index arithmetic that would
    // overflow.
    for (int state : {-1, 32, 40, INT_MIN, INT_MAX}) {
        controls.setState(state, 1);
        EXPECT_EQ(controls.getState(state), 0) << state;
        EXPECT_EQ(controls.clearState(state), 0) << state;
    }
    for (int state = 0; state < Controls::CONTROLS_NUM_STATES; state++)
        EXPECT_EQ(controls.getState(state), 7) << state;
}

TEST_F(ControlsTest, DeltasThatAreNotFiniteBecomeZero) {
    ControlsDummy controls;
    EXPECT_EQ(controls.getMouseDX(), 0.0f);
    EXPECT_EQ(controls.getMouseDY(), 0.0f);
    const float inf = std::numeric_limits<float>::infinity();
    // Only finiteness decides: -1e30 is huge but finite and is kept, while NAN and both infinities
    // are stored as 0.
    struct Case {
        float value, stored;
    } cases[] = {{2.5f, 2.5f}, {-1e30f, -1e30f}, {NAN, 0.0f}, {inf, 0.0f}, {-inf, 0.0f}};
    for (const Case &c : cases) {
        controls.setMouseDX(c.value);
        controls.setMouseDY(c.value);
        EXPECT_EQ(controls.getMouseDX(), c.stored) << c.value;
        EXPECT_EQ(controls.getMouseDY(), c.stored) << c.value;
    }
}

TEST_F(ControlsTest, CreateControlsByIdAndByName) {
    // A null name marks a type that can't be created; an empty one marks a type that can be
    // created by id but has no type name.
    struct Case {
        int type;
        const char *name;
        const char *error; // empty when an object comes back
    } cases[] = {
        {0, "ControlsApp", ""},
        {1, "ControlsDummy", ""},
        {2, nullptr, "Controls::createControls(): unknown controls type 2\n"},
        {3, "", ""}, // game pads and joysticks have no type name
        {4, "", ""},
        {5, nullptr, "Controls::createControls(): unknown controls type 5\n"},
        {-1, nullptr, "Controls::createControls(): unknown controls type -1\n"},
    };
    for (const Case &c : cases) {
        // Cleared for each row, so the comparison sees this row's messages alone.
        log.clear();
        std::unique_ptr<Controls> made;
        Controls *controls = Controls::createControls(c.type);
        // Type 0 hands out the engine's own object, which the caller must not delete. Every other
        // type gives a new object, or null, for the unique_ptr to own.
        if (c.type != 0)
            made.reset(controls);
        EXPECT_EQ(log.errors, c.error) << c.type;
        if (*c.error)
            continue;
        ASSERT_NE(controls, nullptr);
        EXPECT_EQ(controls->getType(), c.type);
        EXPECT_STREQ(controls->getTypeName(), c.name);
        // Types 3 and 4 have no name to be looked up by, so the second half is skipped for them.
        if (!*c.name)
            continue;
        Controls *named = Controls::createControls(c.name);
        EXPECT_EQ(named->getType(), c.type);
        // Asking for the application controls by id or by name gives the same object each time,
        // while the dummy is built anew on each call and belongs to the caller.
        if (c.type == 0) {
            EXPECT_EQ(controls, &app);
            EXPECT_EQ(named, &app);
        } else {
            EXPECT_NE(named, controls);
            delete named;
        }
    }
    // The device types can't be made by name although ids 3 and 4 work, case matters, and the
    // empty string must not match the types whose name is empty.
    for (const char *name : {"ControlsXPad360", "ControlsJoystick", "controlsdummy", ""}) {
        log.clear();
        EXPECT_EQ(Controls::createControls(name), nullptr) << name;
        EXPECT_EQ(log.errors, std::string("Controls::createControls(): unknown controls type "
                                          "name \"") +
                                  name + "\"\n");
    }
}

// Without the engine's application controls there is none to give.
TEST(ControlsWithoutEngine, TypeZeroIsUnknown) {
    EngineGlobals saved = engine_globals;
    // This test has no fixture, so it clears the pointer itself and puts the globals back by hand
    // at the end. EXPECT is used throughout because a fatal assertion would return before the
    // restore.
    engine_globals.controls = nullptr;
    LogRecorder log;
    EXPECT_EQ(Controls::createControls(0), nullptr);
    EXPECT_EQ(log.errors, "Controls::createControls(): unknown controls type 0\n");
    engine_globals = saved;
}

TEST_F(ControlsTest, TypeNamesOfTheKindsWithoutAnEntryAreEmpty) {
    // A bare subclass that passes any type id to the base, so the names can be read without
    // building the real device classes.
    struct Kind : Controls {
        explicit Kind(int type) : Controls(type) {}
    };
    for (int type : {2, 3, 4})
        EXPECT_STREQ(Kind(type).getTypeName(), "") << type;
}

// Ids are unique and never negative; the registry finds live objects and forgets dead ones,
// whose destruction the listeners hear.
TEST_F(ControlsTest, InstanceIdsOfManyObjects) {
    // Static, so that the lambda can reach it without a capture.
    static std::vector<const void *> heard;
    DestroyListeners::Listener listener = [](const void *object) { heard.push_back(object); };
    ASSERT_EQ(DestroyListeners::add(listener), 1);
    std::vector<std::unique_ptr<ControlsDummy>> objects(100000);
    std::set<int> ids;
    for (auto &object : objects) {
        object = std::make_unique<ControlsDummy>();
        EXPECT_GE(object->getID(), 0);
        ids.insert(object->getID());
    }
    // The set drops duplicates, so equal sizes mean that no two live objects shared an id.
    EXPECT_EQ(ids.size(), objects.size());
    // The raw pointer outlives the object on purpose. After the reset it serves only as an address
    // to compare and look up and is never dereferenced.
    ControlsDummy *last = objects.back().get();
    int id = last->getID();
    EXPECT_EQ(Controls::getControls(id), last);
    EXPECT_EQ(Controls::isControls(id), 1);
    EXPECT_EQ(Controls::isControls(last), 1);
    // The watch has to be in place before the object dies, or the listener would hear nothing.
    DestroyListeners::watch(last);
    objects.back().reset();
    DestroyListeners::unwatch(last);
    DestroyListeners::remove(listener);
    EXPECT_EQ(heard, std::vector<const void *>{last});
    EXPECT_EQ(Controls::isControls(id), 0);
    EXPECT_EQ(Controls::isControls(last), 0);
    EXPECT_EQ(Controls::getControls(id), nullptr);
    // One message for the whole test: neither the isControls calls nor the lookup that succeeded
    // log anything, only the failed getControls does.
    EXPECT_EQ(log.errors, String::format("Controls::getControls(): can't find 0x%08x controls id\n",
                                         id)
                              .get());
}

TEST_F(ControlsTest, TheMissingIdIsPrintedInEightLowerCaseDigits) {
    struct Case {
        int id;
        const char *text;
    } cases[] = {{0xab00c1, "0x00ab00c1"}, {0x7fffffff, "0x7fffffff"}, {0xf, "0x0000000f"}};
    for (const Case &c : cases) {
        // Ids in use can't be foreseen, and one of these may be live. Looking it up would then
        // succeed and log nothing, so the row is skipped.
        if (Controls::isControls(c.id))
            continue;
        log.clear();
        EXPECT_EQ(Controls::getControls(c.id), nullptr);
        EXPECT_EQ(log.errors, std::string("Controls::getControls(): can't find ") + c.text +
                                  " controls id\n");
    }
}

// The base state is the id: restoring one's own id changes nothing, a free one is taken over,
// one that another object holds fails and changes nothing.
TEST_F(ControlsTest, RestoringTakesTheIdOver) {
    ControlsDummy a, b;
    int a_id = a.getID(), b_id = b.getID();
    // The qualified call goes past the dummy's own saveState, so the record is the bare four-byte
    // id.
    std::string own = savedBytes([&](Stream &s) { return a.Controls::saveState(s); });
    EXPECT_EQ(own, structBytes("<i", std::to_string(a_id)));
    // The id is registered, but to this same object, so it doesn't count as taken.
    EXPECT_EQ(a.Controls::restoreState(*bytesStream(own)), 1);
    EXPECT_EQ(a.getID(), a_id);

    EXPECT_EQ(a.Controls::restoreState(*bytesStream(structBytes("<i", std::to_string(b_id)))), 0);
    EXPECT_EQ(log.errors, "Controls::restoreState(): can't restore controls identifier\n");
    EXPECT_EQ(a.getID(), a_id);
    EXPECT_EQ(Controls::getControls(b_id), &b);

    // XOR with a nonzero value always gives an id other than a_id, and leaving the top bit alone
    // keeps it from going negative. The loop then steps past ids that are in use.
    int free_id = a_id ^ 0x5a5a5a;
    while (Controls::isControls(free_id))
        free_id = (free_id + 1) & 0x7fffffff;
    EXPECT_EQ(a.Controls::restoreState(*bytesStream(structBytes("<i", std::to_string(free_id)))),
              1);
    EXPECT_EQ(a.getID(), free_id);
    // The registry follows the change: the new id finds the object and the old one is free again.
    EXPECT_EQ(Controls::getControls(free_id), &a);
    EXPECT_EQ(Controls::isControls(a_id), 0);
}

// A saved reference to the application controls names no id: it comes back as the running
// engine's object, whatever that object's id.
TEST_F(ControlsTest, SavedReferences) {
    ControlsDummy dummy;
    std::string app_ref = savedBytes([&](Stream &s) { return Controls::saveControls(s, &app); });
    std::string dummy_ref =
        savedBytes([&](Stream &s) { return Controls::saveControls(s, &dummy); });
    std::string null_ref =
        savedBytes([&](Stream &s) { return Controls::saveControls(s, nullptr); });
    // The first byte says whether there is an object and the second whether an id follows. The
    // application controls take two bytes, another object six, and null just one.
    EXPECT_EQ(app_ref, structBytes("<BB", "1, 0"));
    EXPECT_EQ(dummy_ref, structBytes("<BBi", "1, 1, " + std::to_string(dummy.getID())));
    EXPECT_EQ(null_ref, structBytes("<B", "0"));

    ControlsApp other_app;
    // app is still alive here, so getting other_app back shows that the reference follows the
    // published pointer and not the object that was saved.
    engine_globals.controls = &other_app;
    EXPECT_EQ(Controls::restoreControls(*bytesStream(app_ref)), &other_app);
    EXPECT_EQ(Controls::restoreControls(*bytesStream(dummy_ref)), &dummy);
    EXPECT_EQ(Controls::restoreControls(*bytesStream(null_ref)), nullptr);
    // A null reference is a valid value, so restoring it logs nothing, unlike a dead id.
    EXPECT_EQ(log.errors, "");

    int dead_id;
    std::string dead_ref;
    {
        ControlsDummy dead;
        dead_id = dead.getID();
        dead_ref = savedBytes([&](Stream &s) { return Controls::saveControls(s, &dead); });
    }
    // The object died at the end of the block and its id left the registry, so the lookup gives
    // null and logs the missing id.
    EXPECT_EQ(Controls::restoreControls(*bytesStream(dead_ref)), nullptr);
    EXPECT_EQ(log.errors,
              String::format("Controls::getControls(): can't find 0x%08x controls id\n", dead_id)
                  .get());
    // Sizes 0 to 5 cover every cut of the six-byte record, including one that stops inside the id;
    // each gives null.
    for (size_t size = 0; size < dummy_ref.size(); size++)
        EXPECT_EQ(Controls::restoreControls(*bytesStream(dummy_ref.substr(0, size))), nullptr)
            << size;
}

// The dummy's state: the 32 states, the two deltas and the id, little-endian.
TEST_F(ControlsTest, DummyStateMatchesPythonStruct) {
    ControlsDummy dummy;
    std::string values;
    for (int state = 0; state < Controls::CONTROLS_NUM_STATES; state++) {
        // Every state gets a different value, -7, 993, 1993 and so on, so a swapped or skipped
        // state shows in the bytes.
        dummy.setState(state, state * 1000 - 7);
        values += std::to_string(state * 1000 - 7) + ", ";
    }
    // 1.5 and -0.25 are exact in binary, so both sides pack the same bits with no rounding.
    dummy.setMouseDX(1.5f);
    dummy.setMouseDY(-0.25f);
    std::string saved = savedBytes([&](Stream &s) { return dummy.saveState(s); });
    EXPECT_EQ(saved, structBytes("<32iffi", values + "1.5, -0.25, " +
                                               std::to_string(dummy.getID())));

    ControlsDummy restored;
    int free_id = dummy.getID() ^ 0x1234;
    while (Controls::isControls(free_id))
        free_id = (free_id + 1) & 0x7fffffff;
    // The record starts with 100 to 131 for the states and goes on with two deltas that are not
    // finite, which a live object's setters would never have stored.
    std::string record = structBytes("<32iffi", "*range(100, 132), float('nan'), "
                                                "float('-inf'), " + std::to_string(free_id));
    ASSERT_EQ(restored.restoreState(*bytesStream(record)), 1);
    for (int state = 0; state < Controls::CONTROLS_NUM_STATES; state++)
        EXPECT_EQ(restored.getState(state), 100 + state);
    // Restoring cleans the deltas as the setters do, so NAN and infinity can't come in through a
    // saved record.
    EXPECT_EQ(restored.getMouseDX(), 0.0f);
    EXPECT_EQ(restored.getMouseDY(), 0.0f);
    EXPECT_EQ(restored.getID(), free_id);
}

// A cut record, or one whose id another object holds, changes nothing.
TEST_F(ControlsTest, AFailedDummyRestoreChangesNothing) {
    ControlsDummy source, target;
    for (int state = 0; state < Controls::CONTROLS_NUM_STATES; state++)
        source.setState(state, 9);
    source.setMouseDX(3.0f);
    std::string record = savedBytes([&](Stream &s) { return source.saveState(s); });
    // The target differs from the source in states and delta, so a restore that wrote part of the
    // record before failing would be noticed.
    target.setState(0, 1);
    target.setMouseDX(-1.0f);
    int target_id = target.getID();
    std::string target_record = savedBytes([&](Stream &s) { return target.saveState(s); });
    // The bound is inclusive. Sizes 0 to 139 fail as too short, and the full 140 bytes fail
    // because source is alive and holds the id.
    for (size_t size = 0; size <= record.size(); size++) {
        EXPECT_EQ(target.restoreState(*bytesStream(record.substr(0, size))), 0) << size;
        // Comparing the whole saved record checks the states, the deltas and the id at once, after
        // each failure.
        EXPECT_EQ(savedBytes([&](Stream &s) { return target.saveState(s); }), target_record)
            << size;
    }
    EXPECT_EQ(target.getID(), target_id);
}

} // namespace
