// A clear through Direct3D 9 inside Wine equals the OpenGL back end's clear in the same
// program, pixel for pixel: read back with GetRenderTargetData, and on the screen after the
// device presents it.

#include "render/d3d9/D3D9Functions.h"
#include "render/d3d9/D3D9Wrapper.h"
#include "tests/render/d3d9/D3D9Device.h"
#include "tests/render/d3d9/D3D9Surface.h"
#include "tests/support/OpenGLClear.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int CLEAR9_SIZE = 64;
constexpr float CLEAR9_COLOR[4] = {0.2f, 0.4f, 0.6f, 1.0f};

TEST(D3D9Pixels, AClearEqualsOpenGLsInTheRenderTargetAndOnTheScreen) {
    ASSERT_EQ(D3D9Wrapper::init(), 1);
    std::vector<unsigned char> read_back, shown;
    {
        D3D9Device device(CLEAR9_SIZE, CLEAR9_SIZE);
        ASSERT_TRUE(device.isCreated());
        auto show = reinterpret_cast<decltype(&ShowWindow)>(Win32Bridge::findUser32("ShowWindow"));
        show(device.window, SW_SHOW);
        D3DCOLOR color =
            D3DCOLOR_COLORVALUE(CLEAR9_COLOR[0], CLEAR9_COLOR[1], CLEAR9_COLOR[2], CLEAR9_COLOR[3]);
        // Each present shows a newly cleared frame; the screen is read until it shows one.
        for (int frame = 0; frame < 50 && shown.empty(); frame++) {
            ASSERT_EQ(device.device->Clear(0, nullptr, D3DCLEAR_TARGET, color, 1.0f, 0), D3D_OK);
            if (frame == 0)
                read_back = D3D9Surface::readTarget(device.device);
            device.device->Present(nullptr, nullptr, nullptr, nullptr);
            std::vector<unsigned char> screen = readScreen(0, 0, CLEAR9_SIZE, CLEAR9_SIZE);
            if (screen == read_back)
                shown = screen;
        }
    }
    D3D9Wrapper::shutdown();

    std::vector<unsigned char> reference = readOpenGLClear(CLEAR9_SIZE, CLEAR9_SIZE, CLEAR9_COLOR);
    ASSERT_EQ(reference.size(), size_t(CLEAR9_SIZE) * CLEAR9_SIZE * 4);
    EXPECT_EQ(std::vector<unsigned char>(reference.begin(), reference.begin() + 4),
              (std::vector<unsigned char>{51, 102, 153, 255}));
    EXPECT_EQ(read_back, reference);
    EXPECT_EQ(shown, reference) << "the screen never showed the cleared frame";
}

} // namespace
