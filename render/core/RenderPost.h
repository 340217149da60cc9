/* RenderPost: the screen-space effects of a frame (composition, occlusion, glow, depth of
 * field, high dynamic range, the final composite and the fade).
 *
 * The effects are not built yet: every operation the frame driver calls is an empty hook that
 * produces nothing (its texture outputs stay null), so a frame runs through to its end without
 * them. A back end or a test replaces them.
 *
 * Each effect draws into the render target that is enabled when it is called, reading the
 * records of the view's deferred and screen buffers it is given. Texture outputs are frame
 * textures that the effect took; the composite releases the effect textures it is given.
 *
 * Rules of use: one per render object, created by the back end's render constructor last of the
 * four companions. Main thread only.
 */

#pragma once

class Light;
class Material;
class Render;
class Texture;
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

    explicit RenderPost(Render *render) : render(render) {}
    virtual ~RenderPost() = default;
    RenderPost(const RenderPost &) = delete;
    RenderPost &operator=(const RenderPost &) = delete;

    // Releases the back end's own GPU objects (device lost); nothing in the base.
    virtual void destroyResources() {}

    // The frame's effects, in the order the frame driver calls them.
    virtual void begin() {}
    virtual void end() {}
    virtual void renderDeferred(const RenderDeferredTextures *) {}
    virtual void renderOcclusionAmbient(const RenderDeferredTextures *, Texture *&,
                                        Texture *&) {}
    virtual void renderOcclusionLight(const RenderDeferredTextures *, Texture *,
                                      const RenderScreenTextures *) {}
    virtual void renderRefraction(const RenderScreenTextures *, Texture *) {}
    virtual void renderScattering(Light *, const RenderDeferredTextures *) {}
    virtual void renderVolumetric(Light *, const RenderDeferredTextures *) {}
    virtual void renderGlow(const RenderDeferredTextures *, const RenderScreenTextures *,
                            Texture *&) {}
    virtual void renderDOF(const RenderDeferredTextures *, const RenderScreenTextures *,
                           Texture *&) {}
    virtual void renderHDR(Light *, const RenderDeferredTextures *, const RenderScreenTextures *,
                           Texture *, Texture **) {}
    // Effect textures: auxiliary, refraction, velocity, glow, dof, then NUM_HDR_TEXTURES.
    virtual void renderComposite(const RenderDeferredTextures *, const RenderScreenTextures *,
                                 Texture *const *) {}
    virtual void render_fade() {}

    // Materials drawn over the whole target.
    virtual void set_projection_parameter(Material *, Texture *) {}
    virtual void renderPostMaterial(Material *, const RenderDeferredTextures *, Texture *,
                                    Texture *) {}
    virtual void renderPostMaterial2D(Material *, const RenderNamedTexture *) {}
    virtual void renderRenderMaterial(Material *, const RenderDeferredTextures *,
                                      const RenderScreenTextures *, Texture *) {}
    // The built-in material of that name with the texture bound as texture_name.
    virtual void renderMaterial(const char *, const char *, Texture *) {}

protected:
    Render *render;
};
