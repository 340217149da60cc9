/* RenderLights: the light passes of a view (deferred and forward lights, shadows, probes).
 *
 * Each light is first set up (RenderLights.cpp): its shader inputs go into the light parameter
 * block, its volume into the camera-space and world-space bounds, and its screen rectangle into
 * the renderer's light scissor, narrowed by the portals of the light's sector. Up to four spot
 * lights share one setup; the unused slots hold black lights of radius 1. A world light has no
 * rectangle; its block carries the four splits of its shadow atlas.
 *
 * The deferred pass (RenderLightsDeferred.cpp) adds every deferred light of the scene to the
 * bound light texture with one additive full-screen triangle of a built-in material
 * ("render_light_spot", "render_light_omni", "render_light_proj", "render_light_world"),
 * limited to the light's rectangle when render_use_scissors is on. Omni, projected and world
 * lights render their shadow maps first when the view, the render and the light allow it, and
 * draw with the material's shadowed shader when they have a map, else with its plain one. The
 * scene's main world light had its maps rendered before the view: it never renders them here.
 *
 * The shader parameters (RenderLightsParameters.cpp) turn the block and the current material's
 * lighting parameters into the "s_light_" and "s_material_" parameters of the current shader,
 * each through its own cache slot; a parameter the shader lacks is skipped.
 *
 * The shadow maps (RenderLightsShadows.cpp) are drawn into depth (and translucent colour)
 * textures taken from the render's pools and attached to the light; a light's previous map goes
 * back to its pool first. A projected light draws one view of its casters, a world light one
 * view per split into the quadrants of an atlas.
 *
 * The caster gathering (RenderLightsShadowCasters.cpp) collects the surfaces that may cast into
 * the view: those met by an omni or projected light's volume, and a world light's casters
 * outside sectors, each listed in the splits whose rectangles it meets up to the first split
 * that holds it with room for twice its radius. The objects found are queued for the world's
 * update even when unseen. The maps are kept for the view when a transparent or decal receiver
 * in view needs them later.
 *
 * An omni light draws six faces around its shadow origin (RenderLightsShadowOmni.cpp): into a
 * depth cube, or into a 3 x 2 atlas of one 2D texture where the back end has no texture arrays;
 * faces outside the camera's frustum are skipped, and a face masked off by the light is left
 * cleared. The casters of a map are sorted by material and drawn by their objects with the
 * shadow pass, translucent ones with the translucent pass on both sides
 * (RenderLightsShadowSurfaces.cpp).
 *
 * The light probes (RenderLightsProbs.cpp) light the deferred buffers tile by tile: the screen
 * is cut into 8 x 6 tiles, each drawn as one additive quad of "render_light_prob" per batch of
 * up to 16 probes, nearest first, that meet the tile's view volume. A forward surface instead
 * takes the probes at its bounds blended into the block's environment, larger probes first.
 *
 * The forward passes (RenderLightsForward.cpp) draw every visible surface that a light not in
 * the deferred buffer reaches once more with its material's shader for that light's pass, the
 * material's blend adding it to the colour target; up to four spot lights share one redraw.
 * Surfaces that receive the light's shadows are drawn apart from those that do not, and a map is
 * rendered only when a receiver or a later pass needs it. Transparent surfaces are lit by every
 * visible light with the maps kept by the opaque or deferred pass, and decal pieces by every
 * visible light, whatever its rectangle, with the maps the light holds.
 *
 * Rules of use: one per render object, created by the back end's render constructor after the
 * render state and the frame driver; init runs once the post effects exist. Main thread only.
 * The block holds the last light set up until the next setup; fields a setup does not write keep
 * the previous light's values. A missing built-in material is logged once (BuiltinMaterials)
 * and its lights are skipped.
 */

#pragma once

#include "corelib/Vector.h"
#include "math/BoundBox.h"
#include "math/BoundFrustum.h"
#include "math/BoundSphere.h"
#include "math/Mat4.h"
#include "math/Vec4.h"
#include "objects/RenderSurface.h"
#include "render/core/BuiltinMaterials.h"
#include "render/core/LightScissor.h"

class Light;
class LightProb;
class Material;
class Node;
class Object;
class ObjectDecal;
class Render;
class RenderPost;
class RenderRenderer;
class RenderScene;
class RenderSceneHost;
class RenderState;
class Shader;
class Texture;
class TextureRender;
struct RenderDeferredTextures;
struct RenderLightSource;

class alignas(16) RenderLights {
public:
    enum {
        NUM_BATCH_LIGHTS = 4,
        NUM_SPLITS = 4,
        NUM_ENVIRONMENT = 9,
        RESERVED_ENTRIES = 1024,
    };

    // The shader inputs of the last light set up.
    struct LightParameters {
        mat4 transform;
        mat4 itransform;
        mat4 projection;
        vec4 position[NUM_BATCH_LIGHTS];
        vec4 direction;
        vec4 color[NUM_BATCH_LIGHTS];
        vec4 radius;
        vec4 attenuation;
        float diffuse[NUM_BATCH_LIGHTS];
        float power[NUM_BATCH_LIGHTS];
        float specular[NUM_BATCH_LIGHTS];
        vec4 environment[NUM_ENVIRONMENT];
        vec4 shadow_offset;
        vec4 shadow_offsets[NUM_SPLITS];
        float shadow_radius;
        float shadow_ambient;
        float shadow_softness;
        float shadow_bias;
        float shadow_slope;
        float translucent_bias;
        float depth_range[2];
        mat4 shadow_projections[NUM_SPLITS];
    };

    explicit RenderLights(Render *render);
    virtual ~RenderLights();
    RenderLights(const RenderLights &) = delete;
    RenderLights &operator=(const RenderLights &) = delete;

    // Takes the post effects from the render object.
    virtual void init();
    // Releases the back end's own GPU objects (device lost); nothing in the base.
    virtual void reset();

    // Shadow maps: of every light of the scene (shared by both eyes), or of the world lights.
    virtual void renderShadows(RenderScene *scene, const Vector<Node *> &excluded);
    virtual void renderWorldShadows(RenderScene *scene, const Vector<Node *> &excluded);
    // The light probes into the deferred light texture.
    virtual void renderLightProbs(const RenderDeferredTextures *deferred,
                                  const Vector<Node *> &excluded);
    // The deferred lights into the light texture of the deferred buffers, which is bound.
    virtual void renderDeferred(RenderScene *scene, const RenderDeferredTextures *deferred,
                                const Vector<Node *> &excluded, int shadows);
    // The forward light passes of the opaque and transparent surfaces and of the decals.
    virtual void renderOpacity(RenderScene *scene, Vector<RenderSurface *> &surfaces,
                               const Vector<Node *> &excluded, int shadows);
    virtual void renderTransparent(RenderScene *scene, Vector<RenderSurface *> &surfaces,
                                   const Vector<Node *> &excluded);
    virtual void renderDecals(RenderScene *scene, Vector<ObjectDecal *> &decals);

    /* Between these an omni, projected or world light set up again for the same pass, from the
     * same view and light transform, with the same block and scissor before it, takes the block,
     * volumes, scissor and answer that its first setup left, which is what the setup would
     * compute again. The lights must not change in between otherwise: the transparent batches
     * of one view set every light up again for each batch.
     */
    void beginKeptSetups();
    void endKeptSetups();

    // The light block and the current material into the current shader.
    virtual void setShaderLightParameters(int pass);
    virtual void setShaderShadowParameters();
    virtual void setShaderMaterialLightParameters(int pass);

    // Shadow map drawing of a caster list, of a light's faces and of a world light's splits.
    virtual void render_shadow_surfaces(Light *light, Vector<RenderSurface *> &list);
    virtual void render_translucent_surfaces(Light *light, Vector<RenderSurface *> &list);
    virtual void render_shadow_omni(Light *light, Vector<RenderSurface *> &casters);
    virtual void render_shadow_proj(Light *light, Vector<RenderSurface *> &casters);
    virtual void render_shadow_world(Light *light, Vector<RenderSurface *> *splits);
    // The probe weighting of a forward surface; 1 when the surface is lit by probes.
    virtual int set_light_prob_surface(RenderSurface *surface);

    // The light setups; 0 when the light is culled or covers no pixel.
    virtual int set_light_spot(Light *const *lights, int num);
    virtual int set_light_omni(Light *light);
    virtual int set_light_proj(Light *light);
    virtual int set_light_world(Light *light);

    // Shadow caster gathering (1: keep the maps with the light) and the whole shadow step.
    virtual int intersection_shadow_omni(Light *light, const Vector<Node *> &excluded);
    virtual int intersection_shadow_proj(Light *light, const Vector<Node *> &excluded);
    virtual int intersection_shadow_world(Light *light, const Vector<Node *> &excluded);
    virtual void shadow_omni(Light *light, const Vector<Node *> &excluded);
    virtual void shadow_proj(Light *light, const Vector<Node *> &excluded);
    virtual void shadow_world(Light *light, const Vector<Node *> &excluded);
    // One screen tile, in normalised device coordinates, with its probes' entries.
    virtual void render_light_prob_rect(float x0, float y0, float x1, float y1,
                                        const Vector<vec4> &entries);

    // The full-screen draw of one deferred light, and the deferred lights of each kind.
    virtual void render_light_pass(int pass, Material *material, Shader *shader,
                                   const RenderDeferredTextures *deferred);
    virtual void render_deferred_spot(Light *const *lights, int num, Material *material,
                                      Shader *shader, const RenderDeferredTextures *deferred);
    virtual void render_deferred_omni(Light *light, Material *material, Shader *shadow_shader,
                                      Shader *shader, const RenderDeferredTextures *deferred,
                                      const Vector<Node *> &excluded, int shadows);
    virtual void render_deferred_proj(Light *light, Material *material, Shader *shadow_shader,
                                      Shader *shader, const RenderDeferredTextures *deferred,
                                      const Vector<Node *> &excluded, int shadows);
    virtual void render_deferred_world(Light *light, Material *material, Shader *shadow_shader,
                                       Shader *shader, const RenderDeferredTextures *deferred,
                                       const Vector<Node *> &excluded, int shadows);

    // Forward drawing of surface and decal lists, split by shadow reception.
    virtual void render_surfaces(Vector<RenderSurface *> &list, int pass);
    virtual void render_shadow_receivers(Light *light, Vector<RenderSurface *> &list, int pass);
    virtual void render_shadow_nonreceivers(Light *light, Vector<RenderSurface *> &list, int pass);
    virtual void render_light_prob_surfaces(Vector<RenderSurface *> &surfaces, int opacity);
    // The forward light passes of each kind.
    virtual void render_forward_spot(Light *const *lights, int num,
                                     Vector<RenderSurface *> &surfaces, int opacity);
    virtual void render_forward_omni(Light *light, Vector<RenderSurface *> &surfaces,
                                     const Vector<Node *> &excluded, int opacity, int shadows);
    virtual void render_forward_proj(Light *light, Vector<RenderSurface *> &surfaces,
                                     const Vector<Node *> &excluded, int opacity, int shadows);
    virtual void render_forward_world(Light *light, Vector<RenderSurface *> &surfaces,
                                      const Vector<Node *> &excluded, int opacity, int shadows);
    virtual void render_decals(Vector<ObjectDecal *> &list, int pass);
    virtual void render_shadow_decals(Light *light, Vector<ObjectDecal *> &list, int pass);
    virtual void render_shadow_nondecals(Light *light, Vector<ObjectDecal *> &list, int pass);

    // The built-in material of that name; null when missing, which is logged once.
    Material *get_material(const char *name);
    // The light of a material preview: a point light of the radius at the position.
    void setPreviewLight(const vec4 &color, const vec3 &position, float radius);

    const LightParameters &getLightParameters() const { return parameters; }

    // The map size of a light whose world sphere is the one given: halved while the sphere's
    // surface lies farther than twice its radius, the distance halving too, never below 16.
    int get_shadow_size(const BoundSphere &sphere, int size) const;

    // 1 / sqrt(a), with a vanishing a (an attenuation, a squared length) kept finite.
    static float inverse_root(float a);
    // A light's (diffuse, specular, power) scaled by the material's lighting terms.
    static vec3 get_material_shading(Material *material, const vec3 &light);
    // The anisotropy's rotation: approximate sine and cosine of an angle in degrees.
    static void get_anisotropy_rotation(float angle, float &s, float &c);

    // Entries of one probe: centre (w: squared reach), inverse attenuation, nine coefficients
    // with the axes.
    static constexpr int PROB_ENTRIES = 11;

protected:
    Render *render;
    RenderState *state;
    RenderRenderer *renderer;
    RenderPost *post = nullptr;
    int viewport_mask = -1;

    // Shadow casters and the surface and decal lists of the light being drawn.
    Vector<unsigned char> caster_flags;
    Vector<Object *> caster_objects;
    Vector<RenderSurface> caster_records;
    Vector<RenderSurface *> split_casters[NUM_SPLITS];
    Vector<RenderSurface *> two_sided_surfaces;
    Vector<RenderSurface *> shadow_surfaces;
    Vector<RenderSurface *> translucent_surfaces;
    Vector<RenderSurface *> lit_surfaces;
    Vector<RenderSurface *> receiver_surfaces;
    Vector<RenderSurface *> nonreceiver_surfaces;
    Vector<ObjectDecal *> lit_decals;
    Vector<ObjectDecal *> receiver_decals;
    Vector<ObjectDecal *> nonreceiver_decals;

    // The light's volume in camera space and in world space; the spheres are a spot batch's.
    struct LightVolume {
        BoundBox box;
        BoundSphere sphere;
        BoundFrustum frustum;
        BoundSphere spheres[NUM_BATCH_LIGHTS];
    };
    LightVolume camera_volume;
    LightVolume world_volume;

    LightParameters parameters;

    // The setups kept between beginKeptSetups and endKeptSetups: what each read (beside the
    // light itself) and what it left.
    struct KeptSetup {
        Light *light = nullptr;
        int pass = 0;
        int result = 0;
        mat4 world;
        mat4 modelview;
        mat4 imodelview;
        vec4 camera;
        LightParameters parameters_before;
        LightScissor scissor_before;
        LightParameters parameters;
        LightScissor scissor;
        BoundBox camera_box;
        BoundSphere camera_sphere;
        BoundFrustum camera_frustum;
        BoundBox world_box;
        BoundSphere world_sphere;
        BoundFrustum world_frustum;
    };
    enum { MAX_KEPT_SETUPS = 32 };
    int keep_setups = 0;
    Vector<KeptSetup> kept_setups;

    // Scratch lists of the probe passes: the probes found, a surface's probes and the sort keys,
    // and the entries of one tile.
    Vector<Node *> prob_nodes;
    Vector<LightProb *> prob_list;
    Vector<float> prob_keys;
    Vector<vec4> prob_entries;

    // The depth range that the num entries of a batch reach, on the shader's bounds parameter
    // (location -1: the shader has none).
    void set_light_prob_bounds(int location, const vec4 *batch, int num);
    // The screen quad of one batch, counted in the render's statistics. Its corners' positions
    // move by (dx, dy), its texture coordinates stay the rectangle's corners.
    void render_light_prob_quad(float x0, float y0, float x1, float y1, float dx = 0.0f,
                                float dy = 0.0f);

private:
    // The setups' shared steps (RenderLights.cpp).
    void set_light_common(Light *light, const RenderLightSource &source, int faded);
    void set_light_shadow(Light *light, const RenderLightSource &source);
    void set_shadow_biases(const RenderLightSource &source);
    void set_depth_range();
    void set_local_volumes(Light *light);
    void set_batch_light(Light *const *lights, int num, int i);
    int clip_batch_light(Light *light, const BoundSphere &sphere, float radius, vec4 &rect);
    // Narrows the scissor by the portals of the light's sector; 0 when they cull it. The
    // light's reach is its world sphere, or its world frustum when the sphere is null.
    int clip_portals(Light *light, const BoundSphere *sphere);

    // The deferred pass's steps (RenderLightsDeferred.cpp).
    struct DeferredShaders;
    void get_deferred_shaders(const RenderDeferredTextures *deferred, DeferredShaders &shaders);
    void render_deferred_light(int pass, Light *light, Material *material, Shader *shadow_shader,
                               Shader *shader, const RenderDeferredTextures *deferred,
                               const Vector<Node *> &excluded, int shadows);
    int is_shadowed(int pass, Light *light, int shadows) const;
    int render_light_shadows(int pass, Light *light, const Vector<Node *> &excluded);
    int intersect_light_shadows(int pass, Light *light, const Vector<Node *> &excluded);
    void render_light_maps(int pass, Light *light);
    void release_light_maps(Light *light);
    int set_light_of_pass(int pass, Light *light);
    int compute_light_of_pass(int pass, Light *light);
    void begin_light_view(int scissor);
    void end_light_view(int scissor);
    void show_scissor();
    void set_light_textures(int pass, Light *light, Material *material);

    // The forward passes' steps (RenderLightsForward.cpp).
    struct LightTextures;
    using SpotCount = int (RenderScene::*)(int) const;
    void render_forward_lights(RenderScene *scene, Vector<Light *> &list, SpotCount count,
                               Vector<RenderSurface *> &surfaces, const Vector<Node *> &excluded,
                               int opacity, int shadows);
    void render_forward_light(int pass, Light *light, Vector<RenderSurface *> &surfaces,
                              const Vector<Node *> &excluded, int opacity, int shadows);
    int is_spot_lit(Light *const *lights, int num, RenderSurface *surface) const;
    int is_lit(RenderSceneHost *host, int pass, Light *light, int mask,
               RenderSurface *surface) const;
    void split_receivers(int pass);
    void set_list_state(int opacity, int scissor);
    void end_list_state();
    LightTextures get_light_textures(int pass, Light *light, int receivers) const;
    void render_lit_surfaces(Light *light, Vector<RenderSurface *> &list, int pass,
                             const LightTextures *textures);
    void walk_lit_surfaces(Light *light, Vector<RenderSurface *> &list, int pass,
                           const LightTextures *textures, int two_sided);
    void render_lit_decals(Vector<ObjectDecal *> &list, int pass, const LightTextures *textures);
    static void set_receive_shadow(Vector<RenderSurface *> &list, int pass, int value);
    static void set_decals_receive_shadow(Vector<ObjectDecal *> &list, int pass, int value);
    void render_decal_light(RenderScene *scene, int i, int num, Vector<ObjectDecal *> &decals);

    // The shadow map targets (RenderLightsShadows.cpp).
    void begin_shadow_target(TextureRender *target, int mask);
    void end_shadow_target(TextureRender *target);
    void replace_light_texture(Light *light, Texture *texture, int color);
    void render_casters(Light *light, Vector<RenderSurface *> &list, Texture *target, int depth);
    void split_translucent(const Vector<RenderSurface *> &casters, int translucent);
    int has_translucent_map(const RenderLightSource &source, int casters) const;
    void set_shadow_view(const mat4 &projection, const mat4 &view, Texture *target);
    void set_proj_shadow_view(Light *light, const RenderLightSource &source, Texture *target);
    void set_split_view(const RenderLightSource &source, int split, int size, Texture *target);
    void render_world_translucent(Light *light, const RenderLightSource &source,
                                  Vector<RenderSurface *> *splits, int translucent);

    // The caster gathering (RenderLightsShadowCasters.cpp).
    struct CasterPass;
    void begin_casters(Light *light, CasterPass &pass);
    int intersection_shadow_local(Light *light, const Vector<Node *> &excluded, int projected);
    void gather_casters(CasterPass &pass, const Vector<Node *> &excluded);
    void add_object_casters(CasterPass &pass, Object *object);
    int is_shadow_surface(const CasterPass &pass, Object *object, int surface) const;
    void check_receiver(CasterPass &pass, Object *object, int surface, const BoundSphere &bs,
                        const mat4 &transform) const;
    int is_caster(const CasterPass &pass, Object *object, int surface, const BoundSphere &bs) const;
    void add_caster(Object *object, int surface);
    void set_split_rects(CasterPass &pass, const RenderLightSource &source);
    void assign_splits(const CasterPass &pass);

    // The omni maps (RenderLightsShadowOmni.cpp).
    struct OmniMap;
    int set_caster_flags(const Vector<RenderSurface *> &casters);
    void render_omni_depth(Light *light, const Vector<RenderSurface *> &casters, int size,
                           OmniMap &map);
    void render_omni_translucent(Light *light, const Vector<RenderSurface *> &casters, int size,
                                 OmniMap &map);
    void render_omni_faces(Light *light, const Vector<RenderSurface *> &casters,
                           const OmniMap &map);
    void set_face_view(int face, Texture *texture);
    int is_face_visible(const OmniMap &map) const;
    void begin_omni_face(int face, const OmniMap &map);
    void select_face_casters(const Vector<RenderSurface *> &casters, int face, const OmniMap &map,
                             Vector<RenderSurface *> &list);

    // The caster draws (RenderLightsShadowSurfaces.cpp).
    RenderSurface *render_translucent_run(Light *local, RenderSurface *surface, int collect);

    // The parameter writers (RenderLightsParameters.cpp).
    int find_parameter(int slot, const char *name) const;
    void set_camera_points(int slot, const char *name, const vec4 *points);
    void set_shadow_parameters();
    void set_shadow_offsets();
    void set_shadow_iradius();
    void set_shadow_projections();
    void set_material_shading(Material *material);
    void set_material_phong_rim(Material *material);
    void set_material_anisotropy(Material *material);

    // The probe passes' steps (RenderLightsProbs.cpp).
    struct ProbTiles;
    void set_light_prob_material(Material *material, const RenderDeferredTextures *deferred);
    void get_light_prob_tiles(int flipped, ProbTiles &tiles) const;
    void render_light_prob_tile(const ProbTiles &tiles, int c, int r, const vec3 &camera,
                                const Vector<Node *> &excluded);
    void sort_light_probs(const vec3 &camera);
    void append_light_prob_entries(Node *node);
    float blend_light_probs(const vec3 &point);
    void render_light_prob_surface(RenderSurface *s);

    BuiltinMaterials builtin_materials{"RenderLights::get_material"};
};
