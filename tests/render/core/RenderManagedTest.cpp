// The cache entries' state machine: every transition of the normal, placeholder and forced
// resolves, for entries with and without a stand-in and for streamed entries, and one load for
// concurrent resolves.

#include "platform/EngineGlobals.h"
#include "render/core/RenderManaged.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Thing {
    explicit Thing(char kind) : kind(kind) {}
    void destroy() { destroyed++; }
    size_t getMemoryUsage() const { return 100; }
    char kind; // 'd' stand-in, 'r' resource
    int destroyed = 0;
};

// What the kinds would do with files, scripted: the stand-in exists or not, the file's bytes
// are in memory or not.
template <class Base>
class Scripted : public Base {
public:
    ~Scripted() override {
        this->release();
        delete dummy;
    }
    Thing *load() override {
        loads++;
        return new Thing('r');
    }
    Thing *load_stream(int wait) override {
        streams++;
        if (wait) {
            waits++;
            arrived = true;
        }
        return arrived ? load() : nullptr;
    }
    bool arrived = false;
    Thing *dummy = nullptr;
    std::atomic<int> loads = 0;
    int streams = 0;
    int waits = 0;
};

class ScriptedManaged : public Scripted<RenderManaged<Thing>> {
public:
    Thing *create_dummy() override {
        if (has_dummy && !dummy)
            dummy = new Thing('d');
        return dummy;
    }
    bool has_dummy = false;
};

using ScriptedStream = Scripted<RenderStream<Thing>>;

struct TransitionCase {
    const char *name;
    bool has_dummy;
    // g normal, i placeholder, f forced resolve, each in a frame of its own; G and F the
    // normal and the forced resolve in the frame of the event before; a the file arrives
    const char *events;
    int state;
    char returned;      // what the last resolve gave: d stand-in, r resource, 0 null
    int loads;
    int waits;
};

template <class Entry>
char run(Entry &entry, const char *events) {
    char returned = '?';
    for (const char *e = events; *e; e++) {
        Thing *thing = nullptr;
        if (*e == 'a') {
            entry.arrived = true;
            continue;
        }
        if (*e != 'G' && *e != 'F')
            engine_globals.frame++;
        if constexpr (requires { entry.resolveInfo(); }) {
            if (*e == 'i')
                thing = entry.resolveInfo();
        }
        if (*e == 'g' || *e == 'G')
            thing = entry.resolve();
        if (*e == 'f' || *e == 'F')
            thing = entry.resolveForce();
        returned = thing ? thing->kind : '0';
        EXPECT_EQ(entry.getStamp(), engine_globals.frame) << "every resolve stamps";
    }
    return returned;
}

TEST(RenderManagedTest, ResolvesMoveAnEntryAsTheStateTableSays) {
    enum { EMPTY, LOADED, PLACEHOLDER, STREAMING };
    const TransitionCase cases[] = {
        {"empty, no stand-in, normal: loads at once", false, "g", LOADED, 'r', 1, 0},
        {"empty, no stand-in, placeholder: loads at once", false, "i", LOADED, 'r', 1, 0},
        {"empty, no stand-in, forced", false, "f", LOADED, 'r', 1, 0},
        {"empty, normal: stand-in while streaming", true, "g", STREAMING, 'd', 0, 0},
        {"empty, normal, file in memory", true, "ag", LOADED, 'r', 1, 0},
        {"empty, placeholder queues nothing", true, "ii", PLACEHOLDER, 'd', 0, 0},
        {"placeholder, normal", true, "ig", STREAMING, 'd', 0, 0},
        {"placeholder, normal, file in memory", true, "iag", LOADED, 'r', 1, 0},
        {"placeholder, forced", true, "if", LOADED, 'r', 1, 0},
        {"streaming, normal, file not yet there", true, "ggg", STREAMING, 'd', 0, 0},
        {"streaming, normal, file arrived", true, "gag", LOADED, 'r', 1, 0},
        {"streaming, the file arrives in a frame given the stand-in: kept to its end", true,
         "gaG", STREAMING, 'd', 0, 0},
        {"streaming, arrived within a frame, the next frame's normal", true, "gaGg", LOADED, 'r',
         1, 0},
        {"streaming, a forced resolve in a frame given the stand-in still waits", true, "gF",
         LOADED, 'r', 1, 1},
        {"streaming, forced waits for the file", true, "gf", LOADED, 'r', 1, 1},
        {"streaming, placeholder keeps the stand-in", true, "gi", STREAMING, 'd', 0, 0},
        {"loaded stays loaded", true, "gagfig", LOADED, 'r', 1, 0},
    };
    for (const TransitionCase &c : cases) {
        ScriptedManaged entry;
        entry.has_dummy = c.has_dummy;
        EXPECT_EQ(run(entry, c.events), c.returned) << c.name;
        EXPECT_EQ(entry.getState(), c.state) << c.name;
        EXPECT_EQ(entry.loads, c.loads) << c.name;
        EXPECT_EQ(entry.waits, c.waits) << c.name;
        EXPECT_EQ(entry.isLoaded(), c.state == LOADED) << c.name;
    }
}

TEST(RenderManagedTest, StreamedEntriesShowNothingUntilTheFileArrives) {
    enum { EMPTY, LOADED, LOADING };
    const TransitionCase cases[] = {
        {"empty, normal: queued", false, "g", LOADING, '0', 0, 0},
        {"loading, normal, not yet", false, "gg", LOADING, '0', 0, 0},
        {"empty, normal, file in memory", false, "ag", LOADED, 'r', 1, 0},
        {"loading, normal, arrived", false, "gag", LOADED, 'r', 1, 0},
        {"loading, forced waits", false, "gf", LOADED, 'r', 1, 1},
        {"empty, forced loads at once", false, "f", LOADED, 'r', 1, 0},
        {"loaded stays loaded", false, "fgf", LOADED, 'r', 1, 0},
    };
    for (const TransitionCase &c : cases) {
        ScriptedStream entry;
        EXPECT_EQ(run(entry, c.events), c.returned) << c.name;
        EXPECT_EQ(entry.getState(), c.state) << c.name;
        EXPECT_EQ(entry.loads, c.loads) << c.name;
        EXPECT_EQ(entry.waits, c.waits) << c.name;
    }
}

// The last reference releases the resource and the entry goes back to empty; the base passes
// reach only a loaded resource, never the kind's stand-in.
TEST(RenderManagedTest, TheLastReferenceReleasesTheResource) {
    ScriptedManaged entry;
    entry.has_dummy = true;
    entry.retain();
    entry.retain();
    entry.resolveInfo();
    EXPECT_EQ(entry.get_memory(), 0u) << "a stand-in is not counted by the base";
    entry.device_lost();
    EXPECT_EQ(entry.dummy->destroyed, 0);
    Thing *thing = entry.resolveForce();
    EXPECT_EQ(entry.get_memory(), 100u);
    entry.device_lost();
    EXPECT_EQ(thing->destroyed, 1);
    entry.drop();
    EXPECT_TRUE(entry.isLoaded());
    entry.drop();
    EXPECT_EQ(entry.getReferences(), 0);
    EXPECT_EQ(entry.getState(), 0);
    EXPECT_EQ(entry.getResource(), nullptr);
}

// Resolves from many threads on one entry load its resource once and all see it.
TEST(RenderManagedTest, ConcurrentResolvesLoadOnce) {
    for (int round = 0; round < 20; round++) {
        ScriptedManaged entry;
        std::vector<std::thread> threads;
        std::atomic<int> wrong = 0;
        for (int t = 0; t < 8; t++) {
            threads.emplace_back([&, t] {
                Thing *thing = (t % 2) ? entry.resolve() : entry.resolveForce();
                if (!thing || thing != entry.getResource())
                    wrong++;
            });
        }
        for (std::thread &thread : threads)
            thread.join();
        EXPECT_EQ(entry.loads, 1);
        EXPECT_EQ(wrong, 0);
    }
}

} // namespace
