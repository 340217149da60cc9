// The render object: construction, the quality cache and its rebuilds, device loss, the
// profiler sections, the texture flags, the settings it reads and its console commands.

#include "math/Transform.h"
#include "tests/render/core/RenderDoubles.h"
#include "tests/support/ConsoleVariables.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <iterator>

namespace {

// Reaches a console variable that outlives the render under test. A value set through it stays
// until it is set again, whereas ScopedVariable confines a change to its block.
ConsoleVariable<int> &variable(const char *name) {
    return consoleVariable<ConsoleVariable<int>>(name);
}

// Adds to the render fixture a way to measure what one restart or reload did. The render owns the
// built-ins once they are installed, since its destructor and releaseResources() delete them; the
// raw pointers kept here let rebuild() take them back when they survive.
class RenderTest : public RenderFixture {
protected:
    // Built-in textures that report their release and deletion to the events.
    void installBuiltins() {
        // Needs a living render. Each call makes a new pair, because an earlier rebuild may have
        // deleted the last one. The middle slot stays null, so the render also has to cope with a
        // missing built-in.
        black = new FakeTexture(&events, "black");
        white = new FakeTexture(&events, "white");
        render->setBuiltins(black, nullptr, white);
    }
    // What a rebuild did since the last call: shader builds, texture reloads, waits for the GPU,
    // built-ins deleted, and whether the procedural stamps survived.
    struct Rebuild {
        int shaders;
        int textures;
        int finishes;
        bool builtins_deleted;
        bool stamps_kept;

        // Compares all five fields, so one EXPECT_EQ against a braced list checks a whole rebuild.
        bool operator==(const Rebuild &) const = default;
    };
    // Runs restart or reload through a member pointer and reports the differences it made. It
    // leaves no built-ins, no stamp and no events behind, so calls can follow one another in a
    // loop on the same render.
    Rebuild rebuild(void (Render::*operation)()) {
        installBuiltins();
        render->setProceduralRendered(&procedural);
        // The host and the state keep running totals, so their values before the operation are
        // needed to get the work of this one call.
        int shaders = host.shader_builds, textures = host.texture_reloads;
        int finishes = render->recording_state->finishes;
        // The comparison below is for the exact event list, so anything noted earlier has to go
        // first.
        events.clear();
        (render.get()->*operation)();
        // The built-ins count as deleted only when the events are exactly these two, black first.
        // A texture destroyed before its deletion would add an event and give false here.
        Rebuild result{host.shader_builds - shaders, host.texture_reloads - textures,
                       render->recording_state->finishes - finishes,
                       events == Events{"black deleted", "white deleted"},
                       render->isProceduralRendered(&procedural) != 0};
        // The render still holds surviving built-ins. They are taken out of it before the deletes,
        // or its destructor would delete them a second time.
        if (!result.builtins_deleted) {
            render->setBuiltins(nullptr, nullptr, nullptr);
            delete black;
            delete white;
        }
        // A stamp that survived would otherwise still be there for the next call. The events are
        // cleared after it because the deletes above may have written to them.
        render->removeProcedural(&procedural);
        events.clear();
        return result;
    }

    FakeTexture procedural;
    FakeTexture *black = nullptr;
    FakeTexture *white = nullptr;
};

TEST_F(RenderTest, ConstructionLogsReadsTheSettingsAndRegistersCommands) {
    // Both variables are set before makeRender() because the constructor is what reads them into
    // the cache.
    ScopedVariable hdr("render_hdr", 2);
    ScopedVariable stereo("render_stereo", 3);
    TestRender &r = makeRender();
    EXPECT_EQ(log.texts("m"), (std::vector<std::string>{"---- Render ----\n"}));
    EXPECT_EQ(r.getHDR(), 2);
    EXPECT_EQ(r.getStereo(), 3);
    EXPECT_EQ(r.getShaders(), 1);
    EXPECT_EQ(r.getTextures(), 2);
    EXPECT_EQ(r.isEnabled(), 1);
    EXPECT_EQ(r.getAPI(), Render::API_UNKNOWN);
    // Gathering the commands by name makes the check independent of the order of registration, and
    // an additional or missing command fails it as well as a changed help text.
    std::map<std::string, std::string> helps;
    for (const auto &[name, entry] : console.commands)
        helps[name] = entry.help;
    EXPECT_EQ(helps,
              (std::map<std::string, std::string>{{"render_info", "print render information"},
                                                  {"render_list", "print render textures"},
                                                  {"render_restart", "restart render"},
                                                  {"render_reload", "reload render"}}));
    // The commands act on the render, so they have to leave the console together with it.
    destroyRender();
    EXPECT_TRUE(console.commands.empty());
}

TEST_F(RenderTest, TheBaseReportsNoHardware) {
    TestRender &r = makeRender();
    // These are the answers of a render whose back end overrides none of them: zero stands for an
    // absent feature as well as for a limit of nothing.
    const int values[] = {
        r.hasDepthTextures(),  r.getTransforming(),      r.getTessellation(),
        r.getGeometryShader(), r.getTexture3D(),         r.getTextureArray(),
        r.getMaxTextureSize(), r.getMaxTextureUnits(),   r.getMaxInstances(),
        r.isInstancedSingle(), r.getMaxBones(),          r.getMaxSkinnedInstances(),
        r.getTextureFlags(),   r.getTextureRenderFlags()};
    for (int value : values)
        EXPECT_EQ(value, 0);
    EXPECT_EQ(r.getInstanceData(), nullptr);
    EXPECT_EQ(r.getInstanceValues(), nullptr);
    EXPECT_EQ(r.getBoneData(), nullptr);
    // Without a back end to read from, grabScreen() still gives the caller an image with a size
    // and a format, 4 x 4 in RGB8.
    Image image;
    r.grabScreen(image);
    EXPECT_EQ(image.getWidth(), 4);
    EXPECT_EQ(image.getHeight(), 4);
    EXPECT_EQ(image.getFormat(), Image::IMAGE_FORMAT_RGB8);
}

// The getters answer the cache: a variable changed without a restart takes effect only at the
// restart, and the destructor writes the cache back, so the configuration keeps what was in
// force.
TEST_F(RenderTest, TheCacheFollowsTheVariablesOnlyAtRestartAndIsWrittenBack) {
    TestRender &r = makeRender();
    auto &fade = variable("render_alpha_fade");
    // The variable now says 0 while the cache still holds the 1 read at construction. The getter
    // answers 1, and the destructor overwrites the 0 with that 1.
    fade.set(0);
    EXPECT_EQ(r.getAlphaFade(), 1);
    destroyRender();
    EXPECT_EQ(*fade.get(), 1);

    TestRender &again = makeRender();
    // The same steps with a restart between them: the cache takes the 0, the later 1 stays outside
    // it, and destruction writes 0 over that 1.
    fade.set(0);
    console.run("render_restart");
    EXPECT_EQ(again.getAlphaFade(), 0);
    fade.set(1);
    destroyRender();
    EXPECT_EQ(*fade.get(), 0);
    // The variable outlives this test, so it gets back the value 1 that the test began with.
    fade.set(1);
}

// A setting, the value to change it to, and the Rebuild expected from the restart that follows.
struct GroupCase {
    const char *name;
    int value;
    int shaders;
    int textures;
    int finishes;
    bool builtins_deleted;
    bool stamps_kept;
};

// Each group of settings rebuilds what it changes, once.
TEST_F(RenderTest, RestartRebuildsWhatTheChangedGroupNeeds) {
    // The first three settings are merely taken into the cache. The others wait for the GPU once
    // and lose the procedural stamps; of these the shader settings also build shaders and delete
    // the built-ins, render_textures reloads the textures, and render_hdr does neither.
    const GroupCase cases[] = {
        {"render_alpha_fade", 0, 0, 0, 0, false, true},
        {"render_stereo", 2, 0, 0, 0, false, true},
        {"render_dof", 1, 0, 0, 0, false, true},
        {"render_glow", 0, 1, 0, 1, true, false},
        {"render_shaders", 2, 1, 0, 1, true, false},
        {"render_occlusion", 3, 1, 0, 1, true, false},
        {"render_textures", 0, 0, 1, 1, false, false},
        {"render_hdr", 1, 0, 0, 1, false, false},
    };
    makeRender();
    // A restart with unchanged variables must do nothing at all, or the counts in the cases could
    // not be put down to the setting they change.
    EXPECT_EQ(rebuild(&Render::restart), (Rebuild{0, 0, 0, false, true})) << "nothing changed";
    for (const GroupCase &c : cases) {
        {
            // The changed value has to last for both restarts: the first one finds a difference
            // from the cache, the second finds the cache already up to date.
            ScopedVariable changed(c.name, c.value);
            EXPECT_EQ(rebuild(&Render::restart), (Rebuild{c.shaders, c.textures, c.finishes,
                                                          c.builtins_deleted, c.stamps_kept}))
                << c.name;
            EXPECT_EQ(rebuild(&Render::restart), (Rebuild{0, 0, 0, false, true}))
                << c.name << " again";
        }
        // Going back is a change too.
        console.run("render_restart");
    }
}

// A back end whose own setting changed has every shader rebuilt, whatever the variables hold.
TEST_F(RenderTest, ABackEndSettingRebuildsTheShaders) {
    TestRender &r = makeRender();
    // No console variable differs from the cache here, so the one shader build can come only from
    // the back end's report. The restart after it builds nothing, which shows that the report
    // counts once.
    r.own_setting_changed = 1;
    EXPECT_EQ(rebuild(&Render::restart), (Rebuild{1, 0, 1, true, false}));
    EXPECT_EQ(r.getShaders(), 1);
    EXPECT_EQ(rebuild(&Render::restart), (Rebuild{0, 0, 0, false, true}));
}

// Reload does the work of a shader change although no setting differs from the cache.
TEST_F(RenderTest, ReloadAlwaysRebuilds) {
    makeRender();
    EXPECT_EQ(rebuild(&Render::reload), (Rebuild{1, 0, 1, true, false}));
    installBuiltins();
    console.run("render_reload");
    // This is the total since construction: one build from the reload inside rebuild() and one
    // from the console command. Construction itself adds none.
    EXPECT_EQ(host.shader_builds, 2);
    EXPECT_EQ(events, (Events{"black deleted", "white deleted"}));
}

// A lost device forgets the state's cache, lets every companion release its own objects, and
// releases the built-ins before deleting them.
TEST_F(RenderTest, ReleasingResourcesReleasesBeforeDeleting) {
    TestRender &r = makeRender();
    installBuiltins();
    r.setProceduralRendered(&procedural);
    // The state's resets are compared with their earlier number, so resets made during
    // construction do not matter; the companions are expected at exactly one.
    int resets = r.recording_state->resets;
    r.releaseResources();
    EXPECT_EQ(r.recording_state->resets, resets + 1);
    EXPECT_EQ(r.recording_renderer->resets, 1);
    EXPECT_EQ(r.recording_lights->resets, 1);
    EXPECT_EQ(r.recording_post->destroys, 1);
    // Each texture is released and deleted before the next one is touched. The empty middle slot
    // leaves no event.
    EXPECT_EQ(events,
              (Events{"black destroyed", "black deleted", "white destroyed", "white deleted"}));
    EXPECT_EQ(r.isProceduralRendered(&procedural), 0);
    // Releasing only drops objects; it does not start a shader build.
    EXPECT_EQ(host.shader_builds, 0);
}

// Unlike releaseResources(), the destructor deletes the built-ins without a separate release, so
// no "destroyed" events are expected.
TEST_F(RenderTest, DestructionDeletesTheBuiltins) {
    makeRender();
    installBuiltins();
    destroyRender();
    EXPECT_EQ(events, (Events{"black deleted", "white deleted"}));
}

// Profiler sections are opened only while both the render profiler and the engine's profiler
// are on, and the GPU finishes its work before each edge.
TEST_F(RenderTest, ProfilerSectionsNeedBothSwitches) {
    TestRender &r = makeRender();
    struct Case {
        int variable;
        int profiler;
        bool measured;
    };
    // The four on and off combinations of the two switches; only the last one measures.
    for (const Case &c :
         {Case{0, 0, false}, Case{1, 0, false}, Case{0, 1, false}, Case{1, 1, true}}) {
        // The variable is changed after construction and without a restart, so this setting is
        // read when a section begins and not from the quality cache.
        ScopedVariable profiler("render_profiler", c.variable);
        host.profiler = c.profiler;
        host.sections.clear();
        int finishes = r.recording_state->finishes;
        r.beginProfiler("RPDeferred: ");
        r.endProfiler();
        const std::vector<std::string> measured = {"+RPDeferred: ", "-"};
        EXPECT_EQ(host.sections, c.measured ? measured : std::vector<std::string>())
            << c.variable << c.profiler;
        // One wait for the opening edge and one for the closing edge. With profiling off there
        // must be none, since each wait holds up the CPU.
        EXPECT_EQ(r.recording_state->finishes - finishes, c.measured ? 2 : 0);
    }
}

TEST_F(RenderTest, TextureFlagsFollowFilterAndAnisotropy) {
    TestRender &r = makeRender();
    // The filter and anisotropy settings take effect without a restart. Each value selects one
    // bit, 0x2000 shifted by the filter or 0x8000 shifted by the anisotropy; level 3, for example,
    // gives 0x40000. The two ranges do not overlap, so a filter flag and an anisotropy flag can be
    // combined.
    const std::pair<int, int> filters[] = {{0, 0x2000}, {1, 0x4000}};
    for (auto [value, flag] : filters) {
        ScopedVariable filter("render_filter", value);
        EXPECT_EQ(r.getTextureFilter(), flag) << value;
    }
    const std::pair<int, int> levels[] = {
        {0, 0x8000}, {1, 0x10000}, {2, 0x20000}, {3, 0x40000}, {4, 0x80000}};
    for (auto [value, flag] : levels) {
        ScopedVariable anisotropy("render_anisotropy", value);
        EXPECT_EQ(r.getTextureAnisotropy(), flag) << value;
    }
}

// The animation time runs with the game, scaled.
TEST_F(RenderTest, UpdateAdvancesTheAnimationWhileTheGameRuns) {
    TestRender &r = makeRender();
    host.game_ifps = 0.25f;
    // The game is still disabled, so this step of 0.25 s is not counted. The next one adds 0.25 at
    // scale 1 and the third 0.5 at scale 2, which makes 0.75. A scale applied to the time already
    // gathered would give 1.0.
    r.update();
    EXPECT_EQ(r.getAnimationTime(), 0.0f);
    host.game_enabled = 1;
    r.update();
    r.setAnimationScale(2.0f);
    r.update();
    EXPECT_FLOAT_EQ(r.getAnimationTime(), 0.75f);
    r.setDefaults();
    EXPECT_EQ(r.getAnimationTime(), 0.0f);
    EXPECT_EQ(r.getAnimationScale(), 1.0f);
}

TEST_F(RenderTest, SettingsAreClampedAndReset) {
    TestRender &r = makeRender();
    // The getter need not be the setter's own: setDistanceScale() is also checked through the
    // reciprocal it keeps up to date.
    struct Case {
        void (Render::*set)(float);
        float (Render::*get)() const;
        float value;
        float stored;
    };
    // NaN compares false with every number, so a plain test for "below the limit" would let it
    // through; here it has to end at the lower limit. The limit of 1e-6 keeps the reciprocal of
    // the distance scale finite. Positive infinity stays as it is, and the clutter distance takes
    // a negative value unchanged.
    const Case cases[] = {
        {&Render::setStereoSeparation, &Render::getStereoSeparation, -1.0f, 0.0f},
        {&Render::setStereoSeparation, &Render::getStereoSeparation, NAN, 0.0f},
        {&Render::setStereoSeparation, &Render::getStereoSeparation, 0.06f, 0.06f},
        {&Render::setStereoDistance, &Render::getStereoDistance, 0.0f, 1e-6f},
        {&Render::setStereoDistance, &Render::getStereoDistance, NAN, 1e-6f},
        {&Render::setStereoDistance, &Render::getStereoDistance, 5.0f, 5.0f},
        {&Render::setDistanceScale, &Render::getDistanceScale, 0.0f, 1e-6f},
        {&Render::setDistanceScale, &Render::getDistanceScale, -5.0f, 1e-6f},
        {&Render::setDistanceScale, &Render::getDistanceScale, NAN, 1e-6f},
        {&Render::setDistanceScale, &Render::getIDistanceScale, NAN, 1.0f / 1e-6f},
        {&Render::setDistanceScale, &Render::getIDistanceScale, 4.0f, 0.25f},
        {&Render::setLightDistance, &Render::getLightDistance, 50.0f, 50.0f},
        {&Render::setDecalDistance, &Render::getDecalDistance, 40.0f, 40.0f},
        {&Render::setObjectDistance, &Render::getObjectDistance, 30.0f, 30.0f},
        {&Render::setClutterDistance, &Render::getClutterDistance, -1.0f, -1.0f},
        {&Render::setAnimationScale, &Render::getAnimationScale, -3.0f, 0.0f},
        {&Render::setAnimationScale, &Render::getAnimationScale, 0.5f, 0.5f},
        {&Render::setStereoSeparation, &Render::getStereoSeparation, -INFINITY, 0.0f},
        {&Render::setStereoSeparation, &Render::getStereoSeparation, INFINITY, INFINITY},
        {&Render::setStereoDistance, &Render::getStereoDistance, -INFINITY, 1e-6f},
        {&Render::setAnimationScale, &Render::getAnimationScale, NAN, 0.0f},
        {&Render::setAnimationScale, &Render::getAnimationScale, -NAN, 0.0f},
        {&Render::setAnimationScale, &Render::getAnimationScale, -INFINITY, 0.0f},
    };
    for (const Case &c : cases) {
        (r.*c.set)(c.value);
        EXPECT_EQ((r.*c.get)(), c.stored) << c.value;
    }
    // These values differ from the defaults, so the checks after setDefaults() cannot pass by
    // chance.
    r.setEnabled(0);
    r.setBackgroundColor(vec4(1.0f, 0.5f, 0.25f, 0.0f));
    r.setPostMaterials("post_a,post_b");
    // The setter is given the text its own getter returned, and the value must survive that even
    // if both share the same storage.
    r.setPostMaterials(r.getPostMaterials());
    EXPECT_STREQ(r.getPostMaterials(), "post_a,post_b");
    r.addStatistics(Render::STATISTICS_DIPS, 3);
    r.setDefaults();
    EXPECT_EQ(r.isEnabled(), 1);
    EXPECT_EQ(r.getStereoSeparation(), 0.0f);
    EXPECT_EQ(r.getStereoDistance(), 1.0f);
    EXPECT_EQ(r.getDistanceScale(), 1.0f);
    EXPECT_EQ(r.getIDistanceScale(), 1.0f);
    for (auto get : {&Render::getLightDistance, &Render::getDecalDistance,
                     &Render::getObjectDistance, &Render::getClutterDistance})
        EXPECT_EQ((r.*get)(), 1e9f);
    EXPECT_EQ(r.getBackgroundColor(), vec4(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_STREQ(r.getPostMaterials(), "");
    EXPECT_EQ(r.getStatistics(Render::STATISTICS_DIPS), 0);
}

TEST_F(RenderTest, EveryFrameStartsWithZeroCounters) {
    TestRender &r = makeRender();
    // Each slot gets a nonzero value, so a zero after beginFrame() means that it was really reset.
    for (int counter = 0; counter < Render::NUM_STATISTICS; counter++)
        r.addStatistics(counter, counter + 1);
    // Amounts may be negative: the slot holds its index plus 1, and minus 5 leaves the index minus
    // 4.
    r.addStatistics(Render::STATISTICS_TRIANGLES, -5);
    EXPECT_EQ(r.getStatistics(Render::STATISTICS_TRIANGLES), Render::STATISTICS_TRIANGLES - 4);
    r.beginFrame();
    for (int counter = 0; counter < Render::NUM_STATISTICS; counter++)
        EXPECT_EQ(r.getStatistics(counter), 0) << counter;
}

struct StatisticsCase {
    void (Render::*add)(int);
    int (Render::*get)() const;
    int counter;
};

// Each named counter adds into its own slot only; sums past the int range wrap.
TEST_F(RenderTest, EachStatisticsCounterHasItsOwnSlot) {
    const StatisticsCase cases[] = {
        {&Render::addLights, &Render::getNumLights, Render::STATISTICS_LIGHTS},
        {&Render::addShadows, &Render::getNumShadows, Render::STATISTICS_SHADOWS},
        {&Render::addReflections, &Render::getNumReflections, Render::STATISTICS_REFLECTIONS},
        {&Render::addProcedurals, &Render::getNumProcedurals, Render::STATISTICS_PROCEDURALS},
        {&Render::addShaders, &Render::getNumShaders, Render::STATISTICS_SHADERS},
        {&Render::addMaterials, &Render::getNumMaterials, Render::STATISTICS_MATERIALS},
        {&Render::addTriangles, &Render::getNumTriangles, Render::STATISTICS_TRIANGLES},
        {&Render::addPrimitives, &Render::getNumPrimitives, Render::STATISTICS_PRIMITIVES},
        {&Render::addSurfaces, &Render::getNumSurfaces, Render::STATISTICS_SURFACES},
        {&Render::addDecals, &Render::getNumDecals, Render::STATISTICS_DECALS},
        {&Render::addDips, &Render::getNumDips, Render::STATISTICS_DIPS},
    };
    // A counter added to the enumeration without a row in the table fails here.
    ASSERT_EQ(int(std::size(cases)), Render::NUM_STATISTICS);
    TestRender &r = makeRender();
    // The amounts differ from slot to slot and are all added before the first one is read, so a
    // counter that writes into another's slot changes a value checked below.
    for (const StatisticsCase &c : cases)
        (r.*c.add)(100 * (c.counter + 1));
    for (const StatisticsCase &c : cases) {
        SCOPED_TRACE(c.counter);
        EXPECT_EQ((r.*c.get)(), 100 * (c.counter + 1));
        EXPECT_EQ(r.getStatistics(c.counter), 100 * (c.counter + 1));
    }
    r.addDips(-1000);
    EXPECT_EQ(r.getNumDips(), 100);
    // The triangles stand at 700. INT_MAX plus 700 goes 700 past the largest int, and the first
    // step past it is INT_MIN, hence INT_MIN + 699. Signed overflow is undefined in C++, so the
    // counter cannot use a plain int addition for this.
    r.addTriangles(INT_MAX);
    EXPECT_EQ(r.getNumTriangles(), INT_MIN + 700 - 1);
    r.beginFrame();
    for (const StatisticsCase &c : cases)
        EXPECT_EQ((r.*c.get)(), 0) << c.counter;
}

TEST_F(RenderTest, InfoNamesTheRenderer) {
    TestRender &r = makeRender();
    r.setGPU(Render::INTEL_HD);
    // Drops the construction banner, so that the first text is the renderer line.
    log.clear();
    console.run("render_info");
    console.run("render_list");
    // The memory size is taken from the render itself, so the line does not depend on a fixed
    // amount.
    std::string line = String::format("Renderer: INTEL HD %dMB\n", r.getGPUMemory()).get();
    std::vector<std::string> texts = log.texts("mwe");
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts[0], line);
    // The pool lines and the total follow; the list of empty pools prints nothing.
    EXPECT_EQ(texts.size(), 35u);
    EXPECT_EQ(texts.back(), "Total:                                0Kb\n");
}

} // namespace
