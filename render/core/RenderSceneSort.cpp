// The orders of the visible lists. Every key is computed once per element before the sort, so
// the comparisons touch only the small key records.

#include "render/core/RenderScene.h"

#include "objects/RenderSurface.h"
#include "render/core/Material.h"
#include "render/core/RenderHost.h"
#include "render/core/RenderSceneHost.h"
#include "render/core/RenderSort.h"
#include "render/resources/Shader.h"
#include "world/Node.h"

#include <cmath>

namespace {

// The sphere holds the centre in xyz and the radius in w. The records stay where they are during
// the sort; only pointers to them are moved.
struct LightKey {
    int type;
    int mask;
    vec4 sphere;
    float radius;
    Light *light;
};

struct SurfaceKey {
    int key;
    int group;
};

struct TransparentKey {
    int order;
    int group;
    float distance;
    // 1 when the surface has a material whose destination blend function is not BLEND_ONE, else 0,
    // also without a material.
    int blended;
};

struct DecalKey {
    int key;
    int object;
    float age;
};

// Shared by every caller; sorts run on the main thread, one at a time.
Vector<LightKey> light_keys;
// These point into light_keys, so they hold only until that buffer is next resized or freed.
Vector<LightKey *> light_pointers;
Vector<float> prob_keys;
Vector<SurfaceKey> surface_keys;
Vector<TransparentKey> transparent_keys;
Vector<DecalKey> decal_keys;

// A list longer than its buffer grows it to twice its count, so that a growing list does not
// reallocate every frame.
template <class Type>
void fit(Vector<Type> &buffer, int count) {
    // With a capacity of 128, a count of 200 reserves 400; later counts up to 400 then need no new
    // reservation.
    if (count > buffer.capacity())
        buffer.reserve(count * 2);
    buffer.resize(count);
}

// Material order first (negative orders lead), then shader, then material; the identifiers
// keep 12 bits each.
int material_key(const Material *material, const Shader *shader) {
    // Zero places a surface or piece without a material after the negative orders and before the
    // positive ones.
    if (material == nullptr)
        return 0;
    // The order sits from bit 24 up, the shader in bits 12 to 23 and the material in bits 0 to 11:
    // order 1, shader 2 and material 3 give 0x01002003. Identifiers equal in their low 12 bits
    // share a field.
    int key = (material->getOrder() << 24) | (material->getID() & 0xfff);
    if (shader != nullptr)
        key |= (shader->getID() & 0xfff) << 12;
    return key;
}

// The tolerance grows with the values, and the added 1 keeps it from vanishing near zero: 100 and
// 100.1 differ by 0.1, under (200.1 + 1) * 0.001 = 0.2011, so they count as equal.
int nearly_equal(float a, float b) {
    return std::fabs(a - b) < (std::fabs(a) + std::fabs(b) + 1.0f) * 0.001f;
}

// Higher type values lead, then lower masks; within these, lights run along the world x axis.
bool less_light(const LightKey *x, const LightKey *y) {
    if (x->type != y->type)
        return x->type > y->type;
    if (x->mask != y->mask)
        return x->mask < y->mask;
    return x->sphere.x < y->sphere.x;
}

bool less_surface(const SurfaceKey &x, const SurfaceKey &y) {
    if (x.key != y.key)
        return x.key < y.key;
    return x.group < y.group;
}

// After the order, farther surfaces come first. At nearly equal distances the group decides, and
// last the blended flag, which puts BLEND_ONE surfaces behind the others.
bool less_transparent(const TransparentKey &x, const TransparentKey &y) {
    if (x.order != y.order)
        return x.order < y.order;
    if (!nearly_equal(x.distance, y.distance))
        return x.distance > y.distance;
    if (x.group != y.group)
        return x.group < y.group;
    return x.blended > y.blended;
}

bool less_decal(const DecalKey &x, const DecalKey &y) {
    if (x.key != y.key)
        return x.key < y.key;
    if (x.object != y.object)
        return x.object < y.object;
    return x.age > y.age;
}

// The index after p of the spot light with p's mask nearest to it: the first found whose
// sphere overlaps p's, else the nearest within sqrt(1e9); -1 for none.
int find_partner(const Vector<LightKey *> &sorted, int p) {
    const LightKey *q = sorted[p];
    float best = 1e9f;
    int found = -1;
    for (int i = p + 1; i < sorted.size(); i++) {
        const LightKey *k = sorted[i];
        if (k->type != Node::LIGHT_SPOT || k->mask != q->mask)
            continue;
        vec3 d = vec3(k->sphere) - vec3(q->sphere);
        float distance2 = dot(d, d);
        // This test precedes the overlap test, so a candidate must be nearer than the best so far
        // even when its sphere overlaps. At equal distances the earlier one stays.
        if (distance2 >= best)
            continue;
        best = distance2;
        found = i;
        // Radii 3 and 2 at a squared distance of 16 overlap, since 5 > 4, and end the search.
        if (k->radius + q->radius > std::sqrt(distance2))
            break;
    }
    return found;
}

} // namespace

void RenderScene::reserveKeys() {
    light_keys.reserve(128);
    light_pointers.reserve(128);
    prob_keys.reserve(128);
    surface_keys.reserve(1024);
    transparent_keys.reserve(1024);
    decal_keys.reserve(1024);
}

// Sorting may still follow this, as fit reserves whatever a list needs.
void RenderScene::freeKeys() {
    light_keys = Vector<LightKey>();
    light_pointers = Vector<LightKey *>();
    prob_keys = Vector<float>();
    surface_keys = Vector<SurfaceKey>();
    transparent_keys = Vector<TransparentKey>();
    decal_keys = Vector<DecalKey>();
}

void RenderScene::sortLights(Vector<Light *> &lights) {
    int n = lights.size();
    if (n < 2)
        return;
    RenderSceneHost *host = RenderSceneHost::get();
    // Both buffers get their full size before the loop takes addresses; growing light_keys
    // afterwards could leave the pointers dangling.
    fit(light_keys, n);
    fit(light_pointers, n);
    for (int i = 0; i < n; i++) {
        Node *node = host->getNode(lights[i]);
        BoundSphere bs = host->getWorldBoundSphere(node);
        light_keys[i] = {host->getType(node), host->getLightMask(lights[i]),
                         vec4(bs.getCenter(), bs.getRadius()), bs.getRadius(), lights[i]};
        light_pointers[i] = &light_keys[i];
    }
    quick_sort(light_pointers.get(), n, less_light);
    // Spot lights of one mask are drawn in batches of up to 4: each is preceded by up to three
    // partners, the overlapping or nearest ones first.
    lights.clear();
    // The size is read anew each round because taking partners shortens the array. They are
    // removed only from behind p, so p keeps its place and no light is added twice.
    for (int p = 0; p < light_pointers.size(); p++) {
        LightKey *q = light_pointers[p];
        for (int k = 0; k < 3 && q->type == Node::LIGHT_SPOT; k++) {
            // The search is always from q, not from the last partner. Five mutually overlapping
            // spots A to E of one mask, sorted in that order, come out as B, C, D, A, E.
            int partner = find_partner(light_pointers, p);
            if (partner == -1)
                break;
            lights.append(light_pointers[partner]->light);
            light_pointers.remove(partner, 1);
        }
        lights.append(q->light);
    }
}

void RenderScene::sortLightProbs(Vector<LightProb *> &probs) {
    int n = probs.size();
    if (n < 2)
        return;
    RenderSceneHost *host = RenderSceneHost::get();
    fit(prob_keys, n);
    for (int i = 0; i < n; i++) {
        vec3 radius = host->getLightProbRadius(probs[i]);
        // Probes with the larger sum of half extents come first: (1, 2, 3) gives 6 and precedes
        // (2, 2, 1) with 5.
        prob_keys[i] = radius.x + radius.y + radius.z;
    }
    quick_sort(prob_keys.get(), probs.get(), n, [](float x, float y) { return x > y; });
}

void RenderScene::sortSurfaces(Vector<RenderSurface *> &list, int pass) {
    int n = list.size();
    if (n < 2)
        return;
    fit(surface_keys, n);
    for (int i = 0; i < n; i++) {
        RenderSurface *s = list[i];
        Shader *shader = s->material != nullptr ? s->getShader(pass) : nullptr;
        // Under equal material keys, the group brings the same surface of the same resource
        // together: resource 3, surface 5 gives 0x30005.
        surface_keys[i] = {material_key(s->material, shader),
                           (s->resource << 16) | (s->surface & 0xffff)};
    }
    quick_sort(surface_keys.get(), list.get(), n, less_surface);
}

void RenderScene::sortTransparentSurfaces(Vector<RenderSurface *> &list, const vec3 &camera) {
    int n = list.size();
    if (n < 2)
        return;
    RenderSceneHost *host = RenderSceneHost::get();
    fit(transparent_keys, n);
    for (int i = 0; i < n; i++) {
        RenderSurface *s = list[i];
        TransparentKey &key = transparent_keys[i];
        // The object's and the material's orders are added, so either can move a surface ahead of
        // or behind others whatever their distances.
        key.order = host->getTransparentOrder(s->object, camera, s->surface) +
                    (s->material != nullptr ? s->material->getOrder() : 0);
        key.group = host->getTransparentGroup(s->object, camera, s->surface);
        key.distance = host->getSurfaceBoxDistance(s->object, camera, s->surface);
        key.blended = s->material != nullptr && s->material->getBlendDestFunc() !=
                                                    Material::BLEND_ONE;
    }
    quick_sort(transparent_keys.get(), list.get(), n, less_transparent);
}

void RenderScene::sortDecals(Vector<ObjectDecal *> &list, int pass) {
    int n = list.size();
    if (n < 2)
        return;
    RenderSceneHost *host = RenderSceneHost::get();
    // Read once, so that all ages are measured from the same moment.
    float time = RenderHost::get()->getGameTime();
    fit(decal_keys, n);
    for (int i = 0; i < n; i++) {
        ObjectDecal *decal = list[i];
        // This also leaves each piece's shader cache set to this pass.
        Shader *shader = host->getDecalShader(decal, pass);
        // At game time 10, a piece begun at 4 has age 6 and precedes one begun at 9 with age 1, so
        // among pieces of equal key and object the newer come later.
        decal_keys[i] = {material_key(host->getDecalMaterial(decal), shader),
                         host->getDecalObjectID(decal), time - host->getDecalInitTime(decal)};
    }
    quick_sort(decal_keys.get(), list.get(), n, less_decal);
}
