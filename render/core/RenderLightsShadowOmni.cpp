// The shadow maps of an omni light: six faces around its shadow origin, in a depth cube or, on
// back ends without texture arrays, in a 3 x 2 atlas of one 2D depth texture, and the faces of
// its translucent casters in a colour cube.

#include "render/core/RenderLights.h"

#include "math/MathLib.h"
#include "math/Projection.h"
#include "math/Transform.h"
#include "render/core/Material.h"
#include "render/core/Render.h"
#include "render/core/RenderRenderer.h"
#include "render/core/RenderSceneHost.h"
#include "render/core/RenderState.h"
#include "render/resources/Texture.h"
#include "render/resources/TextureRender.h"

#include <cmath>

namespace {

constexpr int NUM_FACES = 6;
// The place of each face in the atlas, in face widths (a third of the atlas) and heights (half).
constexpr int FACE_X[NUM_FACES] = {1, 1, 2, 0, 0, 2};
constexpr int FACE_Y[NUM_FACES] = {0, 1, 1, 1, 0, 0};

// Caster flags: the shadow origin is inside the caster (it reaches every face), and the caster
// lets light through (it draws into the colour map only).
constexpr unsigned char CASTER_EVERY_FACE = 1;
constexpr unsigned char CASTER_TRANSLUCENT = 2;

constexpr float NEAR_FRACTION = 0.002f;
const vec4 CUBE_NO_FILTER = vec4(1.0f);

// The 90-degree view of one cube face.
mat4 face_projection(float radius) {
    float n = radius * NEAR_FRACTION;
    return frustum(-n, n, -n, n, n, radius);
}

/* An atlas face is sampled with filtering across its edges, where the next face is not: a view
 * slightly wider than 90 degrees leaves a border of s / 32 texels that the lookups never need.
 */
mat4 atlas_projection(int size, float radius) {
    float fov = 2.0f * std::atan(float(size) / float(size - size / 32)) * MATH_RAD2DEG;
    return perspective(fov, 1.0f, radius * NEAR_FRACTION, radius);
}

} // namespace

// One map of an omni light and the camera it is culled against.
struct RenderLights::OmniMap {
    Texture *texture;
    TextureRender *target;
    // The face size of an atlas; 0 for a cube.
    int atlas_size;
    int translucent;
    int shadow_mask;
    // The camera's frustum and inverse modelview, as they were before the faces' views.
    BoundFrustum camera;
    mat4 icamera;
};

void RenderLights::render_shadow_omni(Light *light, Vector<RenderSurface *> &casters) {
    if (!renderer->getNodeFlag())
        render->addShadows(1);
    RenderLightSource source;
    RenderSceneHost::get()->getLightSource(light, source);
    int size = get_shadow_size(world_volume.sphere, render->getShadowSizeOmni(source.shadow_size));
    int translucent = set_caster_flags(casters);
    OmniMap map;
    map.shadow_mask = source.shadow_mask;
    map.camera = renderer->getFrustum();
    map.icamera = renderer->getIModelview();
    render_omni_depth(light, casters, size, map);
    if (has_translucent_map(source, translucent))
        render_omni_translucent(light, casters,
                                get_shadow_size(world_volume.sphere,
                                                render->getShadowSizeOmni(source.translucent_size)),
                                map);
}

// 1 when some caster lets light through.
int RenderLights::set_caster_flags(const Vector<RenderSurface *> &casters) {
    RenderSceneHost *host = RenderSceneHost::get();
    vec3 origin = vec3(parameters.shadow_offset);
    caster_flags.resize(casters.size());
    int translucent = 0;
    for (int i = 0; i < casters.size(); i++) {
        const RenderSurface *caster = casters[i];
        unsigned char flags = 0;
        if (host->getSurfaceWorldBoundBox(caster->object, caster->surface).inside(origin))
            flags |= CASTER_EVERY_FACE;
        if (caster->material->getCastTranslucent()) {
            flags |= CASTER_TRANSLUCENT;
            translucent = 1;
        }
        caster_flags[i] = flags;
    }
    return translucent;
}

/* A cube clears each face it draws; an atlas is cleared whole once, since the faces the camera
 * cannot see are skipped and must still read as unshadowed.
 */
void RenderLights::render_omni_depth(Light *light, const Vector<RenderSurface *> &casters, int size,
                                     OmniMap &map) {
    int arrays = render->getTextureArray();
    map.atlas_size = arrays ? 0 : size;
    map.translucent = 0;
    map.texture = arrays ? render->getTextureShadowDepthOmni(size)
                         : render->getTextureShadowDepthProj(size * 2);
    map.target = arrays ? render->getTextureRenderShadowDepthOmni(map.texture)
                        : render->getTextureRenderShadowDepthProj(map.texture);
    replace_light_texture(light, map.texture, 0);
    map.target->setDepthTexture(map.texture);
    begin_shadow_target(map.target, RenderState::BUFFER_DEPTH);
    if (!arrays)
        state->clear(RenderState::BUFFER_DEPTH, nullptr, 1.0f, 0);
    float radius = parameters.shadow_radius;
    renderer->setProjection(arrays ? face_projection(radius) : atlas_projection(size, radius));
    render_omni_faces(light, casters, map);
    end_shadow_target(map.target);
}

// Translucent casters draw into a colour cube even where the depth map is an atlas; each face
// drawn starts white, which filters nothing.
void RenderLights::render_omni_translucent(Light *light, const Vector<RenderSurface *> &casters,
                                           int size, OmniMap &map) {
    map.atlas_size = 0;
    map.translucent = 1;
    map.texture = render->getTextureShadowColorOmni(size);
    map.target = render->getTextureRenderShadowColorOmni(map.texture);
    replace_light_texture(light, map.texture, 1);
    map.target->setColorTexture(0, map.texture);
    begin_shadow_target(map.target, RenderState::BUFFER_COLOR | RenderState::BUFFER_DEPTH);
    renderer->setProjection(face_projection(parameters.shadow_radius));
    render_omni_faces(light, casters, map);
    end_shadow_target(map.target);
}

void RenderLights::render_omni_faces(Light *light, const Vector<RenderSurface *> &casters,
                                     const OmniMap &map) {
    Vector<RenderSurface *> &list = map.translucent ? translucent_surfaces : shadow_surfaces;
    for (int face = 0; face < NUM_FACES; face++) {
        set_face_view(face, map.texture);
        if (!is_face_visible(map))
            continue;
        begin_omni_face(face, map);
        select_face_casters(casters, face, map, list);
        render_casters(light, list, map.texture, !map.translucent);
        // The depth cube is handed over whole when its target is finished.
        if (map.atlas_size != 0 || map.translucent)
            map.target->flush();
    }
}

// The face's view from the shadow origin; a flipped map stores its rows the other way up.
void RenderLights::set_face_view(int face, Texture *texture) {
    mat4 view = cubeTransform(face) * translate(-vec3(parameters.shadow_offset));
    if (texture->isFlipped())
        view = scale(1.0f, -1.0f, 1.0f) * view;
    renderer->setModelview(view);
    renderer->restoreCamera();
}

// The face's frustum is brought into the camera's space, where its corners are tested against
// the camera's planes and portals.
int RenderLights::is_face_visible(const OmniMap &map) const {
    BoundFrustum face = renderer->getFrustum();
    face.setTransform(renderer->getModelview() * map.icamera);
    const vec3 *points = face.getPoints();
    return map.camera.insidePortals(points, 8) && map.camera.inside(points, 8);
}

void RenderLights::begin_omni_face(int face, const OmniMap &map) {
    int s = map.atlas_size;
    if (s != 0) {
        state->setViewport(FACE_X[face] * s * 2 / 3, FACE_Y[face] * s, s * 2 / 3, s);
        return;
    }
    map.target->setLayer(face);
    if (map.translucent)
        state->clear(RenderState::BUFFER_COLOR | RenderState::BUFFER_DEPTH, &CUBE_NO_FILTER, 1.0f, 0);
    else
        state->clear(RenderState::BUFFER_DEPTH, nullptr, 1.0f, 0);
}

// A face masked off by the light stays cleared. Otherwise it takes the casters of the map's
// kind that contain the shadow origin or whose world box reaches into the face.
void RenderLights::select_face_casters(const Vector<RenderSurface *> &casters, int face,
                                       const OmniMap &map, Vector<RenderSurface *> &list) {
    list.clear();
    if (!(map.shadow_mask & (1 << face)))
        return;
    RenderSceneHost *host = RenderSceneHost::get();
    vec3 origin = vec3(parameters.shadow_offset);
    unsigned char kind = map.translucent ? CASTER_TRANSLUCENT : 0;
    for (int i = 0; i < casters.size(); i++) {
        RenderSurface *caster = casters[i];
        unsigned char flags = caster_flags[i];
        if ((flags & CASTER_TRANSLUCENT) != kind)
            continue;
        if ((flags & CASTER_EVERY_FACE) ||
            host->getSurfaceWorldBoundBox(caster->object, caster->surface).insideCube(face, origin))
            list.append(caster);
    }
}
