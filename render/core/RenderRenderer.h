/* RenderRenderer: the frame driver that renders one view for the render object.
 *
 * For each view the render object begins the driver, gives it the projection and modelview and
 * calls one entry point: the world from a player (mono or a stereo pair), a view into the
 * caller's target, a single node, a material preview or the procedural textures of materials;
 * then it ends the driver. begin and end bracket the render state: they clear its deferred and
 * screen textures, restore its defaults and unbind every texture.
 *
 * The world, view and node entry points store their masks and flags around the passes of the
 * frame (render_mono, render_stereo, render_node: RenderRendererFrame.cpp). Every entry point is
 * virtual, so a back end's driver (or a test's) can take each one over.
 *
 * The frame (RenderRendererFrame.cpp) runs its passes in a fixed order, each in a profiler
 * section named "RP<pass>: ": the visibility job of the scene, reflections, the deferred
 * buffers, the occlusion queries, the auxiliary, refraction and velocity buffers, the lights
 * and surfaces into the screen buffers, glow, depth of field and HDR, then the composite and
 * the post materials (a comma-separated list of names; the last one draws into the target
 * that was current, the others ping-pong between two screen textures). A stereo frame
 * intersects once with the union of both eye frusta, shares the shadow maps, renders each eye
 * into half of the viewport and combines them with the last post material; without post
 * materials it is the mono frame. render_skip_post_materials draws straight into the target.
 * Every frame texture and target taken from the render's pools is released before the entry
 * point returns.
 *
 * The surface and decal passes (RenderRendererSurfaces.cpp) walk the sorted lists of a pass,
 * set a material's render states once per run of it and let the objects (and decal pieces)
 * draw through RenderSceneHost; the auxiliary, refraction, velocity and deferred-light textures
 * and the visualizer's pass are drawn there too. Reflections and procedural textures are
 * protected hooks (below); the lights and screen effects go to RenderLights and RenderPost. Views of their own
 * (renderView, renderViewStereo, renderNode) draw with the visualizer switched off, and every
 * frame clears what the visualizer queued once it is drawn.
 *
 * The material preview (RenderRendererPreview.cpp) clears the bound target to grey and draws
 * surface 0 of a mesh with the material's mesh shaders: its deferred buffers first, then its
 * ambient pass and its omni light pass, lit by a white point light of radius 100 at the camera
 * that casts no shadow. A material that has neither of the two shows the grey alone; a mesh
 * without surfaces draws nothing.
 *
 * Queries and lookups (RenderRendererQueries.cpp): render_deferred_queries draws the query
 * geometry of the visible objects flagged for queries and drops from the view's surface lists
 * the objects whose oldest pending query found nothing (a frame late, never waiting for the
 * GPU); without the "render_query" material it turns render_use_queries off. The transparent
 * pass draws its surfaces in sorted order in batches of one material setup, batches of
 * downsized materials at half size (blurred for the filter modes) composited back, and
 * post_deferred batches into the deferred buffers again. get_material finds a material by
 * name, get_material_size and get_material_format read a switch state's item as a size word
 * ("width", "half_height", a number...) or an image format word ("rgba8"...); unknown words
 * are logged and give 0 and RGBA16F.
 *
 * Camera state, which objects and lights read while a pass draws:
 * - getProjection and getReferenceProjection (the projection as setProjection received it),
 *   getZNear and getZFar decomposed from it;
 * - getModelview, getIModelview and getCameraPosition (the translation of the inverse
 *   modelview, w = 1);
 * - getFrustum: the view frustum in view space (projection and identity), getOccluder: the
 *   software occlusion buffer and getLightScissor: the light passes' screen rectangles, set
 *   from the same; all three rebuilt by setModelview;
 * - pushView and popView save and restore the whole view (up to VIEW_STACK_SIZE levels, the
 *   levels in use is getNumViews), saveCamera and restoreCamera only the camera position,
 *   znear and zfar.
 *
 * Masks and mode flags: getViewportMask and getReflectionMask (-1 outside a render call, set by
 * begin and by the entry points), getNodeFlag (renderNode), getStereoFlag (the stereo world),
 * getViewFlag (renderView and renderViewStereo: the off-screen view of an image render),
 * getReflectionFlag (reflection views), getSecondPassFlag (the second surface pass),
 * getAuxiliaryFlag (AUXILIARY_IMAGE, AUXILIARY_TEXTURE, AUXILIARY_PASS) and isAuxiliary (any of
 * the three); the passes that own the last four set them with their setters. begin clears
 * every flag: all of them are clear while the main view draws.
 *
 * Drawing (RenderRendererShader.cpp, RenderRendererMaterial.cpp): a draw makes its shader current and fills the shader's
 * parameters through this driver. setShader (pass, shader) serves full-screen and widget draws,
 * setShaderSurface (pass, record, shader, material) the surface records that objects draw and
 * setShaderDecal the decal pieces; setMaterial binds a material's textures for a pass and
 * resetShader forgets the current shader and material. A record's shader setup is skipped while
 * its shader stays current and its material setup while its material does; a new shader forgets
 * the material, so a material's parameters are always sent again to a new program. Each shader
 * made current and each material whose textures are bound adds to the render's counters.
 *
 * The parameter setters work on the current shader of the render state and do nothing without
 * one; a parameter the shader lacks is skipped. Each parameter name has a fixed cache slot in
 * the shader, so a name is looked up once per program: the frame (viewport, depth range,
 * projection, camera), the transform and instance rows (three rows of modelview * transform),
 * the states and parameters a material shares with its shaders and its named blocks (detail,
 * fresnel, textures, tessellation, vegetation animation), the ambient pass's shading against
 * the main world light and its reflections, scattering, a surface's distances and bound sphere,
 * and the eight world spacers nearest to the camera. The per-material setters (masks, depth
 * function, blending, alpha to coverage, culling, polygon offset) set the fixed-function state a
 * pass takes from a material.
 *
 * Rules of use:
 * - One per render object, created by the back end's render constructor after the render state;
 *   init runs once the light passes and the post effects exist. Main thread only.
 * - Each entry point runs between begin and end, after setProjection and setModelview.
 * - The eye arrays of the stereo entry points hold two matrices, eye 0 first.
 * - Every pushView is paired with a popView. A push onto a full stack is refused with an error
 *   and counted (getNumLostViews), and the pop that matches it restores nothing, so the pairs
 *   below it still match; a pop from an empty stack is refused with an error.
 * - releaseReflections runs in the view that ran renderReflections, while the scene's surface
 *   records still exist.
 * - An instanced draw holds at most Render::getMaxInstances transforms; a larger count is cut to
 *   it with an error.
 * - A material whose shader reads a block (detail, fresnel, tessellation, animation, reflection)
 *   without the parameters it is made of has the block left unset and the error logged once,
 *   again after the material changes.
 * - The states and parameters past the 64th of a material are looked up by name on every draw:
 *   the cache slots of the two lists would overlap each other beyond it.
 */

#pragma once

#include "corelib/Vector.h"
#include "math/BoundFrustum.h"
#include "math/BoundSphere.h"
#include "math/Mat4.h"
#include "math/Occluder.h"
#include "render/core/BuiltinMaterials.h"
#include "render/core/LightScissor.h"

class BoundBox;
class Object;
class Light;
class Material;
class Mesh;
class Node;
class ObjectDecal;
class Render;
class RenderLights;
class RenderPost;
class RenderScene;
class RenderState;
class Shader;
class Texture;
class TextureRender;
struct RenderDeferredTextures;
struct RenderScreenTextures;
struct RenderSurface;

class RenderRenderer {
public:
    enum {
        VIEW_STACK_SIZE = 4,
    };

    enum {
        AUXILIARY_IMAGE = 0,
        AUXILIARY_TEXTURE,
        AUXILIARY_PASS,
        NUM_AUXILIARY_MODES,
    };

    explicit RenderRenderer(Render *render);
    virtual ~RenderRenderer();
    RenderRenderer(const RenderRenderer &) = delete;
    RenderRenderer &operator=(const RenderRenderer &) = delete;

    // Takes the light passes and the post effects from the render object.
    virtual void init();
    // Releases the back end's own GPU objects (device lost); nothing in the base.
    virtual void reset();
    virtual void begin();
    virtual void end();

    virtual void renderWorldStereo(const mat4 *projections, const mat4 *modelviews,
                                   const char *materials, int viewport, int reflection,
                                   int shadows);
    virtual void renderWorld(const char *materials, int viewport, int reflection, int shadows);
    virtual void renderViewStereo(const mat4 *projections, const mat4 *modelviews,
                                  const char *materials, int viewport, int reflection, int shadows);
    virtual void renderView(const char *materials, int viewport, int reflection, int shadows);
    virtual void renderNode(Node *node, const char *materials, int viewport, int reflection,
                            int shadows);
    virtual void renderMaterial(Material *material, Mesh *mesh);
    virtual void renderProcedurals(Vector<Material *> &materials);

    // The view.
    virtual void setProjection(const mat4 &projection);
    virtual void setModelview(const mat4 &modelview);
    const mat4 &getProjection() const { return view.projection; }
    const mat4 &getReferenceProjection() const { return view.reference_projection; }
    const mat4 &getModelview() const { return view.modelview; }
    const mat4 &getIModelview() const { return view.imodelview; }
    const vec4 &getCameraPosition() const { return camera_position; }
    float getZNear() const { return view.znear; }
    float getZFar() const { return view.zfar; }
    // How far beyond the near plane, along each view ray, the sky's cloud slices begin; 0
    // unless set.
    void setNearOffset(float offset) { near_offset = offset; }
    float getNearOffset() const { return near_offset; }
    const BoundFrustum &getFrustum() const { return view.frustum; }
    Occluder &getOccluder() { return view.occluder; }
    const Occluder &getOccluder() const { return view.occluder; }
    LightScissor &getLightScissor() { return view.scissor; }
    const LightScissor &getLightScissor() const { return view.scissor; }

    void pushView();
    void popView();
    int getNumViews() const { return num_views; }
    // Pushes refused on a full stack since construction.
    int getNumLostViews() const { return num_lost_views; }
    void saveCamera();
    void restoreCamera();

    // Masks and mode flags.
    int getViewportMask() const { return viewport_mask; }
    int getReflectionMask() const { return reflection_mask; }
    int getNodeFlag() const { return node_flag; }
    int getStereoFlag() const { return stereo_flag; }
    int getViewFlag() const { return view_flag; }
    void setReflectionFlag(int flag) { reflection_flag = flag != 0; }
    int getReflectionFlag() const { return reflection_flag; }
    void setSecondPassFlag(int flag) { second_pass_flag = flag != 0; }
    int getSecondPassFlag() const { return second_pass_flag; }
    // mode: AUXILIARY_IMAGE .. AUXILIARY_PASS, not checked.
    void setAuxiliaryFlag(int mode, int flag) { auxiliary_flags[mode] = flag != 0; }
    int getAuxiliaryFlag(int mode) const { return auxiliary_flags[mode]; }
    int isAuxiliary() const;

    /* Shaders, materials and their parameters (RenderRendererShader.cpp and
     * RenderRendererMaterial.cpp).
     */
    void setShader(int pass, Shader *shader);
    void setMaterial(int pass, Material *material);
    void setShaderSurface(int pass, RenderSurface *surface, Shader *shader, Material *material);
    // The piece sets its own transform afterwards.
    void setShaderDecal(int pass, ObjectDecal *decal, Shader *shader, Material *material);
    void resetShader();
    Material *getCurrentMaterial() const { return current_material; }
    void setSolidColor(const vec4 &color) { solid_color = color; }
    const vec4 &getSolidColor() const { return solid_color; }

    virtual void setShaderParameters();
    virtual void setShaderPolygonFront();
    // Rows: 12 floats, three rows of a 4 x 4 matrix each.
    virtual void setShaderTransform(const float *rows);
    virtual void setShaderTransform(const mat4 &transform);
    virtual void setShaderInstances(const float *rows, int count);
    virtual void setShaderInstances(const mat4 *transforms, int count);
    virtual void setShaderMaterialParameters(int pass);
    virtual void setShaderMaterialAmbientParameters(int pass);
    virtual void setShaderSurfaceParameters(const RenderSurface *surface);
    // nodes: the caller's list for the world query. 0 without a current shader, -1 when it has
    // no spacer parameters, else 1.
    virtual int setShaderSpacerParameters(const BoundBox &bb, Vector<Node *> &nodes, int mask);
    void setShaderScatteringParameters(Light *light);

    // The fixed-function state a pass takes from a material.
    void setMaterialMasks(int pass, Material *material);
    void setMaterialDepthFunc(int pass, Material *material);
    void setMaterialBlend(int pass, Material *material);
    void setMaterialAlphaTest(int pass, Material *material);
    void setMaterialCullFace(int pass, Material *material);
    void setMaterialPolygonOffset(int pass, Material *material);

    // Frame targets (RenderRendererFrame.cpp): taken from the render's pools at the viewport
    // size, attached, detached and given back.
    void createDeferredTextures(RenderDeferredTextures &textures);
    void releaseDeferredTarget(const RenderDeferredTextures &textures);
    void createScreenTextures(const RenderDeferredTextures &deferred,
                              RenderScreenTextures &screen);
    void releaseLightTextures(RenderScene *scene);
    // Appends the materials named in a comma-separated list that exist; null adds none.
    void parsePostMaterials(const char *names, Vector<Material *> &materials);

    // The reflection texture size for a size request at the sphere's distance: halved while the
    // sphere is more than 16 radii away and the size above 32, then cut by the texture quality.
    int get_reflection_size(const BoundSphere &sphere, int size) const;

    // Lookups (RenderRendererQueries.cpp); the state is a switch state of the material.
    Material *get_material(const char *name);
    int get_material_size(Material *material, int state);
    int get_material_format(Material *material, int state);

protected:
    // The passes of a view; the entry points call them with their masks and flags set.
    virtual void render_mono(const char *materials, int shadows);
    virtual void render_stereo(const mat4 *projections, const mat4 *modelviews,
                               const char *materials, int shadows);
    virtual void render_node(Node *node, const char *materials, int shadows);

    // The scene drawn into the bound target: one (D given) or all of its passes (D null),
    // then the post materials.
    virtual void renderScene(RenderScene *scene, RenderDeferredTextures *deferred,
                             const char *materials, int shadows);
    virtual void renderLitScene(RenderScene *scene, RenderDeferredTextures *deferred,
                                RenderScreenTextures *screen, Texture *&refraction,
                                Texture *auxiliary, int shadows);
    virtual void renderOpacity(RenderScene *scene, RenderDeferredTextures *deferred,
                               int shadows);
    // refraction_group 1 draws the post_refraction surfaces too.
    virtual void renderTransparent(RenderScene *scene, RenderDeferredTextures *deferred,
                                   int refraction_group, int shadows);

    // Occlusion queries and the transparent batches (RenderRendererQueries.cpp).
    virtual void render_deferred_queries(RenderScene *scene);
    virtual void render_ambient_queries(RenderScene *scene);
    // The transparent surfaces whose post_refraction and post_scattering options are the given.
    virtual void renderTransparentSurfaces(RenderScene *scene, RenderDeferredTextures *deferred,
                                           int refraction, int scattering);

    /* Dynamic reflections and procedural textures (RenderRendererReflections.cpp,
     * RenderRendererProcedurals.cpp): the mirrored and cube views of the visible reflecting
     * surfaces, into pooled textures of each surface's own inherited material, given back by
     * releaseReflections but for the cubes whose record keeps them; the procedural textures
     * of a list of materials, each material at most once per engine frame.
     */
    virtual void renderReflections(RenderScene *scene);
    virtual void releaseReflections();
    virtual void render_reflections_2d(Vector<RenderSurface *> &surfaces);
    virtual void render_reflections_cube(Vector<RenderSurface *> &surfaces);
    virtual void render_procedurals(Vector<Material *> &materials);

    /* Surface and decal passes (RenderRendererSurfaces.cpp): each walks the items of its list
     * that have a shader for its pass, sets the render states of each material once per run
     * of it and hands every item to its object (or piece) to draw. The effect passes take
     * their output texture from the render's pools at the viewport size.
     */
    // post_deferred: the value of the materials' option the surfaces are taken with.
    virtual void renderDeferredSurfaces(Vector<RenderSurface *> &surfaces, int post_deferred);
    virtual void renderAuxiliarySurfaces(Vector<RenderSurface *> &surfaces);
    virtual void renderRefractionSurfaces(Vector<RenderSurface *> &surfaces);
    virtual void renderVelocitySurfaces(Vector<RenderSurface *> &surfaces);
    // light: the world light or null.
    virtual void renderAmbientSurfaces(Vector<RenderSurface *> &surfaces, Light *light);
    virtual void renderWireframeSurfaces(Vector<RenderSurface *> &surfaces);
    virtual void renderDeferredDecals(Vector<ObjectDecal *> &decals);
    virtual void renderAuxiliaryDecals(Vector<ObjectDecal *> &decals);
    virtual void renderAmbientDecals(Vector<ObjectDecal *> &decals, Light *light);
    virtual void renderWireframeDecals(Vector<ObjectDecal *> &decals);
    virtual void renderAuxiliary(RenderScene *scene, RenderDeferredTextures *deferred,
                                 Texture *&texture);
    virtual void renderRefraction(RenderScene *scene, RenderDeferredTextures *deferred,
                                  Texture *&texture);
    virtual void renderVelocity(RenderScene *scene, RenderDeferredTextures *deferred,
                                Texture *&texture);
    virtual void renderDeferredLights(RenderScene *scene, RenderDeferredTextures *deferred,
                                      int shadows);
    // Runs only while the visualizer is enabled.
    virtual void renderVisualizer(RenderScene *scene);
    // The material preview into the bound target (RenderRendererPreview.cpp).
    virtual void render_material(Material *material, Mesh *mesh);

    // What pushView saves and popView brings back.
    struct ViewState {
        mat4 projection;
        mat4 reference_projection;
        mat4 modelview;
        mat4 imodelview;
        float znear;
        float zfar;
        BoundFrustum frustum;
        Occluder occluder;
        LightScissor scissor;
    };

    Render *render;
    RenderState *state;
    // The visible lists of the frame's views, and of the views rendered on the side (dynamic
    // reflections, a single node); both owned.
    RenderScene *scene;
    RenderScene *node_scene;
    RenderLights *lights = nullptr;
    RenderPost *post = nullptr;

    unsigned char node_flag = 0;
    unsigned char stereo_flag = 0;
    unsigned char view_flag = 0;
    unsigned char reflection_flag = 0;
    unsigned char second_pass_flag = 0;
    unsigned char auxiliary_flags[NUM_AUXILIARY_MODES] = {};
    int viewport_mask = -1;
    int reflection_mask = -1;

    // The view of the pass being drawn; the camera position follows from its inverse modelview.
    ViewState view;
    vec4 camera_position;
    vec4 saved_camera_position;
    float saved_znear = 0.0f;
    float saved_zfar = 0.0f;
    float near_offset = 0.0f;

    Material *current_material = nullptr;
    vec4 solid_color = vec4(1.0f, 1.0f, 1.0f, 1.0f);

private:
    // The masks of a render call: stores the given ones, runs the pass, puts the old ones back.
    template <class Pass>
    void with_masks(int viewport, int reflection, Pass pass);
    // Shader and material setup shared by the surface and decal forms.
    void use_shader(int pass, Shader *shader);
    // Makes the shader current with its frame parameters; 0 for none.
    int make_current(Shader *shader);
    void apply_material(int pass, Material *material);
    // The material's parameters of the pass, the renderer's and the light's; light: the light's
    // own parameters first, for a shader just made current.
    void set_pass_material_parameters(int pass, int light);
    void set_deferred_shading(Material *material);
    void set_debug_textures(int pass, Material *material);
    // The location of a parameter through its cache slot.
    int find_parameter(int slot, const char *name) const;
    // A shared state or parameter n through the slot first + n while that slot is its own.
    int find_entry_parameter(int first, int num, const char *name) const;
    int clamp_instances(int count) const;
    void set_material_entries(Material *material);
    void set_material_detail(Material *material);
    void set_material_fresnel(Material *material);
    void set_material_textures();
    void set_material_tessellation(Material *material);
    void set_material_animation(Material *material);
    void set_ambient_shading(Material *material, Light *light);
    void set_ambient_light(Light *light);
    void set_ambient_reflection(Material *material);
    // Indices of the material's parameters by their cache slots; 0 when any is missing.
    static int find_material_parameters(Material *material, const int *slots, int count, int *nums);
    static void report_material(Material *material, int error, const char *format);

    // Scratch lists kept between draws.
    Vector<unsigned char> shared_states;
    Vector<float> spacer_keys[2];
    Vector<int> spacer_indices[2];

    ViewState views[VIEW_STACK_SIZE];
    int num_views = 0;
    // Refused pushes whose pops are still to come, and all refused pushes.
    int pending_lost_views = 0;
    int num_lost_views = 0;

    // The frame (RenderRendererFrame.cpp).
    struct FrameEffects;
    void intersect_scene(Vector<Node *> &excluded);
    int reflections_on() const;
    void prepare_scene(RenderScene *scene);
    void render_deferred_pass(RenderScene *scene, RenderDeferredTextures &deferred);
    void render_queries(RenderScene *scene, RenderDeferredTextures &deferred);
    void render_short_path(RenderScene *scene, RenderDeferredTextures &deferred, int shadows);
    int effect_buffers(RenderScene *scene);
    void render_effect_buffers(RenderScene *scene, RenderDeferredTextures &deferred,
                               FrameEffects &effects, int buffers);
    void render_screen(RenderScene *scene, RenderDeferredTextures &deferred,
                       RenderScreenTextures &screen, FrameEffects &effects, int shadows);
    int has_glow(RenderScene *scene);
    void render_post_effects(RenderScene *scene, RenderDeferredTextures *deferred,
                             RenderScreenTextures *screen, FrameEffects *effects, int views,
                             const mat4 *projections, const mat4 *modelviews);
    int is_debug() const;
    void render_composite_into(RenderDeferredTextures &deferred, RenderScreenTextures &screen,
                               FrameEffects &effects);
    void render_post_chain(RenderDeferredTextures &deferred, RenderScreenTextures &screen,
                           Texture *&color, Vector<Material *> &materials,
                           TextureRender *target, Texture *auxiliary);
    void render_last_post_material(RenderScene *scene, RenderDeferredTextures &deferred,
                                   Material *material, Texture *color, Texture *auxiliary);
    void render_post_materials(RenderScene *scene, RenderDeferredTextures &deferred,
                               RenderScreenTextures &screen, FrameEffects &effects,
                               Vector<Material *> &materials);
    void render_composite(RenderScene *scene, RenderDeferredTextures &deferred,
                          RenderScreenTextures &screen, FrameEffects &effects,
                          Vector<Material *> &materials);
    void release_frame(RenderDeferredTextures &deferred, RenderScreenTextures *screen);
    mat4 get_union_projection(const mat4 *projections, const mat4 *modelviews) const;
    void set_eye(const mat4 *projections, const mat4 *modelviews, int eye);
    void render_stereo_deferred(RenderDeferredTextures *deferred, FrameEffects *effects,
                                const mat4 *projections, const mat4 *modelviews);
    void render_stereo_screens(RenderDeferredTextures *deferred, RenderScreenTextures *screen,
                               FrameEffects *effects, const mat4 *projections,
                               const mat4 *modelviews, const mat4 &projection,
                               const mat4 &modelview, int shadows);
    void render_stereo_composite(RenderDeferredTextures &deferred, RenderScreenTextures &screen,
                                 FrameEffects &effects, Texture *&color,
                                 Vector<Material *> &materials);
    void render_stereo_combine(RenderDeferredTextures *deferred, FrameEffects *effects,
                               Texture *const *colors, Vector<Material *> &materials);
    void render_scene_post(RenderScene *scene, RenderDeferredTextures *deferred,
                           Vector<Material *> &materials, int shadows);
    int occlusion_on(int mode) const;
    void render_occlusion_light(RenderDeferredTextures *deferred, RenderScreenTextures *screen,
                                Texture *sample);
    void render_refraction_composite(RenderScene *scene, RenderDeferredTextures *deferred,
                                     RenderScreenTextures *screen, Texture *&refraction,
                                     int group, int shadows);
    void render_render_materials(RenderDeferredTextures *deferred, RenderScreenTextures *screen,
                                 Texture *auxiliary);
    void render_light_probs(RenderScene *scene, RenderDeferredTextures *deferred);
    Light *scattering_light(RenderScene *scene, int enabled) const;

    // Targets that a pool could not make are null; these do nothing with them.
    static void enable_target(TextureRender *target);
    static void disable_target(TextureRender *target);
    static void flush_target(TextureRender *target);
    static void attach_target(TextureRender *target, int index, Texture *texture);
    static int has_shader(Vector<RenderSurface *> &surfaces, int pass);

    // The queries and transparent batches (RenderRendererQueries.cpp).
    Shader *get_query_shader(const char *function, int pass);
    void begin_query_draw(int pass, Shader *shader, int mask);
    struct TransparentTargets;
    void collect_batch(Vector<RenderSurface *> &surfaces, int &i, RenderSurface *first, int lit,
                       int refraction, int scattering);
    void render_batch(RenderScene *scene, int lit);
    void render_downsized_batch(RenderScene *scene, Material *material, int lit,
                                TransparentTargets &targets);
    void render_deferred_batch(RenderDeferredTextures *deferred);

    // The surface and decal passes (RenderRendererSurfaces.cpp).
    // The light textures of the ambient pass: the light's own or the render's empty ones.
    void get_ambient_light_textures(Light *light, Texture *&color, Texture *&depth) const;
    void set_ambient_surface_textures(Material *material, Texture *color, Texture *depth);
    void restore_ambient_surface_textures(Material *material, Texture *planar, Texture *cube);
    void set_surface_side(int pass, Material *material);
    void set_deferred_decal_states(Material *material);
    void set_ambient_states(int pass, Material *material);
    void end_surface_pass();
    void end_ambient_pass();
    void begin_effect_texture(RenderDeferredTextures *deferred, Texture *texture,
                              const vec4 &color);
    void end_effect_texture(RenderDeferredTextures *deferred);
    void render_highlighted_surfaces(int depth_func);
    void collect_highlighted_surfaces(Object *object, int surface, const BoundFrustum &frustum);

    // The material preview's passes (RenderRendererPreview.cpp).
    void render_preview_deferred(Material *material, Mesh *mesh, RenderDeferredTextures &deferred);
    void render_preview_ambient(Material *material, Mesh *mesh, Shader *shader);
    void render_preview_omni(Material *material, Mesh *mesh, Shader *shader);
    void draw_preview_mesh(Material *material, Mesh *mesh);

    Vector<RenderSurface *> deferred_surfaces;
    Vector<RenderSurface> highlighted_records;
    Vector<RenderSurface *> highlighted_surfaces;
    Vector<RenderSurface *> two_sided_surfaces;
    Vector<RenderSurface *> velocity_surfaces;
    Vector<RenderSurface *> filter_surfaces;
    Vector<RenderSurface *> reflection_2d_surfaces;
    Vector<RenderSurface *> reflection_cube_surfaces;

    // The reflection passes (RenderRendererReflections.cpp): the maps of one pass call, and
    // the steps both kinds share.
    struct ReflectionPass;
    struct ReflectionSetup;
    int find_reflection_setup(RenderSurface *surface, ReflectionSetup &setup, int cube);
    Node *get_reflection_key(Object *object, int shared) const;
    int is_reflection_far(const BoundSphere &sphere) const;
    void exclude_reflection_key(ReflectionPass &pass, Node *key, int shared, Texture *texture);
    void render_reflection_view(TextureRender *target, const ReflectionPass &pass, int mask,
                                int shadows, int invert);
    void render_reflection_2d(RenderSurface *surface, ReflectionPass &pass);
    void render_reflection_cube(RenderSurface *surface, ReflectionPass &pass);
    void choose_reflection_cube(ReflectionPass &pass, Material *material, int size, int update,
                                int &first, int &count);
    Texture *get_reflection_partner(ReflectionPass &pass, Texture *texture, int size, int update,
                                    int posts);
    // The procedural textures (RenderRendererProcedurals.cpp).
    int get_procedural_size(Material *material, Material *first, int &width, int &height);
    void render_procedural(Material *material, int num, Vector<Material *> &posts, int width,
                           int height, int format);

    BuiltinMaterials builtin_materials{"RenderRenderer::get_material"};
};
