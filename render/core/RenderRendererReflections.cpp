// Dynamic reflections: the surfaces of a view whose materials show a planar or a cube
// reflection, the mirrored and cube views of the world rendered for them into pooled textures,
// and the records that the shaders read back.

#include "render/core/RenderRenderer.h"

#include "corelib/Log.h"
#include "corelib/Map.h"
#include "corelib/String.h"
#include "math/Projection.h"
#include "math/Transform.h"
#include "objects/RenderSurface.h"
#include "render/core/Material.h"
#include "render/core/Render.h"
#include "render/core/RenderPost.h"
#include "render/core/RenderScene.h"
#include "render/core/RenderSceneHost.h"
#include "render/core/RenderState.h"
#include "render/core/VisualizerOff.h"
#include "render/resources/Texture.h"
#include "render/resources/TextureRender.h"
#include "world/Node.h"

#include <utility>

namespace {

// The entries both kinds read sit at the same places; the last state and the parameters after
// the mask are the kind's own.
enum {
    STATE_SIZE = 0,
    STATE_SHARED,
    STATE_SHADOW,
    STATE_KIND,
    NUM_REFLECTION_STATES,
};

enum {
    PARAMETER_MASK = 0,
    PARAMETER_PLANE = 1,
    PARAMETER_ZNEAR = 1,
    PARAMETER_ZFAR,
    PARAMETER_OFFSET,
    NUM_REFLECTION_PARAMETERS,
};

struct ReflectionNames {
    const char *function;
    const char *texture;
    int type;
    const char *states[NUM_REFLECTION_STATES];
    const char *parameters[NUM_REFLECTION_PARAMETERS];
};

const ReflectionNames REFLECTION_NAMES[2] = {
    {"render_reflections_2d",
     "2d texture",
     Material::TEXTURE_REFLECTION_2D,
     {"reflection_size", "reflection_shared", "reflection_shadow", "reflection_two_sided"},
     {"reflection_mask", "reflection_plane", nullptr, nullptr}},
    {"render_reflections_cube",
     "cube texture",
     Material::TEXTURE_REFLECTION_CUBE,
     {"reflection_size", "reflection_shared", "reflection_shadow", "reflection_update"},
     {"reflection_mask", "reflection_znear", "reflection_zfar", "reflection_offset"}},
};

// Below this many nodes the excluded list of a reflection view never grows.
constexpr int REFLECTION_EXCLUDED_NODES = 128;

int find_visible_texture(Material *material, int type) {
    for (int i = 0; i < material->getNumTextures(); i++) {
        if (material->getTextureType(i) == type && !material->isTextureHidden(i))
            return i;
    }
    return -1;
}

float camera_distance(const BoundSphere &bs, const vec4 &camera) {
    return length(bs.getCenter() - vec3(camera.x, camera.y, camera.z)) - bs.getRadius();
}

// The object was hidden by its last occlusion query.
int is_query_hidden(Render *render, RenderSceneHost *host, Object *object) {
    return host->isQuery(object) && host->isQueryRenderable(object) &&
           render->hasQueryResult(object) && render->getQueryResult(object) == 0;
}

float plane_side(const vec4 &plane, const vec4 &point) {
    return plane.x * point.x + plane.y * point.y + plane.z * point.z + plane.w;
}

} // namespace

// The maps of one pass call, empty at its start.
struct RenderRenderer::ReflectionPass {
    ReflectionPass() { excluded.reserve(REFLECTION_EXCLUDED_NODES); }

    // The key object of a shared reflection and the texture rendered for it.
    Map<Node *, Texture *> shared;
    // Every cube texture handed out in this call.
    Map<Texture *> used;
    Vector<Node *> excluded;
};

// What a reflection surface's inherited material holds, found by exact name.
struct RenderRenderer::ReflectionSetup {
    int value(int num) const { return material->getStateValue(states[num]); }
    const vec4 &parameter(int num) const { return material->getParameterValue(parameters[num]); }
    int mask() const {
        const char *text = material->getParameterExpression(parameters[PARAMETER_MASK]);
        return text != nullptr ? String::atoi(text) : 0;
    }

    Material *material = nullptr;
    // The object the reflection belongs to, and whether its hierarchy shares it.
    Node *key = nullptr;
    int shared = 0;
    int states[NUM_REFLECTION_STATES] = {};
    int parameters[NUM_REFLECTION_PARAMETERS] = {};
    int texture = -1;
};

int RenderRenderer::get_reflection_size(const BoundSphere &sphere, int size) const {
    float radius = sphere.getRadius();
    float distance = camera_distance(sphere, camera_position);
    while (16.0f * radius < distance && size > 32) {
        size /= 2;
        distance *= 0.5f;
    }
    int divisor = 1;
    if (render->getTextures() == 0)
        divisor = 4;
    else if (render->getTextures() == 1)
        divisor = 2;
    return size / divisor > 32 ? size / divisor : size;
}

void RenderRenderer::renderReflections(RenderScene *s) {
    reflection_2d_surfaces.clear();
    reflection_cube_surfaces.clear();
    RenderSceneHost *host = RenderSceneHost::get();
    for (Vector<RenderSurface *> *list : {&s->opaqueSurfaces, &s->transparentSurfaces}) {
        for (RenderSurface *surface : *list) {
            int flags = surface->material != nullptr ? surface->material->getFlags() : 0;
            if ((flags & (Material::FLAG_REFLECTION_2D | Material::FLAG_REFLECTION_CUBE)) == 0 ||
                is_query_hidden(render, host, surface->object))
                continue;
            if (flags & Material::FLAG_REFLECTION_2D)
                reflection_2d_surfaces.append(surface);
            if (flags & Material::FLAG_REFLECTION_CUBE)
                reflection_cube_surfaces.append(surface);
        }
    }
    if (reflection_2d_surfaces.size() == 0 && reflection_cube_surfaces.size() == 0)
        return;
    // The reflection views walk the sectors through their own portals.
    for (Node *sector : s->sectors)
        host->saveSectorPortals(sector);
    reflection_flag = 1;
    render_reflections_2d(reflection_2d_surfaces);
    render_reflections_cube(reflection_cube_surfaces);
    reflection_flag = 0;
    for (Node *sector : s->sectors)
        host->restoreSectorPortals(sector);
}

// Incrementally updated cubes whose record stays valid keep their textures for the next view.
void RenderRenderer::releaseReflections() {
    for (RenderSurface *surface : reflection_2d_surfaces) {
        render->releaseTexture(surface->material->getReflectionTexture2D());
        surface->material->setReflectionTexture2D(nullptr);
    }
    reflection_2d_surfaces.clear();
    for (RenderSurface *surface : reflection_cube_surfaces) {
        Texture *texture = surface->material->getReflectionTextureCube();
        if (render->isReflectionValid(texture))
            continue;
        render->removeReflection(texture);
        surface->material->setReflectionTextureCube(nullptr);
    }
    reflection_cube_surfaces.clear();
}

void RenderRenderer::render_reflections_2d(Vector<RenderSurface *> &surfaces) {
    ReflectionPass pass;
    for (RenderSurface *surface : surfaces)
        render_reflection_2d(surface, pass);
}

void RenderRenderer::render_reflections_cube(Vector<RenderSurface *> &surfaces) {
    ReflectionPass pass;
    for (RenderSurface *surface : surfaces)
        render_reflection_cube(surface, pass);
}

/* Both passes work on the surface's own inherited material, so that two surfaces of one library
 * material get reflections of their own; it becomes the record's material.
 */
int RenderRenderer::find_reflection_setup(RenderSurface *surface, ReflectionSetup &setup,
                                          int cube) {
    const ReflectionNames &names = REFLECTION_NAMES[cube];
    Material *m =
        RenderSceneHost::get()->getSurfaceMaterialInherit(surface->object, surface->surface);
    if (m == nullptr)
        return 0;
    surface->material = m;
    setup.material = m;
    const char *missing = nullptr;
    for (int i = 0; i < NUM_REFLECTION_STATES; i++) {
        setup.states[i] = m->findState(names.states[i]);
        if (setup.states[i] == -1)
            missing = "states";
    }
    for (int i = 0; i < NUM_REFLECTION_PARAMETERS && missing == nullptr; i++) {
        setup.parameters[i] =
            names.parameters[i] != nullptr ? m->findParameter(names.parameters[i]) : 0;
        if (setup.parameters[i] == -1)
            missing = "parameters";
    }
    if (missing == nullptr) {
        setup.texture = find_visible_texture(m, names.type);
        if (setup.texture == -1)
            missing = names.texture;
    }
    if (missing == nullptr) {
        setup.shared = setup.value(STATE_SHARED);
        setup.key = get_reflection_key(surface->object, setup.shared);
        return 1;
    }
    const char *name = m->getName();
    Log::error("RenderRenderer::%s(): can't find reflection %s in \"%s\" material\n",
               names.function, missing, name != nullptr ? name : "");
    return 0;
}

// A shared reflection belongs to the topmost object of the hierarchy that the object is in.
Node *RenderRenderer::get_reflection_key(Object *object, int shared) const {
    RenderSceneHost *host = RenderSceneHost::get();
    Node *key = host->getNode(object);
    if (!shared)
        return key;
    for (Node *parent = host->getParent(key); parent != nullptr; parent = host->getParent(parent)) {
        int type = host->getType(parent);
        if (type < Node::OBJECT_DUMMY || type > Node::OBJECT_SKY)
            break;
        key = parent;
    }
    return key;
}

int RenderRenderer::is_reflection_far(const BoundSphere &sphere) const {
    return render->getReflectionDistance() * render->getDistanceScale() <
           camera_distance(sphere, camera_position);
}

// A shared reflection leaves the whole hierarchy out of its view, else only the key.
void RenderRenderer::exclude_reflection_key(ReflectionPass &pass, Node *key, int shared,
                                            Texture *texture) {
    pass.excluded.clear();
    if (!shared) {
        pass.excluded.append(key);
        return;
    }
    Vector<Node *> hierarchy;
    RenderSceneHost::get()->getHierarchy(key, hierarchy);
    pass.excluded.append(hierarchy);
    pass.shared.append(key)->data = texture;
}

// One view of the world into the bound target; invert: the view mirrors the winding.
void RenderRenderer::render_reflection_view(TextureRender *target, const ReflectionPass &pass,
                                            int mask, int shadows, int invert) {
    {
        VisualizerOff visualizer_off(1);
        int old_mask = viewport_mask;
        viewport_mask = reflection_mask & mask;
        node_scene->intersection(view.frustum, &view.occluder, pass.excluded);
        if (invert)
            state->setFrontFace(RenderState::FRONT_INVERT);
        renderScene(node_scene, nullptr, nullptr, shadows);
        if (invert)
            state->setFrontFace(RenderState::FRONT_INVERT);
        render->addReflections(1);
        viewport_mask = old_mask;
    }
    flush_target(target);
}

/* The planar reflection: the view mirrored in the plane, its near plane moved onto the mirror
 * so that nothing behind the mirror shows. The frustum keeps the symmetric projection; only
 * the reference projection that the shaders receive is oblique.
 */
void RenderRenderer::render_reflection_2d(RenderSurface *surface, ReflectionPass &pass) {
    ReflectionSetup setup;
    if (!find_reflection_setup(surface, setup, 0))
        return;
    Material *m = setup.material;
    int shared = setup.shared;
    Node *key = setup.key;
    if (shared) {
        if (auto *node = pass.shared.find(key)) {
            m->setReflectionTexture2D(node->data);
            return;
        }
    }
    RenderSceneHost *host = RenderSceneHost::get();
    vec4 camera = camera_position;
    mat4 iworld;
    inverse(iworld, host->getWorldTransform(key));
    const vec4 &local = setup.parameter(PARAMETER_PLANE);
    vec4 plane = vec4(-local.x, -local.y, -local.z, -local.w) * iworld;
    if (is_reflection_far(host->getWorldBoundSphere(key)) ||
        (setup.value(STATE_KIND) == 0 && plane_side(plane, camera) > 0.0f)) {
        m->setReflectionTexture2D(nullptr);
        return;
    }
    int size =
        get_reflection_size(host->getSurfaceWorldBoundSphere(surface->object, surface->surface),
                            get_material_size(m, setup.states[STATE_SIZE]));
    Texture *texture = render->getTextureReflection2D(size);
    m->setReflectionTexture2D(texture);
    if (texture == nullptr)
        return;
    Vector<Material *> posts;
    parsePostMaterials(m->getTextureMaterials(setup.texture), posts);
    Texture *partner = posts.size() > 0 ? render->getTextureReflection2D(size) : nullptr;
    exclude_reflection_key(pass, key, shared, texture);
    TextureRender *target = render->getTextureRenderReflection2D(texture);
    // The last post pass writes the material's texture.
    Texture *x = texture;
    Texture *y = partner;
    if (posts.size() % 2)
        std::swap(x, y);
    attach_target(target, 0, x);
    pushView();
    enable_target(target);
    state->restore();
    setProjection(symmetricProjection(view.projection));
    mat4 mirror = reflect(plane);
    render->setReflectionMatrix(texture, translate(0.5f, 0.5f, 0.5f) * scale(0.5f, 0.5f, 0.5f) *
                                             view.projection * view.modelview * mirror *
                                             view.imodelview);
    // Only a two-sided mirror seen from behind gets here.
    if (plane_side(plane, camera) > 0.0f)
        plane = -plane;
    int flipped = texture->isFlipped();
    mat4 flip = flipped ? scale(1.0f, -1.0f, 1.0f) : mat4_identity;
    mat4 reference = obliqueProjection(view.projection, plane * (view.imodelview * flip));
    setModelview(flip * view.modelview * mirror);
    view.reference_projection = reference;
    render_reflection_view(target, pass, setup.mask(), setup.value(STATE_SHADOW), !flipped);
    for (Material *material : posts) {
        state->clearTextures();
        attach_target(target, 0, y);
        post->renderMaterial(material, "color", x);
        flush_target(target);
        std::swap(x, y);
    }
    render->releaseTexture(partner);
    disable_target(target);
    popView();
    render->releaseTextureRender(target);
}

/* The cube reflection: six square 90-degree views around the centre. With an update rate the
 * texture stays with the material and each view renders the next faces of it.
 */
void RenderRenderer::render_reflection_cube(RenderSurface *surface, ReflectionPass &pass) {
    ReflectionSetup setup;
    if (!find_reflection_setup(surface, setup, 1))
        return;
    Material *m = setup.material;
    int shared = setup.shared;
    Node *key = setup.key;
    Texture *current = m->getReflectionTextureCube();
    if (shared) {
        if (auto *node = pass.shared.find(key)) {
            if (current != nullptr && current != node->data)
                render->setReflectionState(current, -1);
            m->setReflectionTextureCube(node->data);
            return;
        }
    } else if (current != nullptr && pass.shared.find_data(current) != pass.shared.end()) {
        // Another object's shared reflection had taken it.
        m->setReflectionTextureCube(nullptr);
    }
    RenderSceneHost *host = RenderSceneHost::get();
    BoundSphere sphere = host->getWorldBoundSphere(key);
    if (is_reflection_far(sphere)) {
        m->setReflectionTextureCube(nullptr);
        return;
    }
    int size = get_reflection_size(sphere, get_material_size(m, setup.states[STATE_SIZE]));
    int update = setup.value(STATE_KIND);
    int first = 0;
    int count = 6;
    choose_reflection_cube(pass, m, size, update, first, count);
    Texture *texture = m->getReflectionTextureCube();
    if (texture == nullptr)
        return;
    Vector<Material *> posts;
    parsePostMaterials(m->getTextureMaterials(setup.texture), posts);
    Texture *partner = get_reflection_partner(pass, texture, size, update, posts.size());
    exclude_reflection_key(pass, key, shared, texture);
    pass.used.append(texture);
    TextureRender *target = render->getTextureRenderReflectionCube(texture);
    Texture *x = texture;
    Texture *y = partner;
    if (posts.size() % 2)
        std::swap(x, y);
    attach_target(target, 0, x);
    const vec4 &offset = setup.parameter(PARAMETER_OFFSET);
    vec3 centre = host->getWorldTransform(key) * vec3(offset.x, offset.y, offset.z);
    render->setReflectionVector(texture, vec4(centre, 1.0f));
    render->setReflectionWeight(texture, sphere.getRadius());
    pushView();
    enable_target(target);
    state->restore();
    float znear = setup.parameter(PARAMETER_ZNEAR).x;
    float zfar = setup.parameter(PARAMETER_ZFAR).x;
    if (znear < 0.0f)
        znear = view.znear;
    if (zfar < 0.0f)
        zfar = view.zfar;
    setProjection(frustum(-znear, znear, -znear, znear, znear, zfar));
    int flipped = texture->isFlipped();
    mat4 flip = flipped ? scale(1.0f, -1.0f, 1.0f) : mat4_identity;
    for (int k = 0; k < count && target != nullptr; k++) {
        target->setLayer((first + k) % 6);
        setModelview(flip * cubeTransform(target->getLayer()) * translate(-centre));
        render_reflection_view(target, pass, setup.mask(), setup.value(STATE_SHADOW), flipped);
    }
    for (Material *material : posts) {
        state->clearTextures();
        attach_target(target, 0, y);
        for (int k = 0; k < count && target != nullptr; k++) {
            target->setLayer((first + k) % 6);
            post->renderPostMaterialCube(material, target->getLayer(), "color", x);
        }
        flush_target(target);
        std::swap(x, y);
    }
    if (update == 0)
        render->releaseTexture(partner);
    disable_target(target);
    popView();
    render->releaseTextureRender(target);
}

/* Keeps the material's cube texture and renders its next faces, or gives the material a new
 * one whose six faces all render. Without an update rate no state is stored: the record stays
 * invalid and releaseReflections hands the texture back at the end of the view.
 */
void RenderRenderer::choose_reflection_cube(ReflectionPass &pass, Material *m, int size, int update,
                                            int &first, int &count) {
    Texture *texture = m->getReflectionTextureCube();
    int used = texture != nullptr && pass.used.contains(texture);
    if (update != 0 && texture != nullptr && texture->getWidth() == size &&
        render->isReflectionValid(texture) && !used) {
        first = render->getReflectionState(texture);
        count = update < 1 ? 1 : (update < 6 ? update : 6);
        render->setReflectionState(texture, (first + count) % 6);
        return;
    }
    if (texture != nullptr && !used)
        render->removeReflection(texture);
    texture = render->getTextureReflectionCube(size);
    m->setReflectionTextureCube(texture);
    if (update != 0 && texture != nullptr)
        render->setReflectionState(texture, 0);
    first = 0;
    count = 6;
}

// The ping-pong partner of the post passes: kept in the record of an updated cube, a
// temporary otherwise.
Texture *RenderRenderer::get_reflection_partner(ReflectionPass &pass, Texture *texture, int size,
                                                int update, int posts) {
    if (posts == 0) {
        if (update != 0 && render->getReflectionTexture(texture) != nullptr)
            render->setReflectionTexture(texture, nullptr);
        return nullptr;
    }
    if (update == 0)
        return render->getTextureReflectionCube(size);
    Texture *partner = render->getReflectionTexture(texture);
    if (partner == nullptr || partner->getWidth() != size || pass.used.contains(texture)) {
        partner = render->getTextureReflectionCube(size);
        render->setReflectionTexture(texture, partner);
    }
    return partner;
}
