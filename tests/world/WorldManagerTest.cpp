// WorldManager: entries shared by name, reference counts, slot reuse, eviction after 128 idle
// frames and the reload, handle assignment, missing files, and the console commands. The rules
// that hold for all three caches run once per cache.

#include "tests/support/RecordingConsole.h"
#include "tests/world/WorldManagerFixture.h"

#include "corelib/FramePause.h"

#include <map>
#include <type_traits>

namespace {

// Drives the image, spline and streamed image caches through their handles and reads the outcome
// from slot indices, resource pointers and the info and list text. The kind structs give the typed
// tests one way to request a file and to measure what came back, so a single test body serves
// every cache. A request only creates or finds an entry by name; a later get on the handle loads
// the file. Handles find their manager through engine_globals.world_manager, so a test that swaps
// the manager has to keep that pointer in step.
struct ImageKind {
    using Ptr = WorldSharedPtr<Image>;
    using Resource = Image;
    static constexpr const char *title = "ImageManaged:";
    static constexpr const char *extension = ".tga";
    static Ptr load(WorldManager &manager, const char *name) { return manager.loadImage(name); }
    // An image that is not loaded measures 0, which gives the missing file test one value to
    // expect from every kind.
    static int measure(const Image *image) { return image->isLoaded() ? image->getWidth() : 0; }
};

struct SplineKind {
    using Ptr = WorldSharedPtr<Spline>;
    using Resource = Spline;
    static constexpr const char *title = "SplineManaged:";
    static constexpr const char *extension = ".spline";
    static Ptr load(WorldManager &manager, const char *name) { return manager.loadSpline(name); }
    static int measure(const Spline *spline) { return spline->getNumFrames(); }
};

// get reads a file nobody requested at once.
struct StreamKind {
    using Ptr = WorldStreamPtr<Image>;
    using Resource = Image;
    static constexpr const char *title = "ImageStream:";
    static constexpr const char *extension = ".tga";
    static Ptr load(WorldManager &manager, const char *name) {
        return manager.loadStreamImage(name);
    }
    static int measure(const Image *image) { return ImageKind::measure(image); }
};

// The typed tests reach these members through this-> because their base class depends on
// TypeParam, and unqualified names are not looked up there.
template <class Kind>
class WorldManagerKinds : public WorldManagerTest {
protected:
    // A file whose resource measures size (pixels across, or frames).
    std::string file(const std::string &stem, int size) {
        std::string name = stem + Kind::extension;
        // Both image kinds take the else branch. Their height is fixed at 2 because measure reads
        // only the width.
        if constexpr (std::is_same_v<Kind, SplineKind>)
            writeSpline(name, size);
        else
            writeImage(name, size, 2);
        return name;
    }
    typename Kind::Ptr load(const std::string &name) { return Kind::load(*manager, name.c_str()); }
    // "slots/loaded" of the kind's cache.
    std::string counts() {
        std::string line = infoOf(Kind::title);
        // Cuts at the first space, so "1/1 256B" gives "1/1" and the memory, which differs between
        // kinds, stays out of the comparisons.
        return line.substr(0, line.find(' '));
    }
};

using Kinds = testing::Types<ImageKind, SplineKind, StreamKind>;
TYPED_TEST_SUITE(WorldManagerKinds, Kinds);

// Follows one entry from unloaded to loaded, released and loaded again. The slot outlives its last
// handle because the manager's clear is not called, so the third request finds index 0 again and b
// has to take slot 1.
TYPED_TEST(WorldManagerKinds, TwoRequestsShareOneEntryUntilTheLastHandleGoes) {
    std::string a = this->file("a", 3);
    std::string b = this->file("b", 5);
    this->init();
    {
        typename TypeParam::Ptr first = this->load(a);
        {
            typename TypeParam::Ptr second = this->load(a);
            EXPECT_EQ(first.getIndex(), 0);
            EXPECT_EQ(second.getIndex(), 0);
            EXPECT_EQ(this->counts(), "1/0") << "an entry starts unloaded";

            typename TypeParam::Resource *resource = first.get();
            ASSERT_NE(resource, nullptr);
            EXPECT_EQ(TypeParam::measure(resource), 3);
            EXPECT_EQ(second.get(), resource);
            EXPECT_EQ(this->counts(), "1/1");

            first.clear();
            EXPECT_EQ(first.getIndex(), -1);
            EXPECT_EQ(first.get(), nullptr);
            EXPECT_EQ(this->counts(), "1/1") << "one handle still names the entry";
            // Resolving again on a later frame must give the same pointer: clearing first neither
            // unloaded nor replaced the resource.
            this->setFrame(1);
            EXPECT_EQ(second.get(), resource);
        }
        // first was cleared and second has just left its scope, so no reference remains. The
        // resource goes at once, without an update, while its slot still counts.
        EXPECT_EQ(this->counts(), "1/0") << "the last handle unloads";
    }
    typename TypeParam::Ptr third = this->load(a);
    EXPECT_EQ(third.getIndex(), 0);
    EXPECT_EQ(this->counts(), "1/0");
    ASSERT_NE(third.get(), nullptr);
    EXPECT_EQ(TypeParam::measure(third.get()), 3);
    EXPECT_EQ(this->counts(), "1/1");

    typename TypeParam::Ptr other = this->load(b);
    EXPECT_EQ(other.getIndex(), 1);
    EXPECT_EQ(TypeParam::measure(other.get()), 5);
    EXPECT_EQ(this->counts(), "2/2");
}

// Slots freed by clear are reused last first; the names that handles still hold stay.
TYPED_TEST(WorldManagerKinds, ClearFreesTheEntriesWithoutHandlesAndTheirSlotsAreReused) {
    std::vector<std::string> names;
    // The files measure 1 to 4 in name order, so a reused slot that still held its former resource
    // would show the wrong number.
    for (int i = 0; i < 4; i++)
        names.push_back(this->file(std::string(1, char('a' + i)), i + 1));
    this->init();
    typename TypeParam::Ptr a = this->load(names[0]);
    typename TypeParam::Ptr b = this->load(names[1]);
    typename TypeParam::Ptr c = this->load(names[2]);
    typename TypeParam::Resource *kept = b.get();
    ASSERT_NE(a.get(), nullptr);
    ASSERT_NE(c.get(), nullptr);
    // These handles have to let go before the manager's clear, which would otherwise keep their
    // entries as it keeps b's.
    a.clear();
    c.clear();
    this->manager->clear();
    EXPECT_EQ(this->counts(), "3/1") << "freed slots still count";

    typename TypeParam::Ptr d = this->load(names[3]);
    // Slots 0 and 2 are free here: d takes 2, the new entry for names[0] then takes 0, and the
    // slot count stays at 3.
    EXPECT_EQ(d.getIndex(), 2);
    EXPECT_EQ(TypeParam::measure(d.get()), 4);
    typename TypeParam::Ptr again = this->load(names[0]);
    EXPECT_EQ(again.getIndex(), 0);
    EXPECT_EQ(TypeParam::measure(again.get()), 1);
    // The temporary handle joins b's entry and is gone at the end of the statement. That must not
    // unload the resource, since b still refers to it.
    EXPECT_EQ(this->load(names[1]).getIndex(), 1);
    EXPECT_EQ(b.get(), kept);
    EXPECT_EQ(this->counts(), "3/3");
}

// Handles that still name the entry do not keep an idle resource: the next one to resolve
// loads it again.
TYPED_TEST(WorldManagerKinds, AResourceIdleForMoreThan128FramesIsUnloadedAndReloaded) {
    std::string a = this->file("a", 6);
    this->init();
    this->setFrame(10);
    typename TypeParam::Ptr ptr = this->load(a);
    ASSERT_NE(ptr.get(), nullptr);
    // The get above stamped frame 10, so these updates see 127 and 128 idle frames, both within
    // the limit; frame 139 is the first beyond it.
    this->update(137);
    this->update(138);
    EXPECT_EQ(this->counts(), "1/1") << "128 idle frames";
    this->update(139);
    EXPECT_EQ(this->counts(), "1/0") << "129 idle frames";
    // Eviction takes the resource but not the entry, so the same handle can load it again without
    // a new request.
    ASSERT_NE(ptr.get(), nullptr);
    EXPECT_EQ(TypeParam::measure(ptr.get()), 6);
    EXPECT_EQ(this->counts(), "1/1");

    // The resource is already loaded, so this get can only renew the stamp. 328 - 200 is 128 idle
    // frames, which is allowed; counted from the reload, no later than frame 139, it would be at
    // least 189 and the resource would go.
    this->setFrame(200);
    ASSERT_NE(ptr.get(), nullptr) << "a resolution stamps the entry";
    this->update(328);
    EXPECT_EQ(this->counts(), "1/1");
}

TYPED_TEST(WorldManagerKinds, AssignmentMovesTheReferenceAndSelfAssignmentKeepsIt) {
    std::string a = this->file("a", 2);
    std::string b = this->file("b", 7);
    this->init();
    typename TypeParam::Ptr ptr = this->load(a);
    typename TypeParam::Ptr other = this->load(b);
    ASSERT_NE(ptr.get(), nullptr);
    typename TypeParam::Resource *resource = other.get();
    ASSERT_NE(resource, nullptr);

    typename TypeParam::Ptr &same = ptr;
    // ptr is the only handle of its entry. An assignment that released the old reference before
    // taking the new one would unload the resource here, and the counts would read 2/1.
    ptr = same;
    EXPECT_EQ(ptr.getIndex(), 0);
    EXPECT_EQ(this->counts(), "2/2");

    ptr = other;
    EXPECT_EQ(ptr.getIndex(), 1);
    EXPECT_EQ(this->counts(), "2/1") << "the first entry lost its only handle";
    EXPECT_EQ(ptr.get(), resource) << "the cache of the old entry is gone";

    {
        // The copy holds a reference of its own, so the resource survives the clearing of both
        // older handles and goes only when copy leaves its scope.
        typename TypeParam::Ptr copy = ptr;
        ptr.clear();
        other.clear();
        EXPECT_EQ(copy.get(), resource);
        EXPECT_EQ(this->counts(), "2/1");
    }
    EXPECT_EQ(this->counts(), "2/0");
}

// The loader's result is not examined: the resource is there, empty, and the loader's error is
// the one a direct load gives.
TYPED_TEST(WorldManagerKinds, AMissingFileGivesAnEmptyResourceAndTheLoadersError) {
    this->init();
    std::string name = std::string("missing") + TypeParam::extension;
    std::vector<std::string> direct;
    {
        // The inner scope ends this recorder before the second one starts, so each holds the
        // messages of one load only.
        LogRecorder log;
        typename TypeParam::Resource resource;
        EXPECT_EQ(resource.load(name.c_str()), 0);
        direct = log.texts("we");
    }
    // Two empty lists would compare equal below, so the direct load must have logged something for
    // the comparison to mean anything.
    ASSERT_FALSE(direct.empty());
    LogRecorder log;
    typename TypeParam::Ptr ptr = this->load(name);
    ASSERT_NE(ptr.get(), nullptr);
    EXPECT_EQ(TypeParam::measure(ptr.get()), 0);
    // get has run twice by now, so equality also shows that the second call did not try the file
    // again and repeat the error.
    EXPECT_EQ(log.texts("we"), direct);
}

TEST_F(WorldManagerTest, HandlesWithoutAnEntryOrAManagerResolveToNull) {
    writeImage("a.tga", 4, 4);
    init();
    WorldSharedPtr<Image> image;
    WorldSharedPtr<Spline> spline;
    WorldStreamPtr<Image> stream;
    EXPECT_EQ(image.getIndex(), -1);
    EXPECT_EQ(image.get(), nullptr);
    EXPECT_EQ(spline.get(), nullptr);
    EXPECT_EQ(stream.get(), nullptr);
    EXPECT_EQ(stream.getAsync(), nullptr);
    EXPECT_EQ(stream.isLoaded(), 0);
    EXPECT_EQ(manager->getImage(image), nullptr);
    EXPECT_EQ(manager->isStreamImageLoaded(stream), 0);
    image.clear();
    // None of the lookups above added a slot, and clearing a handle that names no entry changed
    // nothing.
    EXPECT_EQ(infoOf("ImageManaged:"), "0/0 0B");

    image = manager->loadImage("a.tga");
    ASSERT_NE(image.get(), nullptr);
    // Only the published pointer goes; the manager, the entry and the handle's index all stay,
    // which is why restoring the pointer is enough for get to work again.
    engine_globals.world_manager = nullptr;
    EXPECT_EQ(image.get(), nullptr) << "no published manager";
    engine_globals.world_manager = manager.get();
    EXPECT_NE(image.get(), nullptr);
}

// Names are kept as given: two spellings of one file are two entries.
TEST_F(WorldManagerTest, NamesAreTakenExactly) {
    writeImage("a.tga", 4, 4);
    init();
    WorldSharedPtr<Image> plain = manager->loadImage("a.tga");
    WorldSharedPtr<Image> dotted = manager->loadImage("./a.tga");
    // A null name is accepted and gets an entry like any other, here the third slot.
    WorldSharedPtr<Image> empty = manager->loadImage(nullptr);
    EXPECT_EQ(plain.getIndex(), 0);
    EXPECT_EQ(dotted.getIndex(), 1);
    EXPECT_EQ(empty.getIndex(), 2);
    EXPECT_EQ(manager->loadImage("").getIndex(), 2);
}

TEST_F(WorldManagerTest, EmptyCachesPrintThreeInfoLinesAndNoList) {
    // The full text pads its columns, while infoOf gives the same line with single spaces, as in
    // "0/0 0B".
    EXPECT_EQ(info(), "ImageManaged:    0/0   0B\n"
                      "SplineManaged:   0/0   0B\n"
                      "ImageStream:     0/0   0B\n");
    EXPECT_EQ(list(), "");
}

// Appends both calls to one string, so a test sees their order as well as their number.
class RecordingTimer : public FrameTimer {
public:
    void stopFps() override { calls += "stop "; }
    void startFps() override { calls += "start "; }
    std::string calls;
};

// The list names every file of a non-empty cache in name order with its memory, with the frame
// timer stopped; info counts the slots, the loaded resources and their memory.
TEST_F(WorldManagerTest, ListAndInfoReportEveryCacheInOrder) {
    writeImage("b.tga", 4, 2);
    // The sizes below follow from four bytes a pixel: 64 * 64 * 4 = 16384 bytes, printed as
    // 16.0KB, and 8 * 8 * 4 = 256B for c.tga.
    writeImage("a.tga", 64, 64);
    writeImage("c.tga", 8, 8);
    writeSpline("s.spline", 3);
    init();
    // b.tga is requested before a.tga, so slot order differs from the name order the list must
    // show. It is never resolved, hence its 0B and the 2/1 in the info.
    WorldSharedPtr<Image> b = manager->loadImage("b.tga");
    WorldSharedPtr<Image> a = manager->loadImage("a.tga");
    WorldSharedPtr<Spline> s = manager->loadSpline("s.spline");
    ASSERT_NE(a.get(), nullptr);
    ASSERT_NE(s.get(), nullptr);

    RecordingTimer timer;
    FramePause::setTimer(&timer);
    std::string listed = list();
    // The timer is a local object, so it is taken out again before its address can go stale.
    FramePause::setTimer(nullptr);
    EXPECT_EQ(listed, "ImageManaged:\n"
                      "a.tga: 16.0KB\n"
                      "b.tga: 0B\n"
                      "SplineManaged:\n"
                      "s.spline: 0B\n");
    // Two caches were listed, yet there is one stop and one start: the pause spans the whole list.
    EXPECT_EQ(timer.calls, "stop start ");
    EXPECT_EQ(info(), "ImageManaged:    2/1   16.0KB\n"
                      "SplineManaged:   1/1   0B\n"
                      "ImageStream:     0/0   0B\n");

    WorldStreamPtr<Image> c = manager->loadStreamImage("c.tga");
    ASSERT_NE(c.get(), nullptr);
    EXPECT_EQ(infoOf("ImageStream:"), "1/1 256B");
    EXPECT_NE(list().find("ImageStream:\nc.tga: 256B\n"), std::string::npos);
}

TEST_F(WorldManagerTest, TheConsoleCommandsLiveWithTheManager) {
    // The console has to exist before the manager is made, because the commands are registered
    // during construction, and it must outlive the manager to show that they are removed.
    RecordingConsole console;
    manager = std::make_unique<WorldManager>();
    engine_globals.world_manager = manager.get();
    ASSERT_EQ(console.commands.size(), 2u);
    EXPECT_EQ(console.commands["world_manager_info"].help, "print world manager information");
    EXPECT_EQ(console.commands["world_manager_list"].help, "print world manager files");
    // With every cache empty the list command prints nothing, so both commands together must print
    // exactly the info text.
    std::string expected = info();
    {
        LogRecorder printed;
        console.run("world_manager_info");
        console.run("world_manager_list");
        EXPECT_EQ(printed.messages, expected);
    }
    // Unpublishing comes first, so the global pointer never refers to a destroyed manager.
    engine_globals.world_manager = nullptr;
    manager.reset();
    EXPECT_TRUE(console.commands.empty());
}

} // namespace
