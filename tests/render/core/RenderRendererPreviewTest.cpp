// The material preview: the grey background, the passes a material's mesh shaders give it, the
// render states and light textures of each draw, and what it leaves behind.

#include "corelib/Xml.h"
#include "math/Transform.h"
#include "render/resources/Mesh.h"
#include "tests/render/core/RenderFrameDoubles.h"
#include "world/Node.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <string>

namespace {

// The frame's render with named empty shadow textures, a white cube and a choice of instancing,
// as a back end with texture arrays and instances has them.
class PreviewRender : public FrameRender {
public:
    PreviewRender(Trace *trace, FrameNames *names) : FrameRender(trace, names) {
        setWhiteCube(texture("white_cube", 1, 1));
    }
    Texture *createTextureShadowDepthProj(int size) override {
        return texture("empty_depth_2d", size, size);
    }
    Texture *createTextureShadowDepthOmni(int size) override {
        return texture("empty_depth_cube", size, size);
    }
    Texture *createTextureShadowColorProj(int size) override {
        return texture("empty_color_2d", size, size);
    }
    Texture *createTextureShadowColorOmni(int size) override {
        return texture("empty_color_cube", size, size);
    }
    int getInstancing() const override { return instancing; }
    int getMaxInstances() const override { return 32; }
    // The cube textures are then of their own kind.
    int getTextureArray() const override { return 1; }

    int instancing = 0;
};

class PreviewLights : public FrameLights {
public:
    PreviewLights(Render *render, Trace *trace) : FrameLights(render, trace), trace(trace) {}
    void setShaderLightParameters(int pass) override {
        trace->push_back("lights.parameters " + std::to_string(pass));
        RenderLights::setShaderLightParameters(pass);
    }

private:
    Trace *trace;
};

class PreviewProbe : public RenderRenderer {
public:
    PreviewProbe(Render *render, RenderState *probe_state, RenderLights *probe_lights, Trace *trace)
        : RenderRenderer(render), trace(trace) {
        state = probe_state;
        lights = probe_lights;
    }
    using RenderRenderer::setShaderInstances;
    void setShaderInstances(const mat4 *transforms, int count) override {
        int identity = std::memcmp(transforms, &mat4_identity, sizeof(mat4)) == 0;
        trace->push_back("instances " + std::to_string(count) + (identity ? " identity" : ""));
        RenderRenderer::setShaderInstances(transforms, count);
    }

private:
    Trace *trace;
};

// Each call writes its name; a draw writes what the fixture says about the moment.
class PreviewMesh : public Mesh {
public:
    PreviewMesh(Trace *trace, std::function<std::string()> describe)
        : trace(trace), describe(std::move(describe)) {}
    using Mesh::renderInstancedSurface;
    using Mesh::renderSurface;
    void bind() override { trace->push_back("mesh.bind"); }
    void enable() override { trace->push_back("mesh.enable"); }
    void setPatches(int enable) override {
        trace->push_back("mesh.patches " + std::to_string(enable));
    }
    int renderSurface(int surface) override {
        trace->push_back("mesh.surface " + std::to_string(surface));
        trace->push_back(describe());
        return 1;
    }
    int renderInstancedSurface(int num, int surface) override {
        trace->push_back("mesh.instanced " + std::to_string(num) + " " + std::to_string(surface));
        trace->push_back(describe());
        return 1;
    }
    void disable() override { trace->push_back("mesh.disable"); }
    void unbind() override { trace->push_back("mesh.unbind"); }

    // One triangle in surface 0.
    void addTriangle() {
        MeshVertex vertices[3] = {};
        vertices[1].position = vec3(1.0f, 0.0f, 0.0f);
        vertices[2].position = vec3(0.0f, 1.0f, 0.0f);
        const int indices[3] = {0, 1, 2};
        addSurface("triangle", vertices, 3, indices, 3);
    }

private:
    Trace *trace;
    std::function<std::string()> describe;
};

// A material with mesh shaders for the passes of the list and its options.
struct PreviewSpec {
    const char *passes;
    const char *states = "";
    int two_sided = 0;
    int src = 0;
    int dest = 0;
    int alpha_test = 0;
    int offset = 0;
};

class RenderRendererPreviewTest : public FrameFixture {
protected:
    void SetUp() override {
        FrameFixture::SetUp();
        preview_render = new PreviewRender(&trace, &names);
        render_frame = preview_render;
        render.reset(render_frame);
        engine_globals.render = render_frame;
        frame_lights = std::make_unique<PreviewLights>(render_frame, &trace);
        driver =
            std::make_unique<PreviewProbe>(render_frame, &frame_state, frame_lights.get(), &trace);
        // Made before any trace, as "deferred0": its making clears it through a target of its
        // own, so the pooled deferred buffers are "deferred1" and "deferred_target1".
        render_frame->getEmptyDeferredTexture();
        mesh.addTriangle();
    }
    void TearDown() override {
        driver.reset();
        FrameFixture::TearDown();
    }

    // Shaders of the object type "mesh", or of every type when object is empty.
    Material *previewMaterial(const PreviewSpec &spec, const char *object = "mesh") {
        Material *material = addMaterial("preview");
        std::string text = std::string("<material name=\"preview\">") + spec.states;
        std::string passes = spec.passes;
        std::string type = *object ? std::string(" object=\"") + object + "\"" : "";
        for (size_t start = 0; start < passes.size();) {
            size_t end = std::min(passes.find(',', start), passes.size());
            text += "<shader pass=\"" + passes.substr(start, end - start) + "\"" + type +
                    " vertex=\"a.vert\"/>";
            start = end + 1;
        }
        Xml xml;
        EXPECT_TRUE(xml.parse((text + "</material>").c_str()));
        EXPECT_EQ(material->load(&xml), 1);
        material->setDepthMask(1);
        material->setTwoSided(spec.two_sided);
        material->setBlendFunc(spec.src, spec.dest);
        material->setAlphaTest(spec.alpha_test);
        material->setOffset(spec.offset);
        for (int pass :
             {Material::PASS_DEFERRED, Material::PASS_AMBIENT, Material::PASS_LIGHT_OMNI}) {
            if (Shader *shader = material->getShader(pass, Node::OBJECT_MESH))
                shader_passes[shader] = pass;
        }
        current = material;
        return material;
    }

    // The pass of the shader drawing, its render states, the material's light image, colour and
    // depth, and the deferred depth the state hands the shaders.
    std::string describeDraw() const {
        RenderDeferredTextures deferred;
        frame_state.getDeferredTextures(deferred);
        auto shader = shader_passes.find(frame_state.getShader());
        return "draw " +
               (shader == shader_passes.end() ? std::string("?") : std::to_string(shader->second)) +
               " cull " + std::to_string(frame_state.getCullFace()) + " mask " +
               std::to_string(frame_state.getBufferMask(0)) + " depth " +
               std::to_string(frame_state.getDepthFunc()) + " blend " +
               std::to_string(frame_state.getBlendSrc()) + "," +
               std::to_string(frame_state.getBlendDest()) + " a2c " +
               std::to_string(frame_state.getAlphaToCoverage()) + " slope " +
               std::to_string(frame_state.getPolygonOffsetSlope()) + " light " +
               names(current->getLightImage()) + " " + names(current->getLightColor()) + " " +
               names(current->getLightDepth()) + " deferred " + names(deferred.depth);
    }

    // What every preview leaves behind: no pooled texture, no light texture, no view pushed.
    void expectPreviewEnd(Material *material) {
        EXPECT_EQ(render_frame->getNumTakenTextures(), 0);
        EXPECT_EQ(render_frame->getNumTakenTargets(), 0);
        EXPECT_EQ(driver->getNumViews(), 0);
        RenderDeferredTextures deferred;
        frame_state.getDeferredTextures(deferred);
        EXPECT_EQ(deferred.depth, nullptr);
        EXPECT_EQ(material->getLightImage(), nullptr);
        EXPECT_EQ(material->getLightColor(), nullptr);
        EXPECT_EQ(material->getLightDepth(), nullptr);
    }

    PreviewRender *preview_render = nullptr;
    std::unique_ptr<PreviewProbe> driver;
    std::map<const Shader *, int> shader_passes;
    Material *current = nullptr;
    PreviewMesh mesh{&trace, [this] { return describeDraw(); }};
};

} // namespace

struct PreviewBackgroundCase {
    const char *name;
    const char *passes;
    const char *object;
    float light_radius;
};

/* The target is cleared to grey in every case; the light is placed for any material, and
 * nothing is drawn unless the material's ambient or omni light pass has a mesh shader.
 */
TEST_F(RenderRendererPreviewTest, BackgroundAloneWithoutMeshShaders) {
    const PreviewBackgroundCase cases[] = {
        {"no material", nullptr, "", 1.0f},
        {"shaders of other objects", "deferred,ambient,light_omni", "mesh_skinned", 100.0f},
        {"deferred shader only", "deferred", "mesh", 100.0f},
    };
    driver->setModelview(lookAt(vec3(1.0f, 2.0f, 3.0f), vec3(0.0f), vec3(0.0f, 1.0f, 0.0f)));
    for (const PreviewBackgroundCase &c : cases) {
        SCOPED_TRACE(c.name);
        Material *material = c.passes ? previewMaterial({c.passes}, c.object) : nullptr;
        frame_lights->setPreviewLight(vec4(0.0f), vec3(0.0f), 1.0f);
        trace.clear();
        frame_state.clears.clear();
        driver->renderMaterial(material, &mesh);
        EXPECT_EQ(trace, (Trace{"clear 31"}));
        ASSERT_EQ(frame_state.clears.size(), 1u);
        EXPECT_EQ(frame_state.clears[0].color, vec4(0.5f, 0.5f, 0.5f, 1.0f));
        EXPECT_EQ(frame_state.clears[0].depth, 1.0f);
        const RenderLights::LightParameters &light = frame_lights->getLightParameters();
        EXPECT_EQ(light.radius, vec4(c.light_radius));
        if (material != nullptr) {
            EXPECT_NEAR(light.position[0].x, 1.0f, 1e-5f);
            EXPECT_NEAR(light.position[0].y, 2.0f, 1e-5f);
            EXPECT_NEAR(light.position[0].z, 3.0f, 1e-5f);
            EXPECT_EQ(light.color[0], vec4(1.0f));
        }
    }
}

struct PreviewPassesCase {
    const char *name;
    PreviewSpec spec;
    int skip_deferred;
    Trace expected;
};

/* The deferred buffers are drawn into their own target before the ambient and light passes
 * read them; each pass takes its states from the material. An opaque material meets its
 * deferred depth exactly; a blending one does not; a two-sided one is lit again from behind.
 */
TEST_F(RenderRendererPreviewTest, PassesAndTheirStates) {
    const std::string ambient_light = "<state name=\"ambient_light\">1</state>";
    const std::string ambient_textures = " light null empty_color_2d0 empty_depth_2d0";
    const std::string omni_textures = " light white_cube0 empty_color_cube0 empty_depth_cube0";
    const PreviewPassesCase cases[] = {
        {"opaque",
         {"deferred,ambient,light_omni", ambient_light.c_str()},
         0,
         {"clear 31", "enable deferred_target1", "clear 31",
          "draw 1 cull 1 mask 31 depth 4 blend 0,0 a2c 0 slope 0.000000 light null null null "
          "deferred null",
          "flush deferred_target1", "disable deferred_target1",
          "draw 5 cull 1 mask 31 depth 3 blend 0,0 a2c 0 slope 0.000000" + ambient_textures +
              " deferred deferred1",
          "lights.parameters 8",
          "draw 8 cull 1 mask 15 depth 3 blend 2,2 a2c 0 slope 0.000000" + omni_textures +
              " deferred deferred1"}},
        {"two-sided, blending, alpha-tested, offset",
         {"ambient,light_omni", "", 1, RenderState::BLEND_ONE_MINUS_SRC_ALPHA,
          RenderState::BLEND_SRC_ALPHA, 1, 5},
         0,
         {"clear 31", "enable deferred_target1", "clear 31", "flush deferred_target1",
          "disable deferred_target1",
          "draw 5 cull 0 mask 31 depth 4 blend 6,5 a2c 1 slope -0.500000" + ambient_textures +
              " deferred deferred1",
          "lights.parameters 8",
          "draw 8 cull 1 mask 15 depth 4 blend 6,2 a2c 0 slope -0.500000" + omni_textures +
              " deferred deferred1",
          "lights.parameters 8",
          "draw 8 cull 2 mask 15 depth 4 blend 6,2 a2c 0 slope -0.500000" + omni_textures +
              " deferred deferred1"}},
        {"deferred skipped",
         {"deferred,ambient", ambient_light.c_str()},
         1,
         {"clear 31", "draw 5 cull 1 mask 31 depth 4 blend 0,0 a2c 0 slope 0.000000" +
                          ambient_textures + " deferred deferred0"}},
    };
    for (const PreviewPassesCase &c : cases) {
        SCOPED_TRACE(c.name);
        ScopedVariable skip("render_skip_deferred", c.skip_deferred);
        Material *material = previewMaterial(c.spec);
        trace.clear();
        driver->renderMaterial(material, &mesh);
        EXPECT_EQ(sections({"clear", "enable", "flush", "disable", "draw", "lights.parameters"}),
                  c.expected);
        expectPreviewEnd(material);
    }
}

struct PreviewMeshCase {
    const char *name;
    int tessellation;
    int instancing;
    Trace expected;
};

// Surface 0 alone, with the identity transform, switched to patches for tessellation.
TEST_F(RenderRendererPreviewTest, MeshDrawOfSurfaceZero) {
    const PreviewMeshCase cases[] = {
        {"plain",
         0,
         0,
         {"instances 1 identity", "mesh.bind", "mesh.enable", "mesh.surface 0", "mesh.disable",
          "mesh.unbind"}},
        {"tessellation",
         1,
         0,
         {"instances 1 identity", "mesh.bind", "mesh.enable", "mesh.patches 1", "mesh.surface 0",
          "mesh.patches 0", "mesh.disable", "mesh.unbind"}},
        {"instancing",
         0,
         1,
         {"instances 1 identity", "mesh.bind", "mesh.enable", "mesh.instanced 1 0", "mesh.disable",
          "mesh.unbind"}},
    };
    // A second surface, which the preview leaves out.
    mesh.addTriangle();
    for (const PreviewMeshCase &c : cases) {
        SCOPED_TRACE(c.name);
        preview_render->instancing = c.instancing;
        std::string states =
            "<state name=\"tessellation\">" + std::to_string(c.tessellation) + "</state>";
        Material *material = previewMaterial({"ambient", states.c_str()});
        trace.clear();
        driver->renderMaterial(material, &mesh);
        EXPECT_EQ(sections({"instances", "mesh."}), c.expected);
    }
}

// A mesh whose file failed to load has no surface 0: nothing is drawn, all is given back.
TEST_F(RenderRendererPreviewTest, MeshWithoutSurfacesDrawsNothing) {
    PreviewMesh empty(&trace, [this] { return describeDraw(); });
    Material *material = previewMaterial({"deferred,ambient,light_omni", "", 1});
    for (Mesh *m : {static_cast<Mesh *>(&empty), static_cast<Mesh *>(nullptr)}) {
        trace.clear();
        driver->renderMaterial(material, m);
        EXPECT_EQ(sections({"mesh.", "draw"}), Trace{});
        EXPECT_EQ(sections({"instances"}).size(), 4u);
        expectPreviewEnd(material);
    }
}
