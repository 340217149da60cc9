/*
 * Holds the view, masks and mode flags that a frame is drawn under, and routes each world, view
 * and node call to its pass function. An entry point raises its flag, swaps in its masks, runs
 * render_mono, render_stereo or render_node, then puts the masks back and clears the flag. The
 * view is set projection first, modelview second, because the culling volumes are built from both
 * steps. A small stack and a single camera slot let a nested view borrow this state and return it.
 */
#include "render/core/RenderRenderer.h"

#include "corelib/Log.h"
#include "math/MathConstants.h"
#include "math/Projection.h"
#include "objects/RenderSurface.h"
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
    // The projection goes first because setModelview builds the frustum from it. Inside a
    // constructor these virtual calls reach this class's versions, not an override.
    setProjection(mat4_identity);
    setModelview(mat4_identity);
    saveCamera();
}

RenderRenderer::~RenderRenderer() {
    delete node_scene;
    delete scene;
    // Pairs with reserveKeys in the constructor and runs after both scenes are deleted.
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
    // The old masks are kept on the stack, so a render call made from inside a pass hands the
    // outer call its own masks back.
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
    // Goes through the world entry point, so the stereo flag and the view flag are both set while
    // the passes run.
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

/* The view.
 */

void RenderRenderer::setProjection(const mat4 &m) {
    // The frustum, occluder and scissor keep the previous projection until setModelview is called.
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
    view.scissor.set(view.projection, mat4_identity);
    // A modelview that only translates by (0, 0, -5) has (0, 0, 5) in column 3 of its inverse,
    // giving a camera at (0, 0, 5, 1).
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
    // With four views stored, a fifth push is refused; the next pop only lowers the pending count,
    // and the one after it restores views[3].
    if (pending_lost_views > 0) {
        pending_lost_views--;
        return;
    }
    if (num_views == 0) {
        Log::error("RenderRenderer::popView(): view stack underflow\n");
        return;
    }
    view = views[--num_views];
    // The camera position is not part of the stored view, so it is derived again, replacing
    // whatever restoreCamera had put there.
    camera_position = vec4(view.imodelview.getColumn3(3), 1.0f);
    state->restore();
}

void RenderRenderer::saveCamera() {
    // There is one slot, so a second save overwrites the first.
    saved_camera_position = camera_position;
    saved_znear = view.znear;
    saved_zfar = view.zfar;
}

void RenderRenderer::restoreCamera() {
    // The matrices and the frustum stay as they are.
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
