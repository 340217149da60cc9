// The listings of the frame textures: "render_info" with a line per pool, "render_list" with
// a line per pooled object, over an empty render and over the null back end after a scripted
// frame.

#include "tests/render/core/NULLBackEnd.h"
#include "tests/render/core/ScriptedFrame.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

class RenderFrameInfoTest : public NULLBackEndFixture {
protected:
    std::vector<std::string> run(const char *command) {
        log.clear();
        console.run(command);
        return log.texts("mwe");
    }
};

// Every pool has its line even when empty, in the listing's order; the list prints nothing.
TEST_F(RenderFrameInfoTest, AnEmptyRenderListsEveryPoolAndNoObject) {
    makeRender();
    const std::vector<std::string> pools = {
        "Deferred textures:                  0 0Kb\n",
        "Deferred velocity textures:         0 0Kb\n",
        "Deferred auxiliary textures:        0 0Kb\n",
        "Deferred refraction textures:       0 0Kb\n",
        "Deferred ambient textures:          0 0Kb\n",
        "Deferred light textures:            0 0Kb\n",
        "Deferred texturerenders:            0 0Kb\n",
        "Screen LDR textures:                0 0Kb\n",
        "Screen HDR textures:                0 0Kb\n",
        "Screen texturerenders:              0 0Kb\n",
        "Occlusion sample textures:          0 0Kb\n",
        "Occlusion ambient textures:         0 0Kb\n",
        "Occlusion light textures:           0 0Kb\n",
        "Transparent textures:               0 0Kb\n",
        "Volumetric textures:                0 0Kb\n",
        "Glow textures:                      0 0Kb\n",
        "DOF textures:                       0 0Kb\n",
        "HDR textures:                       0 0Kb\n",
        "Post texturerenders:                0 0Kb\n",
        "Shadow depth omni textures:         0 0Kb\n",
        "Shadow depth proj textures:         0 0Kb\n",
        "Shadow depth omni texturerenders:   0 0Kb\n",
        "Shadow depth proj texturerenders:   0 0Kb\n",
        "Shadow color omni textures:         0 0Kb\n",
        "Shadow color proj textures:         0 0Kb\n",
        "Shadow color omni texturerenders:   0 0Kb\n",
        "Shadow color proj texturerenders:   0 0Kb\n",
        "Reflection 2d textures:             0 0Kb\n",
        "Reflection cube textures:           0 0Kb\n",
        "Reflection 2d texturerenders:       0 0Kb\n",
        "Reflection cube texturerenders:     0 0Kb\n",
        "Procedural textures:                0 0Kb\n",
        "Procedural texturerenders:          0 0Kb\n",
        "Total:                                0Kb\n",
    };
    std::vector<std::string> info = run("render_info");
    ASSERT_EQ(info.size(), pools.size() + 1);
    EXPECT_EQ(info[0].rfind("Renderer: ", 0), 0u);
    EXPECT_EQ(std::vector<std::string>(info.begin() + 1, info.end()), pools);
    EXPECT_TRUE(run("render_list").empty());
}

std::string frame_info_golden(const char *name) {
    std::ifstream file(std::string(VELORIN_SOURCE_DIR) + "/tests/data/render/" + name);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

std::string frame_info_join(const std::vector<std::string> &lines, size_t first) {
    std::string text;
    for (size_t i = first; i < lines.size(); i++)
        text += lines[i];
    return text;
}

// After three steady frames of the null back end the listings match their golden texts (the
// renderer line depends on the machine and is left out).
TEST_F(RenderFrameInfoTest, AScriptedFrameListsItsPools) {
    NULLRender &r = makeNullRender();
    ScriptedFrame frame;
    for (int i = 0; i < 3; i++)
        frame.run(r);
    std::vector<std::string> info = run("render_info");
    ASSERT_FALSE(info.empty());
    EXPECT_EQ(frame_info_join(info, 1), frame_info_golden("render_info.txt"));
    EXPECT_EQ(frame_info_join(run("render_list"), 0), frame_info_golden("render_list.txt"));
}

} // namespace
