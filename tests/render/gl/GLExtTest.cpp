// GLExt over the recording driver: entry points by their name variants, the strings and
// extension list, the initial state, the state cache and the error lines.

#include "render/gl/GLExt.h"
#include "render/gl/GLWrapper.h"

#include "platform/Ffp.h"
#include "tests/render/gl/GLRecorder.h"
#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using GLRecorder::call;
using GLRecorder::driver;
using Calls = std::vector<std::string>;

// Never called: only its address matters, as the base from which address() makes its fake entry
// points.
void exported() {}

// Gives a distinct pointer for each index by adding it to the address of exported(). The pointers
// are for comparison only. With an index above 0 they no longer point at the start of a function,
// so calling one is undefined.
void *address(int index) {
    return reinterpret_cast<void *>(reinterpret_cast<uintptr_t>(&exported) + index);
}

class GLExtRecording : public GLRecording {};

// Which of the three names of glBlendColor a driver exports, and which one GLExt takes.
struct VariantCase {
    // The position in this list decides the fake address: the name at index i gets address(i + 1).
    // The order of the names has no say in which one is taken.
    std::vector<std::string> exports;
    const char *taken; // null: the entry stays null
};

class GLExtVariants : public GLRecording, public testing::WithParamInterface<VariantCase> {};

// Exports the case's names under distinct addresses, runs init and finds by the pointer in the
// table which name it took. For {"glBlendColorEXT", "glBlendColor"} the EXT name gets address(1)
// and the plain one address(2), so address(2) is expected although EXT is listed first.
TEST_P(GLExtVariants, TakeThePlainNameThenARBThenEXT) {
    const VariantCase &test = GetParam();
    for (size_t i = 0; i < test.exports.size(); i++)
        driver.exports[test.exports[i]] = address(int(i) + 1);
    // Created before init, so that whatever init reports lands in it.
    LogRecorder log;
    ASSERT_EQ(GLExt::init(), 1);
    void *expected = nullptr;
    // The check of test.taken keeps a null pointer out of the string comparison below. In that
    // case expected stays null, which is what the entry must hold.
    for (size_t i = 0; test.taken && i < test.exports.size(); i++) {
        if (test.exports[i] == test.taken)
            expected = address(int(i) + 1);
    }
    EXPECT_EQ(reinterpret_cast<void *>(gl.glBlendColor), expected);
    EXPECT_EQ(log.reports, std::vector<std::string>()) << "a missing entry point is silent";
}

// Each name alone, then two pairs that list the less preferred name first, then no export at all.
// The pairs would fail if the choice followed the order of export.
INSTANTIATE_TEST_SUITE_P(
    Table, GLExtVariants,
    testing::Values(VariantCase{{"glBlendColor"}, "glBlendColor"},
                    VariantCase{{"glBlendColorARB"}, "glBlendColorARB"},
                    VariantCase{{"glBlendColorEXT"}, "glBlendColorEXT"},
                    VariantCase{{"glBlendColorEXT", "glBlendColor"}, "glBlendColor"},
                    VariantCase{{"glBlendColorEXT", "glBlendColorARB"}, "glBlendColorARB"},
                    VariantCase{{}, nullptr}));

TEST_F(GLExtRecording, AsksForEachNameInTheListOrderWithItsSuffixes) {
    GLExt::init();
    // glBlendColor is the first entry of the list, glDispatchComputeIndirect the last; none of
    // the two is exported, so each is asked under all three names.
    ASSERT_GE(driver.asked.size(), 6u);
    // The slices of three at both ends of the list rely on the size asserted above; with fewer
    // names asked, the iterators would leave the vector.
    EXPECT_EQ(Calls(driver.asked.begin(), driver.asked.begin() + 3),
              Calls({"glBlendColor", "glBlendColorARB", "glBlendColorEXT"}));
    EXPECT_EQ(Calls(driver.asked.end() - 3, driver.asked.end()),
              Calls({"glDispatchComputeIndirect", "glDispatchComputeIndirectARB",
                     "glDispatchComputeIndirectEXT"}));
    // Exported under its plain name, glActiveTexture is asked once.
    EXPECT_EQ(std::count(driver.asked.begin(), driver.asked.end(), "glActiveTextureARB"), 0);
}

TEST_F(GLExtRecording, InitReadsTheStringsAndSetsTheInitialState) {
    GLExt::init();
    EXPECT_STREQ(GLExt::getVendor(), "Test Vendor");
    EXPECT_STREQ(GLExt::getRenderer(), "Test Renderer");
    EXPECT_STREQ(GLExt::getVersion(), "3.2.0 Test");
    EXPECT_STREQ(GLExt::getShadingLanguage(), "1.50 Test");
    // The whole list is compared, order included, so a state call added to init or moved within it
    // has to be changed here too.
    EXPECT_EQ(takeCalls(), Calls({call("glActiveTexture", GL_TEXTURE0),
                                  call("glDepthFunc", GL_LEQUAL), call("glEnable", GL_DEPTH_TEST),
                                  call("glCullFace", GL_BACK), call("glEnable", GL_CULL_FACE)}));
}

TEST_F(GLExtRecording, InstallsItsFixedFunctionLayerUntilShutdown) {
    // Read before init, because init replaces the current layer and shutdown has to bring back
    // exactly this one.
    Ffp *engine_ffp = Ffp::get();
    EXPECT_EQ(GLExt::isInitialized(), 0);
    GLExt::init();
    EXPECT_EQ(GLExt::isInitialized(), 1);
    EXPECT_NE(Ffp::get(), engine_ffp);
    GLExt::shutdown();
    EXPECT_EQ(GLExt::isInitialized(), 0);
    EXPECT_EQ(Ffp::get(), engine_ffp);
    // After shutdown the strings are null, unlike the extension list of a driver without
    // extensions, which is an empty string.
    EXPECT_EQ(GLExt::getVendor(), nullptr);
    EXPECT_EQ(GLExt::getExtensions(), nullptr);
}

TEST_F(GLExtRecording, ExtensionListHasEveryNameFollowedByABlank) {
    driver.extensions = {"GL_ARB_texture_float", "GL_EXT_texture_filter_anisotropic",
                         "GL_KHR_debug"};
    EXPECT_EQ(GLExt::isExtension("GL_KHR_debug"), 0) << "no list before init";
    GLExt::init();
    // The last name has its blank too, so code that splits this list must expect a trailing
    // separator.
    EXPECT_STREQ(GLExt::getExtensions(),
                 "GL_ARB_texture_float GL_EXT_texture_filter_anisotropic GL_KHR_debug ");
    struct {
        const char *name;
        int found;
    } cases[] = {{"GL_KHR_debug", 1},
                 {"GL_ARB_texture", 1}, // a prefix of a longer name
                 {"GL_EXT_texture_filter_anisotropic", 1},
                 {"GL_ARB_compute_shader", 0}};
    for (const auto &test : cases)
        EXPECT_EQ(GLExt::isExtension(test.name), test.found) << test.name;
}

// Names longer than twice the buffer: the list grows as often as a name needs.
TEST_F(GLExtRecording, ExtensionListHoldsNamesLongerThanItsBuffer) {
    std::string expected;
    // The lengths go up and down so that a short name also follows a long one. Each length picks
    // its own letter: 20 gives 'u', 300 gives 'o' (300 % 26 = 14) and 4000 gives 'w' (4000 % 26 =
    // 22), so a lost or overwritten piece shows. With prefixes and blanks the list is 5345
    // characters long.
    for (size_t length : {20, 300, 1000, 5, 4000}) {
        driver.extensions.push_back("GL_" + std::string(length, char('a' + length % 26)));
        expected += driver.extensions.back() + " ";
    }
    GLExt::init();
    // One operand is a std::string, so this compares the characters and not the pointers.
    EXPECT_EQ(GLExt::getExtensions(), expected);
}

TEST_F(GLExtRecording, NoExtensionsGiveAnEmptyList) {
    GLExt::init();
    EXPECT_STREQ(GLExt::getExtensions(), "");
    EXPECT_EQ(GLExt::isExtension("GL_KHR_debug"), 0);
}

/* The state cache: each case runs its operations after init and names the calls they make.
 */

struct CacheCase {
    // Becomes the last part of the test's name through caseName, so it must be unique in the table
    // and made of letters and digits.
    const char *name;
    // A plain function pointer: the lambdas in the table can't capture anything and work on
    // GLExt's own state only.
    void (*run)();
    Calls calls;
};

class GLExtCache : public GLRecording, public testing::WithParamInterface<CacheCase> {};

TEST_P(GLExtCache, CallsOpenGLOnlyWhenTheStateChanges) {
    GLExt::init();
    // Drops the calls init made for its initial state, which would otherwise stand before those of
    // the case.
    takeCalls();
    GetParam().run();
    EXPECT_EQ(takeCalls(), GetParam().calls);
}

std::string caseName(const testing::TestParamInfo<CacheCase> &info) {
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(
    Table, GLExtCache,
    testing::Values(
        CacheCase{"SameTextureTwiceBindsOnce",
                  [] {
                      // No glActiveTexture is expected, because init has left unit 0 active.
                      GLExt::setTexture(0, GL_TEXTURE_2D, 5);
                      GLExt::setTexture(0, GL_TEXTURE_2D, 5);
                  },
                  {call("glBindTexture", GL_TEXTURE_2D, 5)}},
        CacheCase{"SameTextureOnAnotherUnitSwitchesAndBinds",
                  [] {
                      GLExt::setTexture(0, GL_TEXTURE_2D, 5);
                      // Each unit remembers its own texture, so 5 on unit 0 doesn't spare the bind
                      // on unit 1.
                      GLExt::setTexture(1, GL_TEXTURE_2D, 5);
                  },
                  {call("glBindTexture", GL_TEXTURE_2D, 5), call("glActiveTexture", GL_TEXTURE1),
                   call("glBindTexture", GL_TEXTURE_2D, 5)}},
        CacheCase{"UnchangedSetTextureKeepsTheActiveUnit",
                  [] {
                      GLExt::setTexture(1, GL_TEXTURE_2D, 5);
                      GLExt::setTexture(0, GL_TEXTURE_3D, 7);
                      // Unit 1 already holds 5, so this makes no call at all and unit 0 stays
                      // active. That is why the next line binds 8 without a glActiveTexture.
                      GLExt::setTexture(1, GL_TEXTURE_2D, 5);
                      GLExt::setTexture(0, GL_TEXTURE_3D, 8);
                  },
                  {call("glActiveTexture", GL_TEXTURE1), call("glBindTexture", GL_TEXTURE_2D, 5),
                   call("glActiveTexture", GL_TEXTURE0), call("glBindTexture", GL_TEXTURE_3D, 7),
                   call("glBindTexture", GL_TEXTURE_3D, 8)}},
        CacheCase{"UnchangedBindTextureMakesItsUnitActive",
                  [] {
                      GLExt::setTexture(1, GL_TEXTURE_2D, 5);
                      GLExt::setTexture(0, GL_TEXTURE_2D, 7);
                      // Unlike setTexture, this switches to the unit even if its texture is
                      // unchanged, so that calls acting on the active unit's texture reach the
                      // right one.
                      GLExt::bindTexture(1, GL_TEXTURE_2D, 5);
                  },
                  {call("glActiveTexture", GL_TEXTURE1), call("glBindTexture", GL_TEXTURE_2D, 5),
                   call("glActiveTexture", GL_TEXTURE0), call("glBindTexture", GL_TEXTURE_2D, 7),
                   call("glActiveTexture", GL_TEXTURE1)}},
        CacheCase{"UnbindingReleasesTheTargetThatIsBound",
                  [] {
                      GLExt::setTexture(2, GL_TEXTURE_CUBE_MAP, 4);
                      // The target passed with texture 0 doesn't count: the unit holds a cube map,
                      // so 0 is bound to the cube map target.
                      GLExt::setTexture(2, GL_TEXTURE_2D, 0);
                      GLExt::setTexture(2, GL_TEXTURE_CUBE_MAP, 4);
                  },
                  {call("glActiveTexture", GL_TEXTURE2),
                   call("glBindTexture", GL_TEXTURE_CUBE_MAP, 4),
                   call("glBindTexture", GL_TEXTURE_CUBE_MAP, 0),
                   call("glBindTexture", GL_TEXTURE_CUBE_MAP, 4)}},
        CacheCase{"AnotherTargetReleasesTheOneBefore",
                  [] {
                      GLExt::setTexture(0, GL_TEXTURE_2D, 6);
                      // The unit keeps one target at a time: 0 is bound to the 2D target before
                      // the cube map is bound. Texture 6 therefore has to be bound again at the
                      // end.
                      GLExt::setTexture(0, GL_TEXTURE_CUBE_MAP, 4);
                      GLExt::setTexture(0, GL_TEXTURE_2D, 0);
                      GLExt::setTexture(0, GL_TEXTURE_2D, 6);
                  },
                  {call("glBindTexture", GL_TEXTURE_2D, 6), call("glBindTexture", GL_TEXTURE_2D, 0),
                   call("glBindTexture", GL_TEXTURE_CUBE_MAP, 4),
                   call("glBindTexture", GL_TEXTURE_CUBE_MAP, 0),
                   call("glBindTexture", GL_TEXTURE_2D, 6)}},
        CacheCase{"UnitsPastTheCacheAlwaysBind",
                  [] {
                      GLExt::setTexture(40, GL_TEXTURE_2D, 5);
                      // The bind is repeated, but the active unit is still remembered beyond the
                      // cached units, so glActiveTexture appears once.
                      GLExt::setTexture(40, GL_TEXTURE_2D, 5);
                  },
                  {call("glActiveTexture", GL_TEXTURE0 + 40),
                   call("glBindTexture", GL_TEXTURE_2D, 5),
                   call("glBindTexture", GL_TEXTURE_2D, 5)}},
        CacheCase{"ClearTexturesForgetsWithoutUnbinding",
                  [] {
                      GLExt::setTexture(3, GL_TEXTURE_2D, 5);
                      // Makes unit 0 active and binds nothing, so the next line has to switch back
                      // to unit 3 and bind 5 again.
                      GLExt::clearTextures();
                      GLExt::setTexture(3, GL_TEXTURE_2D, 5);
                  },
                  {call("glActiveTexture", GL_TEXTURE3), call("glBindTexture", GL_TEXTURE_2D, 5),
                   call("glActiveTexture", GL_TEXTURE0), call("glActiveTexture", GL_TEXTURE3),
                   call("glBindTexture", GL_TEXTURE_2D, 5)}},
        CacheCase{"SameProgramTwiceUsesOnce",
                  [] {
                      GLExt::setProgram(9);
                      GLExt::setProgram(9);
                      GLExt::setProgram(0);
                  },
                  {call("glUseProgram", 9), call("glUseProgram", 0)}},
        CacheCase{"ViewportAndMultisampleAreAlwaysForwarded",
                  [] {
                      GLExt::setViewport(0, 0, 640, 480);
                      // Sent again although nothing changed; the stored values serve the getters,
                      // not to skip calls.
                      GLExt::setViewport(0, 0, 640, 480);
                      GLExt::setMultisample(1);
                      GLExt::setMultisample(1);
                      GLExt::setMultisample(0);
                  },
                  {call("glViewport", 0, 0, 640, 480), call("glViewport", 0, 0, 640, 480),
                   call("glEnable", GL_MULTISAMPLE), call("glEnable", GL_MULTISAMPLE),
                   call("glDisable", GL_MULTISAMPLE)}}),
    caseName);

TEST_F(GLExtRecording, CacheKeepsWhatWasSet) {
    GLExt::init();
    GLExt::setViewport(1, 2, 30, 40);
    GLExt::setMultisample(1);
    GLExt::setProgram(12);
    GLExt::setTexture(31, GL_TEXTURE_CUBE_MAP, 6);
    EXPECT_EQ(std::vector<int>(GLExt::getViewport(), GLExt::getViewport() + 4),
              std::vector<int>({1, 2, 30, 40}));
    EXPECT_EQ(GLExt::getMultisample(), 1);
    EXPECT_EQ(GLExt::getProgram(), 12u);
    EXPECT_EQ(GLExt::getTextureTarget(31), unsigned(GL_TEXTURE_CUBE_MAP));
    EXPECT_EQ(GLExt::getTexture(31), 6u);
    EXPECT_EQ(GLExt::getTexture(32), 0u);
    // A unit out of range answers like one without a texture: target GL_TEXTURE_2D and texture 0.
    EXPECT_EQ(GLExt::getTextureTarget(-1), unsigned(GL_TEXTURE_2D));
}

// OpenGL unbinds a deleted texture from every unit and gives its name to the next texture
// created; a unit that still cached it would skip binding that new texture.
TEST_F(GLExtRecording, DeletedTextureIsForgottenOnEveryUnit) {
    GLExt::init();
    // Makes 9 a texture name the driver knows; without it deleteTexture would make no delete call,
    // as the next test shows for 77.
    driver.textures = {9};
    GLExt::setTexture(0, GL_TEXTURE_CUBE_MAP, 9);
    GLExt::setTexture(3, GL_TEXTURE_3D, 9);
    // A different texture, which must survive the deletion of 9. It also leaves unit 5 active,
    // hence the glActiveTexture expected at the end.
    GLExt::setTexture(5, GL_TEXTURE_2D, 4);
    takeCalls();
    GLExt::deleteTexture(9);
    // The delete is the only call: the units are cleared in the cache without binding 0 on them.
    EXPECT_EQ(takeCalls(), Calls({call("glDeleteTextures", 1, 9)}));
    for (int unit : {0, 3}) {
        EXPECT_EQ(GLExt::getTexture(unit), 0u) << unit;
        EXPECT_EQ(GLExt::getTextureTarget(unit), unsigned(GL_TEXTURE_2D)) << unit;
    }
    EXPECT_EQ(GLExt::getTexture(5), 4u);
    GLExt::setTexture(3, GL_TEXTURE_2D, 9);
    EXPECT_EQ(takeCalls(), Calls({call("glActiveTexture", GL_TEXTURE3),
                                  call("glBindTexture", GL_TEXTURE_2D, 9)}));
}

TEST_F(GLExtRecording, DeletingANameThatIsNoTextureCallsNoDelete) {
    GLExt::init();
    takeCalls();
    GLExt::deleteTexture(77);
    EXPECT_EQ(takeCalls(), Calls());
}

/* Errors.
 */

TEST(GLExtErrors, EachCodeHasItsLine) {
    struct {
        unsigned int code;
        const char *line;
    } cases[] = {
        {GL_INVALID_ENUM, "OpenGL error: invalid enum\n"},
        {GL_INVALID_VALUE, "OpenGL error: invalid value\n"},
        {GL_INVALID_OPERATION, "OpenGL error: invalid operation\n"},
        {GL_STACK_OVERFLOW, "OpenGL error: stack overflow\n"},
        {GL_STACK_UNDERFLOW, "OpenGL error: stack underflow\n"},
        {GL_OUT_OF_MEMORY, "OpenGL error: out of memory\n"},
        {GL_INVALID_FRAMEBUFFER_OPERATION, "OpenGL error: invalid framebuffer operation\n"},
        {0x9242, "OpenGL error: 0x9242\n"},
        {0x1, "OpenGL error: 0x0001\n"},
    };
    for (const auto &test : cases) {
        // A new recorder for each code, so that errors holds the line of this code alone.
        LogRecorder log;
        EXPECT_EQ(GLExt::checkError(test.code), 1);
        EXPECT_EQ(log.errors, test.line);
    }
    LogRecorder log;
    EXPECT_EQ(GLExt::checkError(GL_NO_ERROR), 0);
    EXPECT_EQ(log.reports, std::vector<std::string>());
}

TEST_F(GLExtRecording, CheckErrorsReportsEveryQueuedError) {
    LogRecorder log;
    EXPECT_EQ(GLExt::checkErrors(), 0);
    EXPECT_EQ(log.reports, std::vector<std::string>());
    driver.errors = {GL_INVALID_VALUE, GL_OUT_OF_MEMORY};
    // The result is a flag, not a count: two queued errors still give 1. The queue must be empty
    // afterwards, or an old error would be reported by a later check.
    EXPECT_EQ(GLExt::checkErrors(), 1);
    EXPECT_EQ(log.texts("mwe"),
              Calls({"OpenGL error: invalid value\n", "OpenGL error: out of memory\n"}));
    EXPECT_TRUE(driver.errors.empty());
}

TEST(GLExtLife, ShutdownWithoutInitDoesNothing) {
    GLWrapper::shutdown(); // what an earlier test of the program opened
    // Created after the shutdown above, so that anything reported by that one isn't counted here.
    LogRecorder log;
    EXPECT_EQ(GLExt::shutdown(), 1);
    EXPECT_EQ(GLExt::isInitialized(), 0);
    // Shutting down what is already closed succeeds as well and reports nothing.
    EXPECT_EQ(GLWrapper::shutdown(), 1);
    EXPECT_EQ(GLWrapper::isInitialized(), 0);
    EXPECT_EQ(log.reports, std::vector<std::string>());
}

} // namespace
