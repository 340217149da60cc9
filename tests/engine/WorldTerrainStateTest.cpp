// A terrain that a world script makes, in the world's saved state: made by create, named or
// not, or saved to its own file, it comes back from the state with its samples and saves again
// to the same bytes; only one whose samples its named file holds keeps the state small. A
// restore that cannot bring the world back as it was (its terrain's file is gone) loads the
// world again from its file instead of leaving none.

#include "engine/EngineInterpreter.h"
#include "script/Interpreter.h"
#include "tests/engine/ScriptWorldState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace {

const char *const TERRAIN_WORLD = "<world version=\"1.17\"/>\n";

/* make(kind) gives the script a terrain of 257 x 257 samples with a few heights and a hole:
 * 0 made and unnamed, 1 made and named after a file that does not exist, 2 made and saved to
 * the file it is named after, 3 loaded from that file. FOLDER is the test's folder.
 */
const char *const TERRAIN_SCRIPT = R"(
ObjectTerrain terrain;
string FILE = "FOLDERheights.ter";
int made = -1;

int make(int kind) {
	made = kind;
	terrain = new ObjectTerrain();
	if(kind == 3) {
		terrain.setTerrainName(FILE);
		return terrain.load(FILE);
	}
	terrain.create(257, 257, 0.5f, 10.0f);
	terrain.setHeight(3, 4, 7.25f);
	terrain.setHeight(256, 256, 2.5f);
	terrain.setHeight(128, 0, 9.0f);
	terrain.setHole(10, 11, 1);
	terrain.setSurfaceFlatnessThreshold(0, 0, 5);
	if(kind >= 1) terrain.setTerrainName(FILE);
	if(kind == 2) return terrain.save(FILE);
	return 1;
}

float height(int x, int y) { return terrain.getHeight(x, y); }
int hole(int x, int y) { return terrain.getHole(x, y); }
int which() { return made; }
int threshold() { return terrain.getSurfaceFlatnessThreshold(0, 0); }
void flatten() { terrain.setHeight(3, 4, 0.0f); terrain.setHole(10, 11, 0); }
)";

const char *const TERRAIN_KINDS[] = {
    "a made terrain",
    "a made terrain named after no file",
    "a made terrain saved to its file",
    "a terrain loaded from its file",
};

class WorldTerrainState : public ScriptWorldState {
protected:
    WorldTerrainState() : ScriptWorldState("terrain", TERRAIN_SCRIPT, TERRAIN_WORLD) {
        script.replace(script.find("FOLDER"), 6, folder);
    }

    Interpreter *interpreter() { return engine.world->getInterpreter()->getInterpreter(); }
    Variable run(const char *function) {
        Variable ret;
        interpreter()->runFunction(ret, function);
        return ret;
    }
    Variable run(const char *function, int kind) {
        Variable ret;
        interpreter()->runFunction(ret, function, 1, "int", &kind);
        return ret;
    }
    Variable run(const char *function, int x, int y) {
        Variable ret;
        interpreter()->runFunction(ret, function, 2, "int,int", &x, &y);
        return ret;
    }
    float height(int x, int y) {
        Variable ret = run("height", x, y);
        return ret.getType() == Variable::FLOAT ? ret.getFloat() : -100.0f;
    }
};

TEST_F(WorldTerrainState, AScriptsTerrainComesBackWithItsSamples) {
    // Heights are kept in 15 bits of the height scale.
    const float quantum = 10.0f / 32767.0f;
    for (int kind = 0; kind < int(std::size(TERRAIN_KINDS)); kind++) {
        SCOPED_TRACE(TERRAIN_KINDS[kind]);
        ASSERT_NO_FATAL_FAILURE(load());
        Variable made = run("make", kind);
        ASSERT_TRUE(made.getType() == Variable::INT && made.getInt() == 1) << log.errors;
        const std::string state = save();
        // The samples travel in the state unless the named file holds them.
        const bool whole = kind < 2;
        EXPECT_EQ(state.size() > 257 * 257 * 2, whole) << state.size();
        run("flatten");
        log.clear();
        ASSERT_EQ(restore(state), 1) << log.errors;
        EXPECT_EQ(log.texts("we"), std::vector<std::string>());
        // Before the queries, which the script's state would count.
        EXPECT_EQ(firstDifference(save(), state), -1);
        EXPECT_NEAR(height(3, 4), 7.25f, quantum);
        EXPECT_NEAR(height(256, 256), 2.5f, quantum);
        EXPECT_NEAR(height(128, 0), 9.0f, quantum);
        EXPECT_NEAR(height(100, 100), 0.0f, quantum);
        EXPECT_EQ(run("hole", 10, 11).getInt(), 1);
        EXPECT_EQ(run("threshold").getInt(), 5);
        engine.world->clear();
    }
}

// The state names the terrain's file, which is gone by the time of the restore: neither the
// state nor the world as it was (which names it too) can place the terrain's materials, and
// the world comes back from its own file.
TEST_F(WorldTerrainState, AWorldThatCannotComeBackAsItWasLoadsAgain) {
    ASSERT_NO_FATAL_FAILURE(load());
    ASSERT_EQ(run("make", 2).getInt(), 1) << log.errors;
    const std::string state = save();
    for (const auto &entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().filename().string().rfind("heights.ter", 0) == 0)
            std::filesystem::remove(entry.path());
    }
    log.clear();
    EXPECT_EQ(restore(state), 0);
    ASSERT_TRUE(engine.world->isLoaded());
    EXPECT_EQ(engine.world->getName(), folder + "terrain");
    const std::vector<std::string> errors = log.texts("e");
    EXPECT_NE(std::find(errors.begin(), errors.end(),
                        "World::restoreState(): can't bring \"" + folder +
                            "terrain\" world back as it was, loading it again\n"),
              errors.end())
        << log.errors;
    // The script is the file's, before any make.
    EXPECT_EQ(run("which").getInt(), -1);
}

} // namespace
