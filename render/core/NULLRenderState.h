/* NULLRenderState: the render state of the null back end. It issues nothing and keeps every
 * value in the cache of RenderState, so that the API-independent code reads back what it set;
 * the viewport is the null layer's (NULLLayer).
 *
 * What it stores follows the rules of a device: blending is on only with both factors set
 * (otherwise both are stored as 0), a front face of 2 flips the current winding, a scissor of
 * the whole viewport (within 1e-6) switches scissoring off, and a depth offset within 1e-6 of
 * the current one is not taken. restore goes through its own setters before the cache is reset.
 *
 * Rules of use: made by the null render object; main thread only.
 */

#pragma once

#include "render/core/RenderState.h"

class NULLRenderState : public RenderState {
public:
    void restore() override;
    void clear(int, const vec4 *, float, int) override {}
    void flushShader() override {}
    void finish() override {}
    void setViewport(int x, int y, int width, int height) override;
    void setScissor(float x, float y, float width, float height) override;
    void setBufferMask(int target, int mask) override;
    void setDepthFunc(int func) override { depth_func = static_cast<signed char>(func); }
    void setBlendFunc(int src, int dest) override;
    void setAlphaToCoverage(int enable) override;
    void setFrontFace(int face) override;
    void setCullFace(int face) override { cull_face = static_cast<signed char>(face); }
    void setPolygonMode(int mode) override { polygon_mode = static_cast<signed char>(mode); }
    void setPolygonOffset(float bias, float slope, Texture *depth) override;
    void setShader(Shader *value) override { shader = value; }
    void setTexture(int stage, int unit, Texture *texture) override;
    int getWidth() const override;
    int getHeight() const override;
};
