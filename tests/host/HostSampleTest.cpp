// The sample world of data/sample as tools/run shows it, every subsystem in one run: the host
// draws it through OpenGL (llvmpipe) on a private X server at 320 x 180 for 102 frames of a
// fixed 1/30 s, plays it through OpenAL Soft into a wave file (its wave-file driver, named by
// a configuration that ALSOFT_CONF points to), and the sample plugin reports its bodies around
// a saved state's round trip.
// The run logs nothing but messages; after three seconds the pile, the chain, the door and the
// crate rest where the scene puts them; a body thrown after the save is back where the state holds
// it once the state is restored, and the first picture after the restore is the first after the
// save; the picture of the frame the state holds is the kept picture of the sample, and the
// world's panel shows its Flash movie (the movie's blue field, unlit, through the panel's
// material); the walker's
// route around its obstacle is as long as networkx finds the shortest way over the visibility graph
// of the same obstacle (tests/pathfind/scripts/box_detour.py). numpy hears the hum
// (sample_sound.py): its chord's lowest note the strongest, loud enough, on the left while the
// walker starts on the left, and further right at the end.
// Frames 60, 300 and 600 equal the kept pictures of the sample region by region, each region
// within its own tolerance, and each subsystem's region changes when that subsystem is switched
// off for a frame (the world held still, so that the switch alone changes the picture), and the
// smoke, switched on, darkens almost nothing behind it; without physics from the start, the pile
// still hangs where it starts at frame 60.
// The kept pictures are the test's own frames: when one changes, the test copies the frame to
// its shard's folder, to be looked at and kept in tests/data/sample/ if it is right.

#include "tests/host/HostFolder.h"
#include "tests/host/OpenGLRuns.h"
#include "tests/support/ImageMagickCount.h"
#include "tests/support/ScopedVariable.h"
#include "tests/support/XvfbServer.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string SAMPLE_LOAD = "world_load sample/sample";
const std::string SAMPLE_SAVE = "state_save sampletest noscreenshot && video_grab next.png";
const std::string SAMPLE_RESTORE = "state_restore sampletest && video_grab after.png";
// Frame 90 as it was last looked at and found right, the window and the pile aside (the pile
// lands a little differently from run to run): a change of the scene is a change someone must
// look at.
const std::string SAMPLE_PICTURE =
    std::string(VELORIN_SOURCE_DIR) + "/tests/data/sample/frame90.png";
// The columns of the 320 x 180 frame right of the sample's window.
const int SAMPLE_SCENE_WIDTH = 170;
// The blue field of the panel's movie, and how many pixels of it the frame with the smoke
// switched off shows at least (the panel stands on the right, part of it behind a crate; the
// smoke rises in front of the rest and tints it as it drifts).
const char *const SAMPLE_MOVIE_FIELD = "#1E3CA0";
const long SAMPLE_MOVIE_PIXELS = 150;

// A rectangle of the 320 x 180 frame and how far a frame may stray from the kept picture in
// it: how many of its pixels may differ by more than the fuzz in a channel, and why. Apart from
// the frame rate, the runs draw the same pictures; the fuzz and the few pixels allowed are a
// rounding step of another build of the same Mesa on the lit and blended surfaces.
struct SampleRegion {
    const char *name;
    int x, y, width, height;
    const char *fuzz;
    long allowed;
    const char *reason;
};

const SampleRegion SAMPLE_REGIONS[] = {
    {"window", 10, 10, 134, 167, "2%", 800, "its label shows the frame rate the machine reached"},
    {"pile", 40, 28, 75, 24, "2%", 120,
     "looser: seen through the window where the pile starts, it falls through it, and bodies land "
     "a little differently run to run"},
    {"sky", 145, 0, 175, 30, "2%", 50, "flat colours: a rounding step"},
    {"billboards", 145, 30, 50, 14, "2%", 20, "lit sprites: a rounding step"},
    {"terrain and grass", 120, 44, 120, 40, "2%", 50, "lit and shadowed: a rounding step"},
    {"panel", 186, 56, 58, 26, "2%", 15, "the movie, unlit: a rounding step at its edges"},
    {"room", 142, 60, 108, 85, "2%", 90,
     "pillar, lamp, mirror ball, glass and decal, lit and shadowed: a rounding step"},
    {"pool and water", 184, 80, 106, 46, "2%", 50, "the floating crate under fog: a rounding step"},
    {"smoke", 186, 60, 92, 76, "2%", 70, "blended puffs: a rounding step"},
    {"walker", 130, 138, 140, 30, "2%", 20, "the walker's way on the floor: a rounding step"},
};

// The frames kept in tests/data/sample/ as "NAME.png".
const char *const SAMPLE_KEPT_FRAMES[] = {"frame60", "frame300", "frame600"};

// A subsystem switched off for a frame (sepia: switched on) and the region that must change:
// at least that many of its pixels by more than the region's fuzz, far more than its tolerance.
// The plugin knows the switches by name; the reflections' is a console variable, queued with
// the grab.
struct SampleSwitchCase {
    const char *name;
    const char *region;
    long changed;
    const char *console;
};

const SampleSwitchCase SAMPLE_SWITCH_CASES[] = {
    {"window", "window", 10000, nullptr},
    {"movie", "panel", 300, nullptr},
    {"smoke", "smoke", 1000, nullptr},
    {"water", "pool and water", 1000, nullptr},
    {"grass", "terrain and grass", 300, nullptr},
    {"terrain", "terrain and grass", 600, nullptr},
    {"walker", "walker", 50, nullptr},
    {"sky", "sky", 5000, nullptr},
    {"billboards", "billboards", 100, nullptr},
    {"sepia", "room", 5000, nullptr},
    {"reflection", "room", 120, "render_skip_reflection"},
};

// Without physics the pile hangs where it starts: at least so many of the pile's pixels differ
// by more than its fuzz (seen through the window, by a few percent).
const long SAMPLE_PILE_HANGING = 300;

// Smoke puffs, white and lit, lighten what they cover: with the smoke switched on, at most so
// many pixels of its region are darker than without it by more than the fuzz (puffs that hid
// the light from one another drew as dark squares over hundreds of them).
const char *const SAMPLE_SMOKE_DARKENING = "20%";
const long SAMPLE_SMOKE_DARKENED = 50;

const SampleRegion &sampleRegion(const std::string &name) {
    for (const SampleRegion &region : SAMPLE_REGIONS) {
        if (name == region.name)
            return region;
    }
    ADD_FAILURE() << "no region " << name;
    return SAMPLE_REGIONS[0];
}

// ImageMagick's crop of a picture to the region, appended to its file name.
std::string sampleCrop(const SampleRegion &region) {
    return "[" + std::to_string(region.width) + "x" + std::to_string(region.height) + "+" +
           std::to_string(region.x) + "+" + std::to_string(region.y) + "]";
}

std::string sampleSwitchNames() {
    std::string names;
    for (const SampleSwitchCase &entry : SAMPLE_SWITCH_CASES)
        names += std::string(entry.name) + " ";
    return names;
}

// The console lines of the run: the frames it grabs, the switches' grabs and console variables.
std::set<std::string> sampleConsoleLines() {
    std::set<std::string> lines = {SAMPLE_LOAD, "video_grab before.png", SAMPLE_SAVE,
                                   SAMPLE_RESTORE};
    for (const char *kept : SAMPLE_KEPT_FRAMES)
        lines.insert("video_grab " + std::string(kept) + ".png");
    for (const SampleSwitchCase &entry : SAMPLE_SWITCH_CASES) {
        const std::string off = "video_grab off_" + std::string(entry.name) + ".png";
        lines.insert("video_grab on_" + std::string(entry.name) + ".png");
        lines.insert(entry.console != nullptr ? std::string(entry.console) + " 1 && " + off : off);
        if (entry.console != nullptr)
            lines.insert(std::string(entry.console) + " 0");
    }
    return lines;
}

struct Point {
    float x, y, z;
};

// Where each body may rest after three seconds: the pile on the floor around its column, no
// higher than three boxes (they scatter as they land, by up to three units), the
// chain below its post and within its length of it, the door by its post, the crate afloat.
struct RestCase {
    int id;
    const char *what;
    Point low, high;
};

const RestCase REST_CASES[] = {
    {2001, "pile 1", {-10.0f, -6.0f, 0.45f}, {-2.0f, 0.0f, 3.1f}},
    {2002, "pile 2", {-10.0f, -6.0f, 0.45f}, {-2.0f, 0.0f, 3.1f}},
    {2003, "pile 3", {-10.0f, -6.0f, 0.45f}, {-2.0f, 0.0f, 3.1f}},
    {2004, "pile 4", {-10.0f, -6.0f, 0.45f}, {-2.0f, 0.0f, 3.1f}},
    {2005, "pile 5", {-10.0f, -6.0f, 0.45f}, {-2.0f, 0.0f, 3.1f}},
    {2006, "pile 6", {-10.0f, -6.0f, 0.45f}, {-2.0f, 0.0f, 3.1f}},
    {2011, "chain 1", {-9.2f, 0.8f, 3.8f}, {-6.8f, 3.2f, 5.0f}},
    {2012, "chain 2", {-10.2f, -0.2f, 2.8f}, {-5.8f, 4.2f, 5.0f}},
    {2013, "chain 3", {-11.2f, -1.2f, 1.8f}, {-4.8f, 5.2f, 5.0f}},
    {2021, "door", {-9.6f, -7.6f, 0.45f}, {-7.4f, -4.4f, 0.55f}},
    {2031, "crate", {5.0f, -4.0f, 1.0f}, {9.0f, 0.0f, 2.6f}},
};

// Nodes the world script moves every frame, which a restored state puts back where they were
// at the save: the walker on its route and the hum that goes with it.
const int MOVED_IDS[] = {4005, 5001};

// The obstacle and the walker's way, as the world file and the sample plugin have them.
const char *const ROUTE_ORACLE_ARGS[] = {"0.3",  "-2",   "-6.5", "1",   "1.5",
                                         "-4.5", "-6.5", "4.5",  "-6.5"};

// The ids of the bodies the plugin reports, apart by spaces.
std::string sampleNodeIds() {
    std::string ids;
    for (const RestCase &rest : REST_CASES)
        ids += std::to_string(rest.id) + " ";
    for (int id : MOVED_IDS)
        ids += std::to_string(id) + " ";
    return ids;
}

using Reports = std::map<std::string, std::map<int, Point>>;

// "m sample: WHAT ID x y z" entries by what they report and by id.
Reports sampleReports(const std::vector<std::string> &entries) {
    Reports reports;
    for (const std::string &entry : entries) {
        if (entry.rfind("m sample: ", 0) != 0)
            continue;
        std::istringstream line(entry.substr(10));
        std::string what;
        int id = 0;
        Point p = {};
        if (line >> what >> id >> p.x >> p.y >> p.z)
            reports[what][id] = p;
    }
    return reports;
}

float distance(const Point &a, const Point &b) {
    return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z);
}

std::string text(const Point &p) {
    return std::to_string(p.x) + " " + std::to_string(p.y) + " " + std::to_string(p.z);
}

// The pixels of a picture within 1 % of a colour in each channel; -1 on failure.
long samplePixelsOfColour(const std::string &picture, const char *colour) {
    return imageMagickCount({"convert", picture, "-alpha", "off", "-fuzz", "1%", "-fill", "black",
                             "+opaque", colour, "-fill", "white", "-opaque", colour, "-format",
                             "%[fx:round(mean*w*h)]", "info:"},
                            0);
}

class HostSample : public testing::Test {
public:
    static void SetUpTestSuite() { server.start(); }
    static void TearDownTestSuite() { server.stop(); }

protected:
    void SetUp() override {
        for (const char *data : {"core", "core_render", "sample"})
            folder.copyEngineData(data);
        folder.write("velorin.cfg",
                     "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<config version=\"1.00\"/>\n");
        folder.write("alsoft.conf",
                     "[general]\ndrivers = wave\n[wave]\nfile = " + folder.path + "sound.wav\n");
    }

    /* The pixels of the scene right of the window (which fades in again once a restored script
     * has made it anew, and whose frame rate changes) that differ between two pictures by more
     * than the fuzz in a channel; -1 on failure.
     */
    static long differingPixels(const std::string &first, const std::string &second,
                                const char *fuzz) {
        const SampleRegion scene = {
            "scene", 320 - SAMPLE_SCENE_WIDTH, 0, SAMPLE_SCENE_WIDTH, 180, fuzz,
            0,       "the whole scene"};
        return differingPixels(first, second, fuzz, scene);
    }

    // The same within a region of the frame.
    static long differingPixels(const std::string &first, const std::string &second,
                                const char *fuzz, const SampleRegion &region) {
        const std::string crop = sampleCrop(region);
        // compare exits with 1 when the pictures differ at all, 2 on a failure.
        return imageMagickCount(
            {"compare", "-metric", "AE", "-fuzz", fuzz, first + crop, second + crop, "null:"}, 1);
    }

    ProcessResult runSample() {
        OpenGLRunOptions options;
        return folder.run({"-video_app", "opengl", "-sound_app", "openal", "-video_mode", "-1",
                           "-video_width", "320", "-video_height", "180", "-extern_plugin",
                           SAMPLE_PLUGIN, "-console_command", SAMPLE_LOAD});
    }

    // A frame that strays from its kept picture in any region is copied to the shard's own
    // folder (the host's folder goes with the test), to be looked at and kept if it is right.
    void expectKeptFrame(const std::string &name) {
        const std::string frame = folder.path + "screenshots/" + name + ".png";
        const std::string kept =
            std::string(VELORIN_SOURCE_DIR) + "/tests/data/sample/" + name + ".png";
        bool strayed = false;
        for (const SampleRegion &region : SAMPLE_REGIONS) {
            long differing = differingPixels(frame, kept, region.fuzz, region);
            if (differing >= 0 && differing <= region.allowed)
                continue;
            strayed = true;
            ADD_FAILURE() << name << ": " << differing << " pixels of the " << region.name
                          << " differ by more than " << region.fuzz << " (at most "
                          << region.allowed << ": " << region.reason << ")";
        }
        if (!strayed)
            return;
        const std::string copy = testing::TempDir() + "sample_" + name + ".png";
        std::filesystem::copy_file(frame, copy, std::filesystem::copy_options::overwrite_existing);
        ADD_FAILURE() << "look at " << copy << " and keep it as " << kept << " if it is right";
    }

    // The pixels of a region that are darker in the second picture than in the first by more
    // than the fuzz, in grey; -1 on failure.
    static long darkenedPixels(const std::string &first, const std::string &second,
                               const char *fuzz, const SampleRegion &region) {
        const std::string crop = sampleCrop(region);
        // Minus_Src keeps first - second, clamped at 0: what the second picture lost.
        return imageMagickCount({"convert", first + crop, second + crop, "-compose", "Minus_Src",
                                 "-composite", "-colorspace", "gray", "-threshold", fuzz,
                                 "-format", "%[fx:round(mean*w*h)]", "info:"},
                                0);
    }

    static XvfbServer server;
    HostFolder folder;
    ScopedVariable nodes{"VELORIN_SAMPLE_NODES", sampleNodeIds()};
    ScopedVariable sound_configuration{"ALSOFT_CONF", folder.path + "alsoft.conf"};
};

XvfbServer HostSample::server;

TEST_F(HostSample, EverySubsystemRunsInOneWorldAndComesBackFromItsState) {
    ScopedVariable switches("VELORIN_SAMPLE_SWITCHES", sampleSwitchNames());
    ProcessResult run = runSample();
    ASSERT_EQ(run.status, 0) << run.output;
    std::vector<std::string> log = folder.logEntries();
    EXPECT_EQ(openGLRunProblems(log, sampleConsoleLines()), std::vector<std::string>{});

    Reports reports = sampleReports(log);
    for (const RestCase &rest : REST_CASES) {
        SCOPED_TRACE(rest.what);
        ASSERT_TRUE(reports["saved"].count(rest.id) && reports["restored"].count(rest.id));
        const Point p = reports["saved"][rest.id];
        EXPECT_TRUE(p.x >= rest.low.x && p.x <= rest.high.x && p.y >= rest.low.y &&
                    p.y <= rest.high.y && p.z >= rest.low.z && p.z <= rest.high.z)
            << "rests at " << text(p);
        EXPECT_LT(distance(reports["restored"][rest.id], p), 1e-3f)
            << "restored at " << text(reports["restored"][rest.id]);
    }
    for (int id : MOVED_IDS) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(reports["saved"].count(id) && reports["restored"].count(id));
        EXPECT_LT(distance(reports["restored"][id], reports["saved"][id]), 1e-3f)
            << "saved at " << text(reports["saved"][id]) << ", restored at "
            << text(reports["restored"][id]);
    }
    const int thrown = REST_CASES[0].id;
    EXPECT_GT(reports["thrown"][thrown].z, reports["saved"][thrown].z + 2.0f) << "thrown";

    std::vector<std::string> oracle = {"/usr/bin/python3", SAMPLE_ROUTE_SCRIPT};
    oracle.insert(oracle.end(), std::begin(ROUTE_ORACLE_ARGS), std::end(ROUTE_ORACLE_ARGS));
    ProcessResult shortest = runProgram(oracle, {.errors_too = true});
    ASSERT_EQ(shortest.status, 0) << shortest.output;
    ASSERT_TRUE(contains(log, "m sample: route ")) << "no route";
    const std::map<int, Point> &points = reports["point"];
    ASSERT_GE(points.size(), 3u) << "a way around the obstacle";
    float length = 0.0f;
    for (auto at = points.begin(); std::next(at) != points.end(); ++at)
        length += distance(at->second, std::next(at)->second);
    const float expected = std::stof(shortest.output);
    EXPECT_GE(length, expected - 1e-3f);
    EXPECT_LE(length, expected * 1.1f);

    ProcessResult heard = runProgram(
        {"/usr/bin/python3", SAMPLE_SOUND_SCRIPT, folder.path + "sound.wav"}, {.errors_too = true});
    ASSERT_EQ(heard.status, 0) << heard.output;
    std::istringstream sound(heard.output);
    double rms = 0.0, strongest = 0.0, pan_first = 0.0, pan_last = 0.0;
    ASSERT_TRUE(sound >> rms >> strongest >> pan_first >> pan_last) << heard.output;
    EXPECT_NEAR(strongest, 110.0, 3.0) << "the hum's lowest note";
    EXPECT_GT(rms, 1e-3) << "heard";
    EXPECT_LT(rms, 0.5) << "not clipped";
    EXPECT_LT(pan_first, -0.05) << "the walker starts on the left";
    EXPECT_GT(pan_last, pan_first + 0.05) << "and walks to the right";

    const std::string before = folder.path + "screenshots/before.png";
    long changed = differingPixels(folder.path + "screenshots/next.png",
                                   folder.path + "screenshots/after.png", "10%");
    EXPECT_GE(changed, 0);
    EXPECT_LT(changed, SAMPLE_SCENE_WIDTH * 180 / 1000) << "the picture after the restore";
    long moved = differingPixels(before, SAMPLE_PICTURE, "2%");
    EXPECT_GE(moved, 0);
    if (moved > SAMPLE_SCENE_WIDTH * 180 / 100) {
        // The host's folder goes with the test: the frame stays in the shard's own folder.
        std::string frame = testing::TempDir() + "sample_frame90.png";
        std::filesystem::copy_file(before, frame,
                                   std::filesystem::copy_options::overwrite_existing);
        ADD_FAILURE() << "the sample's picture changed: look at " << frame << " and keep it as "
                      << SAMPLE_PICTURE << " if it is right";
    }

    for (const char *kept : SAMPLE_KEPT_FRAMES)
        expectKeptFrame(kept);
    const std::string shots = folder.path + "screenshots/";
    for (const SampleSwitchCase &entry : SAMPLE_SWITCH_CASES) {
        const SampleRegion &region = sampleRegion(entry.region);
        EXPECT_GE(differingPixels(shots + "on_" + entry.name + ".png",
                                  shots + "off_" + entry.name + ".png", region.fuzz, region),
                  entry.changed)
            << entry.name << " switched: the " << entry.region;
    }
    EXPECT_GE(samplePixelsOfColour(shots + "off_smoke.png", SAMPLE_MOVIE_FIELD), SAMPLE_MOVIE_PIXELS)
        << "the panel";
    long darkened = darkenedPixels(shots + "off_smoke.png", shots + "on_smoke.png",
                                   SAMPLE_SMOKE_DARKENING, sampleRegion("smoke"));
    EXPECT_GE(darkened, 0);
    EXPECT_LE(darkened, SAMPLE_SMOKE_DARKENED) << "pixels the smoke darkens";
}

// A 4 x 4 red PNG whose text chunk fails its CRC, written with python's zlib: ImageMagick reads
// the picture and warns about the chunk.
const char *const SAMPLE_WARNING_PNG =
    "import struct, sys, zlib\n"
    "def chunk(kind, data, crc):\n"
    "    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', crc)\n"
    "def good(kind, data):\n"
    "    return chunk(kind, data, zlib.crc32(kind + data))\n"
    "rows = b''.join(b'\\0' + b'\\xff\\0\\0' * 4 for _ in range(4))\n"
    "open(sys.argv[1], 'wb').write(b'\\x89PNG\\r\\n\\x1a\\n'"
    " + good(b'IHDR', struct.pack('>IIBBBBB', 4, 4, 8, 2, 0, 0, 0))"
    " + chunk(b'tEXt', b'a\\0b', 0) + good(b'IDAT', zlib.compress(rows)) + good(b'IEND', b''))\n";

// The counts ImageMagick prints are read past the warnings it prints with them (before the
// count, or right after it), and in exponent form; a run that prints none fails the test with
// the command and what it printed.
TEST(HostSamplePictures, CountsAreReadPastImageMagickWarnings) {
    const std::string picture = testing::TempDir() + "sample_warning_" +
                                std::to_string(getpid()) + ".png";
    ProcessResult written =
        runProgram({"/usr/bin/python3", "-c", SAMPLE_WARNING_PNG, picture}, {.errors_too = true});
    ASSERT_EQ(written.status, 0) << written.output;
    EXPECT_EQ(samplePixelsOfColour(picture, "#FF0000"), 16);
    EXPECT_EQ(samplePixelsOfColour(picture, "#0000FF"), 0);
    std::filesystem::remove(picture);

    const struct {
        const char *output;
        long count;
    } outputs[] = {
        {"16", 16},
        {"2e+06", 2000000},
        {"4compare-im6.q16: tEXt: CRC error `a.png' @ warning/png.c/MagickPNGWarningHandler/1671.\n",
         4},
        {"convert: tEXt: CRC error `a.png' @ warning/png.c/MagickPNGWarningHandler/1671.\n16\n",
         16},
        {"compare-im6.q16: unable to open image `a.png': No such file or directory @ "
         "error/blob.c/OpenBlob/3014.\n",
         -1},
        {"", -1},
    };
    for (const auto &entry : outputs)
        EXPECT_EQ(imageMagickCountIn(entry.output), entry.count) << entry.output;
    EXPECT_NONFATAL_FAILURE(
        EXPECT_EQ(imageMagickCount({"compare", "-metric", "AE", picture, picture, "null:"}, 1), -1),
        "no pixel count from \"compare -metric AE");
}

// The sample's Physics button switched off before the first step: frame 60 shows the pile where
// it starts, above the floor, where the kept frame shows it fallen.
TEST_F(HostSample, WithoutPhysicsThePileHangsWhereItStarts) {
    ScopedVariable physics("VELORIN_SAMPLE_PHYSICS", "0");
    ProcessResult run = runSample();
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(openGLRunProblems(folder.logEntries(), {SAMPLE_LOAD, "video_grab frame60.png"}),
              std::vector<std::string>{});
    const std::string kept = std::string(VELORIN_SOURCE_DIR) + "/tests/data/sample/frame60.png";
    const SampleRegion &pile = sampleRegion("pile");
    EXPECT_GE(differingPixels(folder.path + "screenshots/frame60.png", kept, pile.fuzz, pile),
              SAMPLE_PILE_HANGING);
}

} // namespace
