// The light passes' object and the setups that turn a light into its parameters, volumes and
// screen rectangle.

#include "render/core/RenderLights.h"

#include "math/Transform.h"
#include "render/core/LightScissor.h"
#include "render/core/Render.h"
#include "render/core/RenderRenderer.h"
#include "render/core/RenderSceneHost.h"

#include <algorithm>

namespace {

// The math functions write their first argument and return it. A point meets b before a, so longer
// chains read from right to left.
mat4 product(const mat4 &a, const mat4 &b) {
    mat4 ret;
    return mul(ret, a, b);
}

mat4 product(const mat4 &a, const mat4 &b, const mat4 &c) { return product(product(a, b), c); }

mat4 inverse_of(const mat4 &m) {
    mat4 ret;
    return inverse(ret, m);
}

mat4 rotation_of(const mat4 &m) {
    mat4 ret;
    return rotation(ret, m);
}

vec4 translation_of(const mat4 &m) { return vec4(m.getColumn3(3), 1.0f); }

vec4 direction_of(const mat4 &m) { return vec4(normalize(m.getColumn3(2)), 0.0f); }

// Clip space to the texture space of a shadow map, which the shaders sample flipped.
mat4 texture_bias() { return product(translate(0.5f, 0.5f, 0.5f), scale(-0.5f, -0.5f, 0.5f)); }

// The same onto one quadrant of the world light's shadow atlas.
mat4 atlas_bias(int split) {
    // Bit 0 of the split picks the half in u, bit 1 the half in v. Split 3 gives u = v = 0.5, so
    // clip x from -1 to 1 lands on 0.5 + 0.25 - 0.25x, which runs from 1 down to 0.5.
    float u = (split & 1) ? 0.5f : 0.0f;
    float v = (split & 2) ? 0.5f : 0.0f;
    return product(translate(u, v, 0.0f), translate(0.25f, 0.25f, 0.5f),
                   scale(-0.25f, -0.25f, 0.5f));
}

// The portal's own bounds: the box of its four corners.
BoundBox portal_box(const vec3 *points, const mat4 &transform) {
    return BoundBox(BoundBox(points, 4), transform);
}

// Tests the cube around the sphere, so near a box corner it may answer 1 without contact: radius 1
// at the origin meets a box starting at (0.9, 0.9, 0.9), though that corner is 1.56 away. Bounds
// that just touch count as overlapping.
int overlaps(const BoundSphere &bs, const BoundBox &bb) {
    const vec3 &c = bs.getCenter();
    float r = bs.getRadius();
    const vec3 &min = bb.getMin();
    const vec3 &max = bb.getMax();
    return c.x + r >= min.x && c.x - r <= max.x && c.y + r >= min.y && c.y - r <= max.y &&
           c.z + r >= min.z && c.z - r <= max.z;
}

} // namespace

RenderLights::RenderLights(Render *render)
    : render(render), state(render->getState()), renderer(render->getRenderer()) {
    caster_objects.reserve(RESERVED_ENTRIES);
    caster_records.reserve(RESERVED_ENTRIES);
    for (Vector<RenderSurface *> &casters : split_casters)
        casters.reserve(RESERVED_ENTRIES);
    for (Vector<RenderSurface *> *list : {&two_sided_surfaces, &shadow_surfaces,
                                          &translucent_surfaces, &lit_surfaces,
                                          &receiver_surfaces, &nonreceiver_surfaces})
        list->reserve(RESERVED_ENTRIES);
    for (Vector<ObjectDecal *> *list : {&lit_decals, &receiver_decals, &nonreceiver_decals})
        list->reserve(RESERVED_ENTRIES);
    // Value initialisation zeroes the plain float fields, which have no initialisers of their own,
    // so one that no setup has written yet still holds a defined value.
    parameters = LightParameters();
}

RenderLights::~RenderLights() = default;

void RenderLights::init() {
    post = render->getPost();
}

void RenderLights::reset() {}

Material *RenderLights::get_material(const char *name) {
    return builtin_materials.find(name);
}

/* Shared steps of the setups.
 */

// Entry 0 of the block from one light; faded takes the lighting terms at its camera distance.
void RenderLights::set_light_common(Light *light, const RenderLightSource &source, int faded) {
    RenderSceneHost *host = RenderSceneHost::get();
    const mat4 &world = host->getWorldTransform(host->getNode(light));
    // Light space to camera space. set_local_volumes reads it for the camera bounds, so it must be
    // written before that call.
    parameters.transform = product(renderer->getModelview(), world);
    // In world space. set_light_shadow measures the shift of the shadow origin from it, so this
    // step has to run first.
    parameters.position[0] = translation_of(world);
    parameters.color[0] = source.color;
    parameters.attenuation = vec4(source.attenuation);
    parameters.diffuse[0] = faded ? source.faded_diffuse_scale : source.diffuse_scale;
    parameters.specular[0] = faded ? source.faded_specular_scale : source.specular_scale;
    parameters.power[0] = source.specular_power;
}

// The shadow map's origin, reach and ambient of an omni or projected light.
void RenderLights::set_light_shadow(Light *light, const RenderLightSource &source) {
    RenderSceneHost *host = RenderSceneHost::get();
    Node *node = host->getNode(light);
    vec3 origin;
    mul(origin, host->getWorldTransform(node), source.shadow_offset);
    parameters.shadow_offset = vec4(origin, 1.0f);
    // Grows the bound radius by the shift of the shadow origin, so that a sphere about the shifted
    // origin still holds one centred on the light: radius 10 with an origin moved by 2 gives 12.
    parameters.shadow_radius =
        host->getBoundSphere(node).getRadius() + length(origin - vec3(parameters.position[0]));
    parameters.shadow_ambient = source.faded_shadow_ambient;
    set_shadow_biases(source);
}

void RenderLights::set_shadow_biases(const RenderLightSource &source) {
    parameters.shadow_bias = source.shadow_bias;
    parameters.shadow_slope = source.shadow_slope;
    parameters.translucent_bias = source.translucent_bias;
}

// The constants that turn a stored perspective depth back into a linear distance.
void RenderLights::set_depth_range() {
    // Reads shadow_radius, which must already be set and above zero. For radius 10, near is 0.02
    // and the constants are 49.9 and 1.002004. A depth d between 0 and 1 then stands for the
    // distance 1 / ((1.002004 - d) * 49.9), which is 0.02 at d = 0 and 10 at d = 1.
    float far = parameters.shadow_radius;
    float near = far * 0.002f;
    parameters.depth_range[0] = (far - near) / (far * near);
    parameters.depth_range[1] = ((far + near) / (far - near) + 1.0f) * 0.5f;
}

// The light's own bounds in camera space by the block's transform, and its world bounds.
void RenderLights::set_local_volumes(Light *light) {
    RenderSceneHost *host = RenderSceneHost::get();
    Node *node = host->getNode(light);
    BoundBox box = host->getBoundBox(node);
    camera_volume.box = BoundBox(box, parameters.transform);
    camera_volume.sphere = BoundSphere(host->getBoundSphere(node), parameters.transform);
    // An omni light has no frustum, so one left by an earlier projected or world light must go.
    // Those two set theirs after this call.
    camera_volume.frustum.clear();
    world_volume.box = BoundBox(box, host->getWorldTransform(node));
    world_volume.sphere = host->getWorldBoundSphere(node);
    world_volume.frustum.clear();
}

/* Portals: a light that reaches none of its sector's portals is seen only through their
 * rectangles; one that reaches a portal may light the space beyond it and is not narrowed.
 */
int RenderLights::clip_portals(Light *light, const BoundSphere *sphere) {
    RenderSceneHost *host = RenderSceneHost::get();
    const Node *sector = host->getLightSector(light);
    if (sector == nullptr)
        return 1;
    LightScissor &scissor = renderer->getLightScissor();
    int num = host->getNumSectorPortals(sector);
    for (int i = 0; i < num; i++) {
        vec3 points[4];
        mat4 transform;
        host->getSectorPortal(sector, i, points, transform);
        BoundBox box = portal_box(points, transform);
        // A null sphere selects the world frustum, so set_light_proj has to fill that frustum
        // before it calls here.
        int reaches = sphere != nullptr ? overlaps(*sphere, box)
                                        : world_volume.frustum.inside(box.getMin(), box.getMax()) &&
                                              world_volume.frustum.insidePortals(box.getMin(),
                                                                                 box.getMax());
        if (reaches)
            return 1;
        if (!scissor.polygon(points, 4, product(renderer->getModelview(), transform)))
            return 0;
    }
    return 1;
}

/* Spot lights.
 */

void RenderLights::set_batch_light(Light *const *lights, int num, int i) {
    // Slots past the count are overwritten, as they would otherwise still hold lights of an
    // earlier batch. Black adds nothing, and the ones avoid zero divisors. The spheres of these
    // slots are not written and may be stale, so the caller reads them only for i < num.
    if (i >= num) {
        parameters.position[i] = vec4(0.0f);
        parameters.color[i] = vec4(0.0f);
        parameters.radius[i] = 1.0f;
        parameters.attenuation[i] = 1.0f;
        parameters.diffuse[i] = 1.0f;
        parameters.specular[i] = 1.0f;
        parameters.power[i] = 1.0f;
        return;
    }
    RenderSceneHost *host = RenderSceneHost::get();
    RenderLightSource source;
    host->getLightSource(lights[i], source);
    Node *node = host->getNode(lights[i]);
    const mat4 &world = host->getWorldTransform(node);
    parameters.position[i] = translation_of(world);
    parameters.color[i] = source.color;
    parameters.radius[i] = source.radius.x;
    parameters.attenuation[i] = source.attenuation;
    parameters.diffuse[i] = source.faded_diffuse_scale;
    parameters.specular[i] = source.faded_specular_scale;
    parameters.power[i] = source.specular_power;
    camera_volume.spheres[i] =
        BoundSphere(host->getBoundSphere(node), product(renderer->getModelview(), world));
    world_volume.spheres[i] = host->getWorldBoundSphere(node);
}

// The light's rectangle joins the batch's unless its portals or its sphere cull it.
int RenderLights::clip_batch_light(Light *light, const BoundSphere &sphere, float radius,
                                   vec4 &rect) {
    LightScissor &scissor = renderer->getLightScissor();
    // Starts each light from a reset scissor, so that the narrowing done for one light does not
    // cut the next.
    scissor.reset();
    if (!clip_portals(light, &sphere))
        return 0;
    RenderSceneHost *host = RenderSceneHost::get();
    mat4 transform =
        product(renderer->getModelview(), host->getWorldTransform(host->getNode(light)));
    if (!scissor.sphere(radius, transform))
        return 0;
    parameters.transform = transform;
    // Grows the union of the rectangles: lights covering x from 0.1 to 0.3 and from 0.6 to 0.8
    // give 0.1 to 0.8, the gap included.
    rect.x = std::min(rect.x, scissor.getX());
    rect.y = std::min(rect.y, scissor.getY());
    rect.z = std::max(rect.z, scissor.getX() + scissor.getWidth());
    rect.w = std::max(rect.w, scissor.getY() + scissor.getHeight());
    return 1;
}

int RenderLights::set_light_spot(Light *const *lights, int num) {
    num = std::clamp(num, 0, int(NUM_BATCH_LIGHTS));
    camera_volume.box.clear();
    world_volume.box.clear();
    for (int i = 0; i < NUM_BATCH_LIGHTS; i++) {
        set_batch_light(lights, num, i);
        if (i < num) {
            camera_volume.box.expand(camera_volume.spheres[i]);
            world_volume.box.expand(world_volume.spheres[i]);
        }
    }
    camera_volume.sphere = BoundSphere(camera_volume.box);
    world_volume.sphere = BoundSphere(world_volume.box);
    // (x0, y0, x1, y1), empty until a light is seen.
    vec4 rect(1.0f, 1.0f, 0.0f, 0.0f);
    for (int i = 0; i < num; i++)
        clip_batch_light(lights[i], world_volume.spheres[i], parameters.radius[i], rect);
    // setRect takes both x bounds first and then both y bounds, unlike the order in rect. If no
    // light was seen, rect is still (1, 1, 0, 0), so x0 < x1 fails and the result is 0.
    renderer->getLightScissor().setRect(rect.x, rect.z, rect.y, rect.w);
    return rect.x < rect.z && rect.y < rect.w;
}

/* Omni lights.
 */

int RenderLights::set_light_omni(Light *light) {
    RenderLightSource source;
    RenderSceneHost::get()->getLightSource(light, source);
    set_light_common(light, source, 1);
    parameters.radius = vec4(source.radius, 1.0f);
    set_light_shadow(light, source);
    // The softness is divided by the size of the map: 2 on a map of 512 becomes 0.0039, and half
    // of that without texture arrays.
    float softness = source.shadow_softness / float(render->getShadowSizeOmni(source.shadow_size));
    parameters.shadow_softness = render->getTextureArray() ? softness : softness * 0.5f;
    set_depth_range();
    // Comes before the portal test, which reads the world sphere filled here. A light culled there
    // returns 0 with its block already written.
    set_local_volumes(light);
    LightScissor &scissor = renderer->getLightScissor();
    scissor.reset();
    if (!clip_portals(light, &world_volume.sphere))
        return 0;
    return scissor.ellipsoid(source.radius, parameters.transform);
}

/* Projected lights.
 */

int RenderLights::set_light_proj(Light *light) {
    RenderSceneHost *host = RenderSceneHost::get();
    RenderLightSource source;
    host->getLightSource(light, source);
    set_light_common(light, source, 1);
    const mat4 &world = host->getWorldTransform(host->getNode(light));
    mat4 iworld = inverse_of(world);
    parameters.itransform = product(iworld, renderer->getIModelview());
    parameters.direction = direction_of(world);
    parameters.radius = vec4(source.radius.x);
    set_light_shadow(light, source);
    const mat4 &projection = source.projection;
    mat4 bias = texture_bias();
    parameters.projection = product(bias, projection, parameters.itransform);
    // Measured from the shadow origin, not from the light: the translation puts that origin at
    // zero, so only the rotation of the inverse world may follow, or the light's position would be
    // subtracted as well.
    mat4 shadow_view = product(rotation_of(iworld), translate(-vec3(parameters.shadow_offset)),
                               renderer->getIModelview());
    parameters.shadow_projections[0] = product(bias, projection, shadow_view);
    parameters.shadow_softness =
        source.shadow_softness / float(render->getShadowSizeProj(source.shadow_size));
    set_local_volumes(light);
    // Placed after set_local_volumes, which clears both frustums, and before clip_portals, which
    // tests the world one. The same projection is combined with the camera-to-light matrix here
    // and with the world-to-light matrix below.
    camera_volume.frustum.set(projection, parameters.itransform);
    world_volume.frustum.set(projection, iworld);
    LightScissor &scissor = renderer->getLightScissor();
    scissor.reset();
    if (!clip_portals(light, nullptr))
        return 0;
    return scissor.frustum(product(projection, parameters.itransform));
}

/* World lights.
 */

int RenderLights::set_light_world(Light *light) {
    RenderSceneHost *host = RenderSceneHost::get();
    RenderLightSource source;
    host->getLightSource(light, source);
    const mat4 &modelview = renderer->getModelview();
    const mat4 &world = host->getWorldTransform(host->getNode(light));
    parameters.direction = direction_of(world);
    // Puts the light a billion units from the camera along its Z axis, so that the direction
    // towards it hardly varies over the view. Its w is 0, unlike the 1 of the other setups.
    vec3 far = vec3(renderer->getCameraPosition()) + vec3(parameters.direction) * 1e9f;
    parameters.position[0] = vec4(far, 0.0f);
    parameters.color[0] = source.color;
    // Takes the unfaded terms, where the omni and projected setups take those faded by camera
    // distance. The radius, attenuation and itransform are not written here and hold what the last
    // light left.
    parameters.diffuse[0] = source.diffuse_scale;
    parameters.specular[0] = source.specular_scale;
    parameters.power[0] = source.specular_power;
    parameters.shadow_radius = source.shadow_range;
    parameters.shadow_ambient = source.shadow_ambient;
    parameters.shadow_softness =
        source.shadow_softness / float(render->getShadowSizeWorld(source.shadow_size)) * 0.25f;
    set_shadow_biases(source);
    // The block has room for four splits. Slots past the light's own count keep their previous
    // contents.
    int num_splits = std::clamp(source.num_splits, 0, int(NUM_SPLITS));
    for (int i = 0; i < num_splits; i++) {
        parameters.shadow_offsets[i] = translation_of(inverse_of(source.split_modelviews[i]));
        parameters.shadow_projections[i] =
            product(product(atlas_bias(i), source.split_projections[i]),
                    source.split_modelviews[i], renderer->getIModelview());
    }
    mat4 view = product(modelview, source.modelview);
    parameters.transform = rotation_of(view);
    // Has to stand between its neighbours: it reads the transform written above and clears the
    // frustums that are set below.
    set_local_volumes(light);
    camera_volume.frustum.set(source.projection, view);
    world_volume.frustum.set(source.projection, source.modelview);
    // Nothing culls a world light here: neither the portals nor the scissor are consulted, and the
    // scissor keeps the rectangle it had.
    return 1;
}

/* Material previews.
 */

void RenderLights::setPreviewLight(const vec4 &color, const vec3 &position, float radius) {
    // There is no light node to read, so the transform comes from the position alone. Only the
    // block is written; the volumes and the scissor stay as they were.
    parameters.transform = product(renderer->getModelview(), translate(position));
    parameters.position[0] = vec4(position, 1.0f);
    parameters.color[0] = color;
    parameters.radius = vec4(radius);
    parameters.attenuation = vec4(1.0f);
    parameters.diffuse[0] = 1.0f;
    parameters.specular[0] = 1.0f;
    parameters.power[0] = 1.0f;
    parameters.shadow_offset = vec4(position, 1.0f);
    parameters.shadow_radius = radius;
    parameters.shadow_ambient = 0.0f;
    parameters.shadow_softness = 1.0f;
    parameters.shadow_bias = 0.0f;
    parameters.shadow_slope = 0.0f;
    parameters.translucent_bias = 0.0f;
    set_depth_range();
}
