/* MeshDynamic: a vertex and index buffer built on the CPU with a vertex layout of the caller's,
 * drawn through a graphics back end. Procedural geometry is assembled in it every time it
 * changes (dynamic mesh objects, billboards, decals, water, cloth and rope, debug drawing).
 *
 * The format is a list of attributes {offset in bytes, type, component count}; an attribute's
 * position in the list is its shader input. The vertex size is the end of the last attribute,
 * so formats list their attributes by increasing offset. Vertices are raw bytes, indices 16-bit.
 * The base keeps the data and offers the appenders; a back end derives from it, uploads the data
 * (as static buffers for mode 0, streamed otherwise) and draws it.
 *
 * Rules of use:
 * - Index patterns (addPoints ... addTriangleStrip) number the vertices that are appended next:
 *   call them before adding those vertices. Vertex numbers of 65536 and more wrap in 16 bits.
 * - Clearing keeps the storage; appends grow it by doubling, allocate and set* to the exact
 *   size. The attribute writers work in place on the last vertex.
 * - Before a format is set (vertex size 0) the mesh counts no vertices and appends none.
 * - An attribute writer whose attribute is not in the format, or whose values would not fit in
 *   the vertex, is refused with an error.
 * - A format holds at most 127 attributes; up to 16 live inside the object.
 * - Used by one thread at a time (the rendering thread once drawn).
 */

#pragma once

#include "corelib/Vector.h"
#include "corelib/VectorStack.h"

#include <cstddef>
#include <cstring>

struct MeshDynamicAttribute {
    int offset;
    int type;
    int size;
};

class MeshDynamic {
public:
    enum {
        TYPE_FLOAT = 0,
        TYPE_HALF,
        TYPE_UBYTE,
    };

    enum {
        PRIMITIVE_POINTS = 0,
        PRIMITIVE_LINES,
        PRIMITIVE_TRIANGLES,
    };

    static constexpr int MAX_ATTRIBUTES = 127;

    explicit MeshDynamic(int mode);
    MeshDynamic(int mode, const MeshDynamicAttribute *format, int num);
    virtual ~MeshDynamic() = default;
    MeshDynamic(const MeshDynamic &) = delete;
    MeshDynamic &operator=(const MeshDynamic &) = delete;

    // The back end's side. destroy forgets the buffers (the device is gone).
    virtual void destroy() = 0;
    virtual void setPatches(int enable);
    virtual int isPatches() const;
    virtual void bind() = 0;
    virtual void unbind() = 0;
    virtual void enable() = 0;
    virtual void disable() = 0;
    virtual void flush() = 0;
    // Draw indices begin .. end - 1 and return the triangle count (end - begin) / 3, times num
    // for the instanced forms; nothing and 0 without vertices or indices.
    virtual int renderSurface(int begin, int end, int primitive) = 0;
    virtual int renderSurface(int primitive) = 0;
    virtual int renderInstancedSurface(int begin, int end, int primitive, int num) = 0;
    virtual int renderInstancedSurface(int primitive, int num) = 0;
    virtual size_t getMemoryUsage() const;

    // bind, enable, flush when asked, every index drawn, disable, unbind; the triangle count.
    int render(int primitive, int flush);

    void setMode(int mode) { this->mode = mode; }
    int getMode() const { return mode; }

    void setVertexFormat(const MeshDynamicAttribute *format, int num);
    int getNumAttributes() const { return format.size(); }
    const MeshDynamicAttribute *getAttributes() const { return format.get(); }
    int getVertexSize() const { return vertex_size; }

    // Vertices. A null data appends or sets zeroed vertices.
    void clearVertex() { vertex.clear(); }
    void allocateVertex(int bytes);
    int getNumVertex() const { return vertex_size ? vertex.size() / vertex_size : 0; }
    unsigned char *getVertex() { return vertex.get(); }
    const unsigned char *getVertex() const { return vertex.get(); }
    void addVertex(const void *data) {
        // The common case stays inline: a copied vertex that fits in the storage.
        int size = vertex.size();
        if (!data || size + vertex_size > vertex.capacity())
            return addVertexArray(data, 1);
        vertex.resize(size + vertex_size);
        memcpy(vertex.get() + size, data, size_t(vertex_size));
    }
    // Appends num vertices left uninitialised; the first of them.
    void *addVertex(int num);
    void addVertexArray(const void *data, int num);
    void setVertexArray(const void *data, int num);

    // One zeroed vertex appended, num components copied into it at the attribute's offset.
    void addVertexFloat(int attribute, const float *values, int num);
    void addVertexHalf(int attribute, const unsigned short *values, int num);
    void addVertexUByte(int attribute, const unsigned char *values, int num);
    // The same into the last vertex. Half values come already converted.
    void setVertexFloat(int attribute, const float *values, int num);
    void setVertexHalf(int attribute, const unsigned short *values, int num);
    void setVertexUByte(int attribute, const unsigned char *values, int num);

    // The forms taking one to four values directly.
    template <class... Values>
    void addVertexFloat(int attribute, float x, Values... rest) {
        static_assert(sizeof...(rest) < 4);
        const float values[] = {x, float(rest)...};
        addVertexFloat(attribute, values, 1 + int(sizeof...(rest)));
    }
    template <class... Values>
    void addVertexHalf(int attribute, unsigned short x, Values... rest) {
        static_assert(sizeof...(rest) < 4);
        const unsigned short values[] = {x, static_cast<unsigned short>(rest)...};
        addVertexHalf(attribute, values, 1 + int(sizeof...(rest)));
    }
    template <class... Values>
    void addVertexUByte(int attribute, unsigned char x, Values... rest) {
        static_assert(sizeof...(rest) < 4);
        const unsigned char values[] = {x, static_cast<unsigned char>(rest)...};
        addVertexUByte(attribute, values, 1 + int(sizeof...(rest)));
    }
    template <class... Values>
    void setVertexFloat(int attribute, float x, Values... rest) {
        static_assert(sizeof...(rest) < 4);
        const float values[] = {x, float(rest)...};
        setVertexFloat(attribute, values, 1 + int(sizeof...(rest)));
    }
    template <class... Values>
    void setVertexHalf(int attribute, unsigned short x, Values... rest) {
        static_assert(sizeof...(rest) < 4);
        const unsigned short values[] = {x, static_cast<unsigned short>(rest)...};
        setVertexHalf(attribute, values, 1 + int(sizeof...(rest)));
    }
    template <class... Values>
    void setVertexUByte(int attribute, unsigned char x, Values... rest) {
        static_assert(sizeof...(rest) < 4);
        const unsigned char values[] = {x, static_cast<unsigned char>(rest)...};
        setVertexUByte(attribute, values, 1 + int(sizeof...(rest)));
    }

    // Indices.
    void clearIndices() { indices.clear(); }
    void allocateIndices(int num);
    int getNumIndices() const { return indices.size(); }
    unsigned short *getIndices() { return indices.get(); }
    const unsigned short *getIndices() const { return indices.get(); }
    void addIndex(int index);
    // Appends num indices left uninitialised; the first of them.
    unsigned short *addIndices(int num);
    void addIndexArray(const unsigned short *data, int num);
    void setIndexArray(const unsigned short *data, int num);

    // Index patterns over the next num vertices.
    void addPoints(int num);
    void addLineStrip(int num);
    void addTriangles(int num);
    void addQuads(int num);
    void addTriangleFan(int num);
    void addTriangleStrip(int num);

private:
    template <class Type>
    void write_last(const char *function, int attribute, const Type *values, int num);
    // Room for count more indices; the first of them.
    unsigned short *grow_indices(int count);

    int mode;
    VectorStack<MeshDynamicAttribute, 16> format;
    int vertex_size = 0;
    Vector<unsigned char> vertex;
    Vector<unsigned short> indices;
};
