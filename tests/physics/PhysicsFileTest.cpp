// Physics: the "physics" element, the settings file and the binary state.

#include "tests/physics/PhysicsFixture.h"


#include <cstdio>
#include <limits>

namespace {

// The text starts at the element itself, its own tag and attributes included, so a caller can
// compare a whole document with one literal.
std::string elementText(Xml &xml) {
    return xml.getSubTree().get();
}

// The settings saved as the child of a "world" element, as one text ("<world/>" when none).
std::string savedSettings(const Physics &physics) {
    // The child is added before the settings decide whether they need it. When saveNode() finds
    // nothing to write it takes the child out again, which is why a bare "<world/>" proves the
    // removal and not merely an empty element.
    Xml world("world");
    physics.saveNode(world.addChild("physics"));
    return elementText(world);
}

// The process id keeps test processes that run at the same time from sharing a file. Within one
// process only the name tells files apart, so each test passes its own. The caller removes the
// file.
std::string tempPath(const char *name) {
    return testing::TempDir() + name + "_" + std::to_string(getpid()) + ".xml";
}

void writeText(const std::string &path, const std::string &text) {
    // The stream is a temporary, destroyed at the end of this statement. That flushes and closes
    // the file, so the text is on disk before the caller loads it.
    std::ofstream(path) << text;
}

/******************************************************************************\
 *
 * Element
 *
\******************************************************************************/

// Only settings that differ from their defaults are written, each as its own child in a fixed
// order; with none the element is removed; the loose settings count as default within 1e-6.
TEST_F(PhysicsTest, TheElementHoldsWhatDiffersFromTheDefaults) {
    EXPECT_EQ(savedSettings(*physics), "<world/>");
    struct Case {
        // Shown by SCOPED_TRACE, so a failure inside the loop tells which case it belongs to.
        const char *name;
        void (*change)(Physics &);
        // The only child expected inside "physics", or null when the element must be gone.
        const char *element;
    };
    // The near-default values show which settings are compared loosely. A penetration factor of
    // 0.1000004 is 4e-7 off and is not written, while a penetration tolerance of 0.0100001 is only
    // 1e-7 off and still is. Scale is exact too: 1.0000001f is one float step above 1, so it is
    // written even though its text rounds to "1".
    const Case cases[] = {
        {"disabled", [](Physics &p) { p.setEnabled(0); }, "<enabled>0</enabled>"},
        {"ifps", [](Physics &p) { p.setIFps(0.02f); }, "<ifps>0.02</ifps>"},
        {"ifps within 1e-6", [](Physics &p) { p.setIFps(0.0166667f); }, nullptr},
        {"scale", [](Physics &p) { p.setScale(1.0000001f); }, "<scale>1</scale>"},
        {"iterations", [](Physics &p) { p.setNumIterations(3); },
         "<num_iterations>3</num_iterations>"},
        {"frozen frames", [](Physics &p) { p.setNumFrozenFrames(1); },
         "<num_frozen_frames>1</num_frozen_frames>"},
        {"penetration factor within 1e-6", [](Physics &p) { p.setPenetrationFactor(0.1000004f); },
         nullptr},
        {"penetration tolerance", [](Physics &p) { p.setPenetrationTolerance(0.0100001f); },
         "<penetration_tolerance>0.0100001</penetration_tolerance>"},
        {"gravity within 1e-6", [](Physics &p) { p.setGravity(vec3(0.0f, 0.0f, -9.8100005f)); },
         nullptr},
        {"gravity", [](Physics &p) { p.setGravity(vec3(0.0f, 1.0f, -9.81f)); },
         "<gravity>0 1 -9.81</gravity>"},
        {"time and frame", [](Physics &p) {
             // Time and frame are running values, not settings: the element leaves them out, while
             // the binary state carries them.
             p.setTime(3.0f);
             p.setFrame(12);
         },
         nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Back to the defaults, so that a change made by an earlier case can't add a second child
        // to this one.
        physics->clear();
        c.change(*physics);
        EXPECT_EQ(savedSettings(*physics), c.element ? std::string("<world><physics>") +
                                                           c.element + "</physics></world>"
                                                     : std::string("<world/>"));
    }
}

// Every setting away from its default, saved, loaded into a fresh object and saved again: the
// same document as xmllint canonicalises it. A key too large for a float is refused and logged.
TEST_F(PhysicsTest, SaveLoadSaveIsTheSameDocument) {
    // A value equal to its default would not be written, and the round trip would then say nothing
    // about it. A new setting needs a line here and a higher child count below.
    physics->setEnabled(0);
    physics->setIFps(0.005f);
    physics->setScale(2.5f);
    physics->setDistance(300.0f);
    physics->setNumIterations(6);
    physics->setLinearDamping(0.5f);
    physics->setAngularDamping(0.75f);
    physics->setMaxLinearVelocity(12.0f);
    physics->setMaxAngularVelocity(13.0f);
    physics->setFrozenLinearVelocity(0.5f);
    physics->setFrozenAngularVelocity(0.25f);
    physics->setNumFrozenFrames(9);
    physics->setPenetrationFactor(0.3f);
    physics->setPenetrationTolerance(0.02f);
    physics->setGravity(vec3(0.5f, -1.5f, -3.0f));
    Xml first("settings", "version=\"1.00\"");
    physics->saveNode(first.addChild("physics"));
    // Fifteen setters, fifteen children, gravity being one child with three numbers. Without this
    // check a setting that is never saved would be absent from both documents, and they would
    // still match.
    ASSERT_EQ(first.getChild(0)->getNumChilds(), 15);

    Physics loaded;
    EXPECT_EQ(loaded.loadNode(first.getChild(0)), 1);
    Xml second("settings", "version=\"1.00\"");
    loaded.saveNode(second.addChild("physics"));
    EXPECT_EQ(canonicalXml(second, "physics_second"), canonicalXml(first, "physics_first"));
    EXPECT_EQ(log.errors, "");

    // The largest float is about 3.4e38, so 1e39 and -1e40 don't fit. One bad component refuses
    // the whole gravity vector, and the valid distance comes last to show that loading goes on
    // after a refused key and still returns 1.
    Xml bad("physics");
    bad.addChild("scale")->setData("1e39");
    bad.addChild("gravity")->setData("0 -1e40 1");
    bad.addChild("distance")->setData("7");
    EXPECT_EQ(loaded.loadNode(&bad), 1);
    // A refused key keeps the value from the earlier load; it does not fall back to the default.
    EXPECT_EQ(loaded.getScale(), 2.5f);
    EXPECT_EQ(loaded.getGravity(), vec3(0.5f, -1.5f, -3.0f));
    EXPECT_EQ(loaded.getDistance(), 7.0f);
    EXPECT_EQ(log.texts("e"),
              (std::vector<std::string>{"Physics::loadNode(): bad \"scale\" value\n",
                                        "Physics::loadNode(): bad \"gravity\" value\n"}));
}

/******************************************************************************\
 *
 * Settings file
 *
\******************************************************************************/

TEST_F(PhysicsTest, TheSettingsFileRoundTrips) {
    std::string path = tempPath("physics_settings");
    physics->setNumIterations(5);
    physics->setGravity(vec3(0.0f, 0.0f, -1.0f));
    ASSERT_EQ(physics->saveSettings(path.c_str()), 1);
    Xml xml;
    ASSERT_EQ(xml.load(path.c_str()), 1);
    EXPECT_EQ(elementText(xml), "<settings version=\"1.00\"><physics><num_iterations>5"
                                "</num_iterations><gravity>0 0 -1</gravity></physics></settings>");
    // Wipes the values just saved, so the ones checked below can only come from the file.
    physics->clear();
    ASSERT_EQ(physics->loadSettings(path.c_str()), 1);
    EXPECT_EQ(physics->getNumIterations(), 5);
    EXPECT_EQ(physics->getGravity(), vec3(0.0f, 0.0f, -1.0f));
    std::remove(path.c_str());
}

// The four ways a settings file fails, with the settings applied before it untouched; default
// settings save no physics element, and loading that file is the last failure. Without a
// world, neither direction works.
TEST_F(PhysicsTest, TheSettingsFileFailures) {
    std::string path = tempPath("physics_bad");
    // These differ from the scale of 2 in the files below, so a file that was applied before being
    // refused would show up as a changed scale.
    physics->setScale(3.0f);
    physics->setNumIterations(2);
    struct Case {
        const char *name;
        const char *text; // null: no file
        // A printf format whose one %s takes the path.
        const char *error;
    };
    const Case cases[] = {
        {"missing", nullptr, "Physics::loadSettings(): can't open \"%s\" file\n"},
        {"wrong root", "<physics><scale>2</scale></physics>",
         "Physics::loadSettings(): bad settings file \"%s\"\n"},
        {"no version", "<settings><physics><scale>2</scale></physics></settings>",
         "Physics::loadSettings(): bad settings file \"%s\"\n"},
        {"empty version", "<settings version=\"\"><physics/></settings>",
         "Physics::loadSettings(): bad settings file \"%s\"\n"},
        {"no physics", "<settings version=\"2\"><render/></settings>",
         "Physics::loadSettings(): can't load physics settings from \"%s\" file\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears away the file of the previous case or of an earlier run; the "missing" case
        // depends on it.
        std::remove(path.c_str());
        if (c.text)
            writeText(path, c.text);
        log.clear();
        EXPECT_EQ(physics->loadSettings(path.c_str()), 0);
        char message[512];
        snprintf(message, sizeof(message), c.error, path.c_str());
        EXPECT_TRUE(log.hasError(message)) << log.errors;
        EXPECT_EQ(physics->getScale(), 3.0f);
        EXPECT_EQ(physics->getNumIterations(), 2);
    }

    // A separate object, so that the scale of 3 in the fixture's physics survives and can be
    // checked after the failed load.
    Physics defaults;
    ASSERT_EQ(defaults.saveSettings(path.c_str()), 1);
    Xml xml;
    ASSERT_EQ(xml.load(path.c_str()), 1);
    EXPECT_EQ(elementText(xml), "<settings version=\"1.00\"/>");
    log.clear();
    EXPECT_EQ(physics->loadSettings(path.c_str()), 0);
    EXPECT_EQ(physics->getScale(), 3.0f);

    log.clear();
    // The parent folder does not exist, so the file can't be created.
    EXPECT_EQ(physics->saveSettings((testing::TempDir() + "no/such/folder/x.xml").c_str()), 0);
    EXPECT_TRUE(log.has("Physics::saveSettings(): can't save \"")) << log.errors;

    // The file left at this path would fail to load anyway, so the return value alone proves
    // little. The exact warnings show that the missing world is what stopped both calls.
    host.world_loaded = 0;
    log.clear();
    EXPECT_EQ(physics->loadSettings(path.c_str()), 0);
    EXPECT_EQ(physics->saveSettings(path.c_str()), 0);
    EXPECT_EQ(log.warnings, "Physics::loadSettings(): world is not loaded\n"
                            "Physics::saveSettings(): world is not loaded\n");
    std::remove(path.c_str());
}

/******************************************************************************\
 *
 * State
 *
\******************************************************************************/

// A state packed by Python's struct from the layout's values restores to them and saves back
// byte for byte.
TEST_F(PhysicsTest, TheStateFollowsItsLayout) {
    std::string bytes = fromHex(runPhysicsScript("physics_state", "", {"physics"}));
    // Gravity ends at byte 72 and the snapshot count fills the last four bytes, 77 to 80. A new
    // field in the layout changes this size and the offsets used in the next test.
    ASSERT_EQ(bytes.size(), 81u);
    ASSERT_EQ(restoredState(*physics, bytes), 1) << log.errors;
    EXPECT_EQ(physics->isEnabled(), 0);
    EXPECT_EQ(physics->getIFps(), 0.02f);
    EXPECT_EQ(physics->getScale(), 0.5f);
    EXPECT_EQ(physics->getTime(), 0.015f);
    EXPECT_EQ(physics->getFrame(), 1234);
    EXPECT_EQ(physics->getDistance(), 250.0f);
    EXPECT_EQ(physics->getNumIterations(), 4);
    EXPECT_EQ(physics->getLinearDamping(), 0.5f);
    EXPECT_EQ(physics->getAngularDamping(), 0.25f);
    EXPECT_EQ(physics->getMaxLinearVelocity(), 40.0f);
    EXPECT_EQ(physics->getMaxAngularVelocity(), 30.0f);
    EXPECT_EQ(physics->getFrozenLinearVelocity(), 0.125f);
    EXPECT_EQ(physics->getFrozenAngularVelocity(), 0.0625f);
    EXPECT_EQ(physics->getNumFrozenFrames(), 5);
    EXPECT_EQ(physics->getPenetrationFactor(), 0.75f);
    EXPECT_EQ(physics->getPenetrationTolerance(), 0.03125f);
    EXPECT_EQ(physics->getGravity(), vec3(1.0f, -2.0f, -3.5f));
    // Also covers the bytes that no getter above reads, such as 73 to 76.
    EXPECT_EQ(savedState(*physics), bytes);
}

// A state cut at any byte, a value that is not finite or a count of snapshots the state does not
// hold is refused and changes nothing; values out of range are clamped by the setters.
TEST_F(PhysicsTest, DamagedStatesChangeNothing) {
    std::string bytes = fromHex(runPhysicsScript("physics_state", "", {"physics"}));
    // The packed state holds 4 iterations, so a restore that applied even part of its input would
    // make the saved state differ from this one.
    physics->setNumIterations(3);
    const std::string before = savedState(*physics);
    // Runs from the empty string to one byte short of the full state, which means cuts inside a
    // value are tried as well as cuts between values.
    for (size_t size = 0; size < bytes.size(); size++) {
        log.clear();
        EXPECT_EQ(restoredState(*physics, bytes.substr(0, size)), 0) << size;
        // Stops at the first difference, since every later size would fail against the same
        // changed object.
        ASSERT_EQ(savedState(*physics), before) << size;
    }
    // Offsets: ifps 1, scale 5, time 9, gravity 61 to 72, the snapshot count 77.
    struct Patch {
        size_t offset;
        float value;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (Patch patch : {Patch{1, nan}, Patch{9, -std::numeric_limits<float>::infinity()},
                        Patch{65, nan}}) {
        std::string damaged = bytes;
        // Copied bytewise because the one-byte flag at the start leaves the floats at offsets that
        // are not multiples of four, such as 1, 9 and 65.
        memcpy(&damaged[patch.offset], &patch.value, 4);
        log.clear();
        EXPECT_EQ(restoredState(*physics, damaged), 0) << patch.offset;
        EXPECT_EQ(log.errors, "Physics::restoreState(): bad settings\n");
        EXPECT_EQ(savedState(*physics), before);
    }
    std::string snapshots = bytes;
    // Changes the first byte of the count, at 81 - 4 = 77, so that snapshots are announced with no
    // bytes behind them. The settings come earlier in the stream and are intact here, so they must
    // be held back until the scene has been read too.
    snapshots[bytes.size() - 4] = 2;
    log.clear();
    EXPECT_EQ(restoredState(*physics, snapshots), 0);
    EXPECT_EQ(log.errors, "PhysicsScene::restoreState(): unexpected end of stream\n"
                          "Physics::restoreState(): can't restore scene\n");
    EXPECT_EQ(savedState(*physics), before);

    std::string clamped = bytes;
    // Finite but above the upper limit of 16, so the restore succeeds and the scale ends at 16.
    const float scale = 20.0f;
    memcpy(&clamped[5], &scale, 4);
    ASSERT_EQ(restoredState(*physics, clamped), 1);
    EXPECT_EQ(physics->getScale(), 16.0f);
}

} // namespace
