// The script classes of the sprites that draw a source of their own, over a Gui of the null
// back end: their defaults and stored values (intervals, masks, matrices, the YUV default, the
// sizes the material sprite needs), the objects they take (a Node subclass accepted, another
// class refused, the sources, materials and nodes given back as values the script does not own,
// and null once deleted), renderImage refusing 0; and a Theora file that ffmpeg makes from
// ImageMagick's solid colours, played from script: after setVideoTime and play the layer shows
// the frame of the clock, the loop restarts at the end, stop keeps the time; and the renders a
// viewport sprite takes at the period a script gave it.

#include "gui/WidgetSpriteVideo.h"
#include "gui/WidgetSpriteViewport.h"
#include "image/Image.h"
#include "platform/EngineGlobals.h"
#include "render/core/Material.h"
#include "render/core/RenderHost.h"
#include "sound/VideoFile.h"
#include "tests/bindings/gui/GuiFixture.h"
#include "tests/render/core/RenderDoubles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using SpriteSources = GuiFixture;

TEST_F(SpriteSources, DefaultsAndStoredValues) {
    const std::string video = "WidgetSpriteVideo v = new WidgetSpriteVideo(engine.getGui(), 0);\n";
    const std::string viewport =
        "WidgetSpriteViewport s = new WidgetSpriteViewport(engine.getGui(), 8, 4);\n";
    const std::string node = "WidgetSpriteNode s = new WidgetSpriteNode(engine.getGui(), 8, 4);\n";
    const std::string material =
        "WidgetSpriteMaterial s = new WidgetSpriteMaterial(engine.getGui(), 8, 4);\n";
    struct Case {
        std::string body, result;
    } cases[] = {
        {video + "int r = v.getYUV() * 100 + v.getLoop() * 10 + v.isStopped(); delete v; "
                 "return r;",
         "int: 101"},
        {"WidgetSpriteVideo v = new WidgetSpriteVideo(engine.getGui(), 0, 0); int r = "
         "v.getYUV(); delete v; return r;",
         "int: 0"},
        // Without a video, play only marks it playing; stop keeps the time.
        {video + "v.setVideoTime(2.5f); v.play(); int r = v.isPlaying() * 10 + v.isStopped(); "
                 "v.stop(); r = r * 100 + v.isPlaying() * 10 + v.isStopped(); float t = "
                 "v.getVideoTime(); delete v; return t * 100000.0f + r;",
         "float: 251001"},
        {video + "int r = v.getBlendSrcFunc() * 10 + v.getBlendDestFunc(); delete v; return r;",
         "int: 0"},
        {video + "int r = (v.getSoundSource() == 0) * 10 + (v.getAmbientSource() == 0); "
                 "delete v; return r;",
         "int: 11"},
        {"WidgetSpriteShader s = new WidgetSpriteShader(engine.getGui()); int r = "
         "(s.getMaterial() == 0) * 10 + strlen(s.getTexture()); delete s; return r;",
         "int: 10"},
        {material + "int r = s.getPrimitive() * 10 + (s.getMaterial() == 0); "
                    "s.setPrimitive(WIDGET_SPRITE_MATERIAL_PRIMITIVE_SPHERE); r = r * 10 + "
                    "s.getPrimitive(); delete s; return r;",
         "int: 11"},
        {material + "mat4 m = s.getProjection() + s.getModelview(); delete s; return m;",
         "mat4: (2 0 0 0) (0 2 0 0) (0 0 2 0) (0 0 0 2)"},
        {viewport + "int r = s.getViewportMask() * 100 + s.getReflectionMask() * 10 + "
                    "s.getShadows() + strlen(s.getMaterials()); delete s; return r;",
         "int: -110"},
        {viewport + "mat4 m = s.getProjection() + s.getModelview(); delete s; return m;",
         "mat4: (2 0 0 0) (0 2 0 0) (0 0 2 0) (0 0 0 2)"},
        {viewport + "int r = s.getTextureWidth() * 10 + s.getTextureHeight(); "
                    "s.setTextureWidth(16); r = r * 1000 + s.getTextureWidth(); delete s; "
                    "return r;",
         "int: 84016"},
        {viewport + "float r = s.getIFps(); delete s; return r * 1000000.0f;", "float: 1"},
        {viewport + "s.setIFps(0.0f); float r = s.getIFps(); delete s; return r * 1000000.0f;",
         "float: 1"},
        {viewport + "s.setIFps(-1.0f); float r = s.getIFps(); delete s; return r * 1000000.0f;",
         "float: 1"},
        {viewport + "float zero = 0.0f; s.setIFps(zero / zero); float r = s.getIFps(); delete s; "
                    "return r * 1000000.0f;",
         "float: 1"},
        {viewport + "s.setIFps(0.25f); float r = s.getIFps(); delete s; return r;", "float: 0.25"},
        {node + "int r = (s.getNode() == 0) * 10 + s.getViewportMask(); delete s; return r;",
         "int: 9"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(call(c.body), c.result) << c.body;
}

TEST_F(SpriteSources, ObjectsTheyTakeAndGiveBack) {
    const std::string node = "WidgetSpriteNode s = new WidgetSpriteNode(engine.getGui(), 8, 4);\n";
    struct Case {
        std::string body, result;
    } cases[] = {
        // A class derived from Node is taken, and given back as a Node the script does not own.
        {node + "NodeDummy n = new NodeDummy(); s.setNode(n); Node got = s.getNode(); int r = "
                "(got.getID() == n.getID()); s.setNode(0); r = r * 10 + (s.getNode() == 0); "
                "delete n; delete s; return r;",
         "int: 11"},
        // Deleted by the script while the sprite holds it: the sprite forgets it at once.
        {node + "NodeDummy n = new NodeDummy(); s.setNode(n); delete n; int r = "
                "(s.getNode() == 0); delete s; return r;",
         "int: 1"},
        {node + "WidgetVBox b = new WidgetVBox(engine.getGui()); s.setNode(b); return 1;",
         "error: Variable::getExternClassObject(): can't convert extern class to class Node *\n"},
        {node + "s.renderImage(0); return 1;",
         "error: VariableToType(): object is NULL for class Image reference\n"},
        // The material sprite's texture size has no default.
        {"WidgetSpriteMaterial s = new WidgetSpriteMaterial(engine.getGui()); return 1;",
         "error: case.cpp:1: ExternClass::get_constructor(): can't find constructor with 1 "
         "arguments\n"},
        // Sources: the sound source drives the video while set; 0 hands it to the ambient one.
        {"WidgetSpriteVideo v = new WidgetSpriteVideo(engine.getGui(), 0);\n"
         "SoundSource a = new SoundSource(\"none.wav\"); AmbientSource b = new "
         "AmbientSource(\"none.wav\"); v.setSoundSource(a); v.setAmbientSource(b);\n"
         "SoundSource got = v.getSoundSource(); int r = (got.getID() == a.getID());\n"
         "v.setSoundSource(0); r = r * 10 + (v.getSoundSource() == 0) + (v.getAmbientSource() "
         "!= 0) * 100;\n delete b; r = r * 10 + (v.getAmbientSource() == 0);\n"
         "v.setSoundSource(a); delete a; r = r * 10 + (v.getSoundSource() == 0); delete v; "
         "return r;",
         "int: 11111"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(call(c.body), c.result) << c.body;

    // A material: the same one given back; deleting a sprite leaves it usable; deleted while a
    // sprite holds it, the sprite gives null.
    auto material = std::make_unique<Material>();
    load("WidgetSpriteMaterial s; WidgetSpriteShader t;\n"
         "int hold(Material m) { s = new WidgetSpriteMaterial(engine.getGui(), 8, 4); t = new "
         "WidgetSpriteShader(engine.getGui()); s.setMaterial(m); t.setMaterial(m); Material a = "
         "s.getMaterial(); Material b = t.getMaterial(); return (a == m) * 10 + (b == m); }\n"
         "int kept(Material m) { delete s; return m.getNumChilds() + 1; }\n"
         "int gone() { int r = (t.getMaterial() == 0); delete t; return r; }\n");
    EXPECT_EQ(callWith("hold", "Material", material.get()), "int: 11");
    EXPECT_EQ(callWith("kept", "Material", material.get()), "int: 1");
    material.reset();
    log.clear();
    Variable ret;
    script->getInterpreter()->runFunction(ret, "gone");
    EXPECT_EQ(typeInfo(ret), "int: 1") << log.errors;
}

// Ten frames at 10 a second, each of one colour, played from script: after setVideoTime(t)
// and play, updates in new engine frames (the game's 0.04 s each) show the frame of their clock
// within 6 of 255 (the YUV round trip); stop keeps the time; past the end the video stops, or
// with the loop set starts again from 0.
TEST_F(SpriteSources, AVideoShowsTheFrameOfItsClock) {
    std::vector<std::array<int, 3>> colours;
    for (int i = 0; i < 10; i++) {
        colours.push_back({20 + 22 * i, 230 - 21 * i, (60 + 70 * i) % 200 + 30});
        const std::string name = "sprite_source_" + std::to_string(10 + i) + ".png";
        ProcessResult made = runProgram({"convert", "-size", "32x32",
                                         "xc:rgb(" + std::to_string(colours[i][0]) + "," +
                                             std::to_string(colours[i][1]) + "," +
                                             std::to_string(colours[i][2]) + ")",
                                         name});
        ASSERT_EQ(made.status, 0) << made.output;
    }
    ProcessResult encoded =
        runProgram({"ffmpeg", "-loglevel", "error", "-y", "-framerate", "10", "-start_number", "10",
                    "-i", "sprite_source_%02d.png", "-pix_fmt", "yuv420p", "-c:v", "libtheora",
                    "-q:v", "10", "sprite_source.ogv"},
                   {.errors_too = true});
    ASSERT_EQ(encoded.status, 0) << encoded.output;
    WidgetSpriteVideo::setLoader(&VideoFile::load);
    // The game's frame time, which each update adds to the video's clock.
    struct GameClock : RenderHost {
        float getGameIFps() const override { return 0.04f; }
    } clock;
    RenderHost::set(&clock);
    {
        WidgetSpriteVideo sprite(gui.get(), "sprite_source.ogv", 0);
        auto run = [&](const std::string &body) {
            load("int run(WidgetSpriteVideo v) { " + body + " }\n");
            return callWith("run", "WidgetSpriteVideo", &sprite);
        };
        auto frame = [&] {
            engine_globals.frame++;
            sprite.update(0.0f);
        };
        auto shows = [&](int index) {
            const Image &image = sprite.getLayerImage(0);
            Image::Pixel p = image.get2D(16, 16);
            int worst = 0;
            for (int c = 0; c < 3; c++)
                worst = std::max(worst, std::abs(p.i[c] - colours[size_t(index)][size_t(c)]));
            return worst;
        };
        // A seek of two frames or more leaves the reader after the frame that holds t: from the
        // first update whose clock has passed the next frame's start on, the picture is the
        // frame of the clock the update read.
        for (float t : {0.05f, 0.35f, 0.71f, 0.42f, 0.83f}) {
            SCOPED_TRACE(t);
            EXPECT_EQ(run("v.setVideoTime(" + std::to_string(t) +
                          "); v.play(); return "
                          "v.isPlaying();"),
                      "int: 1");
            const float next = std::ceil(t * 10.0f) / 10.0f;
            float clock = sprite.getVideoTime();
            for (int updates = 0; clock < next && updates < 10; updates++) {
                frame();
                clock = sprite.getVideoTime();
            }
            clock = sprite.getVideoTime();
            frame();
            EXPECT_LE(shows(int(clock * 10.0f)), 6) << clock;
            EXPECT_EQ(run("float t = v.getVideoTime(); v.stop(); return v.isStopped() * 10 + "
                          "(v.getVideoTime() == t);"),
                      "int: 11");
        }
        EXPECT_EQ(run("v.setVideoTime(1.2f); v.play(); return v.isPlaying();"), "int: 1");
        frame();
        EXPECT_EQ(run("return v.isPlaying();"), "int: 0") << "past the end, without the loop";
        EXPECT_EQ(run("v.setLoop(1); v.setVideoTime(1.2f); v.play(); return v.getLoop();"),
                  "int: 1");
        frame();
        EXPECT_EQ(run("return v.isPlaying() * 10 + (v.getVideoTime() < 0.5f);"), "int: 11")
            << "started again";
    }
    RenderHost::set(nullptr);
    WidgetSpriteVideo::setLoader(nullptr);
}

} // namespace

namespace {

// The period a script gives a viewport sprite over 60 updates of 1/60 s: the renders the
// render's renderer takes. A render runs once the time gathered exceeds the period, which
// keeps the remainder: 0.1 s renders at every sixth update from the seventh on, 1e-6 at each.
TEST_F(SpriteSources, AViewportRendersAtThePeriodTheScriptGave) {
    FakeHost host;
    host.game_ifps = 1.0f / 60.0f;
    RenderHost::set(&host);
    Render *saved = engine_globals.render;
    auto render = std::make_unique<TestRender>();
    engine_globals.render = render.get();
    for (const auto &[period, renders] : {std::pair{"0.1f", 9}, {"1e-6f", 60}}) {
        SCOPED_TRACE(period);
        WidgetSpriteViewport sprite(gui.get(), 16, 16);
        load(std::string("int run(WidgetSpriteViewport s) { s.setIFps(") + period +
             "); return 1; }\n");
        EXPECT_EQ(callWith("run", "WidgetSpriteViewport", &sprite), "int: 1");
        render->recording_renderer->calls.clear();
        std::string at;
        for (int i = 1; i <= 60; i++) {
            const size_t before = render->recording_renderer->calls.size();
            engine_globals.frame++;
            sprite.update(1.0f / 60.0f);
            for (size_t c = before; c < render->recording_renderer->calls.size(); c++)
                at += std::to_string(i) + render->recording_renderer->calls[c].kind + " ";
        }
        EXPECT_EQ(int(render->recording_renderer->calls.size()), renders) << at;
        if (renders == 9)
            EXPECT_EQ(at, "7view 13view 19view 25view 31view 37view 43view 49view 55view ");
    }
    render.reset();
    engine_globals.render = saved;
    RenderHost::set(nullptr);
}

} // namespace
