// The Direct3D 11 loader inside Wine: the three libraries bound through the Win32 bridge, each
// missing one failing with its message and nothing left loaded, a library without the
// compiler's function, and App::initD3D11 adopting real devices of every feature level.

#include "platform/AppWindow.h"
#include "platform/Win32Bridge.h"
#include "render/d3d11/D3D11Ext.h"
#include "render/d3d11/D3D11Functions.h"
#include "render/d3d11/D3D11Wrapper.h"
#include "tests/render/d3d11/D3D11Device.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/WineProgram.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The third entry is the default compiler name, which setLibraryName() can replace; a change of
// default has to be made here too.
const char *const LIBRARY_FILES[] = {"dxgi.dll", "d3d11.dll", "d3dcompiler_42.dll"};

// The libraries of the loader that the process has loaded now.
std::vector<std::string> loadedD3D11Libraries() {
    std::vector<std::string> loaded;
    for (const char *name : LIBRARY_FILES) {
        if (Win32Bridge::getModule(name))
            loaded.push_back(name);
    }
    return loaded;
}

// Cuts each wide character down to a char, which is right for the plain ASCII adapter names
// compared here.
std::string narrow(const WCHAR *text) {
    std::string result;
    for (; *text; text++)
        result += char(*text);
    return result;
}

TEST(D3D11Wrapper, BindsTheThreeLibrariesAndFreesThemAtShutdown) {
    LogRecorder log;
    ASSERT_EQ(D3D11Wrapper::init(), 1);
    EXPECT_EQ(D3D11Wrapper::isInitialized(), 1);
    // The recorder puts a letter before each text: m for a message, w for a warning, e for an
    // error. Three libraries are loaded but a single message is logged, naming the first.
    EXPECT_EQ(log.reports, (std::vector<std::string>{"mLoading \"dxgi.dll\"...\n"}));
    EXPECT_NE(d3d11.CreateDXGIFactory, nullptr);
    EXPECT_NE(d3d11.D3D11CreateDeviceAndSwapChain, nullptr);
    EXPECT_NE(d3d11.D3D11CreateDevice, nullptr);
    EXPECT_NE(d3d11.D3DCompile, nullptr);
    EXPECT_EQ(loadedD3D11Libraries().size(), 3u);
    // Cleared so that the next comparison sees the reports of shutdown() alone.
    log.clear();
    EXPECT_EQ(D3D11Wrapper::shutdown(), 1);
    EXPECT_EQ(log.reports, (std::vector<std::string>{"mClose \"dxgi.dll\"\n"}));
    EXPECT_EQ(D3D11Wrapper::isInitialized(), 0);
    EXPECT_EQ(d3d11.D3DCompile, nullptr);
    log.clear();
    // A second shutdown() succeeds silently, so cleanup code may call it without checking
    // isInitialized().
    EXPECT_EQ(D3D11Wrapper::shutdown(), 1);
    EXPECT_TRUE(log.reports.empty());
}

// A library that Wine is told not to load (WINEDLLOVERRIDES "name="): init fails with its
// message, the libraries loaded before it are freed again, and App::initD3D11 reports the
// wrapper.
struct MissingD3D11Library {
    const char *overrides;
    const char *missing;
};

const MissingD3D11Library MISSING_D3D11_LIBRARIES[] = {
    {"dxgi=", "dxgi.dll"},
    {"d3d11=", "d3d11.dll"},
    {"d3dcompiler_42=", "d3dcompiler_42.dll"},
};

// The parent side of the test: it starts a child process for each row and judges it by its exit
// status.
class D3D11WrapperMissing : public testing::TestWithParam<MissingD3D11Library> {};

TEST_P(D3D11WrapperMissing, FailsWithTheLibrarysNameAndFreesTheOthers) {
    // Wine takes the overrides from the environment of a starting process, so they can't be
    // applied to this one. The child runs the single test named here and learns from a variable
    // which library to expect in the message.
    ProcessResult child =
        WineProgram::runChild("WineChildD3D11Wrapper.MissingLibrary", GetParam().overrides,
                              {{"VELORIN_MISSING_LIBRARY", GetParam().missing}});
    EXPECT_EQ(child.status, 0) << child.output;
}

INSTANTIATE_TEST_SUITE_P(Overrides, D3D11WrapperMissing,
                         testing::ValuesIn(MISSING_D3D11_LIBRARIES));

// Meant to be run by the test above, which sets the variable; a std::string can't be built from
// the null that getenv() gives without it.
TEST(WineChildD3D11Wrapper, MissingLibrary) {
    std::string missing = getenv("VELORIN_MISSING_LIBRARY");
    LogRecorder log;
    EXPECT_EQ(D3D11Wrapper::init(), 0);
    // The loading message comes first whichever library is missing. With the compiler missing, the
    // other two were already loaded, and the empty list below shows that they were freed.
    EXPECT_EQ(log.reports,
              (std::vector<std::string>{"mLoading \"dxgi.dll\"...\n",
                                        "eD3D11Wrapper::init(): can't load \"" + missing +
                                            "\" library\n"}));
    EXPECT_EQ(D3D11Wrapper::isInitialized(), 0);
    EXPECT_EQ(loadedD3D11Libraries(), std::vector<std::string>{});
    log.clear();
    AppWindow app(1);
    // Null arguments are enough, because the wrapper fails before a device is needed.
    EXPECT_EQ(app.initD3D11(nullptr, nullptr, nullptr), 0);
    EXPECT_TRUE(log.hasError("Can't initialize Direct3D11 wrapper. Install latest DirectX.\n"));
    EXPECT_EQ(App::isD3D11Initialized(), 0);
}

// A compiler library without D3DCompile binds with a warning; the first layout then fails
// with its own message instead of calling a null function.
TEST(D3D11Wrapper, ACompilerWithoutItsFunctionBindsAndLayoutsFail) {
    // kernel32.dll can be loaded in any Windows process and doesn't export D3DCompile, so loading
    // succeeds and only the function lookup fails.
    D3D11Wrapper::setLibraryName(D3D11Wrapper::LIBRARY_COMPILER, "kernel32.dll");
    LogRecorder log;
    EXPECT_EQ(D3D11Wrapper::init(), 1);
    EXPECT_EQ(log.texts("we"),
              (std::vector<std::string>{"D3D11Wrapper::init(): can't find \"D3DCompile\" "
                                        "function in \"kernel32.dll\" library\n"}));
    EXPECT_EQ(d3d11.D3DCompile, nullptr);
    {
        // The scope releases the device before the wrapper's shutdown() frees the libraries whose
        // code it runs.
        D3D11Device device;
        ASSERT_TRUE(device.isCreated());
        ASSERT_EQ(D3D11Ext::init(device.adapter, device.device, device.context), 1);
        D3D11_INPUT_ELEMENT_DESC element = {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0,
                                            D3D11_INPUT_PER_VERTEX_DATA, 0};
        log.clear();
        EXPECT_EQ(D3D11Ext::createInputLayout(&element, 1), nullptr);
        EXPECT_EQ(log.texts("we"),
                  (std::vector<std::string>{
                      "D3D11Ext::createInputLayout(): can't find \"D3DCompile\" function\n"}));
        D3D11Ext::shutdown();
    }
    D3D11Wrapper::shutdown();
    // Null restores the default name. The setting outlives shutdown(), and without this step later
    // tests in the process would load the wrong compiler.
    D3D11Wrapper::setLibraryName(D3D11Wrapper::LIBRARY_COMPILER, nullptr);
    EXPECT_STREQ(D3D11Wrapper::getLibraryName(D3D11Wrapper::LIBRARY_COMPILER),
                 "d3dcompiler_42.dll");
}

// App::initD3D11 adopts real devices at every level that a feature-level list can ask for:
// the layer reads the level and answers its row of profiles (vertex, control, evaluate,
// geometry, fragment, compute); shutdown forgets the device.
struct D3D11LevelRow {
    D3D_FEATURE_LEVEL level;
    // Null marks a stage that the level doesn't have. The level 9 rows list five entries, and the
    // compute entry left out is null by aggregate initialization.
    const char *profiles[D3D11Ext::NUM_STAGES];
};

// Lets a failing test show its level in the hexadecimal form of the Direct3D constants, such as
// 0xb000 for 11_0.
void PrintTo(const D3D11LevelRow &row, std::ostream *os) {
    *os << std::hex << "0x" << int(row.level);
}

// Tessellation needs level 11_0, and geometry and compute profiles start at 10_0, so the level 9
// rows are left with the vertex and fragment stages.
const D3D11LevelRow D3D11_LEVEL_ROWS[] = {
    {D3D_FEATURE_LEVEL_11_0, {"vs_5_0", "hs_5_0", "ds_5_0", "gs_5_0", "ps_5_0", "cs_5_0"}},
    {D3D_FEATURE_LEVEL_10_1, {"vs_4_1", nullptr, nullptr, "gs_4_1", "ps_4_1", "cs_4_1"}},
    {D3D_FEATURE_LEVEL_10_0, {"vs_4_0", nullptr, nullptr, "gs_4_0", "ps_4_0", "cs_4_0"}},
    {D3D_FEATURE_LEVEL_9_3, {"vs_4_0_level_9_3", nullptr, nullptr, nullptr, "ps_4_0_level_9_3"}},
    {D3D_FEATURE_LEVEL_9_1, {"vs_4_0_level_9_1", nullptr, nullptr, nullptr, "ps_4_0_level_9_1"}},
};

// Asks for the profiles in the order of the table's columns, with a word in place of null, since a
// std::string can't hold a null pointer.
std::vector<std::string> heldProfiles() {
    std::vector<std::string> held;
    for (const char *profile :
         {D3D11Ext::getVertexProfile(), D3D11Ext::getControlProfile(),
          D3D11Ext::getEvaluateProfile(), D3D11Ext::getGeometryProfile(),
          D3D11Ext::getFragmentProfile(), D3D11Ext::getComputeProfile()})
        held.push_back(profile ? profile : "none");
    return held;
}

class D3D11Levels : public testing::TestWithParam<D3D11LevelRow> {
protected:
    // The libraries have to be bound before a test creates its device. TearDown() runs after the
    // test body has destroyed its device and window, so the code they use is still loaded while
    // they are released.
    void SetUp() override { ASSERT_EQ(D3D11Wrapper::init(), 1); }
    void TearDown() override { D3D11Wrapper::shutdown(); }
};

TEST_P(D3D11Levels, AppInitAdoptsTheDeviceAndItsProfiles) {
    D3D11Device device(GetParam().level);
    ASSERT_TRUE(device.isCreated());
    // Makes sure the device really has the level of the row; otherwise the profiles below would be
    // compared with the wrong one.
    ASSERT_EQ(device.level, GetParam().level);
    AppWindow app(1);
    // Set before initD3D11(), which takes over the 320x200 viewport and the 4 samples checked
    // below.
    ASSERT_EQ(app.setVideoMode(320, 200, App::VIDEO_MULTISAMPLE_4, 0), 1);
    LogRecorder log;
    ASSERT_EQ(app.initD3D11(device.adapter, device.device, device.context), 1);
    EXPECT_TRUE(log.texts("we").empty());
    EXPECT_EQ(App::isD3D11Initialized(), 1);
    EXPECT_EQ(App::getD3D11Device(), device.device);
    EXPECT_EQ(App::getD3D11Context(), device.context);
    EXPECT_EQ(D3D11Ext::getFeatureLevel(), int(GetParam().level));
    std::vector<std::string> expected;
    for (const char *profile : GetParam().profiles)
        expected.push_back(profile ? profile : "none");
    EXPECT_EQ(heldProfiles(), expected);
    int viewport[4] = {};
    D3D11Ext::getViewport(viewport);
    EXPECT_EQ(std::vector<int>(viewport, viewport + 4), (std::vector<int>{0, 0, 320, 200}));
    D3D11_VIEWPORT bound = {};
    // On input this is the room in the array, on output the number of viewports bound. Reading
    // them from the context shows that the viewport reached the device and not just the layer's
    // own record.
    UINT count = 1;
    device.context->RSGetViewports(&count, &bound);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(bound.Width, 320.0f);
    EXPECT_EQ(bound.MaxDepth, 1.0f);
    EXPECT_EQ(D3D11Ext::getMultisample(), 4);

    EXPECT_EQ(App::shutdownD3D11(), 1);
    EXPECT_EQ(App::isD3D11Initialized(), 0);
    EXPECT_EQ(App::getD3D11Device(), nullptr);
    EXPECT_EQ(App::getD3D11Context(), nullptr);
    // After shutdown the level returns to the value of 11_0 and not to zero, so it can't serve as
    // a sign that a device is present. The adapter description stays readable too, with its fields
    // cleared.
    EXPECT_EQ(D3D11Ext::getFeatureLevel(), 0xb000);
    EXPECT_EQ(D3D11Ext::getAdapterDesc()->VendorId, 0u);
    EXPECT_EQ(D3D11Ext::getMultisample(), 0);
    D3D11Ext::getViewport(viewport);
    EXPECT_EQ(std::vector<int>(viewport, viewport + 4), (std::vector<int>{0, 0, 0, 0}));
}

INSTANTIATE_TEST_SUITE_P(FeatureLevels, D3D11Levels, testing::ValuesIn(D3D11_LEVEL_ROWS));

// The adapter description comes from the adapter that the application gives: Wine's default
// identity, and another that the prefix's Direct3D settings give one process.
struct D3D11Identity {
    const char *config; // WINE_D3D_CONFIG of the child, empty for the prefix's own
    const char *description;
    unsigned int vendor;
    unsigned int device;
};

// The second row replaces the vendor and device numbers through Wine's settings, which shows that
// the description is read and not fixed.
const D3D11Identity D3D11_IDENTITIES[] = {
    {"", "NVIDIA GeForce GTX 470", 0x10de, 0x06cd},
    {"VideoPciVendorID=0x1002,VideoPciDeviceID=0x6719", "AMD Radeon HD 6900 Series", 0x1002,
     0x6719},
};

class D3D11Identities : public testing::TestWithParam<D3D11Identity> {};

TEST_P(D3D11Identities, TheAdapterDescriptionIsRead) {
    const D3D11Identity &identity = GetParam();
    // The settings apply to a process as a whole, so each identity gets its own child. The numbers
    // travel in decimal, such as 4318 for 0x10de, because atoi() on the other side doesn't read
    // hexadecimal.
    ProcessResult child = WineProgram::runChild(
        "WineChildD3D11Identity.Description", "",
        {{"WINE_D3D_CONFIG", identity.config},
         {"VELORIN_DESCRIPTION", identity.description},
         {"VELORIN_VENDOR", std::to_string(identity.vendor)},
         {"VELORIN_DEVICE", std::to_string(identity.device)}});
    EXPECT_EQ(child.status, 0) << child.output;
}

INSTANTIATE_TEST_SUITE_P(Adapters, D3D11Identities, testing::ValuesIn(D3D11_IDENTITIES));

TEST(WineChildD3D11Identity, Description) {
    ASSERT_EQ(D3D11Wrapper::init(), 1);
    {
        D3D11Device device;
        ASSERT_TRUE(device.isCreated());
        AppWindow app(1);
        ASSERT_EQ(app.initD3D11(device.adapter, device.device, device.context), 1);
        const DXGI_ADAPTER_DESC *desc = D3D11Ext::getAdapterDesc();
        EXPECT_EQ(narrow(desc->Description), getenv("VELORIN_DESCRIPTION"));
        EXPECT_EQ(desc->VendorId, unsigned(atoi(getenv("VELORIN_VENDOR"))));
        EXPECT_EQ(desc->DeviceId, unsigned(atoi(getenv("VELORIN_DEVICE"))));
        // Both identities are expected to report 1024 MiB, that is 1073741824 bytes.
        EXPECT_EQ(desc->DedicatedVideoMemory, size_t(1024) << 20);
        App::shutdownD3D11();
    }
    D3D11Wrapper::shutdown();
}

} // namespace
