// The listings of the frame textures: "render_info" with a line per pool, "render_list" with
// a line per pooled object, over an empty render and over the null back end after a scripted
// frame; and the steady frame that makes nothing once its sizes are known.

#include "tests/render/core/NULLBackEnd.h"
#include "tests/render/core/ScriptedFrame.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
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

// The null back end's factory, counting what the render object has it make.
class CountingManager : public NULLRenderManager {
public:
    int made = 0;

protected:
    Texture *create_texture() override {
        made++;
        return NULLRenderManager::create_texture();
    }
    TextureRender *create_texture_render() override {
        made++;
        return NULLRenderManager::create_texture_render();
    }
    Query *create_query() override {
        made++;
        return NULLRenderManager::create_query();
    }
    MeshDynamic *create_mesh_dynamic(int mode) override {
        made++;
        return NULLRenderManager::create_mesh_dynamic(mode);
    }
};

// After two frames every pool holds what a steady frame takes: frames 3 to 100 make no
// texture, render target, query or mesh, and no pool grows.
TEST_F(RenderFrameInfoTest, ASteadyFrameMakesNothingAfterItsSecond) {
    CountingManager counting;
    engine_globals.render_manager = &counting;
    std::unique_ptr<Render> r(counting.createRender());
    engine_globals.render = r.get();
    ScriptedFrame frame;
    frame.run(*r);
    frame.run(*r);
    int made = counting.made;
    EXPECT_GT(made, 30);
    std::vector<std::string> info = run("render_info");
    for (int i = 3; i <= 100; i++) {
        frame.run(*r);
        ASSERT_EQ(counting.made, made) << "frame " << i;
    }
    EXPECT_EQ(run("render_info"), info);
    r.reset();
    engine_globals.render = nullptr;
}

} // namespace
