#include "render/core/Visualizer.h"

#include "corelib/DestroyListeners.h"
#include "gui/Font.h"
#include "gui/Gui.h"
#include "math/MathConstants.h"
#include "math/MathLib.h"
#include "math/Projection.h"
#include "math/Vec2.h"
#include "platform/App.h"
#include "platform/EngineGlobals.h"
#include "render/core/Render.h"
#include "render/core/RenderSceneHost.h"
#include "render/core/RenderSort.h"
#include "render/core/RenderState.h"

#include <algorithm>
#include <cmath>

namespace {

// One draw of the fixed-function layer: 1024 triangles or 1024 lines.
constexpr int TRIANGLE_BATCH = 3072;
constexpr int LINE_BATCH = 2048;

// The 2D space: x from 0 at the left to 1 at the right, y from 0 at the top to 1 at the bottom.
const mat4 &space_2d() {
    static const mat4 m = ortho(0.0f, 1.0f, 1.0f, 0.0f, -1.0f, 1.0f);
    return m;
}

} // namespace

/* Every live visualizer hears of the nodes that die while it keeps their addresses. The
 * listener may run on whichever thread deletes a node; the visualizers it reaches are the ones
 * alive now, under the registry's own lock.
 */
class Visualizer::Registry {
public:
    static void add(Visualizer *visualizer) {
        SpinLockGuard guard(lock);
        if (!listening)
            listening = DestroyListeners::add(&node_deleted);
        live().append(visualizer);
    }
    static void remove(Visualizer *visualizer) {
        SpinLockGuard guard(lock);
        Vector<Visualizer *> &list = live();
        Visualizer **it = list.find(visualizer);
        if (it != list.end())
            list.remove(int(it - list.begin()), 1);
    }

private:
    static void node_deleted(const void *node) {
        SpinLockGuard guard(lock);
        for (Visualizer *visualizer : live())
            visualizer->node_destroyed(node);
    }
    // Never destroyed: a node may die during the process's exit, after every visualizer.
    static Vector<Visualizer *> &live() {
        static Vector<Visualizer *> *list = new Vector<Visualizer *>();
        return *list;
    }

    static inline SpinLock lock;
    static inline int listening = 0;
};

Visualizer::Visualizer()
    : projection(mat4_identity), modelview(mat4_identity), camera_position(vec3_zero),
      camera_direction(vec3_zero) {
    for (int k = 0; k <= 32; k++) {
        float angle = float(k) * 11.25f * MATH_DEG2RAD;
        circle[k][0] = std::sin(angle);
        circle[k][1] = std::cos(angle);
    }
    Registry::add(this);
}

Visualizer::~Visualizer() {
    Registry::remove(this);
    for (int i = 0; i < 2; i++) {
        for (const Handler &handler : handlers[i])
            DestroyListeners::unwatch(handler.node);
    }
    for (const ObjectSurface &record : object_surfaces)
        DestroyListeners::unwatch(record.object);
}

/******************************************************************************\
*
* View
*
\******************************************************************************/

void Visualizer::setProjection(const mat4 &m) {
    if (enabled)
        projection = m;
}

void Visualizer::setModelview(const mat4 &m) {
    if (enabled == 0)
        return;
    modelview = m;
    mat4 imodelview;
    camera_position = inverse(imodelview, m).getColumn3(3);
    camera_direction = m.getRow3(2);
}

float Visualizer::getScale(const vec3 &point) const {
    App *app = App::get();
    if (app == nullptr)
        return 0.0f;
    vec4 a = projection * (modelview * vec4(point, 1.0f));
    vec4 b = projection * (modelview * vec4(point + modelview.getRow3(1), 1.0f));
    if (a.w < 1e-6f || b.w < 1e-6f)
        return 0.0f;
    float width = float(app->getWidth());
    float height = float(app->getHeight());
    auto pixel = [&](const vec4 &p) {
        return vec2(width * (p.x / p.w + 1.0f) * 0.5f, height * (0.5f - (p.y / p.w) * 0.5f));
    };
    float distance = length(pixel(a) - pixel(b));
    // A projection that maps the camera's up axis onto one pixel has no scale to give.
    if (!(distance > 0.0f))
        return 0.0f;
    return float(size) / distance;
}

/******************************************************************************\
*
* Primitives
*
\******************************************************************************/

void Visualizer::to_bytes(const vec4 &color, unsigned char *bytes) {
    for (int i = 0; i < 4; i++) {
        float c = color[i] * 255.0f;
        // NaN compares false both ways and ends 0, as a negative component does.
        bytes[i] = c >= 255.0f ? 255 : (c > 0.0f ? (unsigned char)(int)c : 0);
    }
}

float Visualizer::depth_of(const vec3 &point) const {
    return dot(camera_position - point, camera_direction);
}

void Visualizer::append_line(Vector<Primitive> &queue, const vec3 &p0, const vec3 &p1,
                             const vec4 &color) {
    Primitive line;
    line.points[0] = vec4(p0, 1.0f);
    line.points[1] = vec4(p1, 1.0f);
    line.points[2] = vec4_zero;
    line.depth = 0.0f;
    to_bytes(color, line.color);
    SpinLockGuard guard(lock);
    queue.append(line);
}

void Visualizer::append_triangles(Vector<Primitive> &queue, const vec3 (*corners)[3], int num,
                                  float depth, const vec4 &color) {
    Primitive triangle;
    to_bytes(color, triangle.color);
    triangle.depth = depth;
    SpinLockGuard guard(lock);
    for (int i = 0; i < num; i++) {
        for (int j = 0; j < 3; j++)
            triangle.points[j] = vec4(corners[i][j], 1.0f);
        queue.append(triangle);
    }
}

void Visualizer::renderLine2D(const vec3 &p0, const vec3 &p1, const vec4 &color) {
    if (enabled)
        append_line(lines_2d, p0, p1, color);
}

void Visualizer::renderLine3D(const vec3 &p0, const vec3 &p1, const vec4 &color) {
    if (enabled)
        append_line(lines_3d, modelview * p0, modelview * p1, color);
}

void Visualizer::renderTriangle2D(const vec3 &p0, const vec3 &p1, const vec3 &p2,
                                  const vec4 &color) {
    if (enabled == 0)
        return;
    const vec3 corners[1][3] = {{p0, p1, p2}};
    append_triangles(triangles_2d, corners, 1, (p0.z + p1.z + p2.z) * 0.33333334f, color);
}

void Visualizer::renderTriangle3D(const vec3 &p0, const vec3 &p1, const vec3 &p2,
                                  const vec4 &color) {
    if (enabled == 0)
        return;
    const vec3 corners[1][3] = {{modelview * p0, modelview * p1, modelview * p2}};
    append_triangles(triangles_3d, corners, 1, depth_of((p0 + p1 + p2) * 0.33333334f), color);
}

void Visualizer::renderQuad2D(const vec3 &p0, const vec3 &p1, const vec3 &p2, const vec3 &p3,
                              const vec4 &color) {
    if (enabled == 0)
        return;
    const vec3 corners[2][3] = {{p0, p1, p2}, {p2, p3, p0}};
    append_triangles(triangles_2d, corners, 2, (p0.z + p1.z + p2.z + p3.z) * 0.25f, color);
}

void Visualizer::renderQuad3D(const vec3 &p0, const vec3 &p1, const vec3 &p2, const vec3 &p3,
                              const vec4 &color) {
    if (enabled == 0)
        return;
    vec3 q0 = modelview * p0, q1 = modelview * p1, q2 = modelview * p2, q3 = modelview * p3;
    const vec3 corners[2][3] = {{q0, q1, q2}, {q2, q3, q0}};
    append_triangles(triangles_3d, corners, 2, depth_of((p0 + p1 + p2 + p3) * 0.25f), color);
}

void Visualizer::renderPoint2D(const vec3 &point, float s, const vec4 &color) {
    if (enabled == 0)
        return;
    vec3 a(point.x - s, point.y - s, point.z), b(point.x + s, point.y - s, point.z);
    vec3 c(point.x + s, point.y + s, point.z), d(point.x - s, point.y + s, point.z);
    const vec3 corners[2][3] = {{a, b, c}, {c, d, a}};
    append_triangles(triangles_2d, corners, 2, point.z, color);
}

void Visualizer::renderPoint3D(const vec3 &point, float s, const vec4 &color) {
    if (enabled == 0)
        return;
    vec3 r = modelview.getRow3(0) * s, u = modelview.getRow3(1) * s;
    vec3 a = modelview * (point - r - u), b = modelview * (point + r - u);
    vec3 c = modelview * (point + r + u), d = modelview * (point - r + u);
    const vec3 corners[2][3] = {{a, b, c}, {c, d, a}};
    append_triangles(triangles_3d, corners, 2, depth_of(point), color);
}

/******************************************************************************\
*
* Object surfaces, messages and handlers
*
\******************************************************************************/

void Visualizer::renderObjectSurface(Object *object, int surface, const vec4 &color) {
    if (enabled == 0)
        return;
    // An object is a node at the same address: its node's destructor names it.
    DestroyListeners::watch(object);
    object_surfaces.append({object, surface, color});
}

void Visualizer::renderObject(Object *object, const vec4 &color) {
    if (enabled == 0)
        return;
    int num = RenderSceneHost::get()->getNumSurfaces(object);
    for (int i = 0; i < num; i++)
        renderObjectSurface(object, i, color);
}

void Visualizer::renderWorldSectorObjectSurfaces(const WorldSector *sector, const vec4 &color) {
    if (enabled == 0)
        return;
    RenderSceneHost *host = RenderSceneHost::get();
    const Node *node = host->getNode(sector);
    if (node == nullptr)
        return;
    for (int i = 0; i < host->getNumSectorNodes(node); i++) {
        Node *member = host->getSectorNode(node, i);
        if (Object *object = host->getObject(member))
            renderObject(object, color);
    }
    for (int i = 0; i < host->getNumSectorSurfaces(node); i++) {
        Object *object = nullptr;
        int surface = 0;
        host->getSectorSurface(node, i, object, surface);
        renderObjectSurface(object, surface, color);
    }
}

int Visualizer::getNumObjectSurfaces() const {
    return enabled ? object_surfaces.size() : 0;
}

Object *Visualizer::getObjectSurface(int num, int &surface, vec4 &color) const {
    if (enabled == 0)
        return nullptr;
    const ObjectSurface &record = object_surfaces[num];
    surface = record.surface;
    color = record.color;
    return record.object;
}

void Visualizer::renderMessage2D(const vec3 &position, const char *text, const vec4 &color,
                                 int outline) {
    if (enabled)
        messages_2d.append({vec4(position, 1.0f), String(text), color, outline});
}

void Visualizer::renderMessage3D(const vec3 &position, const char *text, const vec4 &color,
                                 int outline) {
    if (enabled)
        messages_3d.append({vec4(modelview * position, 1.0f), String(text), color, outline});
}

int Visualizer::getNumHandlers() const {
    return enabled ? handlers[1 - current].size() : 0;
}

Node *Visualizer::getHandler(int num, vec4 &half_extents) const {
    if (enabled == 0)
        return nullptr;
    const Handler &handler = handlers[1 - current][num];
    half_extents = handler.half_extents;
    return handler.node;
}

void Visualizer::record_handler(Node *node, const vec3 &half_extents) {
    DestroyListeners::watch(node);
    handlers[current].append({node, vec4(half_extents, 0.0f)});
}

void Visualizer::node_destroyed(const void *node) {
    for (Vector<Handler> &list : handlers) {
        for (int i = list.size() - 1; i >= 0; i--) {
            if (list[i].node == node) {
                DestroyListeners::unwatch(node);
                list.remove(i, 1);
            }
        }
    }
    for (int i = object_surfaces.size() - 1; i >= 0; i--) {
        if (object_surfaces[i].object == node) {
            DestroyListeners::unwatch(node);
            object_surfaces.remove(i, 1);
        }
    }
}

/******************************************************************************\
*
* Queue state and drawing
*
\******************************************************************************/

int Visualizer::getNumPrimitives() const {
    SpinLockGuard guard(lock);
    return object_surfaces.size() + triangles_3d.size() + triangles_2d.size() + lines_3d.size() +
           lines_2d.size();
}

int Visualizer::getNumMessages() const {
    return messages_2d.size() + messages_3d.size();
}

void Visualizer::clear() {
    if (enabled == 0)
        return;
    SpinLockGuard guard(lock);
    lines_2d.clear();
    lines_3d.clear();
    triangles_2d.clear();
    triangles_3d.clear();
    // The handlers of the frame just drawn become the previous ones; the older list starts
    // the next frame.
    current = 1 - current;
    for (const Handler &handler : handlers[current])
        DestroyListeners::unwatch(handler.node);
    handlers[current].clear();
    for (const ObjectSurface &record : object_surfaces)
        DestroyListeners::unwatch(record.object);
    object_surfaces.clear();
    messages_2d.clear();
    messages_3d.clear();
}

void Visualizer::fill_scratch(const Vector<Primitive> &queue, int corners) {
    int num = queue.size() * corners;
    if (scratch.size() < num)
        scratch.resize(num);
    Ffp::Vertex *vertex = scratch.begin();
    for (const Primitive &record : queue) {
        for (int i = 0; i < corners; i++, vertex++) {
            const vec4 &p = record.points[i];
            *vertex = {{p.x, p.y, p.z},
                       {0.0f, 0.0f, 0.0f, 0.0f},
                       {record.color[0], record.color[1], record.color[2], record.color[3]}};
        }
    }
}

void Visualizer::draw_triangles(Vector<Primitive> &queue) {
    if (queue.size() >= 2)
        quick_sort(queue.begin(), queue.size(),
                   [](const Primitive &a, const Primitive &b) { return a.depth > b.depth; });
    fill_scratch(queue, 3);
    int num = queue.size() * 3;
    for (int first = 0; first < num; first += TRIANGLE_BATCH) {
        int count = std::min(TRIANGLE_BATCH, num - first);
        Ffp::beginTriangles();
        Ffp::addTriangleIndices(count / 3);
        Ffp::addVertex(scratch.begin() + first, count);
        Ffp::endTriangles();
    }
}

void Visualizer::draw_lines(const Vector<Primitive> &queue) {
    fill_scratch(queue, 2);
    int num = queue.size() * 2;
    for (int first = 0; first < num; first += LINE_BATCH) {
        int count = std::min(LINE_BATCH, num - first);
        Ffp::beginLines();
        Ffp::addLineIndices(count / 2);
        Ffp::addVertex(scratch.begin() + first, count);
        Ffp::endLines();
    }
}

/* Without a render object (a tool or a test drawing into its own layer) the batches still go
 * to the fixed-function layer, only the render state is left as it is.
 */
void Visualizer::render(int depth_func) {
    Ffp *ffp = Ffp::get();
    if (enabled == 0 || ffp == nullptr)
        return;
    SpinLockGuard guard(lock);
    Render *render = engine_globals.render;
    RenderState *state = render != nullptr ? render->getState() : nullptr;
    ffp->enable(0);
    if (state) {
        state->setTexture(4, 0, render->getWhiteTexture2D());
        state->setBlendFunc(RenderState::BLEND_SRC_ALPHA, RenderState::BLEND_ONE_MINUS_SRC_ALPHA);
        state->setBufferMask(0, RenderState::BUFFER_COLOR);
    }
    if (triangles_3d.size() || lines_3d.size())
        begin_space(state, depth_func, projection);
    draw_triangles(triangles_3d);
    draw_lines(lines_3d);
    if (lines_2d.size() || triangles_2d.size())
        begin_space(state, RenderState::DEPTH_NONE, space_2d());
    draw_triangles(triangles_2d);
    draw_lines(lines_2d);
    if (state)
        state->setBlendFunc(RenderState::BLEND_NONE, RenderState::BLEND_NONE);
    ffp->disable();
}

void Visualizer::begin_space(RenderState *state, int depth_func, const mat4 &space) {
    int width = 0, height = 0;
    if (state) {
        state->setDepthFunc(depth_func);
        state->flushShader();
        width = state->getWidth();
        height = state->getHeight();
    }
    Ffp::get()->setTransform(apiProjection(space, width, height));
}

// Every message is centred on its position in window pixels.
void Visualizer::render_messages(const Vector<Message> &messages, int is_3d) {
    App *app = App::get();
    Gui *gui = engine_globals.gui;
    Font *font = gui != nullptr ? gui->getFont() : nullptr;
    if (app == nullptr || font == nullptr)
        return;
    int width = app->getWidth(), height = app->getHeight();
    int font_size = gui->getDefaultSize();
    font->begin(width, height);
    for (const Message &message : messages) {
        vec2 position(message.position.x, message.position.y);
        if (is_3d) {
            vec4 clip = projection * message.position;
            if (!(clip.w > 1e-6f))
                continue;
            position = vec2((clip.x / clip.w + 1.0f) * 0.5f, 0.5f - clip.y / clip.w * 0.5f);
        }
        int text_width = 0, text_height = 0;
        font->setColor(message.color);
        font->setOutline(message.outline);
        font->getSize(font_size, message.text.get(), text_width, text_height);
        int x = int(position.x * float(width)) - text_width / 2;
        int y = int(position.y * float(height)) - text_height / 2;
        font->render(x, y, font_size, message.text.get());
    }
    font->end();
}

void Visualizer::renderMessages() {
    if (enabled == 0)
        return;
    if (messages_3d.size())
        render_messages(messages_3d, 1);
    if (messages_2d.size())
        render_messages(messages_2d, 0);
}
