// The Direct3D 9 window on the harness's X server: the present parameters that the App flags
// give, read back from the real device; the first frame's clear against OpenGL's; the real
// reset cycle with a stray default-pool texture; and the lost device, failures and internal
// driver errors scripted by hooks of the real device's method table.

#include "render/d3d9/D3D9AppWindow.h"
#include "platform/Ffp.h"
#include "platform/Win32Bridge.h"
#include "render/d3d9/D3D9Ext.h"
#include "render/d3d9/D3D9Ffp.h"
#include "render/d3d9/D3D9Functions.h"
#include "render/d3d9/D3D9Wrapper.h"
#include "tests/render/d3d9/D3D9Device.h"
#include "tests/render/d3d9/D3D9Surface.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/MethodHook.h"
#include "tests/support/OpenGLClear.h"
#include "tests/support/SwappedScreen.h"
#include "tests/support/WineProgram.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

// Windows here are square, so one number gives the width, the height, the expected viewport and
// the size of the reference pictures: 64 * 64 * 4 = 16384 bytes of RGBA.
constexpr int WINDOW9_SIZE = 64;

class D3D9Window : public testing::Test {
protected:
    // The wrapper comes first because opening the window goes through the entry points it binds.
    // If that ASSERT fails, gtest skips the test body but still runs TearDown, which copes with an
    // empty window pointer.
    void SetUp() override {
        ASSERT_EQ(D3D9Wrapper::init(), 1);
        window = std::make_unique<D3D9AppWindow>();
        // The counters are static and outlive each test, so they start again from zero here.
        destroyed = rendered = 0;
        App::setDestroyFunc(countDestroy);
        App::setRenderFunc(countRender);
    }
    // The callbacks go first, so that nothing is counted while the window is destroyed; the window
    // goes before the wrapper, whose libraries its device comes from.
    void TearDown() override {
        App::setDestroyFunc(nullptr);
        App::setRenderFunc(nullptr);
        window.reset();
        D3D9Wrapper::shutdown();
    }

    int open(int flags) { return window->setVideoMode(WINDOW9_SIZE, WINDOW9_SIZE, flags, 0); }
    static IDirect3DDevice9 *device() { return D3D9Ext::getDevice(); }
    // Asks the device's own swap chain, not the window class, so the tests see what was really
    // granted. Without a device the structure stays zeroed and hDeviceWindow is null. GetSwapChain
    // adds a reference, hence the Release.
    static D3DPRESENT_PARAMETERS presentParameters() {
        D3DPRESENT_PARAMETERS parameters = {};
        IDirect3DSwapChain9 *chain = nullptr;
        if (device() && SUCCEEDED(device()->GetSwapChain(0, &chain))) {
            chain->GetPresentParameters(&parameters);
            chain->Release();
        }
        return parameters;
    }
    // The device window in the integer form that render_window and resize_window are called with
    // below; 0 when there is no device.
    static unsigned long handle() {
        return reinterpret_cast<unsigned long>(presentParameters().hDeviceWindow);
    }
    // Call it only between a successful open and restoreVideoMode, since device() is used
    // unchecked. A failed GetBackBuffer gives an empty vector, which then differs from a full
    // reference picture.
    static std::vector<unsigned char> readBackBuffer() {
        IDirect3DSurface9 *back = nullptr;
        if (FAILED(device()->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back)))
            return {};
        std::vector<unsigned char> pixels = D3D9Surface::read(device(), back);
        back->Release();
        return pixels;
    }

    static void countDestroy() { destroyed++; }
    static void countRender() { rendered++; }
    static int destroyed;
    static int rendered;

    // Held by pointer so that TearDown decides when it is destroyed, ahead of the wrapper's
    // shutdown.
    std::unique_ptr<D3D9AppWindow> window;
};

int D3D9Window::destroyed;
int D3D9Window::rendered;

// What one set of flags must give. The samples field is the device's multisample type, while
// ext_samples is the count that D3D9Ext reports; the last row shows that the two may differ.
struct FlagsRow {
    int flags;
    UINT back_buffers;
    UINT interval;
    D3DMULTISAMPLE_TYPE samples;
    int ext_samples;
};

// Vsync alone changes the interval, and it comes with a second back buffer; the other rows present
// immediately from one.
const FlagsRow FLAGS_ROWS[] = {
    {0, 1, D3DPRESENT_INTERVAL_IMMEDIATE, D3DMULTISAMPLE_NONE, 0},
    // Fullscreen is a full window, and its device windowed as well.
    {App::VIDEO_FULLSCREEN, 1, D3DPRESENT_INTERVAL_IMMEDIATE, D3DMULTISAMPLE_NONE, 0},
    {App::VIDEO_VSYNC, 2, D3DPRESENT_INTERVAL_ONE, D3DMULTISAMPLE_NONE, 0},
    {App::VIDEO_RENDERABLE | App::VIDEO_MULTISAMPLE_4, 1, D3DPRESENT_INTERVAL_IMMEDIATE,
     D3DMULTISAMPLE_4_SAMPLES, 4},
    // The count is checked and handed on, but the back buffer is not multisampled.
    {App::VIDEO_MULTISAMPLE_4, 1, D3DPRESENT_INTERVAL_IMMEDIATE, D3DMULTISAMPLE_NONE, 4},
};

// One window object is opened and closed once per row, so the test also covers making a new device
// after restoreVideoMode.
TEST_F(D3D9Window, TheFlagsChooseThePresentParameters) {
    EXPECT_STREQ(window->getVideoApp(), "direct3d9");
    for (const FlagsRow &row : FLAGS_ROWS) {
        SCOPED_TRACE("flags " + std::to_string(row.flags));
        ASSERT_EQ(open(row.flags), 1);
        D3DPRESENT_PARAMETERS parameters = presentParameters();
        EXPECT_EQ(parameters.BackBufferCount, row.back_buffers);
        EXPECT_EQ(parameters.PresentationInterval, row.interval);
        EXPECT_EQ(parameters.MultiSampleType, row.samples);
        EXPECT_EQ(parameters.BackBufferFormat, D3DFMT_A8R8G8B8);
        EXPECT_EQ(parameters.AutoDepthStencilFormat, D3DFMT_D24S8);
        EXPECT_EQ(parameters.BackBufferWidth, UINT(WINDOW9_SIZE));
        EXPECT_EQ(parameters.Windowed, TRUE);
        EXPECT_EQ(D3D9Ext::getMultisample(), row.ext_samples);
        EXPECT_EQ(D3D9Ext::getViewport()[2], WINDOW9_SIZE);
        D3DDEVICE_CREATION_PARAMETERS creation = {};
        device()->GetCreationParameters(&creation);
        // The two accepted values share 0x802 and differ in one bit, 0x40 against 0x20, chosen by
        // whether the capabilities report any vertex processing.
        EXPECT_EQ(creation.BehaviorFlags,
                  D3D9Ext::getCaps()->VertexProcessingCaps ? 0x842u : 0x822u);
        window->restoreVideoMode();
        EXPECT_EQ(device(), nullptr);
    }
    // Wine's devices have no 2-sample mode.
    LogRecorder log;
    EXPECT_EQ(open(App::VIDEO_MULTISAMPLE_2), 0);
    // The whole list is compared, so a second error message would fail the test as well.
    EXPECT_EQ(log.texts("e"), std::vector<std::string>{"D3D9AppWindow::create_context(): "
                                                       "required multisample is not supported\n"});
    EXPECT_EQ(device(), nullptr);
}

// Has the signature of Direct3DCreate9, so it can take that entry's place in the function table;
// null is how the real function reports failure.
IDirect3D9 *WINAPI createNoDirect3D(UINT) {
    return nullptr;
}

TEST_F(D3D9Window, NoDirect3DObjectLeavesNoDevice) {
    // The table is global, so the entry is put back straight after open, before the checks and
    // before TearDown.
    auto saved = d3d9.Direct3DCreate9;
    d3d9.Direct3DCreate9 = createNoDirect3D;
    LogRecorder log;
    EXPECT_EQ(open(0), 0);
    d3d9.Direct3DCreate9 = saved;
    EXPECT_EQ(log.texts("e"), std::vector<std::string>{
                                  "D3D9AppWindow::create_context(): Direct3DCreate9(): failed\n"});
    EXPECT_EQ(D3D9Ext::isInitialized(), 0);
}

// The first frame shows the cleared back buffer, as OpenGL's first frame does.
TEST_F(D3D9Window, TheFirstFrameIsClearedAsOpenGLs) {
    ASSERT_EQ(open(App::VIDEO_FULLWINDOW), 1);
    std::vector<unsigned char> back = readBackBuffer();
    // Both pictures are read before restoreVideoMode, because the back buffer goes with the
    // device.
    std::vector<unsigned char> screen =
        readSwappedScreen(window.get(), WINDOW9_SIZE, std::vector<unsigned char>(back.size(), 0));
    window->restoreVideoMode();
    // Alpha is zero too, and the back buffer is compared with its alpha.
    const float black[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    std::vector<unsigned char> reference = readOpenGLClear(WINDOW9_SIZE, WINDOW9_SIZE, black);
    // Checked first, since two empty vectors from failed reads would otherwise compare as equal.
    ASSERT_EQ(reference.size(), size_t(WINDOW9_SIZE) * WINDOW9_SIZE * 4);
    EXPECT_EQ(back, reference);
    EXPECT_EQ(screen, reference) << "the screen without alpha";
}

/* The real reset cycle: Wine refuses a reset while a default-pool texture lives, and the device
 * then waits for a reset.
 */

int made_ffps;

// Counts each creation but still returns the real layer, so the window renders as usual while the
// test sees how often the layer was made.
Ffp *countD3D9Ffp() {
    made_ffps++;
    return D3D9Ffp::create();
}

TEST_F(D3D9Window, AResetWaitsForEveryDefaultPoolResource) {
    D3D9Ext::FfpCreator saved = D3D9Ext::getFfpCreator();
    D3D9Ext::setFfpCreator(countD3D9Ffp);
    ASSERT_EQ(open(0), 1);
    IDirect3DTexture9 *stray = nullptr;
    // A render target must live in the default pool, and Direct3D 9 refuses Reset until every
    // resource of that pool is released.
    ASSERT_EQ(device()->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                      D3DPOOL_DEFAULT, &stray, nullptr),
              D3D_OK);
    D3DPRESENT_PARAMETERS parameters = presentParameters();
    // The refused Reset is what puts the device into the "not reset" state, the state in which the
    // window's next frame has to try a reset itself.
    EXPECT_EQ(device()->Reset(&parameters), D3DERR_INVALIDCALL);
    ASSERT_EQ(device()->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);

    // Forgets the layer made while opening, so that the counts below belong to the reset attempts.
    made_ffps = 0;
    {
        LogRecorder log;
        window->runRender();
        EXPECT_EQ(log.texts("e"), std::vector<std::string>{"D3D9AppWindow::render_window(): "
                                                           "can't reset device 0x8876086c\n"});
    }
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(rendered, 0);
    // Even a failed reset tears down and sets up the device layer again: the destroy function ran
    // once, one new layer was made, and the viewport and sample count are back at zero. The device
    // itself is kept for another try.
    EXPECT_EQ(made_ffps, 1);
    EXPECT_NE(device(), nullptr);
    EXPECT_EQ(D3D9Ext::getViewport()[2], 0);
    EXPECT_EQ(D3D9Ext::getMultisample(), 0);

    // With the last default-pool resource gone, the next frame's reset can succeed, and it must do
    // so without any log message.
    stray->Release();
    {
        LogRecorder log;
        window->runRender();
        EXPECT_TRUE(log.reports.empty());
    }
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(made_ffps, 2);
    // The frame that reset the device and this one call the render function once between them.
    window->runRender();
    EXPECT_EQ(rendered, 1);
    EXPECT_EQ(device()->TestCooperativeLevel(), D3D_OK);

    // These parts fall on whole bytes (0.2 * 255 = 51, 0.4 * 255 = 102, 0.6 * 255 = 153), so both
    // APIs can be compared exactly.
    const float color[4] = {0.2f, 0.4f, 0.6f, 1.0f};
    device()->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_COLORVALUE(0.2f, 0.4f, 0.6f, 1.0f), 1.0f,
                    0);
    std::vector<unsigned char> drawn = readBackBuffer();
    window->restoreVideoMode();
    // The creator is kept by D3D9Ext beyond this test, so later tests would go on counting without
    // this.
    D3D9Ext::setFfpCreator(saved);
    EXPECT_EQ(drawn, readOpenGLClear(WINDOW9_SIZE, WINDOW9_SIZE, color));
}

/* Scripted results: Wine's windowed devices are never lost, so one method of the real device
 * answers what a test says.
 */

HRESULT scripted_level = D3D_OK;
using TestCooperativeLevelFunc = HRESULT(WINAPI *)(IDirect3DDevice9 *);

// Reads the variable at each call, so a test can change the answer while the hook stays in place.
HRESULT WINAPI scriptCooperativeLevel(IDirect3DDevice9 *) {
    return scripted_level;
}

HRESULT scripted_present = D3D_OK;

// Presents nothing; the window sees only the result code.
HRESULT WINAPI scriptPresent(IDirect3DDevice9 *, const RECT *, const RECT *, HWND,
                             const RGNDATA *) {
    return scripted_present;
}

// Needs an open device, whose method table it changes. The result is set before the hook exists,
// so no call can get an older answer. The device answers for itself again once the returned
// pointer is gone.
std::unique_ptr<MethodHook> hookCooperativeLevel(HRESULT result) {
    scripted_level = result;
    return std::make_unique<MethodHook>(
        D3D9Ext::getDevice(), &IDirect3DDevice9::TestCooperativeLevel,
        reinterpret_cast<const void *>(&scriptCooperativeLevel), DEVICE9_METHODS);
}

std::unique_ptr<MethodHook> hookPresent(HRESULT result) {
    scripted_present = result;
    return std::make_unique<MethodHook>(D3D9Ext::getDevice(), &IDirect3DDevice9::Present,
                                        reinterpret_cast<const void *>(&scriptPresent),
                                        DEVICE9_METHODS);
}

TEST_F(D3D9Window, ALostDeviceMinimisesTheWindowAndWaits) {
    ASSERT_EQ(open(0), 1);
    auto is_iconic = reinterpret_cast<decltype(&IsIconic)>(Win32Bridge::findUser32("IsIconic"));
    // Read before the hook is set, and kept to ask about the window's state later.
    HWND hwnd = presentParameters().hDeviceWindow;
    IDirect3DDevice9 *kept = device();
    {
        auto hook = hookCooperativeLevel(D3DERR_DEVICELOST);
        int timing = window->isFpsStarted();
        auto start = std::chrono::steady_clock::now();
        window->runRender();
        auto waited = std::chrono::steady_clock::now() - start;
        // Only a lower bound: a busy machine may take longer, but a frame on a lost device must
        // not return at once and spin.
        EXPECT_GE(waited, std::chrono::milliseconds(100));
        EXPECT_TRUE(is_iconic(hwnd));
        EXPECT_EQ(rendered, 0);
        EXPECT_EQ(window->isFpsStarted(), timing);
        // A resize while lost keeps the device and its back buffer.
        window->resize_window(handle());
        EXPECT_EQ(device(), kept);
        EXPECT_EQ(destroyed, 0);
        LogRecorder log;
        // The hook is still in place, so this alone turns the lost device into one whose test
        // fails with 0x80004005.
        scripted_level = E_FAIL;
        // The minimised window skips runRender: the frame step is called as a restored one.
        window->render_window(handle());
        window->resize_window(handle());
        EXPECT_EQ(
            log.texts("e"),
            (std::vector<std::string>{
                "D3D9AppWindow::render_window(): can't test cooperative level 0x80004005\n",
                "Direct3D9 error: fail\n",
                "D3D9AppWindow::resize_window(): can't test cooperative level 0x80004005\n"}));
        EXPECT_EQ(rendered, 0);
    }
    // A resize of an operational device makes the context again.
    window->resize_window(handle());
    // The hook ended with the block, so the real device answers that it is operational, and this
    // resize is the first to run the destroy function.
    EXPECT_EQ(destroyed, 1);
    EXPECT_NE(device(), nullptr);
    window->restoreVideoMode();
}

// One hook serves three presents: lost and "not reset" leave the log empty, and the invalid call
// adds the one message.
TEST_F(D3D9Window, ALostPresentIsSilentAndOtherFailuresAreLogged) {
    ASSERT_EQ(open(0), 1);
    {
        LogRecorder log;
        auto hook = hookPresent(D3DERR_DEVICELOST);
        window->runSwap();
        scripted_present = D3DERR_DEVICENOTRESET;
        window->runSwap();
        EXPECT_TRUE(log.reports.empty());
        scripted_present = D3DERR_INVALIDCALL;
        window->runSwap();
        EXPECT_EQ(log.texts("e"), std::vector<std::string>{"D3D9AppWindow::swap_window(): can't "
                                                           "present device 0x8876086c\n"});
    }
    window->restoreVideoMode();
}

/* The internal driver errors end the process: each in a child of its own.
 */

struct FatalRow {
    // The full gtest name, suite and test, of the child; renaming a WineChildD3D9Window test means
    // changing it here.
    const char *child;
    const char *text;
};

const FatalRow FATAL_ROWS[] = {
    {"WineChildD3D9Window.InternalErrorOfTheCooperativeLevel",
     "D3D9AppWindow::render_window(): internal driver error"},
    {"WineChildD3D9Window.InternalErrorOfPresent",
     "D3D9AppWindow::swap_window(): internal driver error"},
};

TEST(D3D9WindowFatal, AnInternalDriverErrorEndsTheProcess) {
    for (const FatalRow &row : FATAL_ROWS) {
        // Each child runs as a separate process, so its end can be observed without ending this
        // one.
        ProcessResult child = WineProgram::runChild(row.child, "");
        EXPECT_NE(child.status, 0) << child.output;
        EXPECT_NE(child.output.find(row.text), std::string::npos) << child.output;
    }
}

// The same fixture under a suite name of its own, by which FATAL_ROWS picks the tests.
class WineChildD3D9Window : public D3D9Window {};

TEST_F(WineChildD3D9Window, InternalErrorOfTheCooperativeLevel) {
    ASSERT_EQ(open(0), 1);
    auto hook = hookCooperativeLevel(D3DERR_DRIVERINTERNALERROR);
    window->runRender();
    // Reached only if runRender returned, which it must not do after this error.
    ADD_FAILURE() << "the process goes on";
}

TEST_F(WineChildD3D9Window, InternalErrorOfPresent) {
    ASSERT_EQ(open(0), 1);
    auto hook = hookPresent(D3DERR_DRIVERINTERNALERROR);
    window->runSwap();
    // As above, for an error that comes from presenting instead of the cooperative level.
    ADD_FAILURE() << "the process goes on";
}

} // namespace
