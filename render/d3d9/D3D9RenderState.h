/* D3D9RenderState: the render state of the Direct3D 9 back end. Each setter compares the
 * request with the cache of RenderState and sets the device's render states only when it
 * differs; switches (depth test, blending, scissoring, alpha test) change only when they must.
 *
 * What Direct3D 9 adds to the base's values:
 * - blend factors 11 to 14 (the second source) become the first source's: Direct3D 9 has none;
 *   alpha is blended with factor one for the source and the colour's destination factor;
 *   switching blending off resets all four factors and runs whenever a factor is 0, so a pair
 *   with one zero factor repeats its device calls;
 * - culling takes the winding into account: the front face flips which of clockwise and
 *   counter-clockwise faces go;
 * - the depth offset is scaled per GPU family and by whether the target is 16-bit depth
 *   (bias in units of 1/65535 of the depth range, slope as given);
 * - the colour targets' write masks reach the device each on its own only where the device has
 *   independent write masks; elsewhere only target 0's, the others are kept in the cache;
 * - alpha to coverage (only on a multisampled window whose render offers it) is an alpha test
 *   above 127, with the vendor's switch when the current target is multisampled too: ATI's
 *   through D3DRS_POINTSIZE (A2M1, A2M0), NVIDIA's through D3DRS_ADAPTIVETESS_Y (ATOC, 0);
 * - a whole-viewport scissor turns the test off instead of setting a full rectangle;
 * - finish waits on an event query, made at its first use and released by reset.
 * A new shader takes over from the old one (unbindTo, then bindFrom; a shader of another back
 * end counts as none). Textures are kept in the cache; a texture asking for bilinear or trilinear
 * filtering takes the render's filter, and one with anisotropy the render's anisotropy (both
 * read at begin).
 *
 * Rules of use: made by D3D9Render, once; main thread only, with D3D9Ext holding the device.
 * Indices outside the tables are ignored. The cache describes the device only while nothing
 * else sets the same states.
 */

#pragma once

#include "render/core/RenderState.h"

class D3D9Render;
struct IDirect3DQuery9;

class D3D9RenderState : public RenderState {
public:
    explicit D3D9RenderState(D3D9Render *render);
    ~D3D9RenderState() override;

    // The base's, and the event query goes.
    void reset() override;
    // Reads the render's texture filter and anisotropy.
    void begin() override;
    void restore() override;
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
    // bias and slope, scaled; depth: the texture rendered into, null for the screen.
    void setPolygonOffset(float bias, float slope, Texture *depth) override;
    void setShader(Shader *shader) override;
    void setTexture(int stage, int unit, Texture *texture) override;
    int getWidth() const override;
    int getHeight() const override;

    // The (constant, slope) factors of the depth offset for a GPU and a 16-bit target.
    static void getPolygonOffsetFactors(int gpu, int depth16, float factors[2]);

private:
    void set_state(int state, unsigned int value) const;
    void set_cull_mode() const;
    void disable_blending();

    D3D9Render *render;
    IDirect3DQuery9 *query = nullptr;
    int texture_filter = 0;
    int texture_anisotropy = 0;
};
