// BodyRope: the constraints, the tube and the strands in the "body" element and the state.
//
// The element, before the particle part: "linear" (argument num_linear; children "indices", two
// per constraint, and "lengths"), "angular" (num_angular; "indices", three per constraint:
// corner, next, previous, and "angles" in radians), "rope_radius", "rope_slices" and one "rope"
// per strand (num_particles; "particles" and "texcoords"). A constraint list is read only with
// both children, a strand only with its argument and both children.
//
// The state, before the particle part: the linear constraints (int32 count; two int32 and a
// float32 each), the angular ones (int32 count; three int32 and a float32 each), the radius
// (float32), the slices (int32) and the strands (int32 count; per strand int32 n, n int32
// particles and n float32 texture coordinates).
//
// Every index must name a particle of the loaded body, every count match its arrays and every
// value be finite, the slices within 0 .. MAX_SLICES; otherwise the record is refused and the
// body is left as it was.

#include "physics/BodyRope.h"

#include "corelib/Log.h"
#include "corelib/Xml.h"
#include "math/MathLib.h"
#include "render/resources/StateStream.h"

#include <cmath>

namespace {

// An element's child of that name, when it has the argument and both children.
const Xml *ropeList(const Xml *xml, const char *arg, const char *first, const char *second) {
    if (!xml->isArg(arg) || !xml->isChild(first) || !xml->isChild(second))
        return nullptr;
    return xml;
}

} // namespace

/******************************************************************************\
 *
 * Checks
 *
\******************************************************************************/

int BodyRope::check_rope(const RopeRecord &record, int num, const char *function) const {
    if (!check_linear(record.linear, num, function))
        return 0;
    auto bad = [num](int index) { return index < 0 || index >= num; };
    for (const AngularConstraint &c : record.angular) {
        if (bad(c.corner) || bad(c.next) || bad(c.previous) || !std::isfinite(c.rest)) {
            Log::error("BodyRope::%s(): bad angular constraint\n", function);
            return 0;
        }
    }
    if (!std::isfinite(record.radius) || record.slices < 0 || record.slices > MAX_SLICES) {
        Log::error("BodyRope::%s(): bad rope radius or slices\n", function);
        return 0;
    }
    for (const RopeStrand &strand : record.strands) {
        if (strand.particles.size() != strand.texcoords.size() ||
            !isFinite(strand.texcoords.get(), strand.texcoords.size())) {
            Log::error("BodyRope::%s(): bad rope\n", function);
            return 0;
        }
        for (int index : strand.particles) {
            if (bad(index)) {
                Log::error("BodyRope::%s(): bad rope particle\n", function);
                return 0;
            }
        }
    }
    return 1;
}

void BodyRope::apply_rope(RopeRecord &record) {
    linear = record.linear;
    angular = record.angular;
    rope_radius = record.radius;
    rope_slices = record.slices;
    strands = record.strands;
}

/******************************************************************************\
 *
 * Element
 *
\******************************************************************************/

int BodyRope::read_rope(const Xml *xml, RopeRecord &record) const {
    record.linear = linear;
    record.angular = angular;
    record.radius = rope_radius;
    record.slices = rope_slices;
    record.strands = strands;
    if (!read_linear(xml, record.linear))
        return 0;
    if (xml->isChild("angular")) {
        const Xml *list = ropeList(xml->getChild("angular"), "num_angular", "indices", "angles");
        if (list != nullptr) {
            const int num = list->getIntArg("num_angular");
            Vector<int> indices;
            Vector<float> angles;
            list->getChild("indices")->getIntArrayData(indices);
            list->getChild("angles")->getFloatArrayData(angles);
            if (num < 0 || indices.size() != 3LL * num || angles.size() != num) {
                Log::error("BodyRope::loadWorld(): bad angular constraints\n");
                return 0;
            }
            record.angular.resize(num);
            for (int i = 0; i < num; i++)
                record.angular[i] = {indices[3 * i], indices[3 * i + 1], indices[3 * i + 2],
                                     angles[i]};
        }
    }
    if (xml->isChild("rope_radius"))
        record.radius = xml->getChild("rope_radius")->getFloatData();
    if (xml->isChild("rope_slices"))
        record.slices = xml->getChild("rope_slices")->getIntData();
    int first = 1;
    for (int i = 0; i < xml->getNumChilds(); i++) {
        const Xml *child = xml->getChild(i);
        if (child->getName() != "rope" ||
            ropeList(child, "num_particles", "particles", "texcoords") == nullptr)
            continue;
        if (first)
            record.strands.clear();
        first = 0;
        RopeStrand strand;
        strand.normal = vec3(0.0f);
        const int num = child->getIntArg("num_particles");
        child->getChild("particles")->getIntArrayData(strand.particles);
        child->getChild("texcoords")->getFloatArrayData(strand.texcoords);
        if (num < 0 || strand.particles.size() != num) {
            Log::error("BodyRope::loadWorld(): bad rope\n");
            return 0;
        }
        record.strands.append(strand);
    }
    return 1;
}

int BodyRope::loadWorld(const Xml *xml) {
    ParticleRecord particles;
    RopeRecord rope;
    int num = 0;
    if (!read_rope(xml, rope) || !read_particles(xml, particles, num) ||
        !check_rope(rope, num, "loadWorld"))
        return 0;
    apply_rope(rope);
    apply_particles(xml, particles);
    return Body::loadWorld(xml);
}

int BodyRope::saveWorld(Xml *xml) const {
    write_linear(xml, linear);
    if (angular.size() > 0) {
        Xml *list = xml->addChild("angular");
        list->setIntArg("num_angular", angular.size());
        Vector<int> indices;
        Vector<float> angles;
        for (const AngularConstraint &c : angular) {
            indices.append(c.corner);
            indices.append(c.next);
            indices.append(c.previous);
            angles.append(c.rest);
        }
        list->addChild("indices")->setIntArrayData(indices);
        list->addChild("angles")->setFloatArrayData(angles);
    }
    xml->addChild("rope_radius")->setFloatData(rope_radius);
    xml->addChild("rope_slices")->setIntData(rope_slices);
    for (const RopeStrand &strand : strands) {
        Xml *child = xml->addChild("rope");
        child->setIntArg("num_particles", strand.particles.size());
        child->addChild("particles")->setIntArrayData(strand.particles);
        child->addChild("texcoords")->setFloatArrayData(strand.texcoords);
    }
    return write_particles(xml) && Body::saveWorld(xml);
}

/******************************************************************************\
 *
 * State
 *
\******************************************************************************/

int BodyRope::write_rope(Stream &stream) const {
    StateWriter out(stream);
    write_linear(out, linear);
    writeList(out, angular, [](const AngularConstraint &c, StateWriter &w) {
        w.i32(c.corner);
        w.i32(c.next);
        w.i32(c.previous);
        w.f32(c.rest);
    });
    out.f32(rope_radius);
    out.i32(rope_slices);
    writeList(out, strands, [](const RopeStrand &strand, StateWriter &w) {
        w.i32(strand.particles.size());
        for (int index : strand.particles)
            w.i32(index);
        for (float v : strand.texcoords)
            w.f32(v);
    });
    return out.ok;
}

int BodyRope::read_rope(Stream &stream, RopeRecord &record, const char *function) const {
    StateReader in(stream);
    read_linear(in, record.linear);
    readList(in, record.angular, [](AngularConstraint &c, StateReader &r) {
        r.i32(c.corner);
        r.i32(c.next);
        r.i32(c.previous);
        r.f32(c.rest);
    });
    in.f32(record.radius);
    in.i32(record.slices);
    readList(in, record.strands, [](RopeStrand &strand, StateReader &r) {
        int num = 0;
        r.count(num);
        strand.normal = vec3(0.0f);
        for (int i = 0; i < num && r.ok; i++) {
            int index = 0;
            r.i32(index);
            strand.particles.append(index);
        }
        for (int i = 0; i < num && r.ok; i++) {
            float v = 0.0f;
            r.f32(v);
            strand.texcoords.append(v);
        }
    });
    if (!in.ok)
        Log::error("BodyRope::%s(): bad rope\n", function);
    return in.ok;
}

int BodyRope::restore_rope(Stream &stream, int full) {
    const char *function = full ? "restoreState" : "restore_flags";
    RopeRecord rope;
    ParticleRecord particles;
    if (!read_rope(stream, rope, function) || !read_particles(stream, particles, full) ||
        !check_rope(rope, particles.positions.size(), function))
        return 0;
    if (!(full ? Body::restoreState(stream) : Body::restore_flags(stream)))
        return 0;
    apply_rope(rope);
    apply_particles(particles, full);
    return 1;
}

int BodyRope::saveState(Stream &stream) const {
    return write_rope(stream) && BodyParticles::saveState(stream);
}

int BodyRope::restoreState(Stream &stream) {
    return restore_rope(stream, 1);
}

int BodyRope::save_flags(Stream &stream) const {
    return write_rope(stream) && BodyParticles::save_flags(stream);
}

int BodyRope::restore_flags(Stream &stream) {
    return restore_rope(stream, 0);
}
