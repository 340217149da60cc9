// ObjectMeshDynamic files and states: mesh files through Mesh, the "mesh", "vertex" and
// "indices" elements of world files, saved states, and the shared mesh written once per save.

#include "objects/ObjectMeshDynamic.h"

#include "corelib/Log.h"
#include "corelib/Xml.h"
#include "objects/ObjectSharedData.h"
#include "render/resources/Mesh.h"
#include "render/resources/StateStream.h"

#include <cmath>

void ObjectMeshDynamic::packVertex(const Vertex &v, float *out) {
    const float values[VERTEX_FLOATS] = {v.xyz.x,      v.xyz.y,      v.xyz.z,      v.texcoord.x,
                                         v.texcoord.y, v.texcoord.z, v.texcoord.w, v.normal.x,
                                         v.normal.y,   v.normal.z,   v.tangent.x,  v.tangent.y,
                                         v.tangent.z,  v.tangent.w};
    std::copy(values, values + VERTEX_FLOATS, out);
}

ObjectMeshDynamic::Vertex ObjectMeshDynamic::unpackVertex(const float *in) {
    Vertex v = {};
    v.xyz = vec3(in[0], in[1], in[2]);
    v.texcoord = vec4(in[3], in[4], in[5], in[6]);
    v.normal = vec4(in[7], in[8], in[9], in[2]);
    v.tangent = vec4(in[10], in[11], in[12], in[13]);
    return v;
}

MeshVertex ObjectMeshDynamic::toMeshVertex(const Vertex &v) {
    MeshVertex m = {};
    m.position = v.xyz;
    m.normal = vec3(v.normal.x, v.normal.y, v.normal.z);
    m.texcoord = v.texcoord;
    return m;
}

ObjectMeshDynamic::Vertex ObjectMeshDynamic::fromMeshVertex(const MeshVertex &m) {
    Vertex v = {};
    v.xyz = m.position;
    v.texcoord = m.texcoord;
    v.normal = vec4(m.normal.x, m.normal.y, m.normal.z, m.position.z);
    v.tangent = m.tangent;
    return v;
}

int ObjectMeshDynamic::isFiniteVertex(const Vertex &v) {
    float values[VERTEX_FLOATS];
    packVertex(v, values);
    for (float value : values) {
        if (!std::isfinite(value))
            return 0;
    }
    return 1;
}

/******************************************************************************\
*
* Mesh files
*
\******************************************************************************/

int ObjectMeshDynamic::loadMeshFile(const char *owner, const char *name, Mesh &file) {
    if (name == nullptr || !file.load(name)) {
        Log::error("%s::load(): can't load \"%s\" file\n", owner, name ? name : "");
        return 0;
    }
    long long num_vertex = 0;
    for (int i = 0; i < file.getNumSurfaces(); i++)
        num_vertex += file.getSurface(i).num_vertex;
    if (num_vertex > MAX_VERTEX) {
        Log::error("%s::load(): bad number of vertices %lld in \"%s\" file\n", owner,
                   num_vertex, name);
        return 0;
    }
    return 1;
}

int ObjectMeshDynamic::load(const char *name) {
    Mesh file;
    if (!loadMeshFile("ObjectMeshDynamic", name, file))
        return 0;
    Geometry geometry;
    for (int i = 0; i < file.getNumSurfaces(); i++) {
        const MeshSurface &s = file.getSurface(i);
        int base = geometry.vertices.size();
        geometry.surfaces.append(Surface());
        Surface &surface = geometry.surfaces[geometry.surfaces.size() - 1];
        surface.name = s.name;
        surface.begin = geometry.indices.size();
        for (int k = 0; k < s.num_vertex; k++)
            geometry.vertices.append(fromMeshVertex(s.vertex[k]));
        for (int k = 0; k < s.num_indices; k++)
            geometry.indices.append((unsigned short)(s.indices[k] + base));
        surface.end = geometry.indices.size();
        surface.mode = MODE_TRIANGLES;
    }
    take(geometry);
    updateBounds();
    flush();
    return 1;
}

int ObjectMeshDynamic::save(const char *name) const {
    if (!check_geometry("save"))
        return 0;
    Mesh file;
    Vector<MeshVertex> vertex;
    Vector<int> indices;
    Vector<int> slot;
    for (int s = 0; s < get_num_surfaces(); s++) {
        int begin, end, m;
        get_range(s, begin, end, m);
        vertex.clear();
        indices.clear();
        slot.clear();
        slot.resize(getNumVertex());
        for (int &k : slot)
            k = -1;
        // The vertices the range references, in order of first reference.
        for (int i = begin; i < end; i++) {
            int index = mesh->getIndices()[i];
            if (slot[index] == -1) {
                slot[index] = vertex.size();
                vertex.append(toMeshVertex(vertices()[index]));
            }
            indices.append(slot[index]);
        }
        file.addSurface(getSurfaceName(s), vertex.get(), vertex.size(), indices.get(),
                        indices.size());
    }
    if (name == nullptr || !file.save(name)) {
        Log::error("ObjectMeshDynamic::save(): can't save \"%s\" file\n", name ? name : "");
        return 0;
    }
    return 1;
}

/******************************************************************************\
*
* Checked geometry
*
\******************************************************************************/

// What a file or state brings must not send any reader out of the arrays: surfaces inside the
// index list, indices naming vertices, finite values, known modes.
int ObjectMeshDynamic::check(const char *function, const Geometry &g) {
    if (g.vertices.size() > MAX_VERTEX + 1) {
        Log::error("ObjectMeshDynamic::%s(): bad number of vertices %d\n", function,
                   g.vertices.size());
        return 0;
    }
    if (g.mode < MODE_POINTS || g.mode > MODE_TRIANGLES) {
        Log::error("ObjectMeshDynamic::%s(): bad mode %d\n", function, g.mode);
        return 0;
    }
    if (!check_ranges(function, g.surfaces.get(), g.surfaces.size(), g.indices.get(),
                      g.indices.size(), g.vertices.size()))
        return 0;
    for (const Vertex &v : g.vertices) {
        if (!isFiniteVertex(v)) {
            Log::error("ObjectMeshDynamic::%s(): bad vertex\n", function);
            return 0;
        }
    }
    return 1;
}

int ObjectMeshDynamic::check_ranges(const char *function, const Surface *surfaces,
                                    int num_surfaces, const unsigned short *indices,
                                    int num_indices, int num_vertex) {
    for (int i = 0; i < num_surfaces; i++) {
        const Surface &s = surfaces[i];
        if (s.begin < 0 || s.begin > s.end || s.end > num_indices || s.mode < MODE_POINTS ||
            s.mode > MODE_TRIANGLES) {
            Log::error("ObjectMeshDynamic::%s(): bad surface \"%s\"\n", function, s.name.get());
            return 0;
        }
    }
    for (int i = 0; i < num_indices; i++) {
        if (indices[i] >= num_vertex) {
            Log::error("ObjectMeshDynamic::%s(): bad index %d\n", function, indices[i]);
            return 0;
        }
    }
    return 1;
}

int ObjectMeshDynamic::check_geometry(const char *function) const {
    return check_ranges(function, surfaces.get(), surfaces.size(), mesh->getIndices(),
                        getNumIndices(), getNumVertex());
}

void ObjectMeshDynamic::take(Geometry &g) {
    mode = g.mode;
    surfaces.clear();
    for (const Surface &s : g.surfaces)
        surfaces.append(s);
    mesh->setVertexArray(g.vertices.get(), g.vertices.size());
    mesh->setIndexArray(g.indices.get(), g.indices.size());
    update_surfaces();
    update_surface_boxes();
}

/******************************************************************************\
*
* World files
*
\******************************************************************************/

int ObjectMeshDynamic::loadWorld(const Xml *xml) {
    if (xml->isChild("reference")) {
        int id = xml->getChild("reference")->getIntData();
        if (!share(id)) {
            Log::error("ObjectMeshDynamic::loadWorld(): can't find 0x%08x node id\n", id);
            return 0;
        }
        return Object::loadWorld(xml);
    }
    // What the element leaves out stays as it is; its surfaces are appended.
    Geometry geometry;
    geometry.usage = mesh->getMode();
    geometry.mode = mode;
    for (const Surface &s : surfaces)
        geometry.surfaces.append(s);
    for (int i = 0; i < getNumVertex(); i++)
        geometry.vertices.append(vertices()[i]);
    for (int i = 0; i < getNumIndices(); i++)
        geometry.indices.append(mesh->getIndices()[i]);
    if (!load_geometry(xml, geometry) || !check("loadWorld", geometry))
        return 0;
    mesh->setMode(geometry.usage);
    take(geometry);
    updateBounds();
    flush();
    return Object::loadWorld(xml);
}

int ObjectMeshDynamic::load_geometry(const Xml *xml, Geometry &g) const {
    if (xml->isChild("dynamic"))
        g.usage = xml->getChild("dynamic")->getBoolData();
    if (xml->isChild("mode"))
        g.mode = xml->getChild("mode")->getIntData();
    for (int i = 0; i < xml->getNumChilds(); i++) {
        const Xml *child = xml->getChild(i);
        if (child->getName() != "mesh")
            continue;
        if (!child->isArg("name")) {
            Log::warning("ObjectMeshDynamic::loadWorld(): can't find surface name\n");
            continue;
        }
        if (!child->isArg("begin") || !child->isArg("end")) {
            Log::warning("ObjectMeshDynamic::loadWorld(): can't find surface bounds\n");
            continue;
        }
        g.surfaces.append(Surface());
        Surface &s = g.surfaces[g.surfaces.size() - 1];
        s.name = child->getArg("name");
        s.begin = child->getIntArg("begin");
        s.end = child->getIntArg("end");
        s.mode = child->isArg("mode") ? child->getIntArg("mode") : MODE_TRIANGLES;
    }
    return loadVertexElements("ObjectMeshDynamic", xml, MAX_VERTEX + 1, g.vertices, g.indices);
}

int ObjectMeshDynamic::loadVertexElements(const char *owner, const Xml *xml, int max_vertex,
                                          Vector<Vertex> &vertices,
                                          Vector<unsigned short> &indices) {
    if (xml->isChild("vertex")) {
        const Xml *vertex = xml->getChild("vertex");
        int num = vertex->getIntArg("num_vertex");
        Vector<float> floats;
        vertex->getFloatArrayData(floats);
        if (num < 0 || num > max_vertex || floats.size() != num * VERTEX_FLOATS) {
            Log::error("%s::loadWorld(): bad number of vertices %d\n", owner, num);
            return 0;
        }
        vertices.clear();
        for (int k = 0; k < num; k++)
            vertices.append(unpackVertex(floats.get() + k * VERTEX_FLOATS));
    }
    if (xml->isChild("indices")) {
        const Xml *child = xml->getChild("indices");
        int num = child->getIntArg("num_indices");
        Vector<int> values;
        child->getIntArrayData(values);
        if (num < 0 || values.size() != num) {
            Log::error("%s::loadWorld(): bad number of indices %d\n", owner, num);
            return 0;
        }
        indices.clear();
        for (int value : values) {
            if (value < 0 || value > MAX_VERTEX) {
                Log::error("%s::loadWorld(): bad index %d\n", owner, value);
                return 0;
            }
            indices.append((unsigned short)value);
        }
    }
    return 1;
}

void ObjectMeshDynamic::saveVertexElements(Xml *xml, const Vertex *vertices, int num_vertex,
                                          const unsigned short *indices, int num_indices) {
    if (num_vertex > 0) {
        Vector<float> floats;
        floats.resize(num_vertex * VERTEX_FLOATS);
        for (int i = 0; i < num_vertex; i++)
            packVertex(vertices[i], floats.get() + i * VERTEX_FLOATS);
        Xml *child = xml->addChild("vertex");
        child->setIntArg("num_vertex", num_vertex);
        child->setFloatArrayData(floats);
    }
    if (num_indices > 0) {
        Vector<int> values;
        for (int i = 0; i < num_indices; i++)
            values.append(indices[i]);
        Xml *child = xml->addChild("indices");
        child->setIntArg("num_indices", num_indices);
        child->setIntArrayData(values);
    }
}

int ObjectMeshDynamic::saveWorld(Xml *xml) const {
    if (ObjectSharedData::writeElement(xml, mesh.get(), this))
        save_geometry(xml);
    return Object::saveWorld(xml);
}

void ObjectMeshDynamic::save_geometry(Xml *xml) const {
    if (mesh->getMode() != 0)
        xml->addChild("dynamic")->setBoolData(1);
    if (mode != MODE_TRIANGLES)
        xml->addChild("mode")->setIntData(mode);
    for (const Surface &s : surfaces) {
        Xml *child = xml->addChild("mesh");
        child->setArg("name", s.name.get());
        child->setIntArg("begin", s.begin);
        child->setIntArg("end", s.end);
        if (s.mode != MODE_TRIANGLES)
            child->setIntArg("mode", s.mode);
    }
    saveVertexElements(xml, vertices(), getNumVertex(), mesh->getIndices(), getNumIndices());
}

/******************************************************************************\
*
* Saved states
*
\******************************************************************************/

int ObjectMeshDynamic::saveState(Stream &stream) const {
    StateWriter out(stream);
    if (ObjectSharedData::writeState(out, mesh.get(), this))
        out.ok = out.ok && save_geometry(stream);
    if (!out.ok) {
        Log::error("ObjectMeshDynamic::saveState(): can't write state\n");
        return 0;
    }
    return Object::saveState(stream);
}

int ObjectMeshDynamic::save_geometry(Stream &stream) const {
    StateWriter out(stream);
    out.byte(mesh->getMode());
    out.byte(mode & 0xff);
    out.ok = out.ok && stream.writeUShort((unsigned short)surfaces.size());
    for (const Surface &s : surfaces) {
        out.text(s.name.get());
        out.i32(s.begin);
        out.i32(s.end);
        out.byte(s.mode);
        out.v3(s.bound_box.getMin());
        out.v3(s.bound_box.getMax());
    }
    out.i32(getNumVertex());
    float values[VERTEX_FLOATS];
    for (int i = 0; i < getNumVertex() && out.ok; i++) {
        packVertex(vertices()[i], values);
        out.ok = stream.writeFloatArray(values, VERTEX_FLOATS);
    }
    out.i32(getNumIndices());
    out.ok = out.ok && stream.writeUShortArray(mesh->getIndices(), getNumIndices());
    out.v3(bound_box.getMin());
    out.v3(bound_box.getMax());
    return out.ok;
}

int ObjectMeshDynamic::restoreState(Stream &stream) {
    StateReader in(stream);
    int writer = -1;
    if (!ObjectSharedData::readState(in, writer)) {
        if (!in.ok || !share(writer))
            return 0;
    } else {
        Geometry geometry;
        if (!in.ok || !restore_geometry(stream, geometry))
            return 0;
    }
    return Object::restoreState(stream);
}

// Lists grow with the records actually read: a count larger than the stream holds fails at
// its end instead of allocating from the count.
int ObjectMeshDynamic::restore_geometry(Stream &stream, Geometry &g) {
    StateReader in(stream);
    in.byte(g.usage);
    in.byte(g.mode);
    unsigned short num_surfaces = 0;
    in.ok = in.ok && stream.readUShortArray(&num_surfaces, 1);
    for (int i = 0; i < num_surfaces && in.ok; i++) {
        g.surfaces.append(Surface());
        Surface &s = g.surfaces[g.surfaces.size() - 1];
        vec3 min, max;
        in.text(s.name);
        in.i32(s.begin);
        in.i32(s.end);
        in.byte(s.mode);
        in.v3(min);
        in.v3(max);
        s.bound_box.set(min, max);
        s.bound_sphere.set(s.bound_box);
    }
    int num = 0;
    in.count(num);
    float values[VERTEX_FLOATS];
    for (int i = 0; i < num && in.ok && g.vertices.size() <= MAX_VERTEX; i++) {
        in.ok = stream.readFloatArray(values, VERTEX_FLOATS);
        g.vertices.append(unpackVertex(values));
    }
    in.count(num);
    for (int i = 0; i < num && in.ok; i++) {
        unsigned short index = 0;
        in.ok = stream.readUShortArray(&index, 1);
        g.indices.append(index);
    }
    vec3 min, max;
    in.v3(min);
    in.v3(max);
    if (!in.ok) {
        Log::error("ObjectMeshDynamic::restoreState(): unexpected end of stream\n");
        return 0;
    }
    if (!check("restoreState", g))
        return 0;
    // A sum of finite values can still overflow, which only refuses extreme boxes.
    if (!std::isfinite(min.x + min.y + min.z) || !std::isfinite(max.x + max.y + max.z)) {
        Log::error("ObjectMeshDynamic::restoreState(): bad bounds\n");
        return 0;
    }
    mesh->setMode(g.usage);
    take(g);
    bound_box.set(min, max);
    bound_sphere.set(bound_box);
    update_surface_boxes();
    update_spatial();
    flush();
    return 1;
}
