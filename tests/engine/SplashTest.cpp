// The splash screen over the null window with recording doubles: the frames it presents by
// itself, what each kind of screen draws, the movie or texture it holds, and the window state
// and frame time around it.

#include "engine/Splash.h"
#include "engine/WidgetSplash.h"
#include "render/core/NULLFlash.h"
#include "platform/App.h"
#include "render/core/NULLAppWindow.h"
#include "render/core/NULLRenderManager.h"
#include "tests/render/core/RenderDoubles.h"
#include "tests/support/FixedFontGui.h"
#include "tests/support/RecordingFfp.h"
#include "tests/support/SwfWriter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// One log shared by the window callbacks, the render and the movie, so a test can compare the
// order of their events across objects.
std::vector<std::string> splash_events;
// Microseconds, as the frame time test shows: 15000 of them read back as 0.015 seconds. Time moves
// only when a test adds to it.
long long splash_now = 0;

long long splashClock() {
    return splash_now;
}

// Eleven frames of 320 x 240 pixels at 25 frames a second, whatever name the splash asks for.
class SplashMovie : public NULLFlash {
public:
    // The static makes the file once, on the first construction, and later movies load that same
    // file. The size is given in twips, twenty to a pixel.
    explicit SplashMovie(const char *) {
        static const std::string file =
            writeEmptyMovie(testing::TempDir() + "splash_movie.swf", 320 * 20, 240 * 20, 25.0f, 11);
        load(file.c_str());
        live++;
    }
    ~SplashMovie() override { live--; }
    void update(float ifps) override { steps.push_back(ifps); }
    // Logs instead of drawing, so a movie leaves no batch in the fixed-function record and shows
    // up only as an event between beginFrame and endFrame.
    void render(int x, int y, int) override {
        splash_events.push_back("movie " + std::to_string(getFrame()) + " at " + std::to_string(x) +
                                "," + std::to_string(y));
    }

    // Counts instances across the whole program and is not reset by SetUp, so it reads right only
    // if each test's splash has released its movie by TearDown.
    static inline int live = 0;
    std::vector<float> steps;
};

class SplashManager : public NULLRenderManager {
public:
    std::vector<std::string> movies;

protected:
    // Keeps the requested name, which the movie itself ignores, so a test can tell which file was
    // asked for and how many movies were made.
    Flash *create_flash(const char *name) override {
        movies.push_back(name);
        return new SplashMovie(name);
    }
};

// Logs the frame's bounds and still forwards to TestRender, whose recorded state the tests read
// for the clears.
class SplashRender : public TestRender {
public:
    void beginFrame() override {
        splash_events.push_back("beginFrame");
        TestRender::beginFrame();
    }
    void endFrame() override {
        splash_events.push_back("endFrame");
        TestRender::endFrame();
    }
};

// Builds a window, render, GUI and splash for each test, all reporting into the shared log. The
// splash gets the GUI as a raw pointer and reaches the window and render through the engine's
// globals, so these have to outlive it.
class SplashTest : public RenderFixture {
protected:
    void SetUp() override {
        RenderFixture::SetUp();
        splash_events.clear();
        splash_now = 0;
        engine_globals.render_manager = &manager;
        // The cast is unchecked and rests on the null manager making a NULLAppWindow.
        window.reset(static_cast<NULLAppWindow *>(manager.createAppWindow()));
        window->setVideoMode(WIDTH, HEIGHT, App::VIDEO_DEFAULT, 0);
        engine_globals.app = window.get();
        App::setClock(splashClock);
        // The three callbacks only log. They supply the update, render and swap entries that
        // SPLASH_FRAME expects around the render's own two.
        App::setUpdateFunc([] { splash_events.push_back("update"); });
        App::setRenderFunc([] { splash_events.push_back("render"); });
        App::setSwapFunc([] { splash_events.push_back("swap"); });
        ffp = std::make_unique<RecordingFfp>();
        splash_render = std::make_unique<SplashRender>();
        engine_globals.render = splash_render.get();
        gui = std::make_unique<FixedFontGui>();
        splash = std::make_unique<Splash>(gui.get());
    }
    void TearDown() override {
        // Releases in the reverse order of SetUp: the splash goes while its GUI is still there,
        // and the base fixture is torn down last.
        splash.reset();
        gui.reset();
        splash_render.reset();
        ffp.reset();
        window.reset();
        RenderFixture::TearDown();
    }

    // What one call presented.
    std::vector<std::string> presented(const std::function<void()> &call) {
        // Empties all three records first, so that afterwards the batches and texts also belong to
        // this call alone. The clears recorded by the render state are not reset and add up over a
        // test.
        splash_events.clear();
        ffp->batches.clear();
        gui->drawn.clear();
        call();
        return splash_events;
    }
    void renderScreen(int screen, int progress) {
        if (screen == WidgetSplash::SCREEN_WORLD)
            splash->renderWorld(progress);
        else if (screen == WidgetSplash::SCREEN_SYSTEM)
            splash->renderSystem(progress);
        else
            splash->renderSplash(progress);
    }
    // An EXPECT, since gtest's fatal assertions need a function that returns void. The reference
    // holds until the next presented() empties the batches.
    const RecordingFfp::Batch &onlyBatch() const {
        EXPECT_EQ(ffp->batches.size(), 1u);
        return ffp->batches.back();
    }

    static constexpr int WIDTH = 800;
    static constexpr int HEIGHT = 600;

    SplashManager manager;
    std::unique_ptr<NULLAppWindow> window;
    std::unique_ptr<RecordingFfp> ffp;
    std::unique_ptr<SplashRender> splash_render;
    std::unique_ptr<FixedFontGui> gui;
    std::unique_ptr<Splash> splash;
};

// The events of one presented frame, in order. A movie adds a sixth at index 3, between beginFrame
// and endFrame.
const std::vector<std::string> SPLASH_FRAME = {"update", "render", "beginFrame", "endFrame",
                                               "swap"};

TEST_F(SplashTest, PresentsOneFrameForEachNewProgressWhileEnabled) {
    struct Step {
        std::function<void(Splash &)> call;
        bool presents;
    };
    // The rows run in order on one splash, so each result depends on the rows before it and a row
    // can't be moved alone.
    const Step steps[] = {
        {[](Splash &s) { s.renderSplash(0); }, false}, // not enabled
        {[](Splash &s) { s.setEnabled(1); }, false},
        {[](Splash &s) { s.renderSplash(0); }, true},
        {[](Splash &s) { s.renderSplash(0); }, false},
        {[](Splash &s) { s.renderWorld(0); }, false}, // the last progress drawn, of any screen
        {[](Splash &s) { s.renderWorld(1); }, true},
        {[](Splash &s) { s.renderSystem(100); }, true},
        {[](Splash &s) { s.setEnabled(0); }, false},
        {[](Splash &s) { s.renderSplash(5); }, false},
        {[](Splash &s) { s.setEnabled(1); }, false},
        {[](Splash &s) { s.renderSplash(100); }, true}, // hiding forgot the progress
    };
    // Sums the rows that present, four here, to compare with the clears gathered over the whole
    // test.
    int clears = 0;
    for (size_t i = 0; i < std::size(steps); i++) {
        SCOPED_TRACE(i);
        std::vector<std::string> events = presented([&] { steps[i].call(*splash); });
        EXPECT_EQ(events, steps[i].presents ? SPLASH_FRAME : std::vector<std::string>{});
        clears += steps[i].presents;
    }
    // Colour, depth and stencil, every presented frame.
    const std::vector<RecordingRenderState::Clear> &done = splash_render->recording_state->clears;
    ASSERT_EQ(int(done.size()), clears);
    for (const RecordingRenderState::Clear &clear : done) {
        EXPECT_EQ(clear.mask, RenderState::BUFFER_ALL);
        EXPECT_EQ(clear.depth, 1.0f);
        EXPECT_EQ(clear.stencil, 0);
    }
}

/* A picture is one quad over the window; its texture coordinates carry the sharpness
 * k = 255 / (threshold + 0.01) and the progress -p k / 100 (values from Python:
 * 255 / (t + 0.01) and -p * k / 100).
 */
TEST_F(SplashTest, APictureIsRevealedByProgressAndAnExactSwfIsAMovie) {
    // Used by the "image" row alone, whose lambda captures it by reference.
    Image image;
    image.create2D(4, 8, Image::IMAGE_FORMAT_RGBA8);
    constexpr int SPLASH = WidgetSplash::SCREEN_SPLASH;
    constexpr int SYSTEM = WidgetSplash::SCREEN_SYSTEM;
    constexpr int WORLD = WidgetSplash::SCREEN_WORLD;
    // An empty movie string means a picture is expected; k and q are compared only then and are
    // left 0 in the movie rows.
    struct Case {
        const char *name;
        int screen;
        std::function<void(Splash &)> set;
        int progress;
        int threshold;
        double k;
        double q;
        const char *movie;
    };
    // With threshold 0, k is 255 / 0.01 = 25500, and progress 37 gives q = -37 * 25500 / 100 =
    // -9435. The threshold -5 is taken as 0, hence the same k. The names show that the ending
    // decides, in all lower or all upper case: "intro.SwF" and "x.swf/b.tga" stay pictures.
    const Case cases[] = {
        {"file", SPLASH, [](Splash &s) { s.setSplash("splash.png", 0); }, 37, 0, 25500.0, -9435.0,
         ""},
        {"mixed case", SPLASH, [](Splash &s) { s.setSplash("intro.SwF", 0); }, 0, 0, 25500.0, 0.0,
         ""},
        {"negative", SYSTEM, [](Splash &s) { s.setSystem("a.tga", -5); }, 100, 0, 25500.0, -25500.0,
         ""},
        {"dot in folder", WORLD, [](Splash &s) { s.setWorld("x.swf/b.tga", 10); }, 50, 10,
         25.474525474525475, -12.737262737262737, ""},
        {"image", SPLASH, [&](Splash &s) { s.setSplashImage(image, 3); }, 37, 3, 84.71760797342193,
         -31.345514950166116, ""},
        {"movie", SPLASH, [](Splash &s) { s.setSplash("intro.swf", 0); }, 50, 0, 0, 0,
         "movie 5 at 0,0"},
        {"upper-case movie", WORLD, [](Splash &s) { s.setWorld("INTRO.SWF", 9); }, 100, 9, 0, 0,
         "movie 10 at 0,0"},
    };
    splash->setEnabled(1);
    // No row starts with the progress drawn just before it (37 and 38, then 0 and 1, then 100),
    // because the splash skips a repeated progress.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.set(*splash);
        const int screen = c.screen;
        EXPECT_EQ(splash->getWidget()->getScreenThreshold(screen), c.threshold);
        // Cleared after the source is set, so the count below also shows that the movie is made by
        // the first drawing and not by the setter.
        manager.movies.clear();
        std::vector<std::string> events = presented([&] { renderScreen(screen, c.progress); });
        if (c.movie[0] != '\0') {
            ASSERT_EQ(manager.movies.size(), 1u);
            EXPECT_EQ(events[3], c.movie);
            EXPECT_EQ(ffp->batches.size(), 0u);
            continue;
        }
        EXPECT_EQ(manager.movies.size(), 0u);
        const RecordingFfp::Batch &quad = onlyBatch();
        EXPECT_EQ(quad.mode, WidgetSplash::FFP_MODE_SPLASH);
        ASSERT_EQ(quad.vertices.size(), 4u);
        EXPECT_EQ(quad.indices, (std::vector<int>{0, 1, 2, 2, 3, 0}));
        // Position x and y, then the first two texture coordinates, from the top left down and
        // around to the top right. The second coordinate ends at 0.5 at the bottom of the window.
        const float corners[4][4] = {
            {0, 0, 0, 0}, {0, HEIGHT, 0, 0.5f}, {WIDTH, HEIGHT, 1, 0.5f}, {WIDTH, 0, 1, 0}};
        for (int v = 0; v < 4; v++) {
            const Ffp::Vertex &vertex = quad.vertices[size_t(v)];
            EXPECT_EQ(vertex.position[0], corners[v][0]) << v;
            EXPECT_EQ(vertex.position[1], corners[v][1]) << v;
            EXPECT_EQ(vertex.texcoord[0], corners[v][2]) << v;
            EXPECT_EQ(vertex.texcoord[1], corners[v][3]) << v;
            EXPECT_NEAR(vertex.texcoord[2], c.k, c.k * 1e-6) << v;
            // The added 1 keeps the tolerance above zero when q is 0, as in the "mixed case" row.
            EXPECT_NEAR(vertex.texcoord[3], c.q, 1e-6 * (1.0 + std::fabs(c.q))) << v;
        }
        // The next frame draws the texture it holds.
        int made = gui->textures->made;
        // The progress has to change, or nothing would be drawn and an unchanged count would prove
        // nothing.
        presented([&] { renderScreen(screen, c.progress + 1); });
        EXPECT_EQ(gui->textures->made, made);
    }
}

TEST_F(SplashTest, AMovieShowsTheFrameOfTheProgressForOneFrameTime) {
    splash->setSplash("intro.swf", 0);
    splash->setEnabled(1);
    const int progress[] = {0, 9, 10, 55, 100, 250, -40};
    // The frame is the progress times the last frame, 10, over 100, rounded down: 9 gives 0 and 55
    // gives 5. Progress beyond either end stays on the first or last frame, so 250 gives 10 and
    // -40 gives 0.
    const int frames[] = {0, 0, 1, 5, 10, 10, 0};
    for (size_t i = 0; i < std::size(progress); i++) {
        std::vector<std::string> events = presented([&] { splash->renderSplash(progress[i]); });
        ASSERT_EQ(events.size(), SPLASH_FRAME.size() + 1);
        EXPECT_EQ(events[3], "movie " + std::to_string(frames[i]) + " at 0,0") << progress[i];
    }
    // Seven drawings made one movie: it is kept and moved to another frame, not loaded again.
    ASSERT_EQ(manager.movies, std::vector<std::string>{"intro.swf"});
}

/* Without a source: a transparent window, "LOADING" centred one font size (height / 20) above
 * the middle, and (p + 3) / 3 dots on the middle, from where 33 centred dots would start.
 */
TEST_F(SplashTest, WithoutASourceTheDotsGrowWithTheProgress) {
    struct Case {
        int progress;
        int dots;
    };
    // Integer division: 37 gives 40 / 3 = 13 dots and 99 gives 102 / 3 = 34. 250 is held at 100,
    // so 34 again, not 84. -5 gives -2 / 3, which truncates to 0, so the dots are left out
    // altogether.
    const Case cases[] = {{0, 1},   {1, 1},    {2, 1},    {3, 2}, {37, 13},
                          {99, 34}, {100, 34}, {250, 34}, {-5, 0}};
    const vec4 red(1.0f, 0.0f, 0.0f, 1.0f);
    // A colour other than white, so that the zero green checked below shows the text took it.
    splash->setColor(red);
    splash->setEnabled(1);
    const int size = HEIGHT / 20;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.progress);
        presented([&] { splash->renderSplash(c.progress); });
        const RecordingFfp::Batch &fill = onlyBatch();
        EXPECT_EQ(fill.mode, 0);
        ASSERT_EQ(fill.vertices.size(), 4u);
        EXPECT_EQ(fill.vertices[2].position[0], float(WIDTH));
        EXPECT_EQ(fill.vertices[2].position[1], float(HEIGHT));
        // Vertex 2 is the corner opposite the origin; its zero alpha is what makes the fill
        // transparent.
        EXPECT_EQ(fill.vertices[2].color[3], 0);
        ASSERT_EQ(gui->drawn.size(), c.dots ? 2u : 1u);
        const FixedFontText &loading = gui->drawn[0];
        EXPECT_EQ(loading.text, "LOADING");
        // Seven letters of half the size each: at size 30 the text is 105 wide and starts at (800
        // - 105) / 2 = 347.
        EXPECT_EQ(loading.x, (WIDTH - 7 * size / 2) / 2);
        EXPECT_EQ(loading.y, HEIGHT / 2 - size);
        EXPECT_EQ(loading.size, size);
        EXPECT_EQ(loading.width, WIDTH);
        EXPECT_EQ(loading.height, HEIGHT);
        EXPECT_EQ(loading.color.x, 1.0f);
        EXPECT_EQ(loading.color.y, 0.0f);
        if (c.dots == 0)
            continue;
        const FixedFontText &dots = gui->drawn[1];
        EXPECT_EQ(dots.text, std::string(size_t(c.dots), '.'));
        // The start is 152 for any number of dots, from (800 - 495) / 2, so the row grows to the
        // right instead of being centred anew.
        EXPECT_EQ(dots.x, (WIDTH - 33 * size / 2) / 2);
        EXPECT_EQ(dots.y, HEIGHT / 2);
    }
}

TEST_F(SplashTest, ItHoldsOneMovieOrTextureUntilAScreenChangesOrItIsHidden) {
    struct Step {
        std::function<void()> call;
        int textures;
        int movies;
    };
    // The counts are those after each step. Setting a source loads nothing; the first drawing
    // does. Setting the world screen drops the texture held for the splash screen, and hiding
    // drops the movie. The last step makes a texture again, so hiding keeps the source.
    const Step steps[] = {
        {[&] { splash->setEnabled(1); }, 0, 0},
        {[&] { splash->setSplash("a.png", 0); }, 0, 0},
        {[&] { splash->renderSplash(1); }, 1, 0},
        {[&] { splash->renderSplash(2); }, 1, 0},
        {[&] { splash->setWorld("w.swf", 0); }, 0, 0},
        {[&] { splash->renderWorld(3); }, 0, 1},
        {[&] { splash->renderWorld(4); }, 0, 1},
        {[&] { splash->setEnabled(0); }, 0, 0},
        {[&] { splash->setEnabled(1); }, 0, 0},
        {[&] { splash->renderSplash(5); }, 1, 0},
    };
    // The skin's textures live as long as the GUI.
    const int skin = gui->textures->live;
    for (size_t i = 0; i < std::size(steps); i++) {
        steps[i].call();
        EXPECT_EQ(gui->textures->live - skin, steps[i].textures) << i;
        EXPECT_EQ(SplashMovie::live, steps[i].movies) << i;
    }
    // The last step left one texture held, so this checks that the destructor releases it.
    splash.reset();
    EXPECT_EQ(gui->textures->live, skin);
}

// The frame timer stops for the splash: the first frame after it measures the time before and
// after it only.
TEST_F(SplashTest, HidingGivesTheWindowBackAndLeavesTheSplashTimeOutOfTheNextFrame) {
    struct Window {
        int update, grab, show;
    };
    // While shown, the window is forced to update 1, grab 0, show 1. The first row is the opposite
    // in all three values, and the second equals the forced state.
    const Window windows[] = {{0, 1, 0}, {1, 0, 1}, {0, 0, 0}};
    for (const Window &w : windows) {
        window->setUpdate(w.update);
        window->setMouseGrab(w.grab);
        window->setMouseShow(w.show);
        splash_now += 1000;
        // Starts the measured frame. From here 10000 microseconds pass before the splash and 5000
        // after it; the eleven drawings between add 5.5 seconds that must not count.
        window->updateFps();
        splash_now += 10000;
        splash->setEnabled(1);
        EXPECT_EQ(window->getUpdate(), 1);
        EXPECT_EQ(window->getMouseGrab(), 0);
        EXPECT_EQ(window->getMouseShow(), 1);
        for (int p = 0; p <= 100; p += 10) {
            splash_now += 500000;
            splash->renderWorld(p);
        }
        // Must not save the window's state a second time, or the forced values would replace the
        // ones to give back. A single setEnabled(0) still hides the splash.
        splash->setEnabled(2); // already shown
        splash->setEnabled(0);
        EXPECT_EQ(window->getUpdate(), w.update);
        EXPECT_EQ(window->getMouseGrab(), w.grab);
        EXPECT_EQ(window->getMouseShow(), w.show);
        splash_now += 5000;
        window->updateFps();
        EXPECT_FLOAT_EQ(window->getFTime(), 0.015f);
    }
}

TEST_F(SplashTest, TheInterfaceAloneIsPresentedWhileShown) {
    presented([&] { splash->renderInterface(); });
    EXPECT_TRUE(splash_events.empty());
    // A size unlike the window's, so the checks below show that presenting the interface resizes
    // the GUI to the window.
    gui->setSize(10, 10);
    splash->setEnabled(1);
    EXPECT_EQ(presented([&] { splash->renderInterface(); }), SPLASH_FRAME);
    // Unlike the progress screens, the same call presents again, with no repeat skipped.
    EXPECT_EQ(presented([&] { splash->renderInterface(); }), SPLASH_FRAME);
    EXPECT_EQ(gui->getWidth(), WIDTH);
    EXPECT_EQ(gui->getHeight(), HEIGHT);
    // One clear for each of the two presented frames and none for the call made while hidden.
    EXPECT_EQ(splash_render->recording_state->clears.size(), 2u);
}

} // namespace
