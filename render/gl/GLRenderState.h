/* GLRenderState: the render state of the OpenGL back end. Each setter compares the request with
 * the cache of RenderState and calls OpenGL only when it differs; switches (depth test,
 * blending, culling, scissoring, polygon offset) are enabled or disabled only when they change.
 *
 * What OpenGL adds to the base's values:
 * - blend factors 11 to 14 name the second fragment output (dual-source blending); alpha is
 *   always blended with factor one for the source;
 * - the textures of the six stages go to OpenGL units from 16 (vertex), 18 (control),
 *   20 (evaluate), 22 (geometry) and 0 (fragment and compute). A unit the device lacks, or one
 *   from 32 on (beyond GLExt's cache, and no sampler is assigned there), keeps the texture in
 *   the table and binds nothing;
 * - a bound texture with a mipmapped filter takes the render's filter, and every bound texture
 *   its anisotropy, when they differ from its own (both read at begin);
 * - the depth offset is scaled per GPU family and by whether the target is 16-bit depth;
 * - alpha to coverage (or sample shading, when usable) acts only on a multisampled window;
 * - polygon mode is left alone on devices with geometry shaders (all OpenGL ones).
 *
 * Rules of use: made by GLRender, once; main thread only, with the context current. Shaders
 * and textures it binds are GLShader and GLTexture objects; others (the null factory's) are
 * kept in the cache and bind nothing. Indices outside the tables are ignored.
 */

#pragma once

#include "render/core/RenderState.h"

class GLRender;
class GLTexture;

class GLRenderState : public RenderState {
public:
    explicit GLRenderState(GLRender *render);

    // Reads the render's texture filter and anisotropy.
    void begin() override;
    void restore() override;
    void clearTextures() override;
    void clear(int mask, const vec4 *color, float depth, int stencil) override;
    void flushShader() override;
    void finish() override;
    void setViewport(int x, int y, int width, int height) override;
    void setScissor(float x, float y, float width, float height) override;
    void setBufferMask(int target, int mask) override;
    void setDepthFunc(int func) override;
    void setBlendFunc(int src, int dest) override;
    void setAlphaToCoverage(int enable) override;
    void setFrontFace(int face) override;
    void setCullFace(int face) override;
    void setPolygonMode(int mode) override;
    // factor and units, scaled; depth: the texture rendered into, null for the screen.
    void setPolygonOffset(float factor, float units, Texture *depth) override;
    void setShader(Shader *shader) override;
    void setTexture(int stage, int unit, Texture *texture) override;
    int getWidth() const override;
    int getHeight() const override;

    // The OpenGL unit of a stage's first texture.
    static int getFirstUnit(int stage);

private:
    void disable_scissor();
    void disable_depth_test();
    void disable_blending();
    void disable_culling();
    void disable_polygon_offset();
    void bind_texture(int unit, GLTexture *texture) const;

    GLRender *render;
    int texture_filter = 0;
    int texture_anisotropy = 0;
};
