#include "render/core/RenderRenderer.h"

#include "math/MathConstants.h"
#include "render/core/Render.h"
#include "render/core/RenderState.h"

RenderRenderer::RenderRenderer(Render *render)
    : render(render), state(render->getState()), projection(mat4_identity),
      modelview(mat4_identity) {}

void RenderRenderer::init() {
    lights = render->getLights();
    post = render->getPost();
}

void RenderRenderer::reset() {}

void RenderRenderer::begin() {
    state->begin();
    state->restore();
    state->clearTextures();
}

void RenderRenderer::end() {
    state->restore();
    state->clearTextures();
    state->end();
}

void RenderRenderer::renderWorldStereo(const mat4 *, const mat4 *, const char *, int, int, int) {}

void RenderRenderer::renderWorld(const char *, int, int, int) {}

void RenderRenderer::renderViewStereo(const mat4 *, const mat4 *, const char *, int, int, int) {}

void RenderRenderer::renderView(const char *, int, int, int) {}

void RenderRenderer::renderNode(Node *, const char *, int, int, int) {}

void RenderRenderer::renderMaterial(Material *, Mesh *) {}

void RenderRenderer::renderProcedurals(Vector<Material *> &) {}

void RenderRenderer::setProjection(const mat4 &m) {
    projection = m;
}

void RenderRenderer::setModelview(const mat4 &m) {
    modelview = m;
}
