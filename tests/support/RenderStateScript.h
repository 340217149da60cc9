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

#include <cstring>
#include <initializer_list>
#include <random>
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

/* The scripts that every back end's pixel tests run against OpenGL's, on a 64 x 64 target.
 */

inline RenderStateStep scriptQuad(float x0, float y0, float x1, float y1, float z,
                                  std::initializer_list<int> color) {
    RenderStateStep step{RenderStateStep::QUAD};
    const float rect[4] = {x0, y0, x1, y1};
    memcpy(step.rect, rect, sizeof(rect));
    step.z = z;
    int i = 0;
    for (int c : color)
        step.color[i++] = static_cast<unsigned char>(c);
    return step;
}

inline RenderStateStep scriptCall(RenderStateStep::Kind kind, int a, int b = 0) {
    RenderStateStep step{kind};
    step.a = a;
    step.b = b;
    return step;
}

// Every pair of the ten factors over random colours of the seed, each in a cell of its own.
inline RenderStateScript blendFactorScript(unsigned int seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> byte(0, 255);
    RenderStateScript script;
    constexpr int CELL = 6;
    for (int src = 1; src <= 10; src++) {
        for (int dest = 1; dest <= 10; dest++) {
            float x = float((src - 1) * CELL);
            float y = float((dest - 1) * CELL);
            script.push_back(scriptCall(RenderStateStep::BLEND_FUNC, 0, 0));
            script.push_back(scriptQuad(x, y, x + CELL, y + CELL, 0.5f,
                                        {byte(random), byte(random), byte(random), byte(random)}));
            script.push_back(scriptCall(RenderStateStep::BLEND_FUNC, src, dest));
            script.push_back(scriptQuad(x, y, x + CELL, y + CELL, 0.5f,
                                        {byte(random), byte(random), byte(random), byte(random)}));
        }
    }
    return script;
}

// Functions 1 to 8 against a quad at 0.5: a nearer, an equal and a farther one in each band.
inline RenderStateScript depthFunctionScript() {
    RenderStateScript script;
    for (int func = 1; func <= 8; func++) {
        float y = float((func - 1) * 8);
        script.push_back(scriptCall(RenderStateStep::DEPTH_FUNC, RenderState::DEPTH_ALWAYS));
        script.push_back(scriptQuad(0, y, 64, y + 8, 0.5f, {40, 40, 40, 255}));
        script.push_back(scriptCall(RenderStateStep::DEPTH_FUNC, func));
        script.push_back(scriptQuad(0, y, 20, y + 8, 0.25f, {255, 0, 0, 255}));
        script.push_back(scriptQuad(20, y, 40, y + 8, 0.5f, {0, 255, 0, 255}));
        script.push_back(scriptQuad(40, y, 64, y + 8, 0.75f, {0, 0, 255, 255}));
    }
    return script;
}

// Four rectangles, the whole viewport among them.
inline RenderStateScript scissorScript() {
    RenderStateScript script;
    const float rectangles[][4] = {{0.25f, 0.125f, 0.5f, 0.25f},
                                   {0.0f, 0.75f, 0.125f, 0.25f},
                                   {0.0f, 0.0f, 1.0f, 1.0f},
                                   {0.5f, 0.5f, 0.5f, 0.5f}};
    int shade = 60;
    for (const float(&r)[4] : rectangles) {
        RenderStateStep scissor{RenderStateStep::SCISSOR};
        memcpy(scissor.rect, r, sizeof(r));
        script.push_back(scissor);
        script.push_back(scriptQuad(0, 0, 64, 64, 0.5f, {shade, 255 - shade, 128, 255}));
        shade += 60;
        script.push_back(scriptQuad(8, 8, 24, 24, 0.5f, {shade, 0, 0, 255}));
    }
    return script;
}

// Quads of both windings under each culling and winding flip.
inline RenderStateScript cullingScript() {
    RenderStateScript script;
    const int steps[][2] = {
        {RenderStateStep::CULL_FACE, RenderState::CULL_BACK},
        {RenderStateStep::FRONT_FACE, RenderState::FRONT_INVERT},
        {RenderStateStep::CULL_FACE, RenderState::CULL_FRONT},
        {RenderStateStep::FRONT_FACE, RenderState::FRONT_INVERT},
        {RenderStateStep::FRONT_FACE, RenderState::FRONT_CW},
        {RenderStateStep::CULL_FACE, RenderState::CULL_NONE},
    };
    float y = 0.0f;
    for (const int(&s)[2] : steps) {
        script.push_back(scriptCall(RenderStateStep::Kind(s[0]), s[1]));
        script.push_back(scriptQuad(0, y, 32, y + 10, 0.5f, {255, 128, 0, 255}));
        RenderStateStep ccw = scriptQuad(32, y, 64, y + 10, 0.5f, {0, 128, 255, 255});
        ccw.counter_clockwise = true;
        script.push_back(ccw);
        y += 10.0f;
    }
    return script;
}

// A coplanar quad in each of four columns drawn with depth test LESS over a quad at 0.5, with a
// negative or positive offset: (bias, slope) of (-4, -4), (4, 4), (-1, -8), (1, 8).
inline RenderStateScript polygonOffsetScript() {
    RenderStateScript script;
    script.push_back(scriptCall(RenderStateStep::DEPTH_FUNC, RenderState::DEPTH_LESS));
    script.push_back(scriptQuad(0, 0, 64, 64, 0.5f, {80, 80, 80, 255}));
    const float offsets[][2] = {{-4.0f, -4.0f}, {4.0f, 4.0f}, {-1.0f, -8.0f}, {1.0f, 8.0f}};
    float x = 0.0f;
    for (const float(&offset)[2] : offsets) {
        RenderStateStep step{RenderStateStep::POLYGON_OFFSET};
        step.rect[0] = offset[0];
        step.rect[1] = offset[1];
        script.push_back(step);
        script.push_back(scriptQuad(x, 0, x + 16, 64, 0.5f, {255, 255, 0, 255}));
        x += 16.0f;
    }
    return script;
}
