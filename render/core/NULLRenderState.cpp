/*
 * Takes state changes and stores them as plain fields, so a later read or comparison sees what a
 * device would have been given. The viewport goes another way: it is handed to NULLLayer and the
 * width and height are read back from there, so a render target that sets the layer's viewport
 * changes these answers too.
 */
#include "render/core/NULLRenderState.h"

#include "render/core/NULLLayer.h"

#include <cmath>

namespace {

constexpr float STATE_EPSILON = 1e-6f;

} // namespace

void NULLRenderState::restore() {
    setScissor(0.0f, 0.0f, 1.0f, 1.0f);
    for (int target = 0; target < NUM_TARGETS; target++)
        setBufferMask(target, BUFFER_ALL);
    setDepthFunc(DEPTH_NONE);
    setBlendFunc(BLEND_NONE, BLEND_NONE);
    setAlphaToCoverage(0);
    // Handing the stored winding back to the setter keeps it as it is.
    setFrontFace(front_face);
    setCullFace(CULL_NONE);
    setPolygonMode(POLYGON_FILL);
    setPolygonOffset(0.0f, 0.0f, nullptr);
    setShader(nullptr);
    setMaterial(nullptr);
    clearTextures();
    reset();
}

void NULLRenderState::setViewport(int x, int y, int width, int height) {
    NULLLayer::setViewport(x, y, width, height);
}

void NULLRenderState::setScissor(float x, float y, float width, float height) {
    // Only on or off is kept, not the rectangle: 0, 0, 1, 1 stores 0, while 0, 0, 0.5, 1 fails the
    // width test and stores 1.
    scissor = !(x <= STATE_EPSILON && y <= STATE_EPSILON && width >= 1.0f - STATE_EPSILON &&
                height >= 1.0f - STATE_EPSILON);
}

void NULLRenderState::setBufferMask(int target, int mask) {
    buffer_masks[target] = static_cast<unsigned char>(mask);
}

void NULLRenderState::setBlendFunc(int src, int dest) {
    if (src == blend_src && dest == blend_dest)
        return;
    // A real source factor with BLEND_NONE as destination stores BLEND_NONE twice.
    int on = src != BLEND_NONE && dest != BLEND_NONE;
    blend_src = static_cast<signed char>(on ? src : BLEND_NONE);
    blend_dest = static_cast<signed char>(on ? dest : BLEND_NONE);
}

void NULLRenderState::setAlphaToCoverage(int enable) {
    alpha_to_coverage = static_cast<signed char>(enable);
}

// Flipping changes only a known winding.
void NULLRenderState::setFrontFace(int face) {
    if (face != FRONT_INVERT)
        front_face = static_cast<signed char>(face);
    else if (front_face == FRONT_CCW || front_face == FRONT_CW)
        front_face = front_face == FRONT_CCW ? FRONT_CW : FRONT_CCW;
}

void NULLRenderState::setPolygonOffset(float bias, float slope, Texture *) {
    // Both differences must be small for the call to be dropped. The stored pair stays the
    // reference, so tiny steps add up until one is taken.
    if (fabsf(bias - polygon_offset_bias) <= STATE_EPSILON &&
        fabsf(slope - polygon_offset_slope) <= STATE_EPSILON)
        return;
    polygon_offset_bias = bias;
    polygon_offset_slope = slope;
}

void NULLRenderState::setTexture(int stage, int unit, Texture *texture) {
    // Stage and unit must lie inside the table; the texture still belongs to the caller.
    textures[stage][unit] = texture;
}

int NULLRenderState::getWidth() const {
    return NULLLayer::getWidth();
}

int NULLRenderState::getHeight() const {
    return NULLLayer::getHeight();
}
