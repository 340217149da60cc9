// The Direct3D 9 device layer: the compile profiles over filled capability records, the sampler
// cache and the viewport counted at a real device of Wine's, the result texts, and the
// fixed-function layer that init makes.

#include "render/d3d9/D3D9Ext.h"
#include "platform/Ffp.h"
#include "render/d3d9/D3D9Functions.h"
#include "render/d3d9/D3D9Wrapper.h"
#include "tests/render/d3d9/D3D9Device.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/MethodHook.h"
#include "tests/support/RecordingFfp.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Profiles from the shader versions and the 2.0 capabilities' temporaries.
struct ProfileRow {
    // The two versions and the two counts go into a zeroed D3DCAPS9; the two names are what must
    // come out. Vertex and pixel sides are looked up separately, so one row tests two independent
    // cases.
    DWORD vertex_version;
    int vertex_temps;
    DWORD pixel_version;
    int pixel_temps;
    const char *vertex;
    const char *fragment;
};

// The rows sit on both sides of each limit. With 2.0 vertex shaders, 12 temporaries give vs_2_0
// and 13 give vs_2_a. With 2.0 pixel shaders, 21 give ps_2_0, 22 and 31 give ps_2_a, and 32 give
// ps_2_b. Versions below 2.0 still get the 2.0 profiles.
const ProfileRow PROFILE_ROWS[] = {
    {D3DVS_VERSION(3, 0), 0, D3DPS_VERSION(3, 0), 0, "vs_3_0", "ps_3_0"},
    {D3DVS_VERSION(2, 0), 12, D3DPS_VERSION(2, 0), 21, "vs_2_0", "ps_2_0"},
    {D3DVS_VERSION(2, 0), 13, D3DPS_VERSION(2, 0), 22, "vs_2_a", "ps_2_a"},
    {D3DVS_VERSION(2, 0), 32, D3DPS_VERSION(2, 0), 32, "vs_2_a", "ps_2_b"},
    {D3DVS_VERSION(2, 0), 12, D3DPS_VERSION(2, 0), 31, "vs_2_0", "ps_2_a"},
    // The 3.0 versions win over any count of temporaries.
    {D3DVS_VERSION(3, 0), 12, D3DPS_VERSION(3, 0), 21, "vs_3_0", "ps_3_0"},
    {D3DVS_VERSION(1, 1), 0, D3DPS_VERSION(1, 4), 0, "vs_2_0", "ps_2_0"},
};

// The profile functions take the capabilities as an argument, so no device is needed and the rows
// can describe hardware other than the one at hand.
TEST(D3D9Ext, TheCapabilitiesChooseTheProfiles) {
    for (const ProfileRow &row : PROFILE_ROWS) {
        D3DCAPS9 caps = {};
        caps.VertexShaderVersion = row.vertex_version;
        caps.VS20Caps.NumTemps = row.vertex_temps;
        caps.PixelShaderVersion = row.pixel_version;
        caps.PS20Caps.NumTemps = row.pixel_temps;
        EXPECT_STREQ(D3D9Ext::findVertexProfile(caps), row.vertex) << row.vertex_temps;
        EXPECT_STREQ(D3D9Ext::findFragmentProfile(caps), row.fragment) << row.pixel_temps;
    }
}

using D3D9ExtDevice = D3D9DeviceTest;

/* Calls of a device method counted through a hook of the device's method table.
 */

std::vector<std::tuple<DWORD, int, DWORD>> sampler_calls;
using SetSamplerStateFunc = HRESULT(WINAPI *)(IDirect3DDevice9 *, DWORD, D3DSAMPLERSTATETYPE,
                                              DWORD);
// Set from the hook before the first sampler call of a test, because countSetSamplerState calls
// through it.
SetSamplerStateFunc sampler_original;

// Records the call and then passes it on, so the device really holds the state and can be asked
// for it afterwards.
HRESULT WINAPI countSetSamplerState(IDirect3DDevice9 *device, DWORD sampler,
                                    D3DSAMPLERSTATETYPE state, DWORD value) {
    sampler_calls.push_back({sampler, int(state), value});
    return sampler_original(device, sampler, state, value);
}

int viewport9_calls;
using SetViewportFunc = HRESULT(WINAPI *)(IDirect3DDevice9 *, const D3DVIEWPORT9 *);
SetViewportFunc viewport9_original;

// Counts and forwards, so that GetViewport later returns what was sent.
HRESULT WINAPI countSetViewport(IDirect3DDevice9 *device, const D3DVIEWPORT9 *viewport) {
    viewport9_calls++;
    return viewport9_original(device, viewport);
}

TEST_F(D3D9ExtDevice, AnEqualSamplerStateMakesNoCall) {
    MethodHook hook(device->device, &IDirect3DDevice9::SetSamplerState,
                    reinterpret_cast<const void *>(&countSetSamplerState), DEVICE9_METHODS);
    sampler_original = hook.original<SetSamplerStateFunc>();
    sampler_calls.clear();
    using Call = std::tuple<DWORD, int, DWORD>;

    // Three calls, two of them sent: the repeat on sampler 2 is dropped, while sampler 3 has an
    // entry of its own and gets the same value.
    D3D9Ext::setSamplerState(2, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    D3D9Ext::setSamplerState(2, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    D3D9Ext::setSamplerState(3, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    EXPECT_EQ(sampler_calls, (std::vector<Call>{{2, D3DSAMP_MAGFILTER, D3DTEXF_POINT},
                                                {3, D3DSAMP_MAGFILTER, D3DTEXF_POINT}}));
    EXPECT_EQ(D3D9Ext::getSamplerState(2, D3DSAMP_MAGFILTER), DWORD(D3DTEXF_POINT));

    sampler_calls.clear();
    D3D9Ext::setSamplerAddress(1, D3DTADDRESS_CLAMP, D3DTADDRESS_WRAP, D3DTADDRESS_MIRROR, 7);
    // The filters are given as mip, min, mag, so the mip filter is linear, the minifying one
    // anisotropic and the magnifying one point. All three differ, so a swapped pair would show in
    // the recorded calls.
    D3D9Ext::setSamplerFilter(1, D3DTEXF_LINEAR, D3DTEXF_ANISOTROPIC, D3DTEXF_POINT, 4);
    EXPECT_EQ(sampler_calls, (std::vector<Call>{{1, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP},
                                                {1, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP},
                                                {1, D3DSAMP_ADDRESSW, D3DTADDRESS_MIRROR},
                                                {1, D3DSAMP_BORDERCOLOR, 7},
                                                {1, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR},
                                                {1, D3DSAMP_MINFILTER, D3DTEXF_ANISOTROPIC},
                                                {1, D3DSAMP_MAGFILTER, D3DTEXF_POINT},
                                                {1, D3DSAMP_MAXANISOTROPY, 4}}));
    sampler_calls.clear();
    // The address call sets four states, and each is found equal in the cache, border colour
    // included.
    D3D9Ext::setSamplerAddress(1, D3DTADDRESS_CLAMP, D3DTADDRESS_WRAP, D3DTADDRESS_MIRROR, 7);
    EXPECT_TRUE(sampler_calls.empty());

    // Clearing forgets the cached values without touching the device. An unknown state reads as
    // 0xffffffff, which equals no filter or address mode, so the next set is sent even though the
    // device already holds that value.
    D3D9Ext::clearSamplerStates();
    EXPECT_EQ(D3D9Ext::getSamplerState(1, D3DSAMP_ADDRESSU), 0xffffffffu);
    D3D9Ext::setSamplerState(2, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    EXPECT_EQ(sampler_calls, (std::vector<Call>{{2, D3DSAMP_MAGFILTER, D3DTEXF_POINT}}));

    // The device still has the anisotropy of 4 from before the clear, which shows that only the
    // cache was emptied.
    DWORD read = 0;
    device->device->GetSamplerState(1, D3DSAMP_MAXANISOTROPY, &read);
    EXPECT_EQ(read, 4u);
}

// Samplers and states outside the cache reach the device every time.
TEST_F(D3D9ExtDevice, SamplersOutsideTheCacheAreAlwaysSent) {
    MethodHook hook(device->device, &IDirect3DDevice9::SetSamplerState,
                    reinterpret_cast<const void *>(&countSetSamplerState), DEVICE9_METHODS);
    sampler_original = hook.original<SetSamplerStateFunc>();
    sampler_calls.clear();
    // Two rounds over two samplers make four calls; a cached sampler would have made one call in
    // the first round and none in the second.
    for (int i = 0; i < 2; i++) {
        D3D9Ext::setSamplerState(D3DVERTEXTEXTURESAMPLER0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
        D3D9Ext::setSamplerState(-1, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    }
    EXPECT_EQ(sampler_calls.size(), 4u);
    // A sampler number out of range reads as unknown instead of reaching outside the cache.
    EXPECT_EQ(D3D9Ext::getSamplerState(-1, D3DSAMP_MAGFILTER), 0xffffffffu);
}

// Direct3D 9 itself sets the viewport to the whole target on SetRenderTarget, so a remembered
// viewport may no longer be the device's; equal values are therefore expected to be sent twice.
TEST_F(D3D9ExtDevice, TheViewportIsSentEveryTime) {
    MethodHook hook(device->device, &IDirect3DDevice9::SetViewport,
                    reinterpret_cast<const void *>(&countSetViewport), DEVICE9_METHODS);
    viewport9_original = hook.original<SetViewportFunc>();
    viewport9_calls = 0;
    D3D9Ext::setViewport(4, 8, 16, 32);
    D3D9Ext::setViewport(4, 8, 16, 32);
    EXPECT_EQ(viewport9_calls, 2);
    D3DVIEWPORT9 viewport = {};
    device->device->GetViewport(&viewport);
    EXPECT_EQ(std::vector<DWORD>({viewport.X, viewport.Y, viewport.Width, viewport.Height}),
              (std::vector<DWORD>{4, 8, 16, 32}));
    // The caller gives only the rectangle; the depth range sent with it is the full 0 to 1.
    EXPECT_EQ(viewport.MinZ, 0.0f);
    EXPECT_EQ(viewport.MaxZ, 1.0f);
}

/* The fixed-function layer: made by init through its creator, deleted by shutdown, made anew
 * by the next init (as after a device reset).
 */

int made_d3d9_ffps;

// Hands over a new object each time, which D3D9Ext::shutdown then deletes; returning a shared one
// would have it deleted twice.
Ffp *makeRecordingD3D9Ffp() {
    made_d3d9_ffps++;
    return new RecordingFfp();
}

TEST_F(D3D9ExtDevice, EveryInitMakesANewFixedFunctionLayer) {
    D3D9Ext::FfpCreator saved = D3D9Ext::getFfpCreator();
    // SetUp has already run init with the usual creator, so that layer is removed before the
    // creator is changed.
    D3D9Ext::shutdown();
    EXPECT_EQ(Ffp::get(), nullptr);
    D3D9Ext::setFfpCreator(makeRecordingD3D9Ffp);
    made_d3d9_ffps = 0;
    ASSERT_EQ(D3D9Ext::init(device->d3d, device->device), 1);
    Ffp *first = Ffp::get();
    EXPECT_NE(first, nullptr);
    D3D9Ext::shutdown();
    EXPECT_EQ(Ffp::get(), nullptr);
    ASSERT_EQ(D3D9Ext::init(device->d3d, device->device), 1);
    // The count is checked, not the addresses: the second layer may be allocated where the first
    // one was, so equal pointers would prove nothing.
    EXPECT_EQ(made_d3d9_ffps, 2);
    EXPECT_NE(Ffp::get(), nullptr);
    // TearDown calls shutdown once more after this, so a second shutdown in a row has to be
    // harmless.
    D3D9Ext::shutdown();
    D3D9Ext::setFfpCreator(saved);
}

// Needs neither the fixture nor the libraries, as init refuses the null device and leaves the
// layer uninitialised.
TEST(D3D9Ext, ANullDeviceIsRefused) {
    LogRecorder log;
    EXPECT_EQ(D3D9Ext::init(nullptr, nullptr), 0);
    EXPECT_EQ(D3D9Ext::isInitialized(), 0);
    EXPECT_EQ(log.texts("we"), std::vector<std::string>{"D3D9Ext::init(): device is NULL\n"});
}

/* Result codes.
 */

struct D3D9ErrorRow {
    // Unsigned, because the failure codes have the top bit set and would not fit an int literal;
    // the test converts them to int for the call.
    unsigned int code;
    const char *text;
};

// The last rows are near misses: 0x08760868 is "device lost" without its failure bit, and
// 0x88760820 lies in the gap between two known codes. Both must come out as eight hex digits, not
// as a neighbour's text.
const D3D9ErrorRow D3D9_ERROR_ROWS[] = {
    {0x80004005, "fail"},
    {0x8007000E, "out of memory"},
    {0x80070057, "invalid arg"},
    {0x8876017C, "out of video memory"},
    {0x8876021C, "was still drawing"},
    {0x88760818, "wrong texture format"},
    {0x88760819, "unsupported color operation"},
    {0x8876081A, "unsupported color arg"},
    {0x8876081B, "unsupported alpha operation"},
    {0x8876081C, "unsupported alpha arg"},
    {0x8876081D, "too many operations"},
    {0x8876081E, "conflicting texture filter"},
    {0x8876081F, "unsupported factor value"},
    {0x88760821, "conflicting render state"},
    {0x88760822, "unsupported texture filter"},
    {0x88760826, "conflicting texture palette"},
    {0x88760827, "driver internal error"},
    {0x88760866, "not found"},
    {0x88760867, "more data"},
    {0x88760868, "device lost"},
    {0x88760869, "device not reset"},
    {0x8876086A, "not available"},
    {0x8876086B, "invalid device"},
    {0x8876086C, "invalid call"},
    {0x8876086D, "driver invalid call"},
    // Success codes other than 0 and unknown failures are reported by their value.
    {0x00000001, "0x00000001"},
    {0x08760868, "0x08760868"},
    {0x88760820, "0x88760820"},
};

// A new recorder for each row keeps the messages apart. Every nonzero code returns 1 and logs one
// line, even the success code 1; only 0 returns 0 and logs nothing.
TEST(D3D9Ext, EachResultCodeIsReportedWithItsText) {
    for (const D3D9ErrorRow &row : D3D9_ERROR_ROWS) {
        LogRecorder log;
        EXPECT_EQ(D3D9Ext::error(int(row.code)), 1);
        EXPECT_EQ(log.texts("mwe"),
                  std::vector<std::string>{std::string("Direct3D9 error: ") + row.text + "\n"});
    }
    LogRecorder log;
    EXPECT_EQ(D3D9Ext::error(0), 0);
    EXPECT_TRUE(log.reports.empty());
}

} // namespace
