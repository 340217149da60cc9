// The Gui's drawing: fixed-function batches of one texture each, and the transform stack.

#include "gui/Gui.h"

#include "gui/GuiShared.h"
#include "math/Transform.h"
#include "platform/Ffp.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

void guiVertex(float x, float y, float s, float t, const vec4 &color) {
    Ffp::addVertex(x, y, 0.0f);
    Ffp::setTexCoord(s, t, 0.0f, 0.0f);
    Ffp::setColor(color.x, color.y, color.z, color.w);
}


} // namespace

/* Batches.
 */

void Gui::beginTriangles(Texture *texture) {
    batch_texture = texture ? texture : getTexture(SKIN_WHITE);
    bind_texture(batch_texture);
    batch = BATCH_TRIANGLES;
    Ffp::beginTriangles();
}

void Gui::endTriangles() {
    Ffp::endTriangles();
    batch = BATCH_NONE;
}

void Gui::beginLines() {
    batch_texture = getTexture(SKIN_WHITE);
    bind_texture(batch_texture);
    batch = BATCH_LINES;
    Ffp::beginLines();
}

void Gui::endLines() {
    Ffp::endLines();
    batch = BATCH_NONE;
}

// A full batch is drawn and the same kind opened again; its texture is still bound.
void Gui::check_batch() {
    if (Ffp::getNumVertices() <= MAX_BATCH_VERTICES)
        return;
    if (batch == BATCH_LINES) {
        Ffp::endLines();
        Ffp::beginLines();
    } else if (batch == BATCH_TRIANGLES) {
        Ffp::endTriangles();
        Ffp::beginTriangles();
    }
}

void Gui::renderTriangle(const vec2 &p0, const vec2 &t0, const vec4 &c0, const vec2 &p1,
                         const vec2 &t1, const vec4 &c1, const vec2 &p2, const vec2 &t2,
                         const vec4 &c2) {
    check_batch();
    Ffp::addTriangleIndices(1);
    guiVertex(p0.x, p0.y, t0.x, t0.y, c0);
    guiVertex(p1.x, p1.y, t1.x, t1.y, c1);
    guiVertex(p2.x, p2.y, t2.x, t2.y, c2);
}

void Gui::renderQuad(float x0, float y0, float s0, float t0, const vec4 &c00, const vec4 &c01,
                     float x1, float y1, float s1, float t1, const vec4 &c11, const vec4 &c10) {
    check_batch();
    Ffp::addQuadIndices(1);
    guiVertex(x0, y0, s0, t0, c00);
    guiVertex(x0, y1, s0, t1, c01);
    guiVertex(x1, y1, s1, t1, c11);
    guiVertex(x1, y0, s1, t0, c10);
}

void Gui::renderQuad(const vec2 &p0, const vec4 &c0, const vec2 &p1, const vec4 &c1,
                     const vec2 &p2, const vec4 &c2, const vec2 &p3, const vec4 &c3) {
    check_batch();
    Ffp::addQuadIndices(1);
    guiVertex(p0.x, p0.y, 0.0f, 0.0f, c0);
    guiVertex(p1.x, p1.y, 0.0f, 0.0f, c1);
    guiVertex(p2.x, p2.y, 0.0f, 0.0f, c2);
    guiVertex(p3.x, p3.y, 0.0f, 0.0f, c3);
}

void Gui::renderLine(const vec2 &p0, const vec4 &c0, const vec2 &p1, const vec4 &c1) {
    check_batch();
    Ffp::addLineIndices(1);
    guiVertex(p0.x, p0.y, 0.0f, 0.0f, c0);
    guiVertex(p1.x, p1.y, 0.0f, 0.0f, c1);
}

void Gui::addLinePoint(float x, float y, const vec4 &color) {
    int last = Ffp::getNumVertices() - 1;
    if (last >= 0)
        Ffp::addIndices(last, last + 1);
    guiVertex(x, y, 0.0f, 0.0f, color);
}

void Gui::renderLineStrip(const vec3 *points, int num, const vec4 &color) {
    if (num < 2)
        return;
    const Ffp::Vertex vertex = {{}, {}, {Ffp::toByte(color.x), Ffp::toByte(color.y),
                                         Ffp::toByte(color.z), Ffp::toByte(color.w)}};
    // Each batch's part of the strip starts at the point the last part ended with.
    for (int i = 1; i < num;) {
        check_batch();
        const int room = std::max(1, MAX_BATCH_VERTICES - Ffp::getNumVertices());
        const int count = std::min(num - i, room);
        const int first = Ffp::getNumVertices();
        Ffp::Vertex *out = Ffp::addVertices(count + 1);
        if (out == nullptr)
            return;
        for (int k = 0; k <= count; k++) {
            const vec3 &p = points[i - 1 + k];
            out[k] = vertex;
            out[k].position[0] = p.x;
            out[k].position[1] = p.y;
            out[k].position[2] = p.z;
        }
        for (int k = 0; k < count; k++)
            Ffp::addIndices(first + k, first + k + 1);
        i += count;
    }
}

// As many of the fan's triangles at a time as the batch has room for.
void Gui::renderFan(const GuiCorner *corners, int num, const vec4 &color) {
    const unsigned char rgba[4] = {Ffp::toByte(color.x), Ffp::toByte(color.y),
                                   Ffp::toByte(color.z), Ffp::toByte(color.w)};
    // Field by field into the batch: a vertex assembled on the stack and copied whole is read
    // back before its last field's store has landed.
    auto put = [&rgba](Ffp::Vertex *out, const GuiCorner &corner) {
        out->position[0] = corner.point.x;
        out->position[1] = corner.point.y;
        out->position[2] = corner.point.z;
        out->texcoord[0] = corner.texcoord.x;
        out->texcoord[1] = corner.texcoord.y;
        out->texcoord[2] = out->texcoord[3] = 0.0f;
        std::memcpy(out->color, rgba, sizeof(rgba));
    };
    for (int i = 2; i < num;) {
        check_batch();
        const int room = std::max(1, (MAX_BATCH_VERTICES + 1 - Ffp::getNumVertices()) / 3);
        const int count = std::min(num - i, room);
        Ffp::Vertex *out = Ffp::addTriangles(count);
        if (out == nullptr)
            return;
        for (const int end = i + count; i < end; i++, out += 3) {
            put(out, corners[0]);
            put(out + 1, corners[i - 1]);
            put(out + 2, corners[i]);
        }
    }
}

/* The skin box: quarter corners of a x b pixels and a one-texel cross between them. The cross
 * is a quarter of the rectangle's texels per corner pixel either side of its middle: half a
 * texel when the corners show the rectangle's quarters at their pixel size, wherever the
 * rectangle starts in the image.
 */
void Gui::renderBox(int a, int b, int w, int h, float s0, float t0, float s1, float t1,
                    const vec4 &color) {
    const float sc = (s0 + s1) * 0.5f, tc = (t0 + t1) * 0.5f;
    const float ds = a > 0 ? (s1 - s0) / float(4 * a) : 0.0f;
    const float dt = b > 0 ? (t1 - t0) / float(4 * b) : 0.0f;
    // Pixel and texture edges of the three columns and three rows.
    const float x[4] = {0.0f, float(a), float(w - a), float(w)};
    const float y[4] = {0.0f, float(b), float(h - b), float(h)};
    const float s[4] = {s0, sc - ds, sc + ds, s1};
    const float t[4] = {t0, tc - dt, tc + dt, t1};
    for (int row = 0; row < 3; row++) {
        for (int column = 0; column < 3; column++)
            renderQuad(x[column], y[row], s[column], t[row], color, color, x[column + 1],
                       y[row + 1], s[column + 1], t[row + 1], color, color);
    }
}

/* The transform stack.
 */

void Gui::pushTransform() {
    std::vector<mat4> &transforms = gui_shared.transforms;
    if (transforms.empty()) {
        mat4 identity;
        identity.setIdentity();
        transforms.push_back(identity);
    } else {
        transforms.push_back(transforms.back());
    }
}

void Gui::popTransform() {
    std::vector<mat4> &transforms = gui_shared.transforms;
    if (transforms.empty())
        return;
    transforms.pop_back();
    if (!transforms.empty())
        apply_transform();
}

void Gui::mulTransform(const mat4 &m) {
    std::vector<mat4> &transforms = gui_shared.transforms;
    if (transforms.empty())
        pushTransform();
    transforms.back() = transforms.back() * m;
    apply_transform();
}

void Gui::translateTransform(int x, int y) {
    if (x != 0 || y != 0)
        mulTransform(::translate(float(x), float(y), 0.0f));
}

void Gui::scaleTransform(float x, float y) {
    if (std::fabs(x - 1.0f) > 1e-6f || std::fabs(y - 1.0f) > 1e-6f)
        mulTransform(scale(x, y, 1.0f));
}

int Gui::getNumTransforms() {
    return int(gui_shared.transforms.size());
}

const mat4 &Gui::getTransform() {
    static const mat4 identity = [] {
        mat4 m;
        m.setIdentity();
        return m;
    }();
    return gui_shared.transforms.empty() ? identity : gui_shared.transforms.back();
}

// The material draws a GUI in the world; without one the fixed-function layer places it.
void Gui::apply_transform() {
    const mat4 &top = gui_shared.transforms.back();
    if (material)
        material->setTransform(top);
    else if (Ffp *ffp = Ffp::get())
        ffp->setTransform(top);
}
