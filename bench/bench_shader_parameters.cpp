// The frame driver's per-surface shader parameters under the null back end: a frame of 10^4
// surface records sorted by material (100 materials of 100 surfaces, one shader) through
// RenderRenderer::setShaderSurface, against a hand-written loop that writes the same values
// (the material's shared states and parameters, detail, fresnel and texture rows on each
// material change, then the transform rows, distances and bound sphere of every surface)
// straight into the same kind of parameter array, in the same run.
//
// The shader stores what it is sent into its array the way a back end fills a uniform buffer:
// each name has its place, a slot cache answers repeated lookups.

#include "bench/BenchNullRender.h"
#include "math/Projection.h"
#include "math/Simd.h"
#include "math/Transform.h"
#include "objects/RenderSurface.h"
#include "render/core/Material.h"
#include "render/core/Render.h"
#include "render/core/RenderRenderer.h"
#include "render/core/RenderSceneHost.h"
#include "render/core/RenderState.h"
#include "tests/render/core/RenderDoubles.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int SURFACES = 10000;
constexpr int MATERIALS = 100;
constexpr int STATES = 4;
constexpr int PARAMETERS = 8;
// Room for the largest value a name receives: the 16 texture rows.
constexpr int VALUE_SIZE = 64;
constexpr int NUM_SLOTS = 256;

// The names the shader declares, in the order of their places in the array.
std::vector<std::string> shader_names() {
    std::vector<std::string> names = {
        "s_viewport",         "s_depth_range",      "s_projection",
        "s_imodelview",       "s_camera_position",  "s_polygon_front",
        "s_transform",        "s_surface_distances", "s_surface_bound_sphere",
        "s_material_detail",  "s_material_fresnel", "s_material_textures",
    };
    for (int i = 0; i < STATES; i++)
        names.push_back("state_" + std::to_string(i));
    for (int i = 0; i < PARAMETERS; i++)
        names.push_back("parameter_" + std::to_string(i));
    return names;
}

enum { TRANSFORM = 6, DISTANCES, BOUND_SPHERE, DETAIL, FRESNEL, TEXTURES, FIRST_STATE };
constexpr int FIRST_PARAMETER = FIRST_STATE + STATES;

// A shader whose parameters land in one array, VALUE_SIZE floats per name, found by name once
// per slot.
class ArrayShader : public FakeShader {
public:
    ArrayShader() : FakeShader(shader_names()), values(shader_names().size() * VALUE_SIZE) {
        for (short &slot : slots)
            slot = -2;
    }

    int findParameter(const char *name, int slot) override {
        if (slot < 0 || slot >= NUM_SLOTS)
            return findParameter(name);
        if (slots[slot] == -2)
            slots[slot] = short(findParameter(name));
        return slots[slot];
    }
    using FakeShader::findParameter;
    int getParameter(int slot) override {
        return slot >= 0 && slot < NUM_SLOTS ? slots[slot] : -1;
    }

    using Shader::setParameter;
    using Shader::setParameterBool;
    using Shader::setParameterFloat;
    using Shader::setParameterFloatArray;
    using Shader::setParameterInt;
    void setParameterBool(int index, int value) override { store(index, &value, sizeof(int)); }
    void setParameterInt(int index, const int *value, int size) override {
        store(index, value, size_t(size) * sizeof(int));
    }
    void setParameterFloat(int index, const float *value, int size) override {
        store(index, value, size_t(size) * sizeof(float));
    }
    void setParameterFloatArray(int index, const float *value, int size, int count) override {
        store(index, value, size_t(size) * size_t(count) * sizeof(float));
    }
    void setParameter(int index, const void *value, int bytes) override {
        store(index, value, size_t(bytes));
    }

    float *at(int index) { return values.data() + index * VALUE_SIZE; }

private:
    void store(int index, const void *value, size_t bytes) { std::memcpy(at(index), value, bytes); }

    std::vector<float> values;
    short slots[NUM_SLOTS];
};

// Objects are indices into the world's distances and spheres.
class SurfaceWorld : public RenderSceneHost {
public:
    vec4 getSurfaceDistances(const Object *object, int) const override {
        return distances[index(object)];
    }
    BoundSphere getSurfaceParentBoundSphere(const Object *object, int) const override {
        return spheres[index(object)];
    }
    static Object *object(size_t i) { return reinterpret_cast<Object *>(i + 1); }
    static size_t index(const Object *object) { return reinterpret_cast<size_t>(object) - 1; }

    std::vector<vec4> distances;
    std::vector<BoundSphere> spheres;
};

struct ShaderScene {
    ShaderScene() {
        // The processor that start-up picks on every x86-64.
        Simd::setSSE2();
        render->getState()->setViewport(0, 0, 1280, 720);
        renderer = render->getRenderer();
        renderer->setProjection(perspective(60.0f, 16.0f / 9.0f, 0.5f, 400.0f));
        renderer->setModelview(
            lookAt(vec3(3.0f, -2.0f, 5.0f), vec3(10.0f, 4.0f, -1.0f), vec3(0.0f, 0.0f, 1.0f)));
        std::mt19937 random(11);
        std::uniform_real_distribution<float> uniform(-50.0f, 50.0f);
        for (int m = 0; m < MATERIALS; m++)
            materials.push_back(make_material(m));
        transforms.resize(SURFACES);
        surfaces.resize(SURFACES);
        for (int i = 0; i < SURFACES; i++) {
            transforms[i] = translate(vec3(uniform(random), uniform(random), uniform(random))) *
                            rotate(vec3(0.0f, 0.0f, 1.0f), uniform(random));
            world.distances.push_back(vec4(1.0f, 100.0f + float(i % 7), 2.0f, 4.0f));
            world.spheres.push_back(BoundSphere(vec3(uniform(random)), 1.0f + float(i % 3)));
            RenderSurface &surface = surfaces[i];
            surface.object = SurfaceWorld::object(size_t(i));
            surface.surface = 0;
            surface.material = materials[i * MATERIALS / SURFACES].get();
            surface.transform = &transforms[i];
        }
    }
    ~ShaderScene() {
        Simd::setGeneric();
    }

    static std::unique_ptr<Material> make_material(int m) {
        auto material = std::make_unique<Material>();
        for (int i = 0; i < STATES; i++) {
            Material::State state;
            state.name = ("state_" + std::to_string(i)).c_str();
            state.type = Material::STATE_SWITCH;
            state.value = m + i;
            state.flags = Material::ENTRY_SHARED;
            material->addState(state);
        }
        for (int i = 0; i < PARAMETERS; i++) {
            Material::Parameter parameter;
            parameter.name = ("parameter_" + std::to_string(i)).c_str();
            parameter.value = vec4(float(m), float(i), 0.5f, 1.0f);
            parameter.flags = Material::ENTRY_SHARED;
            material->addParameter(parameter);
        }
        material->addParameter("detail_diffuse", vec4(0.25f + 0.001f * float(m)));
        material->addParameter("fresnel_bias", vec4(0.1f));
        material->addParameter("fresnel_power", vec4(0.0f, 0.0f, 0.0f, 5.0f));
        return material;
    }

    SurfaceWorld world;
    RenderRenderer *renderer = nullptr;
    std::vector<std::unique_ptr<Material>> materials;
    std::vector<mat4> transforms;
    std::vector<RenderSurface> surfaces;
    ArrayShader shader;
    BenchNullRender render{&world};
};

void BM_SetShaderSurface(benchmark::State &bench) {
    ShaderScene scene;
    for (auto _ : bench) {
        scene.renderer->resetShader();
        for (RenderSurface &surface : scene.surfaces)
            scene.renderer->setShaderSurface(Material::PASS_DEFERRED, &surface, &scene.shader,
                                             surface.material);
        benchmark::ClobberMemory();
    }
    bench.SetItemsProcessed(bench.iterations() * SURFACES);
}
BENCHMARK(BM_SetShaderSurface);

// A material's values as the shader receives them on a material change.
void write_material(ArrayShader &shader, const Material *material) {
    for (int i = 0; i < STATES; i++) {
        int value = material->getStateValue(i);
        std::memcpy(shader.at(FIRST_STATE + i), &value, sizeof(int));
    }
    for (int i = 0; i < PARAMETERS; i++)
        std::memcpy(shader.at(FIRST_PARAMETER + i), &material->getParameterValue(i).x,
                    4 * sizeof(float));
    float *detail = shader.at(DETAIL);
    detail[0] = material->getParameterValue(PARAMETERS).x;
    detail[1] = detail[2] = 1.0f;
    float bias = material->getParameterValue(PARAMETERS + 1).x;
    float *fresnel = shader.at(FRESNEL);
    fresnel[0] = bias;
    fresnel[1] = 1.0f - bias;
    fresnel[2] = material->getParameterValue(PARAMETERS + 2).w;
    std::memset(shader.at(TEXTURES), 0, 16 * 4 * sizeof(float));
}

// Peer: the same values computed and written straight into the shader's array.
void BM_ArrayWrites(benchmark::State &bench) {
    ShaderScene scene;
    ArrayShader &shader = scene.shader;
    const mat4 &modelview = scene.renderer->getModelview();
    float k = scene.render->getDistanceScale();
    for (auto _ : bench) {
        const Material *current = nullptr;
        for (size_t i = 0; i < scene.surfaces.size(); i++) {
            const RenderSurface &surface = scene.surfaces[i];
            if (surface.material != current) {
                current = surface.material;
                write_material(shader, current);
            }
            const mat4 *matrices[1] = {surface.transform};
            Simd::mulMat4Rows(shader.at(TRANSFORM), modelview, matrices, 1);
            const vec4 &d = scene.world.distances[i];
            float *distances = shader.at(DISTANCES);
            distances[0] = k * d.x;
            distances[1] = k * d.y;
            distances[2] = 1.0f / (k * d.z);
            distances[3] = 1.0f / (k * d.w);
            const BoundSphere &bs = scene.world.spheres[i];
            float *sphere = shader.at(BOUND_SPHERE);
            vec3 center = bs.getCenter();
            std::memcpy(sphere, &center.x, 3 * sizeof(float));
            sphere[3] = bs.getRadius();
        }
        benchmark::ClobberMemory();
    }
    bench.SetItemsProcessed(bench.iterations() * SURFACES);
}
BENCHMARK(BM_ArrayWrites);

} // namespace

BENCHMARK_MAIN();
