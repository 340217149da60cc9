/* RenderRenderer: the frame driver that renders one view for the render object.
 *
 * For each view the render object begins the driver, gives it the projection and modelview and
 * calls one entry point: the world from a player (mono or a stereo pair), a view into the
 * caller's target, a single node, a material preview or the procedural textures of materials;
 * then it ends the driver. begin and end bracket the render state: they clear its deferred and
 * screen textures, restore its defaults and unbind every texture.
 *
 * The passes of a frame are not built yet: the world, view and node entry points store their
 * masks and flags around the (empty) pass hooks render_mono, render_stereo and render_node.
 * Every entry point is virtual, so a back end's driver (or a test's) can take each one over.
 *
 * Camera state, which objects and lights read while a pass draws:
 * - getProjection and getReferenceProjection (the projection as setProjection received it),
 *   getZNear and getZFar decomposed from it;
 * - getModelview, getIModelview and getCameraPosition (the translation of the inverse
 *   modelview, w = 1);
 * - getFrustum: the view frustum in view space (projection and identity), getOccluder: the
 *   software occlusion buffer set from the same; both rebuilt by setModelview;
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
 * Drawing: setShader (pass, shader) makes a shader current without a material;
 * setShaderMaterial (pass, record, shader, material) makes a surface record's shader and
 * material current and gives the shader the record's transform; resetShader forgets both.
 * Each shader made current and each material whose textures are bound adds to the render's
 * shader and material counters of the frame.
 * getCurrentMaterial is the material the last setShaderMaterial applied. setTransform gives the
 * current shader "s_transform" as three rows, either as given or as the rows of modelview *
 * transform; setInstanceTransforms gives it "s_instances" the same way for an instanced draw,
 * and getNumInstances is the count of the last one.
 *
 * Rules of use:
 * - One per render object, created by the back end's render constructor after the render state;
 *   init runs once the light passes and the post effects exist. Main thread only.
 * - Each entry point runs between begin and end, after setProjection and setModelview.
 * - The eye arrays of the stereo entry points hold two matrices, eye 0 first.
 * - Every pushView is paired with a popView; a push onto a full stack or a pop from an empty
 *   one is refused with an error and changes nothing.
 * - setTransform and setInstanceTransforms act on the current shader of the render state and do
 *   nothing without one or without the parameter. An instanced draw holds at most
 *   Render::getMaxInstances transforms; a larger count is cut to it with an error.
 */

#pragma once

#include "corelib/Vector.h"
#include "math/BoundFrustum.h"
#include "math/Mat4.h"
#include "math/Occluder.h"

class Material;
class Mesh;
class Node;
class Render;
class RenderLights;
class RenderPost;
class RenderScene;
class RenderState;
class Shader;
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
    const BoundFrustum &getFrustum() const { return view.frustum; }
    Occluder &getOccluder() { return view.occluder; }
    const Occluder &getOccluder() const { return view.occluder; }

    void pushView();
    void popView();
    int getNumViews() const { return num_views; }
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

    // Shaders and materials.
    void setShader(int pass, Shader *shader);
    void setShaderMaterial(int pass, RenderSurface *surface, Shader *shader, Material *material);
    void resetShader();
    Material *getCurrentMaterial() const { return current_material; }

    // Transforms: 12 floats, three rows of a 4 x 4 matrix each.
    void setTransform(const float *rows);
    void setTransform(const mat4 &transform);
    void setInstanceTransforms(const float *rows, int count);
    void setInstanceTransforms(const mat4 *transforms, int count);
    int getNumInstances() const { return num_instances; }

protected:
    // The passes of a view; the entry points call them with their masks and flags set.
    virtual void render_mono(const char *materials, int shadows);
    virtual void render_stereo(const mat4 *projections, const mat4 *modelviews,
                               const char *materials, int shadows);
    virtual void render_node(Node *node, const char *materials, int shadows);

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

    Material *current_material = nullptr;
    int num_instances = 0;

private:
    // The masks of a render call: stores the given ones, runs the pass, puts the old ones back.
    template <class Pass>
    void with_masks(int viewport, int reflection, Pass pass);
    void write_rows(const char *name, const float *rows, int count);
    // The material's textures for the pass, counted as a material change of the frame.
    void bind_material(int pass, Material *material);

    ViewState views[VIEW_STACK_SIZE];
    int num_views = 0;
};
