// The post-material passes: what a pass sets and draws, which list entries bind, the projection
// parameter and the sun's screen position, checked against glm.

#include "corelib/Xml.h"
#include "math/Projection.h"
#include "math/Transform.h"
#include "render/core/Material.h"
#include "tests/render/core/FakeScene.h"
#include "tests/render/core/FakeTexture.h"
#include "tests/render/core/NULLBackEnd.h"
#include "tests/support/RecordingFfp.h"

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

class CountingFfp : public RecordingFfp {
public:
    void renderScreen() override { screens++; }
    int screens = 0;
};

// A texture whose cube faces drawn are recorded.
class CubeTexture : public FakeTexture {
public:
    void renderCube(int face, float, float, float, float) override { faces.push_back(face); }
    std::vector<int> faces;
};

void expectMatrix(const mat4 &actual, const glm::mat4 &expected) {
    for (int i = 0; i < 16; i++)
        EXPECT_NEAR(actual.mat[i], glm::value_ptr(expected)[i], 1e-5f) << "element " << i;
}

class RenderPostTest : public NULLBackEndFixture {
protected:
    void SetUp() override {
        NULLBackEndFixture::SetUp();
        TestRender &test_render = makeRender();
        post = test_render.recording_post;
        state = test_render.recording_state;
        renderer = test_render.getRenderer();
        RenderSceneHost::set(&world);
        renderer->setProjection(perspective(60.0f, 16.0f / 9.0f, 0.5f, 400.0f));
        renderer->setModelview(lookAt(vec3(1.0f, 2.0f, 3.0f), vec3(4.0f, 10.0f, 2.0f),
                                      vec3(0.0f, 0.0f, 1.0f)));
    }
    void TearDown() override {
        RenderSceneHost::set(nullptr);
        materials.clear();
        NULLBackEndFixture::TearDown();
    }

    // A material of that name and content, found by name through the host.
    Material &addMaterial(const char *name, const std::string &content) {
        Xml xml;
        std::string text = std::string("<material name=\"") + name + "\">" + content +
                           "</material>";
        EXPECT_TRUE(xml.parse(text.c_str()));
        Material &material = *materials.emplace_back(std::make_unique<Material>());
        EXPECT_EQ(material.load(&xml), 1);
        host.materials[name] = &material;
        return material;
    }
    Material &addPostMaterial(const char *name, const std::string &textures = "") {
        return addMaterial(name, "<shader pass=\"post\" vertex=\"p.vert\" fragment=\"p.frag\"/>" +
                                     textures);
    }
    int counter(int kind) const { return render->getStatistics(kind); }

    CountingFfp ffp;
    FakeWorld world;
    RecordingPost *post = nullptr;
    RecordingRenderState *state = nullptr;
    RenderRenderer *renderer = nullptr;
    std::vector<std::unique_ptr<Material>> materials;
};

// Both passes over one entry, with what each draws.
struct PassKind {
    const char *function;
    int triangles;
    std::function<void(RenderPost *, Material *, Texture *)> draw;
};

const PassKind pass_kinds[] = {
    {"renderPostMaterial2D", 1,
     [](RenderPost *post, Material *material, Texture *texture) {
         post->renderMaterial(material, "color", texture);
     }},
    {"renderPostMaterialCube", 2,
     [](RenderPost *post, Material *material, Texture *texture) {
         post->renderPostMaterialCube(material, 3, "color", texture);
     }},
};

TEST_F(RenderPostTest, PassesRefuseAMissingMaterialOrPostShader) {
    Material &without = addMaterial("no_post", "<shader pass=\"ambient\" vertex=\"a.vert\"/>");
    CubeTexture texture;
    for (const PassKind &kind : pass_kinds) {
        SCOPED_TRACE(kind.function);
        int dips = counter(Render::STATISTICS_DIPS);
        kind.draw(post, nullptr, &texture);
        kind.draw(post, &without, &texture);
        EXPECT_TRUE(log.has(std::string("RenderPost::") + kind.function + "(): material is NULL\n"));
        EXPECT_TRUE(log.has(std::string("RenderPost::") + kind.function +
                            "(): can't find post shader in \"no_post\" material\n"));
        EXPECT_EQ(counter(Render::STATISTICS_DIPS), dips);
    }
    EXPECT_EQ(ffp.screens, 0);
    EXPECT_TRUE(texture.faces.empty());
}

TEST_F(RenderPostTest, PassDrawsOneScreenWithOrthographicView) {
    Material &material = addPostMaterial("post");
    const vec4 camera = renderer->getCameraPosition();
    const float zfar = renderer->getZFar();
    for (const PassKind &kind : pass_kinds) {
        for (int flipped : {0, 1}) {
            SCOPED_TRACE(std::string(kind.function) + (flipped ? " flipped" : ""));
            CubeTexture texture;
            texture.flipped = flipped;
            state->setFrontFace(RenderState::FRONT_CCW);
            state->setBufferMask(0, 0);
            state->setDepthFunc(3);
            int triangles = counter(Render::STATISTICS_TRIANGLES);
            int dips = counter(Render::STATISTICS_DIPS);
            int switches = counter(Render::STATISTICS_MATERIALS);
            int shaders = counter(Render::STATISTICS_SHADERS);
            kind.draw(post, &material, &texture);

            float top = flipped ? -1.0f : 1.0f;
            expectMatrix(renderer->getProjection(), glm::ortho(-1.0f, 1.0f, -top, top, -1.0f, 1.0f));
            EXPECT_EQ(renderer->getCameraPosition(), camera);
            EXPECT_EQ(renderer->getZFar(), zfar);
            EXPECT_EQ(state->getBufferMask(0), 15);
            EXPECT_EQ(state->getDepthFunc(), 0);
            EXPECT_EQ(state->getMaterial(), &material);
            EXPECT_EQ(state->getShader(), material.getAmbientShader(Material::PASS_POST));
            // The recording state keeps the last request: the winding was toggled (and back).
            EXPECT_EQ(state->getFrontFace(),
                      flipped ? RenderState::FRONT_INVERT : RenderState::FRONT_CCW);
            EXPECT_EQ(counter(Render::STATISTICS_TRIANGLES) - triangles, kind.triangles);
            EXPECT_EQ(counter(Render::STATISTICS_DIPS) - dips, 1);
            EXPECT_EQ(counter(Render::STATISTICS_MATERIALS) - switches, 1);
            EXPECT_EQ(counter(Render::STATISTICS_SHADERS) - shaders, 1);
            EXPECT_EQ(texture.faces, kind.triangles == 2 ? std::vector<int>{3} : std::vector<int>{});
        }
    }
    EXPECT_EQ(ffp.screens, 2);
}

TEST_F(RenderPostTest, OnlyVisibleProceduralTexturesOfTheListBind) {
    Material &material = addPostMaterial(
        "post", "<texture name=\"color\" type=\"procedural\"/>"
                "<texture name=\"depth\" type=\"procedural\" shader=\"vertex\" unit=\"7\"/>"
                "<texture name=\"hidden\" type=\"procedural\" hidden=\"1\"/>"
                "<texture name=\"image\" type=\"image\"/>"
                "<texture name=\"normal\" type=\"procedural\"/>");
    FakeTexture texture;
    struct Case {
        const char *name;
        std::vector<RecordingRenderState::Binding> bindings;
    };
    const Case cases[] = {
        {"color", {{Material::STAGE_FRAGMENT, 0, &texture}}},
        {"depth", {{Material::STAGE_VERTEX, 7, &texture}}},
        {"normal", {{Material::STAGE_FRAGMENT, 4, &texture}}},
        {"hidden", {}},
        {"image", {}},
        {"undeclared", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const RenderNamedTexture list[] = {{c.name, &texture}, {nullptr, nullptr}};
        state->bindings.clear();
        post->bind_textures(&material, list);
        EXPECT_EQ(state->bindings, c.bindings);

        int dips = counter(Render::STATISTICS_DIPS);
        post->renderMaterial(&material, c.name, &texture);
        EXPECT_EQ(counter(Render::STATISTICS_DIPS) - dips, 1) << "the pass still draws";
    }
}

// An undeclared unit is the texture's index, which may lie past the units of a stage.
TEST_F(RenderPostTest, TextureIndexPastTheUnitsBindsNothing) {
    std::string textures;
    for (int i = 0; i <= RenderState::NUM_UNITS; i++)
        textures += "<texture name=\"t" + std::to_string(i) + "\" type=\"procedural\"/>";
    Material &material = addPostMaterial("post", textures);
    FakeTexture texture;
    const RenderNamedTexture list[] = {{"t15", &texture}, {"t16", &texture}, {nullptr, nullptr}};
    state->bindings.clear();
    post->bind_textures(&material, list);
    EXPECT_EQ(state->bindings, (std::vector<RecordingRenderState::Binding>{
                                   {Material::STAGE_FRAGMENT, 15, &texture}}));
}

TEST_F(RenderPostTest, MaterialByNameDrawsOnlyWhenFound) {
    Material &material = addPostMaterial("render_copy");
    FakeTexture texture;
    EXPECT_EQ(post->renderMaterial("render_copy", "color", &texture), &material);
    EXPECT_EQ(post->renderMaterial("render_none", "color", &texture), nullptr);
    EXPECT_TRUE(log.has("RenderPost::get_material(): can't find \"render_none\" material\n"));
    EXPECT_EQ(ffp.screens, 1);
}

TEST_F(RenderPostTest, ProjectionParameterFollowsTheReference) {
    Material &material = addMaterial("post", "<parameter name=\"projection\">0 0 0 0</parameter>");
    Material &without = addMaterial("plain", "");
    glm::mat4 p = glm::perspective(glm::radians(60.0f), 16.0f / 9.0f, 0.5f, 400.0f);
    renderer->setProjection(perspective(60.0f, 16.0f / 9.0f, 0.5f, 400.0f));
    for (int flipped : {0, 1}) {
        FakeTexture reference;
        reference.flipped = flipped;
        post->set_projection_parameter(&material, &reference);
        float sign = flipped ? -1.0f : 1.0f;
        const vec4 &value = material.getParameterValue(material.findParameter("projection"));
        EXPECT_NEAR(value.x, p[0][0], 1e-5f);
        EXPECT_NEAR(value.y, sign * p[1][1], 1e-5f);
        EXPECT_NEAR(value.z, p[2][0], 1e-5f);
        EXPECT_NEAR(value.w, sign * p[2][1], 1e-5f);
    }
    post->set_projection_parameter(&without, nullptr);
    EXPECT_EQ(without.getNumParameters(), 0);
}

TEST_F(RenderPostTest, LightPositionProjectsTheSunPoint) {
    const glm::vec3 eye(1.0f, 2.0f, 3.0f);
    const glm::mat4 projection = glm::perspective(glm::radians(60.0f), 16.0f / 9.0f, 0.5f, 400.0f);
    const glm::mat4 modelview =
        glm::lookAt(eye, glm::vec3(4.0f, 10.0f, 2.0f), glm::vec3(0.0f, 0.0f, 1.0f));
    struct Case {
        const char *name;
        vec3 direction; // towards the light
        bool visible;
    };
    const Case cases[] = {
        {"ahead and high", vec3(3.0f, 8.0f, 4.0f), true},
        {"ahead, low", vec3(3.0f, 8.0f, -0.5f), true},
        {"below the horizon", vec3(3.0f, 8.0f, -6.0f), false},
        {"behind the camera", vec3(-3.0f, -8.0f, 1.0f), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeNode &sun = world.add(Node::LIGHT_WORLD);
        vec3 z = normalize(c.direction);
        vec3 x = normalize(cross(vec3(0.3f, 0.1f, 1.0f), z));
        vec3 y = cross(z, x);
        sun.transform.setColumn3(0, x);
        sun.transform.setColumn3(1, y);
        sun.transform.setColumn3(2, z);
        vec2 position;
        float factor = -1.0f;
        post->get_light_position(reinterpret_cast<Light *>(&sun), position, factor);

        glm::vec3 d = glm::normalize(glm::vec3(c.direction.x, c.direction.y, c.direction.z));
        glm::vec4 clip = projection * modelview * glm::vec4(eye + d * 400.0f, 1.0f);
        glm::vec3 back(modelview[0][2], modelview[1][2], modelview[2][2]);
        float expected = glm::clamp(std::sqrt(std::max(0.0f, -glm::dot(d, back))) *
                                        std::sqrt(std::max(0.0f, d.z + 0.25f)),
                                    0.0f, 1.0f);
        if (clip.w < 1e-6f) {
            EXPECT_EQ(position, vec2(0.0f, 0.0f));
            EXPECT_EQ(factor, 0.0f);
            continue;
        }
        EXPECT_NEAR(position.x, (clip.x / clip.w + 1.0f) * 0.5f, 1e-5f);
        EXPECT_NEAR(position.y, (clip.y / clip.w + 1.0f) * 0.5f, 1e-5f);
        EXPECT_NEAR(factor, expected, 1e-5f);
        EXPECT_EQ(factor > 1e-6f, c.visible);
    }
    vec2 position(5.0f, 5.0f);
    float factor = 1.0f;
    post->get_light_position(nullptr, position, factor);
    EXPECT_EQ(position, vec2(0.0f, 0.0f));
    EXPECT_EQ(factor, 0.0f);
}

} // namespace
