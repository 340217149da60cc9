// The frame driver's shader selection and its frame, transform, surface and spacer parameters.

#include "render/core/RenderRenderer.h"

#include "corelib/ConsoleVariable.h"
#include "corelib/Log.h"
#include "math/Projection.h"
#include "math/QuickSort.h"
#include "math/Simd.h"
#include "objects/RenderSurface.h"
#include "render/core/Material.h"
#include "render/core/Render.h"
#include "render/core/RenderLights.h"
#include "render/core/RenderRendererSlots.h"
#include "render/core/RenderScattering.h"
#include "render/core/RenderScene.h"
#include "render/core/RenderSceneHost.h"
#include "render/core/RenderState.h"
#include "render/resources/Texture.h"
#include "world/Node.h"

#include <algorithm>
#include <cstring>
#include <limits>

// Makes a program and a material current on the render state and sends the uniforms they need. A
// change of program sends the frame's parameters again and forgets current_material, so that the
// next material is applied anew even if it is the one used last. For a surface the order is
// program, material, transform, surface parameters and then the flush. Each parameter is looked up
// by slot and name and skipped where the program has none. Transforms are sent as three rows
// already multiplied by view.modelview, so the shaders receive positions in view space.
extern ConsoleVariableBool render_show_mipmaps;
extern ConsoleVariableBool render_show_normals;

using namespace render_slots;

namespace {

// What the spacer arrays of the shaders hold.
constexpr int MAX_SPACERS = 8;

// The range test relies on the light passes being contiguous in the enumeration, from
// PASS_LIGHT_PROB to PASS_LIGHT_WORLD.
int is_light_pass(int pass) {
    return pass >= Material::PASS_LIGHT_PROB && pass <= Material::PASS_LIGHT_WORLD;
}

// Both factors must be set: a material with only one of them nonzero counts as opaque here.
int is_blending(const Material *material) {
    return material->getBlendSrcFunc() != 0 && material->getBlendDestFunc() != 0;
}

// Three upper rows of modelview * transform, with their element exchanges for the spacers.
void spacer_rows(float *rows, const mat4 &modelview, const mat4 &transform) {
    const mat4 *matrices[1] = {&transform};
    Simd::mulMat4Rows(rows, modelview, matrices, 1);
    // After the three swaps the twelve floats stand in the order 3 7 2 0, 4 8 6 1, 5 9 10 11 of
    // the original rows. The translation, elements 3, 7 and 11, thus ends in places 0, 1 and 11.
    // The exchanges share no element, so their order does not matter.
    std::swap(rows[0], rows[3]);
    std::swap(rows[1], rows[7]);
    std::swap(rows[5], rows[8]);
}

// A scattering value and the name and slot it goes under.
struct ScatteringParameter {
    int slot;
    const char *name;
    // Points into a RenderScattering that must outlive the entry; null means there is nothing to
    // send.
    const vec4 *value;
};

// A zero size scales to the largest float, never to an infinity.
float spacer_scale(float size) {
    // A size of 4 gives 0.5. The finite maximum matters because a coordinate of 0 times infinity
    // would be NaN, while 0 times the maximum stays 0. Negative sizes take the same branch as
    // zero.
    return size > 0.0f ? 2.0f / size : std::numeric_limits<float>::max();
}
} // namespace

/* Shader selection.
 */

void RenderRenderer::setShader(int pass, Shader *shader) {
    if (!make_current(shader))
        return;
    // The identity leaves view.modelview alone as the transform, for draws that bring no transform
    // of their own.
    setShaderTransform(mat4_identity);
    // The light's parameters are asked for here because this path does not go through
    // use_shader(), which sends them for surfaces and decals.
    set_pass_material_parameters(pass, 1);
    state->flushShader();
}

// A new program has none of the material's parameters: the material is applied again.
int RenderRenderer::make_current(Shader *shader) {
    state->setShader(shader);
    current_material = nullptr;
    // A null shader still unbinds the previous one and clears current_material; the 0 tells
    // callers to send no parameters.
    if (shader == nullptr)
        return 0;
    render->addShaders(1);
    setShaderParameters();
    return 1;
}

void RenderRenderer::setMaterial(int pass, Material *material) {
    state->setMaterialTextures(pass, material);
    if (material != nullptr)
        render->addMaterials(1);
}

// The shadow passes read the light's shadow parameters as the light passes do.
void RenderRenderer::use_shader(int pass, Shader *shader) {
    // Nothing is sent again while the program stays the same, so the light parameters remain those
    // sent at the last switch. After resetShader() the state holds no shader, and the next one
    // passes this test and loads everything.
    if (shader == state->getShader() || !make_current(shader))
        return;
    if ((is_light_pass(pass) || pass == Material::PASS_TRANSLUCENT ||
         pass == Material::PASS_SHADOW) &&
        lights != nullptr)
        lights->setShaderLightParameters(pass);
}

void RenderRenderer::apply_material(int pass, Material *material) {
    // The parameters are those of the material the state holds, so it must have been set there
    // first. The light's own parameters are left out, since use_shader() sent them when the
    // program changed.
    set_pass_material_parameters(pass, 0);
    current_material = material;
}

void RenderRenderer::set_pass_material_parameters(int pass, int light) {
    setShaderMaterialParameters(pass);
    if (pass == Material::PASS_DEFERRED)
        set_deferred_shading(state->getMaterial());
    if (pass == Material::PASS_AMBIENT)
        setShaderMaterialAmbientParameters(pass);
    // Outside the light passes the work ends here; the translucent and shadow passes get their
    // light parameters from use_shader() alone.
    if (!is_light_pass(pass) || lights == nullptr)
        return;
    if (light)
        lights->setShaderLightParameters(pass);
    lights->setShaderMaterialLightParameters(pass);
}

/* The deferred buffers keep the surface's shading as its material scales a light's of scales and
 * power 1: a deferred light raises its highlight to its power times the surface's there, as a
 * forward light's pass raises it on the surface itself.
 */
void RenderRenderer::set_deferred_shading(Material *material) {
    if (state->getShader() == nullptr || material == nullptr)
        return;
    int location = find_parameter(SLOT_MATERIAL_SHADING, "s_material_shading");
    if (location == -1)
        return;
    vec3 shading = RenderLights::get_material_shading(material, vec3(1.0f, 1.0f, 1.0f));
    state->setShaderParameterFloat(location, &shading.x, 3);
}

/* A shadow pass needs a material's textures only where they decide coverage: a fading surface,
 * alpha testing or tessellation. Otherwise the material is made current without binding them.
 */
void RenderRenderer::setShaderSurface(int pass, RenderSurface *surface, Shader *shader,
                                      Material *material) {
    // This must precede the material test: a new program resets current_material to null, which
    // makes any non-null material differ and be applied to it.
    use_shader(pass, shader);
    if (material != current_material) {
        if (pass == Material::PASS_SHADOW && !surface->fading && material != nullptr &&
            !material->getAlphaTest() && !material->hasTessellation())
            state->setMaterial(material);
        else
            setMaterial(pass, material);
        apply_material(pass, material);
        if (material != nullptr)
            set_debug_textures(pass, material);
    }
    // Without a transform of its own the surface keeps whichever one the program was last given.
    if (surface->transform != nullptr)
        setShaderTransform(*surface->transform);
    setShaderSurfaceParameters(surface);
    state->flushShader();
}

void RenderRenderer::setShaderDecal(int pass, ObjectDecal *, Shader *shader, Material *material) {
    // Decals share current_material with surfaces, so a material already applied to this program
    // is not applied again. No transform or surface parameters are sent here.
    use_shader(pass, shader);
    if (material != current_material) {
        setMaterial(pass, material);
        apply_material(pass, material);
    }
    state->flushShader();
}

// The render state forgets the material too, so that the next one is applied whatever it is.
void RenderRenderer::resetShader() {
    state->setShader(nullptr);
    state->setMaterial(nullptr);
    current_material = nullptr;
}

/* The debug views replace the diffuse images of opaque materials: blended surfaces keep theirs,
 * so what shows through them still reads. The units are counted as the material's textures were
 * bound.
 */
void RenderRenderer::set_debug_textures(int pass, Material *material) {
    int mipmaps = *render_show_mipmaps.get();
    // The mipmap view wins when both variables are on.
    if ((!mipmaps && !*render_show_normals.get()) || is_blending(material))
        return;
    const Vector<Material::TextureBinding> &bindings = material->getTextureBindings();
    material->visitPassBindings(pass, [&](int num, int unit) {
        Texture *texture = material->getTexture(num);
        // Only a 2D image whose name contains "diffuse" is replaced, and only on a unit the state
        // has; other bindings stay as setMaterial() left them.
        if (bindings[num].type != Material::TEXTURE_IMAGE || texture == nullptr ||
            texture->getType() != Texture::TEXTURE_2D || unit < 0 ||
            unit >= RenderState::NUM_UNITS ||
            !std::strstr(material->getTextureName(num), "diffuse"))
            return;
        // The mipmap texture is asked for in the size of the image it replaces, since the level
        // the hardware samples depends on that size. If none is returned, the material's own image
        // stays bound.
        Texture *debug = mipmaps
                             ? render->getMipmapTexture(texture->getWidth(), texture->getHeight())
                             : render->getGrayTexture2D();
        if (debug != nullptr)
            state->setTexture(Material::STAGE_FRAGMENT, unit, debug);
    });
}

/* Frame parameters.
 */

int RenderRenderer::find_parameter(int slot, const char *name) const {
    // Callers take -1 to mean that the current program has no such parameter.
    return state->findShaderParameter(name, slot);
}

void RenderRenderer::setShaderParameters() {
    if (state->getShader() == nullptr)
        return;
    float width = float(state->getWidth());
    float height = float(state->getHeight());
    int location = find_parameter(SLOT_VIEWPORT, "s_viewport");
    // The reciprocals go along with the sizes: 1280 by 720 is sent as 1280, 720, 1/1280, 1/720.
    // The depth range below is packed the same way, so none of these values may be zero.
    if (location != -1)
        state->setShaderParameterVec4(location, width, height, 1.0f / width, 1.0f / height);
    location = find_parameter(SLOT_DEPTH_RANGE, "s_depth_range");
    if (location != -1)
        state->setShaderParameterVec4(location, view.znear, view.zfar, 1.0f / view.znear,
                                      1.0f / view.zfar);
    location = find_parameter(SLOT_SOLID_COLOR, "s_solid_color");
    if (location != -1)
        state->setShaderParameterFloat(location, &solid_color.x, 4);
    location = find_parameter(SLOT_AMBIENT_COLOR, "s_ambient_color");
    if (location != -1)
        state->setShaderParameterFloat(location, &render->getAmbientColor().x, 4);
    location = find_parameter(SLOT_ENVIRONMENT, "s_environment");
    if (location != -1)
        state->setShaderParameterFloatArray(location,
                                            &render->getEnvironmentScaledCoefficients()->x, 4, 9);
    location = find_parameter(SLOT_PROJECTION, "s_projection");
    if (location != -1) {
        mat4 projection =
            apiProjection(view.reference_projection, state->getWidth(), state->getHeight());
        state->setShaderParameterFloat(location, projection.mat, 16);
    }
    location = find_parameter(SLOT_IMODELVIEW, "s_imodelview");
    if (location != -1)
        state->setShaderParameterFloat(location, view.imodelview.mat, 16);
    location = find_parameter(SLOT_CAMERA_POSITION, "s_camera_position");
    if (location != -1) {
        vec3 camera;
        // The camera goes out in the space of view.modelview, the same one s_transform brings
        // positions to, so shaders can subtract the two directly.
        mul(camera, view.modelview, vec3(camera_position));
        state->setShaderParameterFloat(location, &camera.x, 3);
    }
    setShaderPolygonFront();
}

// The sign is -1 while front faces are culled and back faces are the ones drawn. It is sent with
// each new program; if culling changes while the program stays, this has to be called again.
void RenderRenderer::setShaderPolygonFront() {
    int location = find_parameter(SLOT_POLYGON_FRONT, "s_polygon_front");
    if (location != -1)
        state->setShaderParameterFloat(
            location, state->getCullFace() == RenderState::CULL_FRONT ? -1.0f : 1.0f);
}

/* Transforms.
 */

void RenderRenderer::setShaderTransform(const float *rows) {
    // The rows must already include the modelview: three rows of four floats, 48 bytes, are sent
    // as they are.
    int location = find_parameter(SLOT_TRANSFORM, "s_transform");
    if (location != -1)
        state->setShaderParameterArray(location, rows, 12 * int(sizeof(float)));
}

void RenderRenderer::setShaderTransform(const mat4 &transform) {
    alignas(16) float rows[12];
    const mat4 *matrices[1] = {&transform};
    Simd::mulMat4Rows(rows, view.modelview, matrices, 1);
    setShaderTransform(rows);
}

// The shader's instance array holds what the render's instance buffer does.
int RenderRenderer::clamp_instances(int count) const {
    // With a maximum of 256, a count of 300 is logged and becomes 256, dropping the last 44; a
    // negative count becomes 0.
    int max_instances = render->getMaxInstances();
    if (count > max_instances) {
        Log::error("RenderRenderer::setShaderInstances(): %d instances, at most %d\n", count,
                   max_instances);
        return max_instances;
    }
    return std::max(count, 0);
}

void RenderRenderer::setShaderInstances(const float *rows, int count) {
    count = clamp_instances(count);
    int location = find_parameter(SLOT_INSTANCES, "s_instances");
    // Each instance takes 12 floats, so 10 instances send 480 bytes.
    if (location != -1 && count > 0)
        state->setShaderParameterArray(location, rows, count * 12 * int(sizeof(float)));
}

void RenderRenderer::setShaderInstances(const mat4 *transforms, int count) {
    // The count is clamped before the loop because the rows are written into the render's own
    // instance buffer, whose earlier contents are overwritten. The overload called at the end
    // clamps again and finds the count in range.
    count = clamp_instances(count);
    auto *rows = static_cast<float *>(render->getInstanceData());
    if (rows == nullptr)
        return;
    for (int i = 0; i < count; i++) {
        const mat4 *matrices[1] = {&transforms[i]};
        Simd::mulMat4Rows(rows + 12 * i, view.modelview, matrices, 1);
    }
    setShaderInstances(rows, count);
}

/* Surfaces that scatter light themselves read the atmosphere the scattering pass draws, so the
 * values come from the same place.
 */
void RenderRenderer::setShaderScatteringParameters(Light *light) {
    if (state->getShader() == nullptr)
        return;
    // The table below keeps pointers to this object's members, so it has to live until the loop
    // has sent them.
    const RenderScattering scattering(render, this, light);
    const ScatteringParameter parameters[] = {
        {SLOT_SCATTERING_UP_DIRECTION, "s_scattering_up_direction", &scattering.up_direction},
        {SLOT_SCATTERING_LIGHT_DIRECTION, "s_scattering_light_direction",
         scattering.has_light ? &scattering.light_direction : nullptr},
        {SLOT_SCATTERING_FALLOFF, "s_scattering_falloff", &scattering.height_falloff},
        {SLOT_SCATTERING_GREENSTEIN, "s_scattering_greenstein", &scattering.greenstein},
        {SLOT_SCATTERING_RAY_BETA, "s_scattering_ray_beta", &scattering.ray_beta},
        {SLOT_SCATTERING_MIE_BETA, "s_scattering_mie_beta", &scattering.mie_beta},
        {SLOT_SCATTERING_RAY_DASH, "s_scattering_ray_dash", &scattering.ray_dash},
        {SLOT_SCATTERING_MIE_DASH, "s_scattering_mie_dash", &scattering.mie_dash},
        {SLOT_SCATTERING_POWER, "s_scattering_power", &scattering.power},
    };
    for (const ScatteringParameter &parameter : parameters) {
        int location = find_parameter(parameter.slot, parameter.name);
        // Without a light the direction's entry is null, and the program keeps the value it had.
        if (location != -1 && parameter.value != nullptr)
            state->setShaderParameterFloat(location, &parameter.value->x, 4);
    }
}

/* Surface and spacer parameters.
 */

void RenderRenderer::setShaderSurfaceParameters(const RenderSurface *surface) {
    int location = find_parameter(SLOT_SURFACE_DISTANCES, "s_surface_distances");
    // The distances act as the gate: a program without them gets no bound sphere either.
    if (location == -1 || surface->object == nullptr)
        return;
    RenderSceneHost *host = RenderSceneHost::get();
    float k = render->getDistanceScale();
    vec4 d = host->getSurfaceDistances(surface->object, surface->surface);
    // The first two distances are scaled and the last two sent as scaled reciprocals, so the
    // shader multiplies instead of dividing. With k = 2 and d = (10, 50, 5, 20) it gets (20, 100,
    // 0.1, 0.025).
    state->setShaderParameterVec4(location, k * d.x, k * d.y, 1.0f / (k * d.z), 1.0f / (k * d.w));
    location = find_parameter(SLOT_SURFACE_BOUND_SPHERE, "s_surface_bound_sphere");
    if (location != -1) {
        BoundSphere bs = host->getSurfaceParentBoundSphere(surface->object, surface->surface);
        const vec3 &center = bs.getCenter();
        state->setShaderParameterVec4(location, center.x, center.y, center.z, bs.getRadius());
    }
}

/* The nearest spacers win: each kind is sorted by its distance from the camera and, while more
 * than the shaders hold remain, the longer list loses its farthest (the ellipses on a tie).
 */
int RenderRenderer::setShaderSpacerParameters(const BoundBox &bb, Vector<Node *> &nodes, int mask) {
    // Returns 0 without a shader, -1 if the program takes no spacers, and 1 once the counts are
    // sent, even when they are zero.
    if (state->getShader() == nullptr)
        return 0;
    int location = find_parameter(SLOT_SPACER_NUM_SPACERS, "s_spacer_num_spacers");
    if (location == -1)
        return -1;
    RenderSceneHost *host = RenderSceneHost::get();
    host->getNodesInBox(bb, Node::WORLD_SPACER, nodes);
    vec3 camera(camera_position);
    for (int kind = 0; kind < 2; kind++) {
        // The key and index lists are members reused from call to call, so they are emptied first.
        spacer_keys[kind].clear();
        spacer_indices[kind].clear();
    }
    for (int i = 0; i < nodes.size(); i++) {
        // One shared bit is enough to take part; a mask of 0 rejects every spacer.
        if ((host->getSpacerMask(nodes[i]) & mask) == 0)
            continue;
        int kind = host->isSpacerEllipse(nodes[i]) ? 1 : 0;
        // Squared distances sort in the same order as distances and need no square root.
        spacer_keys[kind].append(length2(host->getWorldBoundSphere(nodes[i]).getCenter() - camera));
        spacer_indices[kind].append(i);
    }
    int counts[2];
    for (int kind = 0; kind < 2; kind++) {
        counts[kind] = spacer_indices[kind].size();
        // The indices are sorted along with their keys, nearest first, so lowering a count below
        // drops the farthest.
        if (counts[kind] > 1)
            quickSort(spacer_keys[kind].get(), spacer_indices[kind].get(), counts[kind]);
    }
    // Seven and five go through 6/5, 5/5, 5/4 to 4/4; three and ten end at 3/5, the shorter list
    // untouched.
    while (counts[0] + counts[1] > MAX_SPACERS)
        counts[counts[0] > counts[1] ? 0 : 1]--;
    // The two values are end positions, not two counts: 3 and 5 are sent as (3, 8), with ellipses
    // at 3 to 7. They go out before the early return so that a program used earlier with spacers
    // learns there are none now.
    state->setShaderParameterIVec2(location, counts[0], counts[0] + counts[1]);
    int num = counts[0] + counts[1];
    if (num == 0)
        return 1;
    vec4 parameters[MAX_SPACERS];
    alignas(16) float rows[12 * MAX_SPACERS];
    for (int i = 0; i < num; i++) {
        // Ellipses follow the other kind, matching the ranges sent above: with counts 3 and 5, i =
        // 4 takes the second ellipse.
        Node *node = nodes[i < counts[0] ? spacer_indices[0][i] : spacer_indices[1][i - counts[0]]];
        vec4 size = host->getSpacerSize(node);
        parameters[i] =
            vec4(spacer_scale(size.x), spacer_scale(size.y), spacer_scale(size.z), size.w);
        spacer_rows(rows + 12 * i, view.modelview, host->getWorldTransform(node));
    }
    location = find_parameter(SLOT_SPACER_PARAMETERS, "s_spacer_parameters");
    if (location != -1)
        state->setShaderParameterFloatArray(location, &parameters[0].x, 4, num);
    location = find_parameter(SLOT_SPACER_TRANSFORMS, "s_spacer_transforms");
    // Each spacer's rows count as three vectors of four floats, so 8 spacers send 24.
    if (location != -1)
        state->setShaderParameterFloatArray(location, rows, 4, 3 * num);
    return 1;
}
