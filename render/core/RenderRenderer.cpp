#include "render/core/RenderRenderer.h"

#include "corelib/Log.h"
#include "math/MathConstants.h"
#include "math/Projection.h"
#include "math/Simd.h"
#include "objects/RenderSurface.h"
#include "render/core/Material.h"
#include "render/core/Render.h"
#include "render/core/RenderScene.h"
#include "render/core/RenderState.h"

RenderRenderer::RenderRenderer(Render *render)
    : render(render), state(render->getState()), scene(new RenderScene()),
      node_scene(new RenderScene()) {
    RenderScene::reserveKeys();
    for (Vector<RenderSurface *> *list :
         {&deferred_surfaces, &two_sided_surfaces, &velocity_surfaces, &filter_surfaces,
          &reflection_2d_surfaces, &reflection_cube_surfaces})
        list->reserve(1024);
    setProjection(mat4_identity);
    setModelview(mat4_identity);
    saveCamera();
}

RenderRenderer::~RenderRenderer() {
    delete node_scene;
    delete scene;
    RenderScene::freeKeys();
}

void RenderRenderer::init() {
    lights = render->getLights();
    post = render->getPost();
}

void RenderRenderer::reset() {}

void RenderRenderer::begin() {
    state->begin();
    state->restore();
    state->clearTextures();
    viewport_mask = -1;
    reflection_mask = -1;
    node_flag = stereo_flag = view_flag = reflection_flag = second_pass_flag = 0;
    for (unsigned char &flag : auxiliary_flags)
        flag = 0;
}

void RenderRenderer::end() {
    state->restore();
    state->clearTextures();
    state->end();
}

/* Entry points.
 */

template <class Pass>
void RenderRenderer::with_masks(int viewport, int reflection, Pass pass) {
    int old_viewport = viewport_mask;
    int old_reflection = reflection_mask;
    viewport_mask = viewport;
    reflection_mask = reflection;
    pass();
    viewport_mask = old_viewport;
    reflection_mask = old_reflection;
}

void RenderRenderer::renderWorldStereo(const mat4 *projections, const mat4 *modelviews,
                                       const char *materials, int viewport, int reflection,
                                       int shadows) {
    stereo_flag = 1;
    with_masks(viewport, reflection,
               [&] { render_stereo(projections, modelviews, materials, shadows); });
    stereo_flag = 0;
}

void RenderRenderer::renderWorld(const char *materials, int viewport, int reflection, int shadows) {
    with_masks(viewport, reflection, [&] { render_mono(materials, shadows); });
}

void RenderRenderer::renderViewStereo(const mat4 *projections, const mat4 *modelviews,
                                      const char *materials, int viewport, int reflection,
                                      int shadows) {
    view_flag = 1;
    renderWorldStereo(projections, modelviews, materials, viewport, reflection, shadows);
    view_flag = 0;
}

void RenderRenderer::renderView(const char *materials, int viewport, int reflection, int shadows) {
    view_flag = 1;
    renderWorld(materials, viewport, reflection, shadows);
    view_flag = 0;
}

void RenderRenderer::renderNode(Node *node, const char *materials, int viewport, int reflection,
                                int shadows) {
    node_flag = 1;
    with_masks(viewport, reflection, [&] { render_node(node, materials, shadows); });
    node_flag = 0;
}

void RenderRenderer::renderMaterial(Material *, Mesh *) {}

void RenderRenderer::renderProcedurals(Vector<Material *> &) {}

/* The view.
 */

void RenderRenderer::setProjection(const mat4 &m) {
    view.projection = m;
    view.reference_projection = m;
    decomposeProjection(m, view.znear, view.zfar);
}

// Frustum and occluder stay in view space: the visibility job carries them into the world.
void RenderRenderer::setModelview(const mat4 &m) {
    view.modelview = m;
    inverse(view.imodelview, m);
    view.frustum.set(view.projection, mat4_identity);
    view.occluder.set(view.projection, mat4_identity);
    camera_position = vec4(view.imodelview.getColumn3(3), 1.0f);
}

// A refused push is remembered so that its pop leaves the entries below it to their own pops.
void RenderRenderer::pushView() {
    if (num_views == VIEW_STACK_SIZE) {
        Log::error("RenderRenderer::pushView(): view stack overflow\n");
        pending_lost_views++;
        num_lost_views++;
        return;
    }
    views[num_views++] = view;
}

void RenderRenderer::popView() {
    if (pending_lost_views > 0) {
        pending_lost_views--;
        return;
    }
    if (num_views == 0) {
        Log::error("RenderRenderer::popView(): view stack underflow\n");
        return;
    }
    view = views[--num_views];
    camera_position = vec4(view.imodelview.getColumn3(3), 1.0f);
    state->restore();
}

void RenderRenderer::saveCamera() {
    saved_camera_position = camera_position;
    saved_znear = view.znear;
    saved_zfar = view.zfar;
}

void RenderRenderer::restoreCamera() {
    camera_position = saved_camera_position;
    view.znear = saved_znear;
    view.zfar = saved_zfar;
}

int RenderRenderer::isAuxiliary() const {
    for (unsigned char flag : auxiliary_flags) {
        if (flag)
            return 1;
    }
    return 0;
}

/* Shaders and materials.
 */

void RenderRenderer::setShader(int, Shader *shader) {
    state->setShader(shader);
    current_material = nullptr;
    if (shader == nullptr)
        return;
    render->addShaders(1);
    setTransform(mat4_identity);
    state->flushShader();
}

/* A shadow pass needs a material's textures only where they decide coverage: a fading surface,
 * alpha testing or tessellation. Otherwise the material is made current without binding them.
 */
void RenderRenderer::setShaderMaterial(int pass, RenderSurface *surface, Shader *shader,
                                       Material *material) {
    if (shader != state->getShader()) {
        state->setShader(shader);
        current_material = nullptr;
        if (shader != nullptr)
            render->addShaders(1);
    }
    if (material != current_material) {
        int tessellation = material != nullptr ? material->findState("tessellation") : -1;
        if (pass == Material::PASS_SHADOW && !surface->fading && material != nullptr &&
            !material->getOption(Material::OPTION_ALPHA_TEST) &&
            (tessellation == -1 || material->getStateValue(tessellation) == 0))
            state->setMaterial(material);
        else
            bind_material(pass, material);
        current_material = material;
    }
    if (surface->transform != nullptr)
        setTransform(*surface->transform);
    state->flushShader();
}

void RenderRenderer::bind_material(int pass, Material *material) {
    state->setMaterialTextures(pass, material);
    if (material != nullptr)
        render->addMaterials(1);
}

void RenderRenderer::resetShader() {
    state->setShader(nullptr);
    state->setMaterial(nullptr);
    current_material = nullptr;
}

/* Transforms.
 */

void RenderRenderer::write_rows(const char *name, const float *rows, int count) {
    int location = state->findShaderParameter(name);
    if (location != -1)
        state->setShaderParameterArray(location, rows, count * 12 * int(sizeof(float)));
}

void RenderRenderer::setTransform(const float *rows) {
    write_rows("s_transform", rows, 1);
}

void RenderRenderer::setTransform(const mat4 &transform) {
    alignas(16) float rows[12];
    const mat4 *matrices[1] = {&transform};
    Simd::mulMat4Rows(rows, view.modelview, matrices, 1);
    setTransform(rows);
}

void RenderRenderer::setInstanceTransforms(const float *rows, int count) {
    num_instances = count > 0 ? count : 0;
    if (num_instances == 0)
        return;
    write_rows("s_instances", rows, num_instances);
}

void RenderRenderer::setInstanceTransforms(const mat4 *transforms, int count) {
    int max_instances = render->getMaxInstances();
    if (count > max_instances) {
        Log::error("RenderRenderer::setInstanceTransforms(): %d instances, at most %d\n", count,
                   max_instances);
        count = max_instances;
    }
    auto *rows = static_cast<float *>(render->getInstanceData());
    if (rows == nullptr)
        count = 0;
    for (int i = 0; i < count; i++) {
        const mat4 *matrices[1] = {&transforms[i]};
        Simd::mulMat4Rows(rows + 12 * i, view.modelview, matrices, 1);
    }
    setInstanceTransforms(rows, count);
}
