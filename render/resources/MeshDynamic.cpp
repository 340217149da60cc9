/*
 * Appends raw vertex bytes and 16-bit indices to two CPU arrays and drives a back end's virtual
 * methods to draw them. The vertex layout comes first, because its size scales every vertex append
 * and turns stored bytes into a vertex count. Vertex appends go through addVertex, and bulk or
 * pattern index appends through grow_indices; both return the first new element for the caller to
 * fill. Pattern methods read the current vertex count as their base, so they run before their
 * vertices are added.
 */
#include "render/resources/MeshDynamic.h"

#include "corelib/Log.h"

#include <cstring>
#include <initializer_list>

namespace {

// An unknown type counts as 0 bytes, so as the last attribute it adds only its offset to the
// vertex size.
int componentSize(int type) {
    switch (type) {
    case MeshDynamic::TYPE_FLOAT:
        return 4;
    case MeshDynamic::TYPE_HALF:
        return 2;
    case MeshDynamic::TYPE_UBYTE:
        return 1;
    default:
        return 0;
    }
}

} // namespace

MeshDynamic::MeshDynamic(int mode) : mode(mode) {}

MeshDynamic::MeshDynamic(int mode, const MeshDynamicAttribute *format, int num) : mode(mode) {
    setVertexFormat(format, num);
}

void MeshDynamic::setPatches(int) {}

int MeshDynamic::isPatches() const {
    return 0;
}

size_t MeshDynamic::getMemoryUsage() const {
    return 0;
}

int MeshDynamic::render(int primitive, int flush) {
    bind();
    enable();
    // The parameter hides the method of the same name, hence the explicit this.
    if (flush)
        this->flush();
    int triangles = renderSurface(primitive);
    disable();
    unbind();
    return triangles;
}

void MeshDynamic::setVertexFormat(const MeshDynamicAttribute *attributes, int num) {
    // Resetting first means a refused or empty format leaves vertex size 0. Stored vertex bytes
    // stay and are counted with whatever size is set next.
    format.clear();
    vertex_size = 0;
    if (num > MAX_ATTRIBUTES) {
        Log::error("MeshDynamic::setVertexFormat(): too many attributes %d\n", num);
        return;
    }
    if (num <= 0)
        return;
    format.resize(num);
    memcpy(format.get(), attributes, sizeof(MeshDynamicAttribute) * size_t(num));
    // Only the last attribute decides the size: offset 12 with four TYPE_UBYTE components gives 12
    // + 4 = 16 bytes.
    const MeshDynamicAttribute &last = attributes[num - 1];
    int size = last.offset + last.size * componentSize(last.type);
    vertex_size = size > 0 ? size : 0;
}

void MeshDynamic::allocateVertex(int bytes) {
    // Capacity is in bytes, not vertices; a smaller request changes nothing.
    if (bytes > vertex.capacity())
        vertex.allocate(bytes);
}

void *MeshDynamic::addVertex(int num) {
    int size = vertex.size();
    // A negative num becomes 0 bytes, and the result is then the end of the data.
    int bytes = num > 0 ? num * vertex_size : 0;
    vertex.reserve(size + bytes);
    vertex.resize(size + bytes);
    return vertex.get() + size;
}

void MeshDynamic::addVertexArray(const void *data, int num) {
    unsigned char *dst = static_cast<unsigned char *>(addVertex(num));
    // Measured from what was really appended, so it is 0 for a negative num or when no format is
    // set.
    size_t bytes = size_t(vertex.end() - dst);
    if (data)
        memcpy(dst, data, bytes);
    else if (bytes)
        memset(dst, 0, bytes);
}

void MeshDynamic::setVertexArray(const void *data, int num) {
    vertex.clear();
    if (num > 0)
        vertex.allocate(num * vertex_size);
    addVertexArray(data, num);
}

// Finds the last vertex from the count: with 3 vertices of 16 bytes and offset 12, it writes at 2
// * 16 + 12 = 44.
template <class Type>
void MeshDynamic::write_last(const char *function, int attribute, const Type *values, int num) {
    int count = getNumVertex();
    bool fits = count > 0 && attribute >= 0 && attribute < format.size() && num >= 0;
    // The attribute is looked up only after its index passed the checks.
    int offset = fits ? format[attribute].offset : 0;
    size_t bytes = sizeof(Type) * size_t(num > 0 ? num : 0);
    // The limit is the end of the vertex, not the attribute's own type or size. In a 16-byte
    // vertex, 4 bytes at offset 12 fit and 5 are refused.
    if (!fits || offset < 0 || size_t(offset) + bytes > size_t(vertex_size)) {
        Log::error("MeshDynamic::%s(): bad attribute %d\n", function, attribute);
        return;
    }
    memcpy(vertex.get() + size_t(count - 1) * size_t(vertex_size) + size_t(offset), values, bytes);
}

void MeshDynamic::addVertexFloat(int attribute, const float *values, int num) {
    // nullptr selects the pointer overload, which appends one zeroed vertex; an int would select
    // the uninitialised one.
    addVertex(nullptr);
    write_last("addVertexFloat", attribute, values, num);
}

void MeshDynamic::addVertexHalf(int attribute, const unsigned short *values, int num) {
    addVertex(nullptr);
    write_last("addVertexHalf", attribute, values, num);
}

void MeshDynamic::addVertexUByte(int attribute, const unsigned char *values, int num) {
    addVertex(nullptr);
    write_last("addVertexUByte", attribute, values, num);
}

void MeshDynamic::setVertexFloat(int attribute, const float *values, int num) {
    write_last("setVertexFloat", attribute, values, num);
}

void MeshDynamic::setVertexHalf(int attribute, const unsigned short *values, int num) {
    write_last("setVertexHalf", attribute, values, num);
}

void MeshDynamic::setVertexUByte(int attribute, const unsigned char *values, int num) {
    write_last("setVertexUByte", attribute, values, num);
}

void MeshDynamic::allocateIndices(int num) {
    if (num > indices.capacity())
        indices.allocate(num);
}

unsigned short *MeshDynamic::grow_indices(int count) {
    int size = indices.size();
    // Patterns rely on this clamp: a line strip of 0 vertices asks for -2 indices and gets none.
    count = count > 0 ? count : 0;
    indices.reserve(size + count);
    indices.resize(size + count);
    return indices.get() + size;
}

void MeshDynamic::addIndex(int index) {
    indices.append((unsigned short)index);
}

unsigned short *MeshDynamic::addIndices(int num) {
    return grow_indices(num);
}

// Values are copied as given, without adding the current vertex count.
void MeshDynamic::addIndexArray(const unsigned short *data, int num) {
    unsigned short *dst = grow_indices(num);
    size_t bytes = sizeof(unsigned short) * size_t(indices.end() - dst);
    if (data)
        memcpy(dst, data, bytes);
    else if (bytes)
        memset(dst, 0, bytes);
}

void MeshDynamic::setIndexArray(const unsigned short *data, int num) {
    indices.clear();
    if (num > 0)
        indices.allocate(num);
    addIndexArray(data, num);
}

void MeshDynamic::addPoints(int num) {
    int base = getNumVertex();
    unsigned short *dst = grow_indices(num);
    for (int i = 0; i < num; i++)
        *dst++ = (unsigned short)(base + i);
}

void MeshDynamic::addLineStrip(int num) {
    int base = getNumVertex();
    // Four vertices make three separate segments, 0 1, 1 2, 2 3, hence 6 indices.
    unsigned short *dst = grow_indices(2 * (num - 1));
    for (int j = 0; j + 1 < num; j++) {
        *dst++ = (unsigned short)(base + j);
        *dst++ = (unsigned short)(base + j + 1);
    }
}

// Here num counts triangles, and in addQuads quads, while the strips and the fan take a vertex
// count.
void MeshDynamic::addTriangles(int num) {
    int base = getNumVertex();
    unsigned short *dst = grow_indices(3 * num);
    for (int i = 0; i < 3 * num; i++)
        *dst++ = (unsigned short)(base + i);
}

void MeshDynamic::addQuads(int num) {
    int base = getNumVertex();
    unsigned short *dst = grow_indices(6 * num);
    for (int q = 0; q < num; q++) {
        // Splits a quad along its 0-2 diagonal; with base 4 the first quad gives 4 5 6 and 6 7 4.
        for (int corner : {0, 1, 2, 2, 3, 0})
            *dst++ = (unsigned short)(base + 4 * q + corner);
    }
}

void MeshDynamic::addTriangleFan(int num) {
    int base = getNumVertex();
    // Five vertices give 3 triangles sharing the first one: 0 1 2, 0 2 3, 0 3 4.
    unsigned short *dst = grow_indices(3 * (num - 2));
    for (int i = 2; i < num; i++) {
        *dst++ = (unsigned short)base;
        *dst++ = (unsigned short)(base + i - 1);
        *dst++ = (unsigned short)(base + i);
    }
}

void MeshDynamic::addTriangleStrip(int num) {
    int base = getNumVertex();
    // Four vertices from base 0 give 0 1 2, then 2 1 3.
    unsigned short *dst = grow_indices(3 * (num - 2));
    for (int k = 0; k + 2 < num; k++) {
        // Odd triangles swap their first two corners to keep the winding.
        int first = k % 2 ? 1 : 0;
        *dst++ = (unsigned short)(base + k + first);
        *dst++ = (unsigned short)(base + k + 1 - first);
        *dst++ = (unsigned short)(base + k + 2);
    }
}
