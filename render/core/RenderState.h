/* RenderState: the one path by which every draw reaches the back end's fixed-function state.
 *
 * It caches what the GPU has: the current shader and material, the texture bound at every
 * (stage, unit), the write masks of the four colour targets, depth test, blending, alpha to
 * coverage, culling, winding, polygon mode and depth offset. Each back end derives from it and
 * issues the API calls; every setter compares the request with the cache and does nothing when
 * they are equal, so the cache is the single source of truth, and reset (which forgets the cache
 * without touching the GPU) makes the next setters issue their calls again.
 *
 * The base also binds a material's textures for a pass (setMaterialTextures), resolving each
 * material texture type to the material's own texture, a built-in texture of the render, the
 * deferred or screen buffers of the view in progress, or the light and reflection textures the
 * passes gave the material; and it forwards parameters to the current shader by location.
 *
 * Values kept in the cache, which every back end maps to its API:
 * - depth function: 0 test off, then never, less, equal, less or equal, greater, not equal,
 *   greater or equal, always (1 to 8);
 * - blend factors: 0 none (both 0: blending off), then zero, one, source colour, one minus
 *   source colour, source alpha, one minus source alpha, destination colour, one minus
 *   destination colour, destination alpha, one minus destination alpha (1 to 10), and the
 *   second source's colour, one minus it, its alpha and one minus that (11 to 14);
 * - cull face 0 off, 1 back, 2 front; front face 0 counter-clockwise, 1 clockwise, and a
 *   request of 2 flips the current winding; polygon mode 0 filled, 1 lines;
 * - buffer masks: bits 0 to 3 red, green, blue, alpha, bit 4 depth, bit 5 stencil; 63 is all.
 *
 * Rules of use:
 * - One per render object, created by the back end's render constructor; main thread only.
 * - begin and end bracket every render of the frame driver; the deferred and screen textures
 *   are installed for the passes that read them and cleared after.
 * - The parameter setters act on the current shader: the caller made one current and took the
 *   location from findShaderParameter, testing it against -1.
 * - setMaterialTextures binds within the 6 stages x 16 units only: an entry whose stage or
 *   running unit falls outside binds nothing (reported once per material) and the following
 *   entries still advance the unit.
 */

#pragma once

#include "render/resources/Shader.h"

class Material;
class Shader;
class Texture;
class TextureRender;
struct vec4;

// The deferred buffers of the view being rendered; entries a frame does not make are null.
struct RenderDeferredTextures {
    Texture *depth;
    Texture *color;
    Texture *normal;
    Texture *parallax;
    Texture *ambient;
    Texture *light;
    TextureRender *target;
};

// The screen buffers of the view being rendered.
struct RenderScreenTextures {
    Texture *depth;
    Texture *color;
    TextureRender *target;
};

class RenderState {
public:
    enum {
        NUM_STAGES = 6,
        NUM_UNITS = 16,
        NUM_TARGETS = 4,
    };

    enum {
        DEPTH_NONE = 0,
        DEPTH_NEVER,
        DEPTH_LESS,
        DEPTH_EQUAL,
        DEPTH_LEQUAL,
        DEPTH_GREATER,
        DEPTH_NOTEQUAL,
        DEPTH_GEQUAL,
        DEPTH_ALWAYS,
    };

    enum {
        BLEND_NONE = 0,
        BLEND_ZERO,
        BLEND_ONE,
        BLEND_SRC_COLOR,
        BLEND_ONE_MINUS_SRC_COLOR,
        BLEND_SRC_ALPHA,
        BLEND_ONE_MINUS_SRC_ALPHA,
        BLEND_DEST_COLOR,
        BLEND_ONE_MINUS_DEST_COLOR,
        BLEND_DEST_ALPHA,
        BLEND_ONE_MINUS_DEST_ALPHA,
        // The second colour output of the fragment program (dual-source blending).
        BLEND_SRC1_COLOR,
        BLEND_ONE_MINUS_SRC1_COLOR,
        BLEND_SRC1_ALPHA,
        BLEND_ONE_MINUS_SRC1_ALPHA,
        NUM_BLEND_FACTORS,
    };

    enum {
        CULL_NONE = 0,
        CULL_BACK,
        CULL_FRONT,
    };

    enum {
        FRONT_CCW = 0,
        FRONT_CW,
        FRONT_INVERT,
    };

    enum {
        POLYGON_FILL = 0,
        POLYGON_LINE,
    };

    enum {
        BUFFER_RED = 1 << 0,
        BUFFER_GREEN = 1 << 1,
        BUFFER_BLUE = 1 << 2,
        BUFFER_ALPHA = 1 << 3,
        BUFFER_DEPTH = 1 << 4,
        BUFFER_STENCIL = 1 << 5,
        BUFFER_COLOR = 15,
        BUFFER_ALL = 63,
    };

    RenderState();
    virtual ~RenderState() = default;
    RenderState(const RenderState &) = delete;
    RenderState &operator=(const RenderState &) = delete;

    // Forgets the cache (not the front face nor the deferred and screen textures).
    virtual void reset();
    virtual void begin();
    virtual void end();

    // The default state on the GPU, then reset.
    virtual void restore() = 0;
    // setTexture with none for every bound stage and unit.
    virtual void clearTextures();
    // mask: bits 0 to 3 colour (a null colour is zero), bit 4 depth, bit 5 stencil.
    virtual void clear(int mask, const vec4 *color, float depth, int stencil) = 0;
    virtual void flushShader() = 0;
    // Waits until the GPU has completed every command issued so far.
    virtual void finish() = 0;
    virtual void setViewport(int x, int y, int width, int height) = 0;
    // Fractions of the viewport; the whole viewport (within 1e-6) switches scissoring off.
    virtual void setScissor(float x, float y, float width, float height) = 0;
    virtual void setBufferMask(int target, int mask) = 0;
    virtual void setDepthFunc(int func) = 0;
    int getDepthFunc() const { return depth_func; }
    virtual void setBlendFunc(int src, int dest) = 0;
    int getBlendSrc() const { return blend_src; }
    int getBlendDest() const { return blend_dest; }
    virtual void setAlphaToCoverage(int enable) = 0;
    int getAlphaToCoverage() const { return alpha_to_coverage; }
    virtual void setFrontFace(int face) = 0;
    int getFrontFace() const { return front_face; }
    virtual void setCullFace(int face) = 0;
    int getCullFace() const { return cull_face; }
    virtual void setPolygonMode(int mode) = 0;
    // depth: the depth texture rendered into, whose format selects the back end's scale.
    virtual void setPolygonOffset(float bias, float slope, Texture *depth) = 0;
    float getPolygonOffsetBias() const { return polygon_offset_bias; }
    float getPolygonOffsetSlope() const { return polygon_offset_slope; }
    virtual void setShader(Shader *shader) = 0;
    virtual void setMaterialTextures(int pass, Material *material);
    // Makes the material current, refreshing its expression parameters once per frame.
    virtual void setMaterial(Material *material);
    virtual void setTexture(int stage, int unit, Texture *texture) = 0;
    // The size of the window the renderer draws to.
    virtual int getWidth() const = 0;
    virtual int getHeight() const = 0;

    Texture *getTexture(int stage, int unit) const { return textures[stage][unit]; }
    int getBufferMask(int target) const { return buffer_masks[target]; }
    Shader *getShader() const { return shader; }
    Material *getMaterial() const { return material; }

    // Null clears them.
    void setDeferredTextures(const RenderDeferredTextures *textures);
    void getDeferredTextures(RenderDeferredTextures &textures) const { textures = deferred; }
    void setScreenTextures(const RenderScreenTextures *textures);
    void getScreenTextures(RenderScreenTextures &textures) const { textures = screen; }

    // Parameter locations in the current shader: -1 without one or without the parameter.
    // The slot form looks the name up once per slot, a small number fixed at the call site.
    int findShaderParameter(const char *name) const;
    int findShaderParameter(const char *name, int slot) const;

    void setShaderParameterBool(int location, int value);
    void setShaderParameterInt(int location, const int *value, int count);
    void setShaderParameterInt(int location, int value);
    void setShaderParameterIVec2(int location, int x, int y);
    void setShaderParameterIVec3(int location, int x, int y, int z);
    void setShaderParameterIVec4(int location, int x, int y, int z, int w);
    // count: 1 to 4, 9 for a 3 x 3 matrix, 16 for a 4 x 4 one.
    void setShaderParameterFloat(int location, const float *value, int count);
    void setShaderParameterFloat(int location, float value);
    void setShaderParameterVec2(int location, float x, float y);
    void setShaderParameterVec3(int location, float x, float y, float z);
    void setShaderParameterVec4(int location, float x, float y, float z, float w);
    void setShaderParameterFloatArray(int location, const float *value, int size, int count);
    // Rows of four floats; bytes is a multiple of 16.
    void setShaderParameterArray(int location, const void *value, int bytes);

protected:
    /* Makes value the current shader, handing the binding over from the current one: unbind
     * when none follows, bind when none was current, else unbindTo and bindFrom between the
     * two. A shader that is not of the back end's class (the null factory's, which tests pair
     * with a render) has nothing to bind: it counts as none.
     */
    template <class BackEndShader>
    void hand_over_shader(Shader *value) {
        if (value == shader)
            return;
        auto *old = dynamic_cast<BackEndShader *>(shader);
        auto *next = dynamic_cast<BackEndShader *>(value);
        if (next == nullptr) {
            if (old)
                old->unbind();
        } else if (old == nullptr) {
            next->bind();
        } else {
            old->unbindTo(next);
            next->bindFrom(old);
        }
        shader = value;
    }
    // A texture that asks for a mipmapped filter takes the render's (filter), one with
    // anisotropy the render's anisotropy: its flags are rewritten when they differ. A point or
    // linear filter is the texture's own.
    static void apply_default_filter(Texture *texture, int filter, int anisotropy);
    // The texture a binding of the given type selects for a material; null binds nothing.
    Texture *select_texture(int type, int num, const Material *material) const;

    int scissor;
    unsigned char buffer_masks[NUM_TARGETS];
    signed char depth_func;
    signed char blend_src;
    signed char blend_dest;
    signed char alpha_to_coverage;
    signed char front_face;
    signed char cull_face;
    signed char polygon_mode;
    float polygon_offset_bias;
    float polygon_offset_slope;
    Shader *shader;
    Material *material;
    Texture *textures[NUM_STAGES][NUM_UNITS];
    RenderDeferredTextures deferred;
    RenderScreenTextures screen;
};

// The forwarding that the frame driver runs for every surface is inline.

inline int RenderState::findShaderParameter(const char *name) const {
    return shader ? shader->findParameter(name) : -1;
}

inline int RenderState::findShaderParameter(const char *name, int slot) const {
    return shader ? shader->findParameter(name, slot) : -1;
}

inline void RenderState::setShaderParameterFloat(int location, const float *value, int count) {
    shader->setParameterFloat(location, value, count);
}

inline void RenderState::setShaderParameterVec4(int location, float x, float y, float z, float w) {
    const float value[4] = {x, y, z, w};
    shader->setParameterFloat(location, value, 4);
}

inline void RenderState::setShaderParameterArray(int location, const void *value, int bytes) {
    shader->setParameter(location, value, bytes);
}
