// BodyCloth: the constraints, vertex records and triangles in the "body" element and the state.
//
// The element, before the particle part: the argument "two_sided" (written when 1), "linear"
// (as the particle bodies write it), "angular" (argument num_angular; children "indices", four
// per hinge: a, b, c, d, and "angles" in radians), "vertex" (num_vertex; four texture
// coordinates per record) and "triangles" (num_triangles; three particles and three records
// per triangle). A constraint list is read only with both its children.
//
// The state: two sided (byte), then the part the snapshot shares: the linear constraints, the
// hinges (int32 count; four int32 and a float32 each), the records (int32 count; four float32
// each) and the triangles (int32 count; three uint16 particles and three uint16 records each),
// then the particle part.
//
// Every index must name a particle or record of the loaded body and every value be finite;
// otherwise the record is refused and the body is left as it was.

#include "physics/BodyCloth.h"

#include "corelib/Log.h"
#include "corelib/Xml.h"
#include "math/MathLib.h"
#include "render/resources/StateStream.h"

#include <cmath>
#include <type_traits>

/******************************************************************************\
 *
 * Checks
 *
\******************************************************************************/

int BodyCloth::check_cloth(const ClothRecord &record, int num, const char *function) const {
    // The linear constraints are checked against the same particle count as the hinges and
    // triangles below, and any failure ends the check before the body is touched.
    if (!check_linear(record.linear, num, function))
        return 0;
    // Valid indices run from 0 to num - 1. With num 0 every index is bad, so a record without
    // particles gets through only when its hinge and triangle lists are empty.
    auto bad = [num](int index) { return index < 0 || index >= num; };
    for (const ClothBend &h : record.bending) {
        if (bad(h.a) || bad(h.b) || bad(h.c) || bad(h.d) || !std::isfinite(h.rest)) {
            Log::error("BodyCloth::%s(): bad angular constraint\n", function);
            return 0;
        }
    }
    // The records are tested as one run of floats, four to a record, so 3 records give 12 values.
    // The size test comes first because an empty list has no first record to take the address of.
    if (record.texcoords.size() > 0 &&
        !isFinite(&record.texcoords.get()->x, 4 * record.texcoords.size())) {
        Log::error("BodyCloth::%s(): bad vertex\n", function);
        return 0;
    }
    for (const ClothTriangle &t : record.triangles) {
        for (int k = 0; k < 3; k++) {
            // The indices in a triangle are unsigned, so only the upper bound matters for the
            // records: with 4 records, 3 passes and 4 is refused.
            if (bad(t.particles[k]) || t.vertices[k] >= record.texcoords.size()) {
                Log::error("BodyCloth::%s(): bad triangle\n", function);
                return 0;
            }
        }
    }
    return 1;
}

// Replaces the cloth part wholesale and can't refuse anything, so both callers run check_cloth()
// on the record first.
void BodyCloth::apply_cloth(const ClothRecord &record) {
    two_sided = record.two_sided != 0;
    linear = record.linear;
    bending = record.bending;
    triangles = record.triangles;
    // A record carries only texture coordinates. The other fields are zeroed so that nothing from
    // the previous list stays behind in entries that resize() kept.
    vertices.resize(record.texcoords.size());
    for (int i = 0; i < vertices.size(); i++) {
        Vertex &v = vertices[i];
        v.xyz = vec3(0.0f);
        v.texcoord = record.texcoords[i];
        v.normal = vec4(0.0f);
        v.tangent = vec4(0.0f);
    }
    tear_refused = 0;
    sides_refused = 0;
}

/******************************************************************************\
 *
 * Element
 *
\******************************************************************************/

namespace {

// The child of that name with its count argument and data: 0 without them, -1 when the data
// does not hold per values for each of the count.
template <class Type>
int clothArray(const Xml *xml, const char *name, const char *arg, int per, Vector<Type> &data) {
    if (!xml->isChild(name))
        return 0;
    const Xml *child = xml->getChild(name);
    if (!child->isArg(arg))
        return 0;
    const int num = child->getIntArg(arg);
    // Only the branch that fits Type is compiled, since the other getter would be handed a vector
    // of the wrong type.
    if constexpr (std::is_same_v<Type, int>)
        child->getIntArrayData(data);
    else
        child->getFloatArrayData(data);
    // The product is formed in 64 bits. With per 4, a count of 1073741824 would wrap to 0 in 32
    // bits and agree with an empty list. A count of 0 with no data is good and returns 1, so the
    // caller then empties its list.
    return num >= 0 && data.size() == (long long)per * num ? 1 : -1;
}

} // namespace

// The record starts as a copy of the body's own lists, so a part the element leaves out keeps its
// present value. The body itself is not changed here.
int BodyCloth::read_cloth(const Xml *xml, ClothRecord &record) const {
    record.two_sided = xml->isArg("two_sided") ? xml->getBoolArg("two_sided") : two_sided;
    record.linear = linear;
    record.bending = bending;
    record.triangles = triangles;
    record.texcoords.resize(vertices.size());
    for (int i = 0; i < vertices.size(); i++)
        record.texcoords[i] = vertices[i].texcoord;
    if (!read_linear(xml, record.linear))
        return 0;
    if (xml->isChild("angular")) {
        const Xml *list = xml->getChild("angular");
        if (list->isArg("num_angular") && list->isChild("indices") && list->isChild("angles")) {
            const int num = list->getIntArg("num_angular");
            Vector<int> indices;
            Vector<float> angles;
            list->getChild("indices")->getIntArrayData(indices);
            list->getChild("angles")->getFloatArrayData(angles);
            // Count, indices and angles have to agree: 2 hinges need 8 indices and 2 angles.
            // Whether the indices name real particles is left to check_cloth(), because the
            // particle count is not known yet.
            if (num < 0 || indices.size() != 4LL * num || angles.size() != num) {
                Log::error("BodyCloth::loadWorld(): bad angular constraints\n");
                return 0;
            }
            record.bending.resize(num);
            for (int i = 0; i < num; i++) {
                // Hinge 1 takes indices 4 to 7 and angle 1. With no hinges the loop body never
                // runs, so the address of a missing element is not taken.
                const int *h = &indices[4 * i];
                record.bending[i] = {h[0], h[1], h[2], h[3], angles[i]};
            }
        }
    }
    Vector<float> texcoords;
    const int has_vertex = clothArray(xml, "vertex", "num_vertex", 4, texcoords);
    if (has_vertex < 0) {
        Log::error("BodyCloth::loadWorld(): bad vertex\n");
        return 0;
    }
    // A result of 0 leaves the copied coordinates in place, while 1 replaces them, even by an
    // empty list.
    if (has_vertex) {
        record.texcoords.resize(texcoords.size() / 4);
        for (int i = 0; i < record.texcoords.size(); i++)
            record.texcoords[i] = vec4(texcoords[4 * i], texcoords[4 * i + 1], texcoords[4 * i + 2],
                                       texcoords[4 * i + 3]);
    }
    Vector<int> indices;
    const int has_triangles = clothArray(xml, "triangles", "num_triangles", 6, indices);
    if (has_triangles < 0) {
        Log::error("BodyCloth::loadWorld(): bad triangles\n");
        return 0;
    }
    if (has_triangles) {
        record.triangles.resize(indices.size() / 6);
        for (int i = 0; i < record.triangles.size(); i++) {
            for (int k = 0; k < 6; k++) {
                const int index = indices[6 * i + k];
                // The range has to be tested before the cast to 16 bits: 65536 would become 0,
                // which check_cloth() could not tell from a real index 0.
                if (index < 0 || index > MAX_INDEX) {
                    Log::error("BodyCloth::loadWorld(): bad triangle\n");
                    return 0;
                }
                // The first three of the six numbers are particles and the last three are records,
                // so k = 4 lands in vertices[1].
                unsigned short *slot = k < 3 ? &record.triangles[i].particles[k]
                                             : &record.triangles[i].vertices[k - 3];
                *slot = (unsigned short)index;
            }
        }
    }
    return 1;
}

int BodyCloth::loadWorld(const Xml *xml) {
    ParticleRecord particles;
    ClothRecord cloth;
    int num = 0;
    // check_cloth() comes last because it needs the particle count that read_particles() puts in
    // num. The && chain stops at the first failure, before either apply call.
    if (!read_cloth(xml, cloth) || !read_particles(xml, particles, num) ||
        !check_cloth(cloth, num, "loadWorld"))
        return 0;
    apply_cloth(cloth);
    apply_particles(xml, particles);
    // The base element is read last, so the setters it calls, such as the one for the transform,
    // find the new lists in place.
    return Body::loadWorld(xml);
}

int BodyCloth::saveWorld(Xml *xml) const {
    if (two_sided)
        xml->setBoolArg("two_sided", 1);
    write_linear(xml, linear);
    // An empty list writes no child, which read_cloth() takes as leaving the list of the loading
    // body alone.
    if (bending.size() > 0) {
        Xml *list = xml->addChild("angular");
        list->setIntArg("num_angular", bending.size());
        Vector<int> indices;
        Vector<float> angles;
        for (const ClothBend &h : bending) {
            // The order a, b, c, d in one flat list is what read_cloth() relies on when it steps
            // through it by four.
            for (int index : {h.a, h.b, h.c, h.d})
                indices.append(index);
            angles.append(h.rest);
        }
        list->addChild("indices")->setIntArrayData(indices);
        list->addChild("angles")->setFloatArrayData(angles);
    }
    if (vertices.size() > 0) {
        Xml *child = xml->addChild("vertex");
        child->setIntArg("num_vertex", vertices.size());
        Vector<float> data;
        for (const Vertex &v : vertices) {
            for (int k = 0; k < 4; k++)
                data.append(v.texcoord[k]);
        }
        child->setFloatArrayData(data);
    }
    if (triangles.size() > 0) {
        Xml *child = xml->addChild("triangles");
        child->setIntArg("num_triangles", triangles.size());
        Vector<int> data;
        for (const ClothTriangle &t : triangles) {
            // Six numbers per triangle, particles before records, to match the split at k < 3 in
            // read_cloth().
            for (int k = 0; k < 3; k++)
                data.append(t.particles[k]);
            for (int k = 0; k < 3; k++)
                data.append(t.vertices[k]);
        }
        child->setIntArrayData(data);
    }
    return write_particles(xml) && Body::saveWorld(xml);
}

/******************************************************************************\
 *
 * State
 *
\******************************************************************************/

int BodyCloth::write_cloth(Stream &stream) const {
    // The two sided flag is not written here, since save_flags() shares this part; saveState()
    // puts it in front. The order and width of the values must stay in step with the stream
    // version of read_cloth().
    StateWriter out(stream);
    write_linear(out, linear);
    writeList(out, bending, [](const ClothBend &h, StateWriter &w) {
        w.i32(h.a);
        w.i32(h.b);
        w.i32(h.c);
        w.i32(h.d);
        w.f32(h.rest);
    });
    // Only the coordinates of a vertex go out, which is why the reader fills a plain list of vec4.
    writeList(out, vertices, [](const Vertex &v, StateWriter &w) { w.v4(v.texcoord); });
    writeList(out, triangles, [](const ClothTriangle &t, StateWriter &w) {
        for (int k = 0; k < 3; k++)
            w.u16(t.particles[k]);
        for (int k = 0; k < 3; k++)
            w.u16(t.vertices[k]);
    });
    return out.ok;
}

int BodyCloth::read_cloth(Stream &stream, ClothRecord &record, const char *function) const {
    StateReader in(stream);
    read_linear(in, record.linear);
    readList(in, record.bending, [](ClothBend &h, StateReader &r) {
        r.i32(h.a);
        r.i32(h.b);
        r.i32(h.c);
        r.i32(h.d);
        r.f32(h.rest);
    });
    readList(in, record.texcoords, [](vec4 &t, StateReader &r) { r.v4(t); });
    readList(in, record.triangles, [](ClothTriangle &t, StateReader &r) {
        for (int k = 0; k < 3; k++)
            r.u16(t.particles[k]);
        for (int k = 0; k < 3; k++)
            r.u16(t.vertices[k]);
    });
    // One test at the end covers all the lists. The record may be half filled by then, so a caller
    // must drop it when this returns 0.
    if (!in.ok)
        Log::error("BodyCloth::%s(): bad cloth\n", function);
    return in.ok;
}

// Serves both the full state (full is 1) and the snapshot (full is 0). All reading and checking
// goes into local records before the body's own lists change.
int BodyCloth::restore_cloth(Stream &stream, int full) {
    const char *function = full ? "restoreState" : "restore_flags";
    ClothRecord cloth;
    // A snapshot has no two sided byte, so the present value is put in the record and
    // apply_cloth() writes it back unchanged.
    cloth.two_sided = two_sided;
    if (full) {
        StateReader in(stream);
        in.byte(cloth.two_sided);
        if (!in.ok) {
            Log::error("BodyCloth::%s(): bad cloth\n", function);
            return 0;
        }
    }
    ParticleRecord particles;
    // The reads follow the order of the stream, cloth before particles, and the indices can be
    // checked only when both are in.
    if (!read_cloth(stream, cloth, function) || !read_particles(stream, particles, full) ||
        !check_cloth(cloth, particles.positions.size(), function))
        return 0;
    // The base part is the last that can refuse, so it runs before the apply calls: if it fails,
    // the cloth and particles stay as they were. The calls are qualified because the plain names
    // would lead back into this function.
    if (!(full ? Body::restoreState(stream) : Body::restore_flags(stream)))
        return 0;
    apply_cloth(cloth);
    apply_particles(particles, full);
    return 1;
}

int BodyCloth::saveState(Stream &stream) const {
    StateWriter out(stream);
    out.byte(two_sided);
    // The flag's writer and the one in write_cloth() share the stream, so out.ok is tested first
    // and nothing is written after a failed byte. restore_cloth() reads in this same order.
    return out.ok && write_cloth(stream) && BodyParticles::saveState(stream);
}

int BodyCloth::restoreState(Stream &stream) {
    return restore_cloth(stream, 1);
}

int BodyCloth::save_flags(Stream &stream) const {
    // The same sequence as saveState() without the leading byte, as restore_cloth() expects when
    // full is 0.
    return write_cloth(stream) && BodyParticles::save_flags(stream);
}

int BodyCloth::restore_flags(Stream &stream) {
    return restore_cloth(stream, 0);
}
