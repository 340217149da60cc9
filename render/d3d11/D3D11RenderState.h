/* D3D11RenderState: the render state of the Direct3D 11 back end.
 *
 * Direct3D 11 sets fixed-function state through immutable state objects, so the setters only
 * record the value (after comparing it with the cache of RenderState) and mark one of three
 * groups dirty: blending (write masks, factors, alpha to coverage), depth-stencil (depth write,
 * the stencil-write bit and the depth function) and rasterizer (winding, culling, scissoring,
 * multisampling, depth bias). flushShader, called before every draw, turns each dirty group into
 * its state object, taken from a cache keyed by exactly the values that matter, binds it and
 * uploads the shader's pending parameters. The caches never make an object twice for one key:
 * - blend states in blocks of 450 (factors x factors x alpha to coverage), one block per
 *   combination of the four targets' colour masks, kept in an ordered map;
 * - 36 depth-stencil states: 2 mask bits x the 9 depth functions (the stencil-write bit keys a
 *   separate entry although the description is the same);
 * - 24 lists (winding x culling x scissoring x multisampling) of the 64 most recently inserted depth-bias pairs with their rasterizer states; a
 *   65th pair evicts the oldest inserted, however recently it was used.
 * A state that cannot be made is logged, the null state (Direct3D's defaults) is bound, and the
 * next flush of that group tries again.
 *
 * What Direct3D 11 gives the base's values:
 * - alpha to coverage acts only on a multisampled frame and not with the render's alpha test of
 *   feature level 10.1;
 * - a factor of the second source switches blending off on targets 1 to 3;
 * - the depth offset is scaled per GPU family and by whether the depth target is 16-bit;
 * - a whole-viewport scissor switches the test off instead of binding a full rectangle;
 * - polygons are always filled: setPolygonMode does nothing.
 * A new shader takes over from the old one (unbindTo, then bindFrom; a shader of another back
 * end counts as none). A texture binds itself to its stage's slot (an empty slot unbinds the one
 * there); one asking for a mipmapped filter takes the render's filter first, one with anisotropy
 * the render's anisotropy (both read at begin).
 *
 * Rules of use: made by D3D11Render, once; main thread only, with D3D11Ext holding the device.
 * Call flushShader before each draw. reset (device loss) releases every state object; the next
 * flush makes them again. Indices outside the tables are ignored.
 */

#pragma once

#include "corelib/Map.h"
#include "render/core/RenderState.h"

class D3D11Render;
struct ID3D11BlendState;
struct ID3D11DepthStencilState;
struct ID3D11RasterizerState;
struct ID3D11Query;

class D3D11RenderState : public RenderState {
public:
    enum {
        BLEND_BLOCK_SIZE = 2 * NUM_BLEND_FACTORS * NUM_BLEND_FACTORS,
        NUM_DEPTH_STATES = 4 * 9,
        // winding x culling x scissoring x multisampling
        NUM_RASTERIZER_INDICES = 2 * 3 * 2 * 2,
        NUM_BIAS_ENTRIES = 64,
    };

    explicit D3D11RenderState(D3D11Render *render);
    ~D3D11RenderState() override;

    // The base's, and every state object and the event query go.
    void reset() override;
    // Reads the render's texture filter and anisotropy.
    void begin() override;
    // Binds Direct3D's default states.
    void end() override;
    void restore() override;
    // Clears the bound targets.
    void clear(int mask, const vec4 *color, float depth, int stencil) override;
    // flushStates, then the shader's pending parameters.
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

    // Binds the state objects of the dirty groups.
    void flushStates();

    // The (bias, slope) scales of the depth offset for a GPU and a 16-bit depth target.
    static void getPolygonOffsetFactors(int gpu, int depth16, float factors[2]);

private:
    enum {
        DIRTY_BLEND = 0,
        DIRTY_DEPTH,
        DIRTY_RASTERIZER,
        NUM_DIRTY,
    };

    struct BiasEntry {
        int bias;
        float slope;
        ID3D11RasterizerState *state;
    };

    struct BlendBlock {
        ID3D11BlendState *states[BLEND_BLOCK_SIZE] = {};
    };

    void flush_blend();
    void flush_depth();
    void flush_rasterizer();
    int alpha_to_coverage_on() const;
    ID3D11BlendState *create_blend(int alpha_to_coverage) const;
    BiasEntry &find_bias(int index);
    void release_states();
    void mark_all_dirty();

    D3D11Render *render;
    unsigned char dirty[NUM_DIRTY] = {1, 1, 1};
    int texture_filter = 0;
    int texture_anisotropy = 0;
    int depth_bias = 0;
    float slope_bias = 0.0f;
    ID3D11Query *finish_query = nullptr;
    Map<int, BlendBlock *> blend_states;
    ID3D11DepthStencilState *depth_states[NUM_DEPTH_STATES] = {};
    BiasEntry rasterizer_states[NUM_RASTERIZER_INDICES][NUM_BIAS_ENTRIES] = {};
};
