// The Direct3D 9 loader inside Wine: both libraries bound through the Win32 bridge, each
// missing one and D3DX libraries of the wrong kind failing with their messages and nothing left
// loaded, and App::initD3D9 adopting a real device with its records, profiles and default
// states.

#include "render/d3d9/D3D9Wrapper.h"
#include "platform/AppWindow.h"
#include "platform/Win32Bridge.h"
#include "render/d3d9/D3D9Ext.h"
#include "render/d3d9/D3D9Functions.h"
#include "render/d3d9/D3D9RenderManager.h"
#include "tests/render/d3d9/D3D9Device.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/WineProgram.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The libraries of the loader that the process has loaded now, of those named.
std::vector<std::string> loadedLibraries(const std::vector<std::string> &names) {
    std::vector<std::string> loaded;
    for (const std::string &name : names) {
        // Names not loaded are skipped, so the result keeps the argument's order and is empty when
        // none of them is in the process.
        if (Win32Bridge::getModule(name.c_str()))
            loaded.push_back(name);
    }
    return loaded;
}

TEST(D3D9Wrapper, BindsBothLibrariesAndFreesThemAtShutdown) {
    LogRecorder log;
    ASSERT_EQ(D3D9Wrapper::init(), 1);
    EXPECT_EQ(D3D9Wrapper::isInitialized(), 1);
    // A recorded report starts with a letter for its kind: m for a message here, w and e for the
    // warnings and errors in the tests below. The whole list is compared, so a second message for
    // the D3DX library would fail the test.
    EXPECT_EQ(log.reports, (std::vector<std::string>{"mLoading \"d3d9.dll\"...\n"}));
    EXPECT_NE(d3d9.Direct3DCreate9, nullptr);
    EXPECT_NE(d3d9.D3DXCheckVersion, nullptr);
    EXPECT_NE(d3d9.D3DXAssembleShader, nullptr);
    EXPECT_NE(d3d9.D3DXCompileShader, nullptr);
    EXPECT_NE(d3d9.D3DXGetShaderConstantTable, nullptr);
    EXPECT_EQ(loadedLibraries({"d3d9.dll", "d3dx9_42.dll"}).size(), 2u);
    // Emptied so that the next comparison holds only what shutdown reports.
    log.clear();
    EXPECT_EQ(D3D9Wrapper::shutdown(), 1);
    EXPECT_EQ(log.reports, (std::vector<std::string>{"mClose \"d3d9.dll\"\n"}));
    EXPECT_EQ(D3D9Wrapper::isInitialized(), 0);
    EXPECT_EQ(d3d9.Direct3DCreate9, nullptr);
    EXPECT_EQ(loadedLibraries({"d3dx9_42.dll"}), std::vector<std::string>{});
}

// A library that Wine is told not to load fails init with its message; the one loaded before
// is freed again, and App::initD3D9 and the render manager's init report the wrapper.
struct MissingD3D9Library {
    // Uses the syntax of Wine's library overrides: nothing after the equals sign disables the
    // library, so "d3d9=" makes loading d3d9.dll fail.
    const char *overrides;
    // The full file name, as init's error message quotes it. It has to name the same library as
    // the override.
    const char *missing;
};

const MissingD3D9Library MISSING_D3D9_LIBRARIES[] = {
    {"d3d9=", "d3d9.dll"},
    {"d3dx9_42=", "d3dx9_42.dll"},
};

class D3D9WrapperMissing : public testing::TestWithParam<MissingD3D9Library> {};

TEST_P(D3D9WrapperMissing, FailsWithTheLibrarysNameAndFreesTheOther) {
    // An override has to be in place before the process loads the library, so the checks run in a
    // child process. The string names the test below and must change together with it.
    ProcessResult child =
        WineProgram::runChild("WineChildD3D9Wrapper.MissingLibrary", GetParam().overrides,
                              {{"VELORIN_MISSING_LIBRARY", GetParam().missing}});
    // The child's output is attached because its failed expectations are otherwise not visible
    // here.
    EXPECT_EQ(child.status, 0) << child.output;
}

INSTANTIATE_TEST_SUITE_P(Overrides, D3D9WrapperMissing, testing::ValuesIn(MISSING_D3D9_LIBRARIES));

// The child half of the test above, which supplies both the override and the environment variable
// that this body reads.
TEST(WineChildD3D9Wrapper, MissingLibrary) {
    std::string missing = getenv("VELORIN_MISSING_LIBRARY");
    LogRecorder log;
    EXPECT_EQ(D3D9Wrapper::init(), 0);
    // With "d3dx9_42=" the second report ends in: can't load "d3dx9_42.dll" library. The first
    // report is the same in both cases because it names only d3d9.dll.
    EXPECT_EQ(log.reports, (std::vector<std::string>{"mLoading \"d3d9.dll\"...\n",
                                                     "eD3D9Wrapper::init(): can't load \"" +
                                                         missing + "\" library\n"}));
    EXPECT_EQ(D3D9Wrapper::isInitialized(), 0);
    // Both names are checked in either case: the disabled one can't be loaded, so the other one
    // shows whether init cleaned up.
    EXPECT_EQ(loadedLibraries({"d3d9.dll", "d3dx9_42.dll"}), std::vector<std::string>{});
    log.clear();
    AppWindow app(1);
    EXPECT_EQ(app.initD3D9(nullptr, nullptr), 0);
    // The text ties the 0 to the wrapper, as the two null arguments alone would not explain it.
    EXPECT_TRUE(log.hasError("Can't initialize Direct3D9 wrapper. Install latest DirectX.\n"));
    EXPECT_EQ(App::isD3D9Initialized(), 0);
    // The manager is expected to log the very same text, so the earlier copy has to go or it would
    // satisfy the check below.
    log.clear();
    D3D9RenderManager factory;
    EXPECT_EQ(factory.init(), 0);
    EXPECT_TRUE(log.hasError("Can't initialize Direct3D9 wrapper. Install latest DirectX.\n"));
}

// A D3DX library of another version, or one without D3DXCheckVersion, fails init; both
// libraries are freed again. The version message has no newline.
struct WrongD3DX {
    const char *name;
    // The complete log of init in order, kind letters included; an additional report fails the
    // case too.
    std::vector<std::string> reports;
};

// The two rows fail at different points. d3dx9_43.dll has the check function, but the version
// doesn't match, which gives one error. kernel32.dll exports none of the four functions, and its
// four warnings show that the lookup goes on after the first miss.
const WrongD3DX WRONG_D3DX[] = {
    {"d3dx9_43.dll",
     {"mLoading \"d3d9.dll\"...\n",
      "eD3D9Wrapper::init(): wrong D3DX version you should be using D3DX 42"}},
    {"kernel32.dll",
     {"mLoading \"d3d9.dll\"...\n",
      "wD3D9Wrapper::init(): can't find \"D3DXCheckVersion\" function in \"kernel32.dll\" "
      "library\n",
      "wD3D9Wrapper::init(): can't find \"D3DXAssembleShader\" function in \"kernel32.dll\" "
      "library\n",
      "wD3D9Wrapper::init(): can't find \"D3DXCompileShader\" function in \"kernel32.dll\" "
      "library\n",
      "wD3D9Wrapper::init(): can't find \"D3DXGetShaderConstantTable\" function in "
      "\"kernel32.dll\" library\n"}},
};

class D3D9WrongD3DX : public testing::TestWithParam<WrongD3DX> {
protected:
    // The library name is static state of the wrapper and would outlive the test. Resetting it
    // here also covers a body that ends early; AppInitAdoptsARealDevice sets no name and needs
    // init to succeed.
    void TearDown() override { D3D9Wrapper::setLibraryName(D3D9Wrapper::LIBRARY_D3DX, nullptr); }
};

TEST_P(D3D9WrongD3DX, FailsAndFreesBothLibraries) {
    // Has to come before init, which loads the library by this name.
    D3D9Wrapper::setLibraryName(D3D9Wrapper::LIBRARY_D3DX, GetParam().name);
    LogRecorder log;
    EXPECT_EQ(D3D9Wrapper::init(), 0);
    EXPECT_EQ(log.reports, GetParam().reports);
    EXPECT_EQ(D3D9Wrapper::isInitialized(), 0);
    EXPECT_EQ(d3d9.D3DXCheckVersion, nullptr);
    std::vector<std::string> names = {"d3d9.dll"};
    // Windows processes keep kernel32.dll loaded throughout, so it can't be expected to disappear.
    // For d3dx9_43.dll the list becomes both names, and neither may remain.
    if (std::string(GetParam().name) != "kernel32.dll")
        names.push_back(GetParam().name);
    EXPECT_EQ(loadedLibraries(names), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Libraries, D3D9WrongD3DX, testing::ValuesIn(WRONG_D3DX));

// The identifier's texts are fixed arrays of MAX_DEVICE_IDENTIFIER_STRING characters; the bound
// keeps the read inside the array even without a terminator.
std::string identifierText(const char *text) {
    return std::string(text, strnlen(text, MAX_DEVICE_IDENTIFIER_STRING));
}

// App::initD3D9 adopts a real device: the records of its adapter, the profiles its
// capabilities allow, the window's viewport and the engine's default states.
TEST(D3D9Ext, AppInitAdoptsARealDevice) {
    // The wrapper is bound outside the inner block and shut down after it, so the window and then
    // the device are destroyed while the libraries are still bound.
    ASSERT_EQ(D3D9Wrapper::init(), 1);
    {
        D3D9Device device(96, 48);
        ASSERT_TRUE(device.isCreated());
        AppWindow app(1);
        // The size equals the device's, and its unequal sides would expose a swapped width and
        // height. The multisample flag is what getMultisample is expected to give back as 8.
        ASSERT_EQ(app.setVideoMode(96, 48, App::VIDEO_MULTISAMPLE_8, 0), 1);
        LogRecorder log;
        ASSERT_EQ(app.initD3D9(device.d3d, device.device), 1);
        EXPECT_TRUE(log.texts("we").empty());
        EXPECT_EQ(App::isD3D9Initialized(), 1);
        EXPECT_EQ(App::getD3D9D3D(), device.d3d);
        EXPECT_EQ(App::getD3D9Device(), device.device);
        EXPECT_STREQ(D3D9Ext::getVertexProfile(), "vs_3_0");
        EXPECT_STREQ(D3D9Ext::getFragmentProfile(), "ps_3_0");
        // D3DVS_VERSION(3, 0) is 0xFFFE0300, the shader model that the vs_3_0 profile above stands
        // for.
        EXPECT_EQ(D3D9Ext::getCaps()->VertexShaderVersion, D3DVS_VERSION(3, 0));
        // The description, vendor and display width belong to the adapter and desktop that Wine
        // presents, not to the engine; in another environment these expectations would have to
        // change. The width is the desktop's 1024, not the window's 96.
        EXPECT_EQ(identifierText(D3D9Ext::getAdapterIdentifier()->Description),
                  "NVIDIA GeForce GTX 470");
        EXPECT_EQ(D3D9Ext::getAdapterIdentifier()->VendorId, 0x10deu);
        EXPECT_EQ(D3D9Ext::getDisplayMode()->Width, 1024u);
        EXPECT_EQ(D3D9Ext::getMultisample(), 8);
        EXPECT_EQ(std::vector<int>(D3D9Ext::getViewport(), D3D9Ext::getViewport() + 4),
                  (std::vector<int>{0, 0, 96, 48}));
        // The check above reads the engine's record, this one the device itself. Starting from
        // zeros, a failed GetViewport can't pass as 96.
        D3DVIEWPORT9 viewport = {};
        device.device->GetViewport(&viewport);
        EXPECT_EQ(viewport.Width, 96u);
        EXPECT_EQ(viewport.MaxZ, 1.0f);

        // Direct3D itself starts with D3DCULL_CCW and lighting on, so the last two entries in
        // particular show that the engine has set its own states.
        const std::vector<std::pair<D3DRENDERSTATETYPE, DWORD>> render_states = {
            {D3DRS_ZENABLE, TRUE},           {D3DRS_ZWRITEENABLE, TRUE},
            {D3DRS_ZFUNC, D3DCMP_LESSEQUAL}, {D3DRS_CULLMODE, D3DCULL_CW},
            {D3DRS_LIGHTING, FALSE},
        };
        for (auto [state, value] : render_states) {
            // A filler that equals none of the expected values, so a read that writes nothing
            // fails; a filler of 0 would pass for D3DRS_LIGHTING, whose FALSE is 0.
            DWORD read = 0xdeadbeef;
            device.device->GetRenderState(state, &read);
            EXPECT_EQ(read, value) << "render state " << int(state);
        }
        // Stage 0 multiplies the texture by the diffuse colour, in colour and alpha alike: 0.5
        // times 0.5 gives 0.25.
        const std::vector<std::pair<D3DTEXTURESTAGESTATETYPE, DWORD>> stage_states = {
            {D3DTSS_COLORARG1, D3DTA_TEXTURE}, {D3DTSS_COLORARG2, D3DTA_DIFFUSE},
            {D3DTSS_COLOROP, D3DTOP_MODULATE}, {D3DTSS_ALPHAARG1, D3DTA_TEXTURE},
            {D3DTSS_ALPHAARG2, D3DTA_DIFFUSE}, {D3DTSS_ALPHAOP, D3DTOP_MODULATE},
        };
        for (auto [state, value] : stage_states) {
            DWORD read = 0xdeadbeef;
            device.device->GetTextureStageState(0, state, &read);
            EXPECT_EQ(read, value) << "stage state " << int(state);
        }

        EXPECT_EQ(App::shutdownD3D9(), 1);
        EXPECT_EQ(App::isD3D9Initialized(), 0);
        EXPECT_EQ(App::getD3D9D3D(), nullptr);
        EXPECT_EQ(App::getD3D9Device(), nullptr);
        // The getters still return readable records after shutdown, with their contents back at
        // zero, so nothing of the old adapter remains.
        EXPECT_EQ(D3D9Ext::getCaps()->VertexShaderVersion, 0u);
        EXPECT_EQ(D3D9Ext::getAdapterIdentifier()->VendorId, 0u);
        EXPECT_EQ(D3D9Ext::getMultisample(), 0);
        EXPECT_EQ(std::vector<int>(D3D9Ext::getViewport(), D3D9Ext::getViewport() + 4),
                  (std::vector<int>{0, 0, 0, 0}));
    }
    D3D9Wrapper::shutdown();
}

} // namespace
