/* RenderPost: the screen-space effects of a frame (composition, occlusion, scattering,
 * volumetric shadows, refraction, glow, depth of field, high dynamic range, the final composite
 * and the fade).
 *
 * Every effect is a short sequence of full-screen passes, each one a built-in post material
 * found by name in the loaded libraries at every call and drawn over the whole target. A pass
 * receives its inputs as a named texture list: each entry binds its texture to the material's
 * visible procedural texture of that name, so a post material may leave out any input it does
 * not read. The first entry decides the vertical orientation of the pass (a flipped texture
 * draws with bottom and top exchanged) and, in cube passes, is the cube that is drawn.
 *
 * A pass draws into whatever target is current and leaves the orthographic projection set:
 * callers that need their view back wrap passes in RenderRenderer::pushView and popView.
 * Intermediate textures come from the render's frame pools and are given back as soon as no
 * later pass reads them; textures an effect returns stay taken for its caller.
 *
 * An effect whose materials are missing logs one error, runs the console line that switches it
 * off and restarts the renderer, and returns without drawing.
 *
 * Rules of use: one per render object, created by the back end's render constructor after its
 * render state and frame driver. Main thread only, inside the render step of a frame.
 */

#pragma once

#include "corelib/String.h"
#include "math/Vec2.h"
#include "render/core/BuiltinMaterials.h"

class Light;
class Material;
class Render;
class RenderRenderer;
class RenderState;
class Shader;
class Texture;
class TextureRender;
struct RenderDeferredTextures;
struct RenderScreenTextures;

// A texture a post material reads under the given name; a list of them ends with a null name.
struct RenderNamedTexture {
    const char *name;
    Texture *texture;
};

class RenderPost {
public:
    enum { NUM_HDR_TEXTURES = 3 };
    // The effect textures the composite reads, in the order the frame driver hands them over.
    enum {
        EFFECT_AUXILIARY = 0,
        EFFECT_REFRACTION,
        EFFECT_VELOCITY,
        EFFECT_GLOW,
        EFFECT_DOF,
        EFFECT_LUMINANCE,
        EFFECT_BLOOM,
        EFFECT_LENS,
        NUM_EFFECT_TEXTURES,
    };
    static_assert(int(NUM_EFFECT_TEXTURES) == int(EFFECT_LUMINANCE) + int(NUM_HDR_TEXTURES));

    explicit RenderPost(Render *render);
    virtual ~RenderPost();
    RenderPost(const RenderPost &) = delete;
    RenderPost &operator=(const RenderPost &) = delete;

    // Releases the back end's own GPU objects (device lost); nothing in the base.
    virtual void destroyResources() {}

    // Back-end hooks around the glow, depth of field and high dynamic range passes.
    virtual void begin() {}
    virtual void end() {}

    // The built-in material of that name drawn with the texture bound as texture_name; the
    // material, or null when there is none (nothing is drawn).
    virtual Material *renderMaterial(const char *name, const char *texture_name, Texture *texture);
    // "color" and "depth" from the screen set, the deferred depth, colour and normal, and
    // "auxiliary".
    virtual void renderRenderMaterial(Material *material, const RenderDeferredTextures *deferred,
                                      const RenderScreenTextures *screen, Texture *auxiliary);
    // "color", the deferred depth, colour and normal, and "auxiliary".
    virtual void renderPostMaterial(Material *material, const RenderDeferredTextures *deferred,
                                    Texture *color, Texture *auxiliary);
    virtual void renderDeferredMaterial(Material *material, const RenderDeferredTextures *deferred);
    virtual void renderMaterial(Material *material, const char *texture_name, Texture *texture);
    virtual void renderPostMaterial2D(Material *material, const RenderNamedTexture *textures);
    virtual void renderPostMaterialCube(Material *material, int face, const char *texture_name,
                                        Texture *texture);
    virtual void renderPostMaterialCube(Material *material, int face,
                                        const RenderNamedTexture *textures);

    // The frame's effects, in the order the frame driver calls them.
    virtual void renderDeferred(const RenderDeferredTextures *deferred);
    // The half-size occlusion sample and the blurred full-size ambient occlusion, which
    // becomes the deferred ambient texture; both stay taken for the caller.
    virtual void renderOcclusionAmbient(const RenderDeferredTextures *deferred, Texture *&sample,
                                        Texture *&ambient);
    // Reuses the ambient pass's sample when given one; draws its last pass into the current
    // target.
    virtual void renderOcclusionLight(const RenderDeferredTextures *deferred, Texture *sample,
                                      const RenderScreenTextures *screen);
    // Extinction, then in-scattering, blended over the current target.
    virtual void renderScattering(Light *light, const RenderDeferredTextures *deferred);
    // Darkens the current target with the sun's shadow through the air.
    virtual void renderVolumetric(Light *light, const RenderDeferredTextures *deferred);
    virtual void renderRefraction(const RenderScreenTextures *screen, Texture *refraction);
    // A quarter-size bloom of the emissive surfaces, left taken for the composite.
    virtual void renderGlow(const RenderDeferredTextures *deferred,
                            const RenderScreenTextures *screen, Texture *&glow);
    // The half-size blurred screen, left taken for the composite.
    virtual void renderDOF(const RenderDeferredTextures *deferred,
                           const RenderScreenTextures *screen, Texture *&dof);
    // The caller clears the NUM_HDR_TEXTURES outputs (the adapted luminance, the normalised
    // bloom and the lens flare); an output that is not produced stays null.
    virtual void renderHDR(Light *light, const RenderDeferredTextures *deferred,
                           const RenderScreenTextures *screen, Texture *glow, Texture **textures);
    // Covers the current target with the fade colour.
    virtual void render_fade();
    // Effect textures: auxiliary, refraction, velocity, glow, dof, then NUM_HDR_TEXTURES; any
    // may be null. Draws into the current target and gives every effect texture back.
    virtual void renderComposite(const RenderDeferredTextures *deferred,
                                 const RenderScreenTextures *screen, Texture *const *textures);
    // The camera's motion since the previous frame on a material.
    virtual void setMotionBlurParameters(Material *material, Texture *reference);
    // The atmosphere's coefficients, the sun disc and the view's directions on a material
    // (a back end's own scattering pass uses them too).
    virtual void setScatteringParameters(Material *material, Light *light, Texture *reference);
    // The 1 x 1 average luminance of the source, left taken: 1, or 0 when its materials are
    // missing.
    virtual int render_hdr_average(Texture *source, Texture **average);
    // The star shafts of the bright parts of the texture, into the current target; the number
    // of shafts drawn.
    virtual int renderHDRCross(Material *material, Texture *texture);
    // A back end draws the bokeh here; nothing in the base.
    virtual void renderHDRBokeh(Material *, Texture *, Texture *) {}

    // The material's "projection" parameter from the current projection, with its vertical
    // elements negated when the reference texture is flipped.
    virtual void set_projection_parameter(Material *material, Texture *reference);
    // The full-screen triangle with the current shader, counted as drawn; flipped undoes the
    // winding toggle that a pass into a flipped target set before flushing its shader.
    void render_screen_triangle(int flipped);

protected:
    // The material of that name in the loaded libraries; null after an error.
    Material *get_material(const char *name);

    /* What the back ends' own scattering and bokeh passes share; function is the back end's
     * "Class::method()" that the messages name. The scattering material with its sun state and
     * parameters set, or null after the message and the line that switches scattering off. The
     * bokeh's material (the iris child when a bokeh texture is named) made current for the post
     * pass with its blur ranges and the textures "color" and "deferred_depth", and its post
     * shader made current, which the caller draws with; null after the message when it has
     * none. A state or parameter the material lacks is left alone.
     */
    Material *get_scattering_material(const char *function, Light *light,
                                      const RenderDeferredTextures *deferred);
    Shader *get_bokeh_shader(const char *function, Material *material, Texture *color,
                             Texture *depth);
    static void set_named_state(Material *material, const char *name, int value);
    // Binds each entry's texture to the material's visible procedural texture of that name.
    void bind_textures(Material *material, const RenderNamedTexture *textures);
    // Where a world light lies on the screen (0 to 1 over it) and how strongly (0 to 1) it
    // faces the camera from above the horizon; (0, 0) and 0 without a light or behind the camera.
    void get_light_position(Light *light, vec2 &position, float &factor);

    Render *render;
    RenderState *state;
    RenderRenderer *renderer;

private:
    // The bokeh's far and near blur ranges: depths are fractions of the far clipping distance,
    // and a focus that reaches the camera leaves nothing in front of it to blur.
    void set_bokeh_parameters(Material *material) const;
    Material *get_bokeh_material(Material *material);
    // The bokeh material's child with the setting's iris texture, made once and kept.
    Material *iris_material = nullptr;

    // Intermediate passes: a render target of the texture's size from the pool, drawing into
    // the texture with the view saved; switch_target moves on to a texture of the same size,
    // end_target gives the target back and restores the view. A target the back end could not
    // make is skipped.
    TextureRender *begin_target(Texture *texture);
    void switch_target(TextureRender *target, Texture *texture);
    void end_target(TextureRender *target);
    // One pass into a texture through a render target of its own.
    void draw_into(Texture *texture, Material *material, const RenderNamedTexture *textures);
    void draw_into(Texture *texture, Material *material, const char *texture_name,
                   Texture *input);
    // The horizontal blur of a half-size occlusion into a full-width, half-height texture of
    // the same pool; the half-size one is given back.
    Texture *widen_occlusion(Material *hblur, Texture *occlusion,
                             const RenderDeferredTextures *deferred,
                             Texture *(Render::*pool)(int, int));
    // Draws the occlusion sample of the deferred depth and normals into a new half-size
    // texture, through the given target when there is one.
    Texture *render_occlusion_sample(Material *material, const RenderDeferredTextures *deferred,
                                     TextureRender *&target);
    // Every material an effect draws with, each looked up by name; when one is missing the
    // effect logs its message, runs the line that switches it off, and must not draw.
    int get_materials(Material **materials, const char *const *names, int count,
                      const char *function, const char *what, const char *variable);
    // Steps shared by the 2D and cube passes: 1 when the pass may draw, with flipped set.
    int begin_pass(Material *material, const RenderNamedTexture *textures, const char *function,
                   int &flipped);

    // A pass through the current render target: material reads "color" and draws into a
    // texture of the first pass's size.
    struct ChainPass {
        Material *material;
        Texture *color;
        Texture *into;
    };
    // The first pass into texture with its own list, then each pass of the chain through the
    // same render target.
    void draw_chain(Texture *texture, Material *material, const RenderNamedTexture *textures,
                    const ChainPass *passes, int count);
    // The three bloom levels of a half-size source (quarter, eighth and 1/32 size), each
    // shrunk by a horizontal then a vertical blur; all stay taken.
    void blur_levels(Material *hblur, Material *vblur, Texture *source, Texture **levels,
                     Texture *(Render::*pool)(int, int));
    // The depth-of-field passes from a colour into dof, with the near blur's extrudes or not.
    void render_dof_blur(Material *const *materials, const RenderDeferredTextures *deferred,
                         Texture *color, Texture *dof, int near);
    // What the HDR effect adds over its bloom, decided from the settings of this frame.
    struct HDRExtras;
    void set_hdr_parameters(Material *const *materials, Texture *glow);
    HDRExtras set_hdr_extras(Material *const *materials, Light *light);
    Texture *render_hdr_blurred(Material *const *materials, Material *material, Texture *input,
                                int width, int height);
    void render_hdr_bloom(Material *const *materials, const HDRExtras &extras, Texture **levels,
                          Texture *shafts, const RenderDeferredTextures *deferred,
                          Texture *bloom);
    void render_hdr_outputs(Material *const *materials, const HDRExtras &extras, Texture *bloom,
                            Texture *medium, Texture **textures);

    // The composite material of the settings, or the built-in one when that names none; each
    // missing material is reported once until it turns up again.
    Material *get_composite_material();
    void set_composite_states(Material *material, Texture *const *textures, Texture *color);
    void set_blur_ranges(Material *material);

    BuiltinMaterials builtin_materials{"RenderPost::get_material"};
    BuiltinMaterials composite_materials{"RenderPost::renderComposite"};
    String missing_composite_name;
};
