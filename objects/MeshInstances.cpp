/*
 * Sorts the copies of one mesh into per-surface draw lists by distance from the camera, keeps
 * those lists while the view stays the same, and draws them. A draw request enters at
 * MeshInstanceLists::render, which asks get for the pass's lists; when the view differs, rebuild
 * has the owner collect copies and updateSurfaceInstances spreads them over the surfaces. The
 * chosen lists may then be narrowed to a sphere before renderInstances issues the draws. The
 * camera and shadow caches are separate, but a shadow rebuild also reads the camera cache's
 * volume, so running the camera pass first gives shorter shadow lists.
 */
#include "objects/MeshInstances.h"

#include "math/Simd.h"
#include "math/Transform.h"
#include "objects/Object.h"
#include "objects/RenderSurface.h"
#include "platform/EngineGlobals.h"
#include "render/core/Render.h"
#include "render/core/RenderRenderer.h"
#include "render/core/RenderState.h"
#include "render/resources/Mesh.h"
#include "render/resources/Shader.h"
#include "world/Node.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

int MeshInstanceCache::isChanged(const mat4 &view, const BoundFrustum &view_frustum) const {
    return !compare(modelview, view) || !frustum.compare(view_frustum);
}

void MeshInstanceCache::setView(const mat4 &view, const BoundFrustum &view_frustum) {
    modelview = view;
    frustum = view_frustum;
}

float getInstanceDistance(const MeshInstance &instance, const vec3 &point) {
    return length(instance.bound_sphere.getCenter() - point) - instance.bound_sphere.getRadius();
}

float getApproximateDistance(const BoundSphere &bs, const vec3 &point) {
    vec3 offset = bs.getCenter() - point;
    float squared = dot(offset, offset);
#if defined(__SSE__)
    // At the sphere's centre squared is 0: the reciprocal square root gives infinity and its
    // reciprocal 0, so the result is -radius. Multiplying squared by the reciprocal root instead
    // would give 0 times infinity, which is NaN.
    float length = _mm_cvtss_f32(_mm_rcp_ss(_mm_rsqrt_ss(_mm_set_ss(squared))));
#else
    float length = std::sqrt(squared);
#endif
    return length - bs.getRadius();
}

// The estimates keep the cost of a rebuild down; the distances only choose lists and fades,
// where 12 bits are plenty. The reciprocal of the reciprocal square root is the length. A bound
// sphere is one aligned vector (centre, radius), so four of them transpose into lanes.
void getInstanceDistances(float *distances, const MeshInstance *const *instances, int num,
                          const vec3 &point) {
    int i = 0;
#if defined(__SSE__)
    // The aligned loads below read a sphere as four floats and fault on an address that is not a
    // multiple of 16, so a change of BoundSphere's layout has to stop the build here.
    static_assert(sizeof(BoundSphere) == 4 * sizeof(float) && alignof(BoundSphere) == 16);
    __m128 px = _mm_set1_ps(point.x), py = _mm_set1_ps(point.y), pz = _mm_set1_ps(point.z);
    for (; i + 4 <= num; i += 4) {
        // Until the transpose each of these four holds one whole sphere, whatever its name says;
        // after it x, y, z and r hold that component of all four spheres.
        __m128 x = _mm_load_ps(reinterpret_cast<const float *>(&instances[i]->bound_sphere));
        __m128 y = _mm_load_ps(reinterpret_cast<const float *>(&instances[i + 1]->bound_sphere));
        __m128 z = _mm_load_ps(reinterpret_cast<const float *>(&instances[i + 2]->bound_sphere));
        __m128 r = _mm_load_ps(reinterpret_cast<const float *>(&instances[i + 3]->bound_sphere));
        _MM_TRANSPOSE4_PS(x, y, z, r);
        x = _mm_sub_ps(x, px);
        y = _mm_sub_ps(y, py);
        z = _mm_sub_ps(z, pz);
        __m128 squared =
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(x, x), _mm_mul_ps(y, y)), _mm_mul_ps(z, z));
        __m128 length = _mm_rcp_ps(_mm_rsqrt_ps(squared));
        _mm_storeu_ps(distances + i, _mm_sub_ps(length, r));
    }
#endif
    // Takes the last one to three copies, or all of them without SSE, with the exact length. With
    // num = 6, copies 0 to 3 get estimates and 4 and 5 exact values, so a copy's distance can
    // differ slightly with its place in the list.
    for (; i < num; i++)
        distances[i] = getInstanceDistance(*instances[i], point);
}

MeshInstanceBand::MeshInstanceBand(const Object &object, int surface, float distance_scale,
                                   int alpha_fade) {
    float min_fade = object.getMinFadeDistance(surface);
    float max_fade = object.getMaxFadeDistance(surface);
    // The two defaults act as marks for "no limit" and are compared exactly. With both at their
    // default, getList answers before it looks at the fades, so fade distances alone have no
    // effect.
    limits = object.getMinVisibleDistance(surface) != -1e9f ||
             object.getMaxVisibleDistance(surface) != 1e9f;
    fades = alpha_fade && (min_fade > 1e-6f || max_fade > 1e-6f);
    lo = distance_scale * object.getMinVisibleDistance(surface);
    hi = distance_scale * object.getMaxVisibleDistance(surface);
    // With scale 2, visible 10 to 100, min fade 5 and max fade 10: lo = 20, lo_fade = 30, hi =
    // 200, end = 220. Then distance 25 and 210 go to the fade list, 30 and 200 to the plain one,
    // and 220 is dropped. Without alpha fade end is 200, so 200 itself is dropped.
    end = fades ? hi + distance_scale * max_fade : hi;
    lo_fade = lo + distance_scale * min_fade;
}

int MeshInstanceBand::getList(float distance) const {
    if (!limits)
        return INSTANCES;
    if (distance < lo || distance >= end)
        return DROPPED;
    return fades && (distance < lo_fade || distance > hi) ? FADE_INSTANCES : INSTANCES;
}

void updateSurfaceInstances(const Object &object, Vector<SurfaceInstances> &surfaces,
                            const vec3 &camera, const Vector<const MeshInstance *> &collected,
                            const MeshInstanceFade &fade) {
    Vector<float> distances;
    // Computes the distances of all copies at the first request and shares them between the
    // surfaces. When no surface has limits and the owner gives no visible function, they are never
    // computed.
    auto distance = [&](int i) {
        if (distances.size() != collected.size()) {
            distances.resize(collected.size());
            getInstanceDistances(distances.get(), collected.get(), collected.size(), camera);
        }
        return distances[i];
    };
    auto passes = [&](int i) {
        return fade.visible == nullptr || fade.visible(collected[i], distance(i), fade.data);
    };
    surfaces.resize(object.getNumSurfaces());
    for (int s = 0; s < surfaces.size(); s++) {
        SurfaceInstances &lists = surfaces[s];
        // Both lists are emptied before the enabled test; otherwise a surface disabled since the
        // last rebuild would go on drawing its old copies.
        lists.instances.clear();
        lists.fade_instances.clear();
        if (!object.isEnabled(s))
            continue;
        MeshInstanceBand band(object, s, fade.distance_scale, fade.alpha_fade);
        for (int i = 0; i < collected.size(); i++) {
            int list = band.hasLimits() ? band.getList(distance(i)) : MeshInstanceBand::INSTANCES;
            // The band is tested first, so the owner's function is not called for copies already
            // out of range.
            if (list == MeshInstanceBand::DROPPED || !passes(i))
                continue;
            (list == MeshInstanceBand::FADE_INSTANCES ? lists.fade_instances : lists.instances)
                .append(collected[i]);
        }
    }
}

void filterInstances(Vector<const MeshInstance *> &out, const Vector<const MeshInstance *> &list,
                     const BoundSphere &bs) {
    out.clear();
    vec3 center = bs.getCenter();
    for (const MeshInstance *instance : list) {
        const BoundSphere &other = instance->bound_sphere;
        vec3 d = other.getCenter() - center;
        float radius = other.getRadius() + bs.getRadius();
        // Compares squares to spare a root, and spheres that just touch count: radii 2 and 3 with
        // centres 5 apart give 25 <= 25, so the copy is kept.
        if (dot(d, d) <= radius * radius)
            out.append(instance);
    }
}

// Takes fade by value because it fills in the render's settings before passing it on. The returned
// reference is to the cache's own vector, which the next rebuild of that cache overwrites.
Vector<SurfaceInstances> &MeshInstanceLists::get(int pass, const Object &object, Owner &owner,
                                                  MeshInstanceFade fade) {
    const Render *render = engine_globals.render;
    const RenderRenderer *renderer = render->getRenderer();
    int is_shadow = pass == Material::PASS_SHADOW;
    MeshInstanceCache &cache = is_shadow ? shadow : camera;
    mat4 modelview = renderer->getModelview() * object.getWorldTransform();
    if (cache.isChanged(modelview, renderer->getFrustum())) {
        // The view has to be stored before the rebuild, which takes the collecting volume from the
        // cache.
        cache.setView(modelview, renderer->getFrustum());
        // These two settings are not part of the view comparison, so a change in them alone shows
        // at the next rebuild, at the latest after a flush.
        fade.distance_scale = render->getDistanceScale();
        fade.alpha_fade = render->getAlphaFade();
        rebuild(cache, is_shadow, object, owner, fade);
    }
    return cache.getSurfaces();
}

void MeshInstanceLists::rebuild(MeshInstanceCache &cache, int is_shadow, const Object &object,
                                Owner &owner, const MeshInstanceFade &fade) {
    const Render *render = engine_globals.render;
    // Carried into the object's space, where the copies and their spheres live; the distances in
    // the lists are therefore measured in that space too.
    vec3 point = object.getIWorldTransform() * vec3(render->getRenderer()->getCameraPosition());
    if (!is_shadow)
        owner.update_camera(point);
    float limit = std::min(object.getMaxDistance(),
                           owner.getVisibleDistance() + owner.getFadeDistance());
    if (is_shadow)
        limit = std::min(limit, render->getShadowDistance());
    // With a maximum distance of 1e9, visible 80 plus fade 20, shadow distance 60 and scale 0.5,
    // the camera collects to 50 and the shadow pass to 30.
    limit *= render->getDistanceScale();
    collected.clear();
    // The widening keeps copies just outside the camera's view whose shadows may still fall into
    // it. After a flush the camera frustum is not valid, and the second test is left out.
    if (is_shadow && camera.getFrustum().isValid()) {
        BoundFrustum second = camera.getLocalFrustum();
        second.expand(owner.getShadowRadius());
        owner.collect(collected, cache.getLocalFrustum(), &second, point, limit);
    } else {
        owner.collect(collected, cache.getLocalFrustum(), nullptr, point, limit);
    }
    updateSurfaceInstances(object, cache.getSurfaces(), point, collected, fade);
}

namespace {

// The fade list draws with the alpha-fade variant of the surface's material, which borrows the
// material's light textures for the draw. A material without the variant's state is its own
// variant: its textures are its own, so they are left as they are.
void render_fade_instances(int pass, RenderSurface *surface, Mesh *mesh, const mat4 &modelview,
                           const Vector<const MeshInstance *> &list) {
    Material *material = surface->material;
    if (material == nullptr)
        return;
    Material *variant = material->getAlphaFadeMaterial();
    variant->setLightImage(material->getLightImage());
    variant->setLightColor(material->getLightColor());
    variant->setLightDepth(material->getLightDepth());
    if (Shader *shader = variant->getShader(pass, Node::OBJECT_MESH_CLUSTER)) {
        // Raised before the shader is set up and lowered after the draw, because the surface
        // record is used again after this call and must not stay marked as fading.
        surface->fading = 1;
        engine_globals.render->getRenderer()->setShaderSurface(pass, surface, shader, variant);
        int bound_sphere = shader->findParameter("s_surface_bound_sphere");
        // A negative index means the shader has no such parameter. The value is the mesh's own
        // sphere, centre in xyz and radius in w, not that of a single copy.
        if (bound_sphere >= 0) {
            const BoundSphere &bs = mesh->getBoundSphere();
            vec4 value(bs.getCenter(), bs.getRadius());
            shader->setParameterFloat(bound_sphere, &value.x, 4);
        }
        renderInstances(mesh, modelview, list, surface->surface);
        surface->fading = 0;
    }
    // Also runs when no shader was found, since the textures were lent before the lookup.
    if (variant != material) {
        variant->setLightImage(nullptr);
        variant->setLightColor(nullptr);
        variant->setLightDepth(nullptr);
    }
}

} // namespace

RenderSurface *MeshInstanceLists::render(int pass, const BoundSphere *sphere,
                                         RenderSurface *surface, const Object &object,
                                         Owner &owner, const MeshInstanceFade &fade, Mesh *mesh) {
    // The lists are brought up to date before the mesh is tested, so a missing mesh skips the
    // drawing but not the rebuild.
    Vector<SurfaceInstances> &surfaces = get(pass, object, owner, fade);
    int index = surface->surface;
    if (index < 0 || index >= surfaces.size() || mesh == nullptr)
        return surface->next;
    const Vector<const MeshInstance *> *list = &surfaces[index].instances;
    const Vector<const MeshInstance *> *fades = &surfaces[index].fade_instances;
    if (sphere != nullptr) {
        // The translation puts a sphere made at the origin at its world centre, and the inverse
        // transform carries it into the object's space: for an object moved to (10, 0, 0), centre
        // (12, 0, 0) becomes (2, 0, 0).
        BoundSphere local(BoundSphere(vec3(0.0f), sphere->getRadius()),
                          object.getIWorldTransform() * translate(sphere->getCenter()));
        // Filters into separate vectors, since the cached lists must stay whole for other requests
        // with the same view.
        filterInstances(filtered, *list, local);
        filterInstances(filtered_fades, *fades, local);
        list = &filtered;
        fades = &filtered_fades;
    }
    if (list->size() == 0 && fades->size() == 0)
        return surface->next;
    RenderRenderer *renderer = engine_globals.render->getRenderer();
    mat4 modelview = renderer->getModelview() * object.getWorldTransform();
    mesh->bind();
    mesh->enable();
    if (list->size() != 0) {
        renderer->setShaderSurface(pass, surface, surface->shader, surface->material);
        renderInstances(mesh, modelview, *list, index);
    }
    if (fades->size() != 0)
        render_fade_instances(pass, surface, mesh, modelview, *fades);
    mesh->disable();
    mesh->unbind();
    return surface->next;
}

// Drops only the stored frustums; the old lists stay in memory until the next get refills them.
void MeshInstanceLists::flush() {
    camera.flush();
    shadow.flush();
}

namespace {

// Rows made at a time for the draws without instancing.
constexpr int MESH_INSTANCE_GROUP = 64;

// Writes 12 floats, three rows of four, for each copy, so rows needs room for num * 12. The
// pointers are gathered 64 at a time: 150 copies go as 64, 64 and 22, the last group starting at
// float 1536.
void mesh_instance_rows(float *rows, const mat4 &modelview, const MeshInstance *const *list,
                        int num) {
    const mat4 *transforms[MESH_INSTANCE_GROUP];
    for (int done = 0; done < num; done += MESH_INSTANCE_GROUP) {
        int count = std::min(MESH_INSTANCE_GROUP, num - done);
        for (int i = 0; i < count; i++)
            transforms[i] = &list[done + i]->transform;
        Simd::mulMat4Rows(rows + done * 12, modelview, transforms, count);
    }
}

} // namespace

// In the instancing mode the back end reads the transforms from the instances alone; otherwise
// the first copy's rows also go to "s_transform".
void renderInstances(Mesh *mesh, const mat4 &modelview, const Vector<const MeshInstance *> &list,
                     int surface) {
    Render *render = engine_globals.render;
    RenderRenderer *renderer = render->getRenderer();
    RenderState *state = render->getState();
    int triangles = 0, dips = 0;
    if (render->getInstancing()) {
        int limit = render->getMaxInstances();
        auto *rows = static_cast<float *>(render->getInstanceData());
        // A limit of 0 would never advance the loop, and without a buffer there is nowhere to
        // write, so in both cases nothing is drawn. The one buffer is refilled for each batch: 250
        // copies with a limit of 100 make draws of 100, 100 and 50.
        for (int done = 0; done < list.size() && limit > 0 && rows != nullptr; done += limit) {
            int count = std::min(limit, list.size() - done);
            mesh_instance_rows(rows, modelview, list.get() + done, count);
            if (!render->isInstancedSingle())
                renderer->setShaderTransform(rows);
            renderer->setShaderInstances(rows, count);
            state->flushShader();
            triangles += mesh->renderInstancedSurface(count, surface);
            dips++;
        }
    } else {
        alignas(16) float rows[MESH_INSTANCE_GROUP * 12];
        for (int done = 0; done < list.size(); done += MESH_INSTANCE_GROUP) {
            int count = std::min(MESH_INSTANCE_GROUP, list.size() - done);
            mesh_instance_rows(rows, modelview, list.get() + done, count);
            for (int i = 0; i < count; i++) {
                // The transform changes for each copy, so the shader is flushed again before each
                // draw; 150 copies count as 150 draws.
                renderer->setShaderTransform(rows + i * 12);
                state->flushShader();
                triangles += mesh->renderSurface(surface);
            }
            dips += count;
        }
    }
    // One surface is counted per call, so a surface with both plain and fading copies counts
    // twice.
    render->addTriangles(triangles);
    render->addDips(dips);
    render->addSurfaces(1);
}
