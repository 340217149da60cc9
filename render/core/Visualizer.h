/* Visualizer: the debug drawing of the engine, as far as the render core reads it so far.
 *
 * It is switched on and off once per frame by the engine's show_visualizer setting, and the
 * render object hands it the view of every frame it renders (projection and modelview), so that
 * what is queued for the frame is drawn from the right camera; clear drops what was queued for
 * the frame when the frame draws no world. Boxes are queued, each of the given size centred on
 * the origin of its transform in one colour: wire boxes (renderBox), solid boxes
 * (renderSolidBox) and the handles by which the editor picks nodes (renderBoxHandler); lines and
 * filled quads given by their world points. The shapes of lights are queued as shape records:
 * spheres, ellipses and frusta placed by a transform, direction arrows, and the handlers of
 * nodes (a small sphere or light-probe glyph at the node's world transform).
 *
 * Rules of use: one Visualizer, created by the engine right after the render object and reached
 * through the engine's visualizer global; main thread only.
 */

#pragma once

#include "corelib/Vector.h"
#include "math/Mat4.h"
#include "math/Vec4.h"

class Node;

class Visualizer {
public:
    Visualizer();
    void setEnabled(int enable) { enabled = enable; }
    int isEnabled() const { return enabled; }
    void setProjection(const mat4 &m) { projection = m; }
    const mat4 &getProjection() const { return projection; }
    // Also keeps the camera position the modelview implies (world space).
    void setModelview(const mat4 &m);
    const mat4 &getModelview() const { return modelview; }
    const vec3 &getPosition() const { return position; }
    void clear();

    struct Box {
        vec3 size;
        mat4 transform;
        vec4 color;
    };
    // Queues a wire box; nothing while the visualizer is disabled.
    void renderBox(const vec3 &size, const mat4 &transform, const vec4 &color);
    int getNumBoxes() const { return boxes.size(); }
    const Box &getBox(int num) const { return boxes[num]; }
    void renderSolidBox(const vec3 &size, const mat4 &transform, const vec4 &color);
    int getNumSolidBoxes() const { return solid_boxes.size(); }
    const Box &getSolidBox(int num) const { return solid_boxes[num]; }
    void renderBoxHandler(const vec3 &size, const mat4 &transform, const vec4 &color);
    int getNumHandlers() const { return handlers.size(); }
    const Box &getHandler(int num) const { return handlers[num]; }

    struct Line {
        vec3 p0;
        vec3 p1;
        vec4 color;
    };
    void renderLine3D(const vec3 &p0, const vec3 &p1, const vec4 &color);
    int getNumLines() const { return lines.size(); }
    const Line &getLine(int num) const { return lines[num]; }

    struct Quad {
        vec3 points[4];
        vec4 color;
    };
    void renderQuad3D(const vec3 &p0, const vec3 &p1, const vec3 &p2, const vec3 &p3,
                      const vec4 &color);
    int getNumQuads() const { return quads.size(); }
    const Quad &getQuad(int num) const { return quads[num]; }

    // A queued shape: size holds the radius or the radii (a handler's size in x); a frustum's
    // projection is in extra; a direction arrow has its point in position and the direction
    // in size.
    struct Shape {
        enum Kind {
            SPHERE,
            ELLIPSE,
            FRUSTUM,
            DIRECTION,
            SPHERE_HANDLER,
            LIGHT_PROB_HANDLER,
        };
        Kind kind;
        vec3 size;
        vec3 position;
        mat4 transform;
        mat4 extra;
        vec4 color;
        const Node *node;
    };
    void renderSphere(float radius, const mat4 &transform, const vec4 &color);
    void renderEllipse(const vec3 &radius, const mat4 &transform, const vec4 &color);
    void renderFrustum(const mat4 &projection, const mat4 &transform, const vec4 &color);
    void renderDirection(const vec3 &point, const vec3 &direction, const vec4 &color);
    void renderSphereHandler(const Node *node, const mat4 &transform, float size,
                             const vec4 &color);
    void renderLightProbHandler(const Node *node, const mat4 &transform, float size,
                                const vec4 &color);
    int getNumShapes() const { return shapes.size(); }
    const Shape &getShape(int num) const { return shapes[num]; }

private:
    void add_shape(const Shape &shape);

    int enabled = 0;
    Vector<Box> boxes;
    Vector<Shape> shapes;
    Vector<Box> solid_boxes;
    Vector<Box> handlers;
    Vector<Line> lines;
    Vector<Quad> quads;
    mat4 projection;
    mat4 modelview;
    vec3 position;
};
