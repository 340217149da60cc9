#include "platform/Ffp.h"

#include "math/MathConstants.h"

#include <initializer_list>

namespace {

Ffp *installed = nullptr;

Ffp &engineFfp() {
    static Ffp ffp;
    return ffp;
}

} // namespace

Ffp *Ffp::get() {
    return installed ? installed : &engineFfp();
}

void Ffp::set(Ffp *ffp) {
    installed = ffp;
}

int Ffp::isEnabled() const {
    return 0;
}

void Ffp::enable(int) {}

void Ffp::disable() {}

void Ffp::setOrtho(int, int) {}

void Ffp::setTransform(const mat4 &) {}

void Ffp::getTransform(mat4 &transform) const {
    transform = mat4_identity;
}

void Ffp::renderScreen() {}

void Ffp::beginTriangles() {
    vertices.clear();
    indices.clear();
}

void Ffp::endTriangles() {
    if (vertices.size() && indices.size())
        render(vertices.get(), vertices.size(), indices.get(), indices.size());
    vertices.clear();
    indices.clear();
}

void Ffp::setTexCoord(float x, float y, float z, float w) {
    texcoord[0] = x;
    texcoord[1] = y;
    texcoord[2] = z;
    texcoord[3] = w;
}

void Ffp::addVertex(float x, float y, float z) {
    Vertex v = {{x, y, z}, {texcoord[0], texcoord[1], texcoord[2], texcoord[3]}};
    vertices.append(v);
}

void Ffp::addIndices(int count) {
    if (count < 0 || count > vertices.size())
        return;
    int base = vertices.size() - count;
    for (int i = 0; i + 4 <= count; i += 4) {
        for (int corner : {0, 1, 2, 2, 3, 0})
            indices.append((unsigned short)(base + i + corner));
    }
}

void Ffp::addTriangleIndices(int count) {
    if (count < 0 || count > vertices.size())
        return;
    int base = vertices.size() - count;
    for (int i = 0; i + 3 <= count; i += 3) {
        for (int corner : {0, 1, 2})
            indices.append((unsigned short)(base + i + corner));
    }
}

void Ffp::render(const Vertex *, int, const unsigned short *, int) {}
