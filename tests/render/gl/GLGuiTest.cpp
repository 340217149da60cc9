// The OpenGL GUI's state calls over the recording driver: the blend factor table, the colour
// mask bits, the frame's cache, the material hook that takes the calls instead, and the
// stencil calls of nested clipping regions.

#include "render/gl/GLGui.h"

#include "gui/Font.h"
#include "render/gl/GLFontTTF.h"
#include "tests/render/gl/GLFakeTexture.h"
#include "tests/render/gl/GLRecorder.h"
#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using GLRecorder::call;
using GLRecorder::record;
using Calls = std::vector<std::string>;

// The GUI's protected drawing operations, callable by the tests.
class TestGui : public GLGui {
public:
    // A null path means no skin, so the gui's constructor goes through the missing font's report,
    // which the fixture's log catches.
    TestGui() : GLGui(nullptr) {}
    using GLGui::beginStencil;
    using GLGui::bind_texture;
    using GLGui::create_font;
    using GLGui::decrementStencil;
    using GLGui::disableStencil;
    using GLGui::enableStencil;
    using GLGui::endStencil;
    using GLGui::incrementStencil;
    using GLGui::setBlendFunc;
    using GLGui::setBufferMask;
    using GLGui::testStencil;
};

// Stands in for a material: it writes each call down as text and makes no OpenGL call, so a test
// can tell which side received the state.
class Hook : public GuiMaterialBase {
public:
    void setBufferMask(int mask) override { taken.push_back("mask " + std::to_string(mask)); }
    void setBlendFunc(int src, int dest) override {
        taken.push_back("blend " + std::to_string(src) + " " + std::to_string(dest));
    }
    std::vector<std::string> taken;
};

// Every test starts after one render with an empty call list, so the cache holds that frame's
// starting values and the list shows only what the test itself causes.
class GLGuiRecording : public GLRecording {
protected:
    void SetUp() override {
        GLRecording::SetUp();
        // The log has to exist before the gui is built, because building it already reports the
        // font.
        log = std::make_unique<LogRecorder>();
        // These replacements capture nothing, which is what lets a lambda become a plain driver
        // function pointer.
        gl.glBlendFunc = [](GLenum src, GLenum dest) { record("glBlendFunc", src, dest); };
        gl.glStencilOp = [](GLenum fail, GLenum zfail, GLenum pass) {
            record("glStencilOp", fail, zfail, pass);
        };
        gl.glStencilFunc = [](GLenum func, GLint ref, GLuint mask) {
            record("glStencilFunc", func, ref, mask);
        };
        gui = std::make_unique<TestGui>();
        gui->render();
        // Drops the calls of construction and of the first render.
        takeCalls();
    }
    // The gui goes first, while the log and the recording driver it may still use are in place.
    void TearDown() override {
        gui.reset();
        log.reset();
        GLRecording::TearDown();
    }
    // The default font of the missing skin reports that it can't be opened.
    std::unique_ptr<LogRecorder> log;
    std::unique_ptr<TestGui> gui;
};

struct FactorCase {
    int src, dest;
    GLenum gl_src, gl_dest;
};

class GLGuiFactors : public GLGuiRecording, public testing::WithParamInterface<FactorCase> {};

TEST_P(GLGuiFactors, EnableBlendingWithTheirOpenGLFactor) {
    const FactorCase &test = GetParam();
    // Off first: the frame starts with (5, 6), which the cache would keep from OpenGL.
    gui->setBlendFunc(0, 0);
    // Drops the glDisable, leaving only the switch from off to the tested pair: glEnable, then
    // glBlendFunc.
    takeCalls();
    gui->setBlendFunc(test.src, test.dest);
    EXPECT_EQ(takeCalls(), (Calls{call("glEnable", GL_BLEND),
                                  call("glBlendFunc", test.gl_src, test.gl_dest)}));
}

// Sources run up from 1 to 10 while destinations run down from 10 to 1, so each factor is checked
// once on either side.
INSTANTIATE_TEST_SUITE_P(
    Table, GLGuiFactors,
    testing::Values(FactorCase{1, 10, GL_ZERO, GL_ONE_MINUS_DST_ALPHA},
                    FactorCase{2, 9, GL_ONE, GL_DST_ALPHA},
                    FactorCase{3, 8, GL_SRC_COLOR, GL_ONE_MINUS_DST_COLOR},
                    FactorCase{4, 7, GL_ONE_MINUS_SRC_COLOR, GL_DST_COLOR},
                    FactorCase{5, 6, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
                    FactorCase{6, 5, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA},
                    FactorCase{7, 4, GL_DST_COLOR, GL_ONE_MINUS_SRC_COLOR},
                    FactorCase{8, 3, GL_ONE_MINUS_DST_COLOR, GL_SRC_COLOR},
                    FactorCase{9, 2, GL_DST_ALPHA, GL_ONE},
                    FactorCase{10, 1, GL_ONE_MINUS_DST_ALPHA, GL_ZERO}));

// The frame starts with (5, 6), so the first (0, 6) is a change and gives glDisable; the second
// equals the cached pair and gives nothing.
TEST_F(GLGuiRecording, BlendingOffTwiceDisablesOnce) {
    gui->setBlendFunc(0, 6);
    gui->setBlendFunc(0, 6);
    EXPECT_EQ(takeCalls(), Calls{call("glDisable", GL_BLEND)});
}

// The table ends at 10, so 11 is past it and -1 before it. Unlike a repeated pair, these two
// different ones each give their own glDisable.
TEST_F(GLGuiRecording, FactorsOutsideTheTableTurnBlendingOff) {
    gui->setBlendFunc(11, 6);
    gui->setBlendFunc(5, -1);
    EXPECT_EQ(takeCalls(), (Calls{call("glDisable", GL_BLEND), call("glDisable", GL_BLEND)}));
}

TEST_F(GLGuiRecording, RenderResetsTheFrameCache) {
    gui->setBlendFunc(GUI_BLEND_SRC_ALPHA, GUI_BLEND_ONE_MINUS_SRC_ALPHA);
    gui->setBufferMask(GUI_BUFFER_ALL);
    EXPECT_EQ(takeCalls(), Calls()) << "the values render starts the frame with";
    // From here each cached value is moved off its start: the mask, the blending and the stencil
    // level. A value that render failed to reset would show below as an extra call or a wrong
    // level.
    gui->setBufferMask(0);
    gui->setBlendFunc(0, 0);
    gui->beginStencil();
    gui->render();
    takeCalls();
    gui->setBlendFunc(GUI_BLEND_SRC_ALPHA, GUI_BLEND_ONE_MINUS_SRC_ALPHA);
    gui->setBufferMask(GUI_BUFFER_ALL);
    EXPECT_EQ(takeCalls(), Calls());
    // The region left open above is forgotten; from -1 a single beginStencil leads to level 1.
    EXPECT_EQ(gui->getStencilLevel(), -1);
}

struct MaskCase {
    int mask;
    int r, g, b, a;
};

class GLGuiMasks : public GLGuiRecording, public testing::WithParamInterface<MaskCase> {};

TEST_P(GLGuiMasks, GoToTheChannelsOfTheirBits) {
    const MaskCase &test = GetParam();
    gui->setBufferMask(test.mask);
    EXPECT_EQ(takeCalls(), Calls{call("glColorMask", test.r, test.g, test.b, test.a)});
}

// Bit 1 is red, 2 green, 4 blue and 8 alpha, so 7 = 1 + 2 + 4 writes all but alpha. GUI_BUFFER_ALL
// is no row here: the frame starts with it, so setting it gives no call.
INSTANTIATE_TEST_SUITE_P(Table, GLGuiMasks,
                         testing::Values(MaskCase{0, 0, 0, 0, 0}, MaskCase{1, 1, 0, 0, 0},
                                         MaskCase{2, 0, 1, 0, 0}, MaskCase{4, 0, 0, 1, 0},
                                         MaskCase{8, 0, 0, 0, 1}, MaskCase{7, 1, 1, 1, 0}));

TEST_F(GLGuiRecording, AMaterialTakesTheMaskAndTheBlending) {
    Hook hook;
    gui->setMaterial(&hook);
    gui->setBufferMask(3);
    gui->setBlendFunc(2, 2);
    // The hook is a local and the gui outlives it, so it is detached before the test ends.
    gui->setMaterial(nullptr);
    EXPECT_EQ(takeCalls(), Calls());
    EXPECT_EQ(hook.taken, (std::vector<std::string>{"mask 3", "blend 2 2"}));
}

// GL_LEQUAL passes where the reference is at most the stored count. The outer region counts up
// against 0, the inner against 1, so only pixels inside both reach 2, which the inner test asks
// for. Decrementing against 2 takes those back to 1, and the outer test then passes them with 1.
TEST_F(GLGuiRecording, NestedClippingRegions) {
    const GLuint all = ~0u;
    gui->beginStencil();
    gui->incrementStencil();
    gui->beginStencil();
    // Colour writes are already off from the outer increment, so the cache gives no second
    // glColorMask.
    gui->incrementStencil();
    gui->testStencil();
    gui->decrementStencil();
    gui->endStencil();
    gui->testStencil();
    gui->disableStencil();
    gui->enableStencil();
    gui->endStencil();
    // The last region has ended, so this gives no call, unlike the enableStencil inside the
    // region.
    gui->enableStencil();
    EXPECT_EQ(takeCalls(),
              (Calls{call("glClear", GL_STENCIL_BUFFER_BIT), call("glEnable", GL_STENCIL_TEST),
                     call("glStencilOp", GL_KEEP, GL_KEEP, GL_INCR),
                     call("glStencilFunc", GL_LEQUAL, 0, all), call("glColorMask", 0, 0, 0, 0),
                     call("glStencilOp", GL_KEEP, GL_KEEP, GL_INCR),
                     call("glStencilFunc", GL_LEQUAL, 1, all),
                     call("glStencilOp", GL_KEEP, GL_KEEP, GL_KEEP),
                     call("glStencilFunc", GL_LEQUAL, 2, all), call("glColorMask", 1, 1, 1, 1),
                     call("glStencilOp", GL_KEEP, GL_KEEP, GL_DECR),
                     call("glStencilFunc", GL_LEQUAL, 2, all), call("glColorMask", 0, 0, 0, 0),
                     call("glStencilFunc", GL_LEQUAL, 1, all),
                     call("glStencilOp", GL_KEEP, GL_KEEP, GL_KEEP),
                     call("glStencilFunc", GL_LEQUAL, 1, all), call("glColorMask", 1, 1, 1, 1),
                     call("glDisable", GL_STENCIL_TEST), call("glEnable", GL_STENCIL_TEST),
                     call("glDisable", GL_STENCIL_TEST)}))
        << "the stencil is cleared once and switched only while a region is open";
}

// Font names: ".ttf" or ".TTF" anywhere, or no name, make a TrueType font.
struct FontCase {
    const char *name;
    bool truetype;
};

class GLGuiFonts : public GLGuiRecording, public testing::WithParamInterface<FontCase> {};

TEST_P(GLGuiFonts, AreTrueTypeByTheirName) {
    const FontCase &test = GetParam();
    std::unique_ptr<Font> font(gui->create_font(test.name));
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(dynamic_cast<GLFontTTF *>(font.get()) != nullptr, test.truetype)
        << (test.name ? test.name : "null");
    // A font object comes back even when its file can't be opened; only isLoaded tells the
    // difference.
    EXPECT_EQ(font->isLoaded(), 0) << "no such file";
}

// Only the two spellings count: the mixed case of "a.Ttf" makes the other kind of font.
INSTANTIATE_TEST_SUITE_P(Table, GLGuiFonts,
                         testing::Values(FontCase{nullptr, true}, FontCase{"gui/a.ttf", true},
                                         FontCase{"gui/a.TTF.png", true},
                                         FontCase{"gui/a.ttf.png", true},
                                         FontCase{"gui/a.Ttf", false}, FontCase{"gui/a.png", false}));

TEST_F(GLGuiRecording, TexturesBindToUnitZeroAndNullUnbindsIt) {
    GLFakeTexture texture(GL_TEXTURE_3D, 9);
    gui->bind_texture(&texture);
    EXPECT_EQ(GLExt::getTexture(0), 9u);
    EXPECT_EQ(GLExt::getTextureTarget(0), unsigned(GL_TEXTURE_3D));
    // Null carries no target of its own: the unbinding goes to the target last bound on the unit,
    // here GL_TEXTURE_3D.
    gui->bind_texture(nullptr);
    EXPECT_EQ(GLExt::getTexture(0), 0u);
    EXPECT_EQ(takeCalls(), (Calls{call("glBindTexture", GL_TEXTURE_3D, 9),
                                  call("glBindTexture", GL_TEXTURE_3D, 0)}));
}

// The stray end must not lower the level: the begin after it still counts as the outermost,
// clearing the stencil and reaching level 1.
TEST_F(GLGuiRecording, AnEndWithoutItsBeginChangesNothing) {
    gui->endStencil();
    gui->beginStencil();
    EXPECT_EQ(takeCalls(), (Calls{call("glClear", GL_STENCIL_BUFFER_BIT),
                                  call("glEnable", GL_STENCIL_TEST)}));
    EXPECT_EQ(gui->getStencilLevel(), 1);
}

} // namespace
