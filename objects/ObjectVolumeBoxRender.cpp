// The box volume's draw: fade, geometry into the box volumes' shared mesh, shader parameters.

#include "objects/ObjectVolumeBox.h"
#include "objects/RenderSurface.h"

#include "math/Transform.h"
#include "platform/EngineGlobals.h"
#include "render/core/Render.h"
#include "render/core/RenderRenderer.h"
#include "render/core/RenderState.h"
#include "render/resources/MeshDynamic.h"

#include <algorithm>

namespace {

// Position, entry point, exit point: three floats each.
const MeshDynamicAttribute volume_box_format[] = {
    {0, MeshDynamic::TYPE_FLOAT, 3},
    {12, MeshDynamic::TYPE_FLOAT, 3},
    {24, MeshDynamic::TYPE_FLOAT, 3},
};

// Flat boxes keep finite parameters: what divides by a size uses at least this.
constexpr float VOLUME_BOX_MIN_SIZE = 1e-6f;

} // namespace

// Everything below works in view space with the eye at the origin, because buildGeometry measures
// its planes and eye rays from there. The early returns come before any render state is touched,
// the parameters are set before flushShader, and the depth function is put back after the draw.
RenderSurface *ObjectVolumeBox::render(int pass, RenderSurface *surface) {
    Render *render = engine_globals.render;
    MeshDynamic *m =
        render != nullptr ? shared_mesh("object_volume_box", 1, volume_box_format, 3) : nullptr;
    if (m == nullptr)
        return surface->next;
    RenderRenderer *renderer = render->getRenderer();
    vec3 camera = vec3(renderer->getCameraPosition());
    float fade = get_fade();
    if (fade < 1e-6f)
        return surface->next;

    renderer->setShaderSurface(pass, surface, surface->shader, surface->material);
    RenderState *state = render->getState();
    int depth_func = state->getDepthFunc();
    mat4 modelview;
    mul(modelview, renderer->getModelview(), getWorldTransform());
    vec3 points[8];
    bound_box.getPoints(points);
    for (vec3 &point : points)
        point = modelview * point;
    int inside = isInside(getIWorldTransform() * camera, renderer->getZNear());
    // From inside, the polygons are the box's inner walls and the cap before the far plane. Scene
    // geometry within the box would hide them under an ordinary depth test.
    if (inside && pass != Material::PASS_WIREFRAME)
        state->setDepthFunc(RenderState::DEPTH_ALWAYS);
    Geometry geometry;
    buildGeometry(points, size, inside, renderer->getZFar(), geometry);
    Parameters parameters = getParameters(modelview, size, fade);
    set_parameter(state, "s_volume_plane", &parameters.plane.x, 4);
    set_parameter(state, "s_volume_scale", &parameters.scale.x, 3);
    set_parameter(state, "s_volume_texcoord", parameters.texcoord.mat, 16);
    set_parameter(state, "s_volume_fade", &parameters.fade, 1);
    state->flushShader();

    // The mesh is shared and buildGeometry counts its indices from 0, so what an earlier draw left
    // must go first.
    m->clearVertex();
    m->clearIndices();
    for (const Vertex &v : geometry.vertices) {
        m->addVertexFloat(0, v.position.x, v.position.y, v.position.z);
        m->setVertexFloat(1, v.entry.x, v.entry.y, v.entry.z);
        m->setVertexFloat(2, v.exit.x, v.exit.y, v.exit.z);
    }
    for (unsigned short index : geometry.indices)
        m->addIndex(index);
    draw(m);
    state->setDepthFunc(depth_func);
    return surface->next;
}

ObjectVolumeBox::Parameters ObjectVolumeBox::getParameters(const mat4 &modelview, const vec3 &size,
                                                           float fade) {
    Parameters ret;
    // The plane lies on the box's bottom face with the object's +z as its normal. For size.z = 4
    // and an identity modelview it is (0, 0, 1, 2), which gives 0 at the bottom and 4 at the top.
    vec3 point = modelview * vec3(0.0f, 0.0f, -size.z * 0.5f);
    vec3 normal;
    mul3(normal, modelview, vec3(0.0f, 0.0f, 1.0f));
    ret.plane = vec4(normal.x, normal.y, normal.z, -dot(normal, point));
    // The largest side becomes 1: a size of (4, 2, 1) gives (1, 0.5, 0.25).
    ret.scale = size * (1.0f / std::max({size.x, size.y, size.z, VOLUME_BOX_MIN_SIZE}));
    vec3 extent = max(size, vec3(VOLUME_BOX_MIN_SIZE));
    mat4 iview;
    inverse(iview, modelview);
    // Applied right to left: view space to object space, division by the size, then a shift to the
    // range 0 to 1. With size.x = 4, x = -2 gives 0 and x = 2 gives 1.
    ret.texcoord = translate(0.5f, 0.5f, 0.5f) *
                   scale(1.0f / extent.x, 1.0f / extent.y, 1.0f / extent.z) * iview;
    ret.fade = fade * fade;
    return ret;
}
