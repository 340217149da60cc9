// ObjectWaterMesh files and states: mesh files through Mesh, the "vertex", "indices" and
// "reference" elements of world files, saved states, and the shared mesh written once per save.

#include "objects/ObjectWaterMesh.h"

#include "corelib/Log.h"
#include "corelib/Xml.h"
#include "objects/ObjectSharedData.h"
#include "render/resources/Mesh.h"
#include "render/resources/StateStream.h"

/******************************************************************************\
 *
 * Mesh files
 *
\******************************************************************************/

int ObjectWaterMesh::load(const char *name) {
    // The surfaces of the file are joined into one vertex list and one index list. Nothing of the
    // object changes until check has accepted the whole.
    Mesh file;
    if (!ObjectMeshDynamic::loadMeshFile("ObjectWaterMesh", name, file))
        return 0;
    Geometry geometry;
    for (int i = 0; i < file.getNumSurfaces(); i++) {
        const MeshSurface &s = file.getSurface(i);
        // Taken before the surface's vertices are added, this is the offset of its indices. After
        // a first surface of 4 vertices, index 0 of the second becomes 4.
        int base = geometry.vertices.size();
        for (int k = 0; k < s.num_vertex; k++)
            geometry.vertices.append(ObjectMeshDynamic::fromMeshVertex(s.vertex[k]));
        // An index below its surface's vertex count can wrap in the cast only when the total
        // passes 65535 vertices, and check refuses that total, so a wrapped index does not reach
        // the mesh.
        for (int k = 0; k < s.num_indices; k++)
            geometry.indices.append((unsigned short)(s.indices[k] + base));
    }
    if (!check("load", geometry))
        return 0;
    take(geometry);
    return 1;
}

// The file holds the triangle list welded by Mesh; a surface that would still hold more
// vertices than a load accepts is refused instead of written.
int ObjectWaterMesh::save(const char *name) const {
    Vector<MeshVertex> vertex;
    // Indices left over after the last whole triangle are dropped: 8 indices write 6 vertices.
    int num = getNumIndices() - getNumIndices() % 3;
    for (int i = 0; i < num; i++) {
        int index = mesh->getIndices()[i];
        // getVertex does not test its number, so the index is tested first.
        if (index >= getNumVertex()) {
            Log::error("ObjectWaterMesh::save(): bad index %d\n", index);
            return 0;
        }
        vertex.append(ObjectMeshDynamic::toMeshVertex(getVertex(index)));
    }
    Mesh file;
    file.addSurface("water", vertex.get(), vertex.size(), 0);
    // The order of the tests matters: a null name never reaches the file's save, and the vertex
    // limit is tested before anything is written.
    if (name == nullptr || file.getSurface(0).num_vertex > MAX_VERTEX || !file.save(name)) {
        Log::error("ObjectWaterMesh::save(): can't save \"%s\" file\n", name ? name : "");
        return 0;
    }
    return 1;
}

/******************************************************************************\
 *
 * Checked geometry
 *
\******************************************************************************/

int ObjectWaterMesh::check(const char *function, const Geometry &g) {
    // Geometry without vertices and indices passes. Indices without vertices do not, because even
    // index 0 is then out of range.
    if (g.vertices.size() > MAX_VERTEX) {
        Log::error("ObjectWaterMesh::%s(): bad number of vertices %d\n", function,
                   g.vertices.size());
        return 0;
    }
    for (unsigned short index : g.indices) {
        if (index >= g.vertices.size()) {
            Log::error("ObjectWaterMesh::%s(): bad index %d\n", function, index);
            return 0;
        }
    }
    // One NaN or infinite value would spread into the bounds, so a single bad vertex refuses the
    // whole geometry.
    for (const Vertex &v : g.vertices) {
        if (!ObjectMeshDynamic::isFiniteVertex(v)) {
            Log::error("ObjectWaterMesh::%s(): bad vertex\n", function);
            return 0;
        }
    }
    return 1;
}

// A mesh shared with other water meshes is left to them: this object fills its own copy.
void ObjectWaterMesh::take(const Geometry &g) {
    // Call this only with geometry that check has accepted, as nothing is tested here. Asking for
    // the mesh's present mode means a copy is made only when the mesh is shared.
    MeshDynamic *own = getMeshDynamic(mesh->getMode());
    own->setVertexArray(g.vertices.get(), g.vertices.size());
    own->setIndexArray(g.indices.get(), g.indices.size());
    // The bounds use the new vertices and the present waves, so callers that also read waves must
    // store them before this call.
    update_bounds();
    flush_mesh();
}

int ObjectWaterMesh::share(int id) {
    // The cast relies on the search being limited to this node type. When no node is found, the
    // function returns before it changes anything.
    auto *source = static_cast<ObjectWaterMesh *>(ObjectSharedData::find(id, OBJECT_WATER_MESH));
    if (source == nullptr)
        return 0;
    mesh = source->mesh;
    bound_box = source->bound_box;
    bound_sphere = source->bound_sphere;
    update_spatial();
    return 1;
}

/******************************************************************************\
 *
 * World files
 *
\******************************************************************************/

// The waves apply only when the rest of the element is taken; an element without geometry
// keeps the mesh, shared or not.
int ObjectWaterMesh::loadWorld(const Xml *xml) {
    // The copy starts as the present waves, so keys missing from the element keep their values,
    // and every early return leaves the object's waves alone.
    WaterWaves read = waves;
    if (!read.loadWorld(xml))
        return 0;
    // A reference wins over geometry: "vertex" and "indices" children beside it are not read.
    if (xml->isChild("reference")) {
        int id = xml->getChild("reference")->getIntData();
        if (!share(id)) {
            Log::error("ObjectWaterMesh::loadWorld(): can't find 0x%08x node id\n", id);
            return 0;
        }
        waves = read;
        return Object::loadWorld(xml);
    }
    if (!xml->isChild("vertex") && !xml->isChild("indices")) {
        waves = read;
        // The vertices are the same, but the new waves may have another amplitude, which changes
        // the height of the box.
        update_bounds();
        return Object::loadWorld(xml);
    }
    // The lists start as the present geometry, so the loader can replace one and leave the other.
    // The pair is then checked together: 3 new vertices with a kept index of 7 would be refused.
    Geometry geometry;
    for (int i = 0; i < getNumVertex(); i++)
        geometry.vertices.append(getVertex(i));
    for (int i = 0; i < getNumIndices(); i++)
        geometry.indices.append(mesh->getIndices()[i]);
    if (!ObjectMeshDynamic::loadVertexElements("ObjectWaterMesh", xml, MAX_VERTEX,
                                                geometry.vertices, geometry.indices) ||
        !check("loadWorld", geometry))
        return 0;
    // Must come before take, which widens the bounds by the amplitude of the object's waves.
    waves = read;
    take(geometry);
    return Object::loadWorld(xml);
}

int ObjectWaterMesh::saveWorld(Xml *xml) const {
    waves.saveWorld(xml);
    // The helper is given the mesh and this node, and its result decides whether the vertices and
    // indices are written here. This keeps a mesh with several owners from being written once for
    // each.
    if (ObjectSharedData::writeElement(xml, mesh.get(), this))
        ObjectMeshDynamic::saveVertexElements(
            xml, reinterpret_cast<const Vertex *>(mesh->getVertex()), getNumVertex(),
            mesh->getIndices(), getNumIndices());
    return Object::saveWorld(xml);
}

/******************************************************************************\
 *
 * Saved states
 *
\******************************************************************************/

int ObjectWaterMesh::saveState(Stream &stream) const {
    // The order is waves, sharing record, geometry if this object is its writer, then the base
    // object. restoreState reads in the same order, so a change here needs the same change there.
    StateWriter out(stream);
    waves.saveState(out);
    if (ObjectSharedData::writeState(out, mesh.get(), this))
        save_geometry(out);
    // The writer's flag is tested once, after all the writes, and before the base object adds its
    // part.
    if (!out.ok) {
        Log::error("ObjectWaterMesh::saveState(): can't write state\n");
        return 0;
    }
    return Object::saveState(stream);
}

void ObjectWaterMesh::save_geometry(StateWriter &out) const {
    // Vertices go out as packed floats, one by one, and not as the memory of the struct. The
    // reader takes the same VERTEX_FLOATS values per vertex and unpacks them.
    float values[ObjectMeshDynamic::VERTEX_FLOATS];
    out.i32(getNumVertex());
    for (int i = 0; i < getNumVertex(); i++) {
        ObjectMeshDynamic::packVertex(getVertex(i), values);
        for (float value : values)
            out.f32(value);
    }
    out.i32(getNumIndices());
    for (int i = 0; i < getNumIndices(); i++)
        out.u16(mesh->getIndices()[i]);
}

// A shared mesh whose writer is missing fails quietly, as a shared dynamic mesh does.
int ObjectWaterMesh::restoreState(Stream &stream) {
    StateReader in(stream);
    WaterWaves read = waves;
    if (!read.restoreState(in))
        return 0;
    int writer = -1;
    if (!ObjectSharedData::readState(in, writer)) {
        // A zero from readState can mean a failed read or a mesh written by another node. The flag
        // tells them apart, so the writer's id is used only if it was really read.
        if (!in.ok || !share(writer))
            return 0;
        waves = read;
        return Object::restoreState(stream);
    }
    Geometry geometry;
    // restore_geometry reads through a reader of its own, which knows nothing of a failure in this
    // one, so the flag is tested first.
    if (!in.ok || !restore_geometry(stream, geometry) || !check("restoreState", geometry))
        return 0;
    // Stored before take for the same reason as in loadWorld: the bounds need the new amplitude.
    waves = read;
    take(geometry);
    return Object::restoreState(stream);
}

// Lists grow with the records actually read: a count larger than the stream holds fails at
// its end instead of allocating from the count.
int ObjectWaterMesh::restore_geometry(Stream &stream, Geometry &g) const {
    StateReader in(stream);
    int num = 0;
    in.count(num);
    // When the count itself could not be read, this test is passed over and the failure is
    // reported below as the end of the stream.
    if (in.ok && num > MAX_VERTEX) {
        Log::error("ObjectWaterMesh::restoreState(): bad number of vertices %d\n", num);
        return 0;
    }
    float values[ObjectMeshDynamic::VERTEX_FLOATS];
    for (int i = 0; i < num && in.ok; i++) {
        in.ok = stream.readFloatArray(values, ObjectMeshDynamic::VERTEX_FLOATS);
        g.vertices.append(ObjectMeshDynamic::unpackVertex(values));
    }
    in.count(num);
    for (int i = 0; i < num && in.ok; i++) {
        unsigned short index = 0;
        in.u16(index);
        g.indices.append(index);
    }
    // One test serves both loops, as each stops at the first failed read. What was gathered by
    // then stays in the list, so callers must use it only when 1 is returned.
    if (!in.ok) {
        Log::error("ObjectWaterMesh::restoreState(): unexpected end of stream\n");
        return 0;
    }
    return 1;
}
