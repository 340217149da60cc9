// The GPU family of a description text, the family names and the vendor tests.

#include "render/core/Render.h"
#include "tests/render/core/RenderDoubles.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Checks how a description text is sorted into a GPU family code, first against a fixed table,
// then against lines printed by a Python script that classifies its own generated descriptions.
// The remaining tests walk the codes from 0 up to NUM_GPUS and compare names, unknown flags and
// vendor tests with numeric ranges written out here. Those ranges rest on the order of the enum,
// so a family inserted in the middle shifts them.
struct DescriptionCase {
    const char *description;
    int code;
};

TEST(RenderGPU, DescriptionsGiveTheirFamilies) {
    // A known vendor with an unmatched model gives that vendor's own unknown code, not
    // GPU_UNKNOWN. The number alone does not decide: "Quadro FX 4500" is NV40 while "Quadro 4000"
    // is NV60.
    const DescriptionCase cases[] = {
        {"ATI Radeon HD 5870", Render::ATI_R800},
        {"Radeon X1950 Pro", Render::ATI_R500},
        {"RADEON 9800", Render::ATI_R300},
        {"ATI Radeon X800", Render::ATI_R400},
        {"AMD Radeon HD 9500", Render::ATI_UNKNOWN},
        {"NVIDIA GeForce GTX 580", Render::NVIDIA_NV60},
        {"GeForce 8800 GT", Render::NVIDIA_NV50},
        {"GeForce Go 7600", Render::NVIDIA_NV40},
        {"GeForce GT 640M", Render::NVIDIA_NV70},
        {"GeForce 210", Render::NVIDIA_NV50},
        {"Quadro FX 3800", Render::NVIDIA_NV50},
        {"Quadro FX 4500", Render::NVIDIA_NV40},
        {"Quadro 4000", Render::NVIDIA_NV60},
        {"Quadro FX 880M", Render::NVIDIA_UNKNOWN},
        {"NVIDIA Tegra 3", Render::NVIDIA_TEGRA3},
        {"NVIDIA Tegra", Render::NVIDIA_UNKNOWN},
        {"Intel(R) HD Graphics 3000", Render::INTEL_HD},
        {"Intel G41 Express", Render::INTEL_UNKNOWN},
        {"Mali-400 MP", Render::ARM_MALI400},
        {"PowerVR SGX 535", Render::IMGTEC_SGX530},
        {"Adreno (TM) 320", Render::QUALCOMM_ADRENO320},
        // The word after the vendor is skipped over only when it is "(tm)"; the number read
        // next is the same either way.
        {"Adreno 320", Render::QUALCOMM_ADRENO320},
        {"llvmpipe (LLVM 15.0.6, 256 bits)", Render::GPU_UNKNOWN},
        {"", Render::GPU_UNKNOWN},
    };
    for (const DescriptionCase &c : cases)
        EXPECT_EQ(Render::findGPU(c.description), c.code) << c.description;
}

// An independent reading of the same rules classifies generated descriptions.
TEST(RenderGPU, GeneratedDescriptionsMatchTheOracle) {
    ProcessResult result = runProgram(
        {"/usr/bin/python3",
         std::string(VELORIN_SOURCE_DIR) + "/tests/render/core/scripts/find_gpu.py", "10000", "7"});
    // Stops here on failure, since the output would then hold an error text rather than lines to
    // parse.
    ASSERT_EQ(result.status, 0) << result.output;
    std::istringstream lines(result.output);
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        // Each line is the expected code, a tab, then the description. Splitting at the first tab
        // leaves later ones in the description.
        size_t tab = line.find('\t');
        ASSERT_NE(tab, std::string::npos) << line;
        std::string description = line.substr(tab + 1);
        EXPECT_EQ(Render::findGPU(description.c_str()), std::stoi(line.substr(0, tab)))
            << description;
        count++;
    }
    // Must equal the count passed to the script; without it, empty output would pass.
    EXPECT_EQ(count, 10000);
}

TEST(RenderGPU, FamilyNamesAndUnknownCodes) {
    EXPECT_STREQ(Render::getGPUFamilyName(Render::GPU_UNKNOWN), "Unknown");
    EXPECT_STREQ(Render::getGPUFamilyName(Render::NVIDIA_TEGRA3), "NVIDIA TEGRA 3 (Kal-El)");
    EXPECT_STREQ(Render::getGPUFamilyName(Render::ARM_MALI400), "ARM Mali-400 MP");
    EXPECT_STREQ(Render::getGPUFamilyName(Render::QUALCOMM_ADRENO330), "QUALCOMM ADRENO 330");
    // Zero, plus the first code of each vendor range used in EachVendorTestsItsRange.
    const int unknown[] = {0, 1, 9, 17, 19, 21, 24};
    for (int code = 0; code < Render::NUM_GPUS; code++) {
        bool expected =
            std::find(std::begin(unknown), std::end(unknown), code) != std::end(unknown);
        EXPECT_EQ(Render::isUnknownGPU(code), int(expected)) << code;
    }
}

class RenderGPUVendors : public RenderFixture {};

// Each vendor test answers 1 for its own range of codes and 0 elsewhere.
TEST_F(RenderGPUVendors, EachVendorTestsItsRange) {
    TestRender &r = makeRender();
    for (int code = 0; code < Render::NUM_GPUS; code++) {
        r.setGPU(code);
        const int vendors[] = {r.isATI(), r.isNVIDIA(), r.isINTEL(),
                               r.isARM(), r.isIMGTEC(), r.isQUALCOMM()};
        // The index into vendors of the one test that should answer 1. Code 18 fails "<= 16" but
        // meets "<= 18", giving 2, isINTEL. Code 0 gives -1, which matches no index, so all six
        // must answer 0.
        int vendor = code == 0    ? -1
                     : code <= 8  ? 0
                     : code <= 16 ? 1
                     : code <= 18 ? 2
                     : code <= 20 ? 3
                     : code <= 23 ? 4
                                  : 5;
        for (int v = 0; v < 6; v++)
            EXPECT_EQ(vendors[v], int(v == vendor)) << "code " << code << " vendor " << v;
        EXPECT_EQ(r.getGPUName(), code);
    }
}

} // namespace
