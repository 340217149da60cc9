/* A script of render-state calls and flat quads that any back end's RenderState and Ffp run
 * the same way, so that the pixels of two back ends can be compared: the Direct3D back ends'
 * tests run it on their device and the OpenGL back end's (drawOpenGLStates) in the same
 * program.
 *
 * The run restores the state's defaults, sets the viewport and clears colour to transparent
 * black and depth to 1, then takes the steps in order. A quad is two triangles of the colour-only
 * program (mode 7) in pixel coordinates with y downwards at a depth z from 0 (near) to 1 (far),
 * wound clockwise on the screen unless it says otherwise. The transform maps pixels to clip
 * space with z passed on: depth then orders quads alike on every back end, whatever range the
 * API maps clip-space z to.
 *
 * Rules of use: main thread only, with the back end's device or context current; the caller
 * gives the transform of its API (Direct3D 9 shifts by half a pixel) and reads the target back.
 */

#pragma once

#include "math/Mat4.h"
#include "platform/Ffp.h"
#include "render/core/RenderState.h"

#include <vector>

struct RenderStateStep {
    enum Kind {
        QUAD,
        DEPTH_FUNC,
        BLEND_FUNC,
        CULL_FACE,
        FRONT_FACE,
        SCISSOR,
        POLYGON_OFFSET,
        ALPHA_TO_COVERAGE,
    };
    Kind kind;
    int a = 0;
    int b = 0;
    float rect[4] = {}; // a quad's x0, y0, x1, y1; a scissor's x, y, width, height
    float z = 0.5f;     // a quad's depth; a polygon offset's bias and slope are rect[0], rect[1]
    unsigned char color[4] = {255, 255, 255, 255};
    bool counter_clockwise = false;
};

using RenderStateScript = std::vector<RenderStateStep>;

// Pixels to clip space, y downwards, z unchanged; offset_x and offset_y are added in clip space.
inline mat4 scriptTransform(int width, int height, float offset_x = 0.0f, float offset_y = 0.0f) {
    mat4 transform;
    transform.setIdentity();
    transform.mat[0] = 2.0f / float(width);
    transform.mat[5] = -2.0f / float(height);
    transform.mat[12] = -1.0f + offset_x;
    transform.mat[13] = 1.0f + offset_y;
    return transform;
}

inline void drawScriptQuad(Ffp *ffp, const RenderStateStep &step) {
    const float *r = step.rect;
    Ffp::Vertex vertices[4];
    const float corners[4][2] = {{r[0], r[1]}, {r[2], r[1]}, {r[2], r[3]}, {r[0], r[3]}};
    for (int i = 0; i < 4; i++)
        vertices[i] = {{corners[i][0], corners[i][1], step.z},
                       {0.0f, 0.0f, 0.0f, 0.0f},
                       {step.color[0], step.color[1], step.color[2], step.color[3]}};
    // On the screen (y downwards) 0, 1, 2 runs clockwise.
    static const unsigned short clockwise[6] = {0, 1, 2, 2, 3, 0};
    static const unsigned short counter[6] = {0, 2, 1, 2, 0, 3};
    ffp->renderTriangles(vertices, 4, step.counter_clockwise ? counter : clockwise, 6);
}

inline void runRenderStateScript(RenderState *state, Ffp *ffp, int width, int height,
                                 const mat4 &transform, const RenderStateScript &script) {
    state->restore();
    state->setViewport(0, 0, width, height);
    const vec4 black(0.0f, 0.0f, 0.0f, 0.0f);
    state->clear(RenderState::BUFFER_ALL, &black, 1.0f, 0);
    ffp->enable(7);
    ffp->setTransform(transform);
    for (const RenderStateStep &step : script) {
        switch (step.kind) {
        case RenderStateStep::QUAD:
            drawScriptQuad(ffp, step);
            break;
        case RenderStateStep::DEPTH_FUNC:
            state->setDepthFunc(step.a);
            break;
        case RenderStateStep::BLEND_FUNC:
            state->setBlendFunc(step.a, step.b);
            break;
        case RenderStateStep::CULL_FACE:
            state->setCullFace(step.a);
            break;
        case RenderStateStep::FRONT_FACE:
            state->setFrontFace(step.a);
            break;
        case RenderStateStep::SCISSOR:
            state->setScissor(step.rect[0], step.rect[1], step.rect[2], step.rect[3]);
            break;
        case RenderStateStep::POLYGON_OFFSET:
            state->setPolygonOffset(step.rect[0], step.rect[1], nullptr);
            break;
        case RenderStateStep::ALPHA_TO_COVERAGE:
            state->setAlphaToCoverage(step.a);
            break;
        }
    }
    ffp->disable();
    state->restore();
}
