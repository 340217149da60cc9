/* Visualizer: the engine's debug drawing, queued during a frame and drawn over its image.
 *
 * Any code may queue geometry while the visualizer is enabled: screen-space (2D) and
 * world-space (3D) lines and triangles, the shapes built from them (boxes, frusta, circles,
 * sectors, cones, spheres, capsules, cylinders, ellipses, arrows, bounds), highlighted object
 * surfaces, text messages and handlers, the screen-sized glyphs by which the editor picks
 * nodes. The renderer draws the queues over the finished frame (render, renderMessages) and
 * empties them (clear); handlers then move to the previous-handler list, where picking reads
 * the handlers of the frame last drawn.
 *
 * 3D input is taken into camera space with the modelview in force when it is queued, and a
 * colour is stored as four bytes (each component times 255, truncated, clamped to 0 .. 255).
 * The 2D space runs from (0, 0) at the top left of the viewport to (1, 1) at the bottom right,
 * with z from -1 to 1 inside the depth range. Triangles are drawn farthest first.
 *
 * The render core stands below the nodes, so every question about a node, object, sector or
 * light probe goes through the installed RenderSceneHost.
 *
 * Rules of use:
 * - One Visualizer, created by the engine right after the render object and reached through
 *   the engine's visualizer global.
 * - The primitive operations, and so the shapes, may be called from any thread: each takes the
 *   lock for one append. Handlers, object surfaces, messages, the view, getScale and the
 *   getters belong to the main thread.
 * - While disabled everything queued is ignored, render, renderMessages and clear do nothing,
 *   and the handler and object-surface getters report nothing.
 * - Indices given to getObjectSurface and getHandler lie below the matching count.
 * - A node or object that is deleted leaves the object-surface and handler lists at once, so
 *   the renderer and the editor never read a deleted one.
 */

#pragma once

#include "corelib/SpinLock.h"
#include "corelib/String.h"
#include "corelib/Vector.h"
#include "math/Mat4.h"
#include "math/Vec4.h"
#include "platform/Ffp.h"

class BoundBox;
class BoundSphere;
class LightProb;
class Node;
class Object;
class RenderState;
class WorldSector;

class Visualizer {
public:
    Visualizer();
    virtual ~Visualizer();
    Visualizer(const Visualizer &) = delete;
    Visualizer &operator=(const Visualizer &) = delete;

    void setEnabled(int enable) { enabled = enable; }
    int isEnabled() const { return enabled; }
    void setSize(int value) { size = value; }
    int getSize() const { return size; }
    void setProjection(const mat4 &m);
    const mat4 &getProjection() const { return projection; }
    // Also keeps the camera's world position and backward axis.
    void setModelview(const mat4 &m);
    const mat4 &getModelview() const { return modelview; }
    const vec3 &getPosition() const { return camera_position; }
    const vec3 &getDirection() const { return camera_direction; }
    // The world length that covers size pixels at the point; 0 at or behind the camera plane.
    float getScale(const vec3 &point) const;

    void renderPoint2D(const vec3 &point, float size, const vec4 &color);
    void renderPoint3D(const vec3 &point, float size, const vec4 &color);
    void renderLine2D(const vec3 &p0, const vec3 &p1, const vec4 &color);
    void renderLine3D(const vec3 &p0, const vec3 &p1, const vec4 &color);
    void renderTriangle2D(const vec3 &p0, const vec3 &p1, const vec3 &p2, const vec4 &color);
    void renderTriangle3D(const vec3 &p0, const vec3 &p1, const vec3 &p2, const vec4 &color);
    void renderQuad2D(const vec3 &p0, const vec3 &p1, const vec3 &p2, const vec3 &p3,
                      const vec4 &color);
    void renderQuad3D(const vec3 &p0, const vec3 &p1, const vec3 &p2, const vec3 &p3,
                      const vec4 &color);

    // surface -1 highlights every surface of the object.
    void renderObjectSurface(Object *object, int surface, const vec4 &color);
    void renderObject(Object *object, const vec4 &color);
    void renderWorldSectorObjectSurfaces(const WorldSector *sector, const vec4 &color);
    int getNumObjectSurfaces() const;
    Object *getObjectSurface(int num, int &surface, vec4 &color) const;

    void renderMessage2D(const vec3 &position, const char *text, const vec4 &color, int outline);
    void renderMessage3D(const vec3 &position, const char *text, const vec4 &color, int outline);

    // The handlers of the frame last drawn.
    int getNumHandlers() const;
    Node *getHandler(int num, vec4 &half_extents) const;

    // A point or quad counts as two triangles, an object surface as one primitive.
    int getNumPrimitives() const;
    int getNumMessages() const;
    // depthFunc: the depth comparison of the render state for the 3D queues.
    void render(int depth_func);
    void renderMessages();
    void clear();

    // Arrows; a vector gets a cone head when it is longer than twice the head.
    void renderVector(const vec3 &p0, const vec3 &p1, const vec4 &color);
    void renderDirection(const vec3 &point, const vec3 &direction, const vec4 &color);

    // Wireframe shapes placed by a transform; angles in degrees.
    void renderBox(const vec3 &size, const mat4 &transform, const vec4 &color);
    void renderFrustum(const mat4 &projection, const mat4 &transform, const vec4 &color);
    void renderCircle(float radius, const mat4 &transform, const vec4 &color);
    void renderSector(float radius, float angle, const mat4 &transform, const vec4 &color);
    void renderCone(float radius, float angle, const mat4 &transform, const vec4 &color);
    void renderSphere(float radius, const mat4 &transform, const vec4 &color);
    void renderCapsule(float radius, float height, const mat4 &transform, const vec4 &color);
    void renderCylinder(float radius, float height, const mat4 &transform, const vec4 &color);
    void renderEllipse(const vec3 &radius, const mat4 &transform, const vec4 &color);

    // Solid shapes: every face outlined and filled.
    void renderSolidBox(const vec3 &size, const mat4 &transform, const vec4 &color);
    void renderSolidSphere(float radius, const mat4 &transform, const vec4 &color);
    void renderSolidCapsule(float radius, float height, const mat4 &transform, const vec4 &color);
    void renderSolidCylinder(float radius, float height, const mat4 &transform, const vec4 &color);
    void renderSolidEllipse(const vec3 &radius, const mat4 &transform, const vec4 &color);

    // Bounds; an empty box (max.x < min.x) or a sphere of radius <= 0 draws nothing.
    void renderBoundBox(const BoundBox &box, const mat4 &transform, const vec4 &color);
    void renderBoundSphere(const BoundSphere &sphere, const mat4 &transform, const vec4 &color);
    void renderNodeBoundBox(const Node *node, const vec4 &color);
    void renderNodeBoundSphere(const Node *node, const vec4 &color);
    void renderObjectSurfaceBoundBox(const Object *object, int surface, const vec4 &color);
    void renderObjectSurfaceBoundSphere(const Object *object, int surface, const vec4 &color);

    // Viewport fractions with y upward from the bottom edge.
    void renderRectangle(float x, float y, float width, float height, const vec4 &color);

    // Shaded glyphs of a fixed screen size at the node, recorded for picking.
    void renderBoxHandler(Node *node, const vec3 &size, const vec4 &color);
    void renderSphereHandler(Node *node, float radius, const vec4 &color);
    void renderLightProbHandler(LightProb *probe, float radius, const vec4 &color);

private:
    struct Primitive {
        vec4 points[3];
        unsigned char color[4];
        float depth;
    };
    struct Handler {
        Node *node;
        vec4 half_extents;
    };
    struct ObjectSurface {
        Object *object;
        int surface;
        vec4 color;
    };
    struct Message {
        vec4 position;
        String text;
        vec4 color;
        int outline;
    };
    // A circle or arc of the shapes: the point of table step k is
    // center + s_axis * sin(11.25 k) + c_axis * cos(11.25 k), in the local space.
    struct Ring {
        vec3 s_axis;
        vec3 c_axis;
        vec3 center;
    };
    class Registry;

    static void to_bytes(const vec4 &color, unsigned char *bytes);
    float depth_of(const vec3 &point) const;
    void append_line(Vector<Primitive> &queue, const vec3 &p0, const vec3 &p1, const vec4 &color);
    void append_triangles(Vector<Primitive> &queue, const vec3 (*corners)[3], int num, float depth,
                          const vec4 &color);
    // The depth test and transform of the 3D queues (the projection) or the 2D ones.
    void begin_space(RenderState *state, int depth_func, const mat4 &space);
    void draw_triangles(Vector<Primitive> &queue);
    void draw_lines(const Vector<Primitive> &queue);
    void fill_scratch(const Vector<Primitive> &queue, int corners);
    void render_messages(const Vector<Message> &messages, int is_3d);
    void node_destroyed(const void *node);

    // Lines of steps table steps of each ring, step k of every ring in turn.
    void rings(const Ring *list, int num, int steps, const mat4 &transform, const vec4 &color);
    static void placed_corners(const vec3 &size, const mat4 &transform, vec3 *corners);
    void box_edges(const vec3 *corners, const vec4 &color);
    // The circles of the radius in the planes z = h and z = -h.
    void cap_circles(float radius, float h, const mat4 &transform, const vec4 &color);
    // The four lines from (+-radius, 0, h) and (0, +-radius, h) down to -h.
    void side_lines(float radius, float h, const mat4 &transform, const vec4 &color);
    // The cap diameters at -h and h, then the side lines.
    void cylinder_lines(float radius, float h, const mat4 &transform, const vec4 &color);
    // A face outlined by lines around it and filled (3 or 4 points).
    void solid_face(const vec3 *points, int num, const vec4 &color);
    void solid_bands(const vec3 &radii, float lift, const mat4 &transform, const vec4 &color);
    // The unit direction from the node's position to the camera, in the node's space.
    vec3 to_camera(const mat4 &world) const;
    template <class Shade>
    void handler_face(const mat4 &world, const vec3 *points, int num, const vec3 &normal,
                      const vec3 &to_camera, Shade shade, const vec4 &color);
    template <class Shade>
    void sphere_handler(Node *node, float radius, Shade shade, const vec4 &color);
    void record_handler(Node *node, const vec3 &half_extents);

    mutable SpinLock lock;
    int enabled = 0;
    int size = 128;
    mat4 projection;
    mat4 modelview;
    vec3 camera_position;
    vec3 camera_direction;
    Vector<Primitive> lines_2d;
    Vector<Primitive> lines_3d;
    Vector<Primitive> triangles_2d;
    Vector<Primitive> triangles_3d;
    Vector<Ffp::Vertex> scratch;
    // The handlers of this frame are handlers[current], those of the frame last drawn the
    // other list; clear exchanges the two by flipping current.
    Vector<Handler> handlers[2];
    int current = 0;
    Vector<ObjectSurface> object_surfaces;
    Vector<Message> messages_2d;
    Vector<Message> messages_3d;
    float circle[33][2];
};
