/*
 * Moves a bare triangle mesh, positions plus 16-bit indices, between mesh files, XML elements and
 * a binary state stream. Loading flattens a mesh's surfaces into one pair of arrays, and saving
 * builds a one-surface mesh from such a pair. The stream writer and reader mirror each other field
 * by field, so a change to one needs the same change in the other.
 */
#include "render/resources/MeshPositions.h"

#include "corelib/Xml.h"
#include "render/resources/Mesh.h"
#include "render/resources/StateStream.h"

// Takes the merged points, not the file's vertices: positions within a surface that agree to the
// merge tolerance become one, and triangles that collapse through this are dropped. Surfaces are
// merged separately, so a point on the border of two appears twice.
MeshPositionsResult mesh_positions_load(const char *name, Vector<vec3> &positions,
                                        Vector<unsigned short> &indices, long long &count) {
    positions.clear();
    indices.clear();
    count = 0;
    Mesh mesh;
    if (!mesh.load(name))
        return MESH_POSITIONS_UNREADABLE;
    long long num_indices = 0;
    for (int s = 0; s < mesh.getNumSurfaces(); s++) {
        count += mesh.getNumSurfacePoints(s);
        num_indices += 3ll * mesh.getNumSurfaceTriangles(s);
    }
    // The total over all surfaces is tested before anything is appended, so a refusal leaves both
    // arrays empty while count still tells the caller how many points there were.
    if (count > MESH_POSITIONS_MAX)
        return MESH_POSITIONS_TOO_MANY;
    positions.reserve(int(count));
    indices.reserve(int(num_indices));
    for (int s = 0; s < mesh.getNumSurfaces(); s++) {
        // Point numbers restart at 0 in each surface. If the first has 4 points, base is 4 for the
        // second and its corner 2 becomes index 6.
        int base = positions.size();
        const vec4 *points = mesh.getSurfacePoints(s);
        for (int i = 0; i < mesh.getNumSurfacePoints(s); i++)
            positions.append(vec3(points[i]));
        const MeshTriangle *triangles = mesh.getSurfaceTriangles(s);
        for (int i = 0; i < mesh.getNumSurfaceTriangles(s); i++) {
            for (int corner : triangles[i].point)
                indices.append((unsigned short)(base + corner));
        }
    }
    return MESH_POSITIONS_DONE;
}

int mesh_positions_save(const char *name, const char *surface, const Vector<vec3> &positions,
                        const Vector<unsigned short> &indices) {
    Vector<MeshVertex> vertices;
    vertices.resize(positions.size());
    for (int i = 0; i < positions.size(); i++) {
        vertices[i] = MeshVertex();
        vertices[i].position = positions[i];
    }
    Vector<int> wide;
    wide.reserve(indices.size());
    for (unsigned short index : indices)
        wide.append(index);
    Mesh mesh;
    mesh.addSurface(surface, vertices.get(), vertices.size(), wide.get(), wide.size());
    return mesh.save(name);
}

void mesh_positions_save_elements(Xml *xml, const Vector<vec3> &positions,
                                  const Vector<unsigned short> &indices) {
    // An empty array gets no child element at all, rather than one with a count of 0.
    if (positions.size() > 0) {
        Xml *child = xml->addChild("vertex");
        // Counts points, not floats: 8 points give num_vertex 8 and 24 values.
        child->setIntArg("num_vertex", positions.size());
        Vector<float> values;
        values.reserve(positions.size() * 3);
        for (const vec3 &p : positions) {
            values.append(p.x);
            values.append(p.y);
            values.append(p.z);
        }
        child->setFloatArrayData(values);
    }
    if (indices.size() > 0) {
        Xml *child = xml->addChild("indices");
        child->setIntArg("num_indices", indices.size());
        Vector<int> values;
        values.reserve(indices.size());
        for (unsigned short index : indices)
            values.append(index);
        child->setIntArrayData(values);
    }
}

void mesh_positions_write(StateWriter &out, const Vector<vec3> &positions,
                          const Vector<unsigned short> &indices) {
    out.i32(positions.size());
    for (const vec3 &p : positions) {
        out.f32(p.x);
        out.f32(p.y);
        out.f32(p.z);
    }
    out.i32(indices.size());
    for (unsigned short index : indices)
        out.u16(index);
}

MeshPositionsResult mesh_positions_read(StateReader &in, Vector<vec3> &positions,
                                        Vector<unsigned short> &indices) {
    positions.clear();
    indices.clear();
    int num = 0;
    in.count(num);
    // Checked before the loop, so an excessive count appends nothing; the stream is then left just
    // behind that count.
    if (in.ok && num > MESH_POSITIONS_MAX)
        return MESH_POSITIONS_TOO_MANY;
    for (int i = 0; i < num && in.ok; i++) {
        vec3 p;
        in.f32(p.x);
        in.f32(p.y);
        in.f32(p.z);
        positions.append(p);
    }
    in.count(num);
    for (int i = 0; i < num && in.ok; i++) {
        unsigned short index = 0;
        in.u16(index);
        indices.append(index);
    }
    if (in.ok)
        return MESH_POSITIONS_DONE;
    // A read that fails midway has already appended elements, so both arrays are emptied and the
    // caller never sees a partial mesh.
    positions.clear();
    indices.clear();
    return MESH_POSITIONS_UNREADABLE;
}
