// The record frame, the lookups and the links of the physics objects that scripts construct.

#include "bindings/physics/PhysicsObjectState.h"

#include "corelib/Log.h"
#include "math/MathLib.h"
#include "physics/Body.h"
#include "physics/collision/Joint.h"
#include "physics/collision/Shape.h"
#include "render/resources/StateStream.h"

#include <algorithm>

namespace {

// The object's own state arrives in pieces of this size: a damaged size reserves no more than
// the stream really holds.
constexpr int RECORD_PIECE = 4096;

} // namespace

// The record is the id, the byte count, then the bytes themselves; physicsReadRecord takes them in
// this same order, so the two must change together.
int physicsWriteRecord(Stream &stream, int id, const Buffer &own) {
    StateWriter out(stream);
    out.i32(id);
    out.i32(own.getSize());
    // The bytes are written only if both header fields went through, and a short write counts as
    // failure.
    out.ok = out.ok && stream.write(own.getData(), 1, size_t(own.getSize())) ==
                           size_t(own.getSize());
    return out.ok ? 1 : 0;
}

int physicsReadRecord(Stream &stream, int &id, Buffer &own) {
    StateReader in(stream);
    int size = 0;
    in.i32(id);
    in.count(size);
    unsigned char piece[RECORD_PIECE];
    // A size of 10000 is read as pieces of 4096, 4096 and 1808 bytes; a size of zero skips the
    // loop and succeeds with nothing added. The first short read ends it, and own then keeps the
    // pieces already appended.
    for (int left = size; in.ok && left > 0;) {
        const int length = std::min(left, RECORD_PIECE);
        in.ok = stream.read(piece, 1, size_t(length)) == size_t(length);
        if (in.ok)
            own.write(piece, 1, size_t(length));
        left -= length;
    }
    if (!in.ok) {
        Log::error("ExternClassRestoreState(): unexpected end of stream\n");
        return 0;
    }
    // Appending left the position at the end, so it goes back to the start for whoever reads the
    // state next.
    own.seekSet(0);
    return 1;
}

// The unnamed pointer only selects the overload by type. An id that fails the check gives nullptr.
Body *physicsFindObject(int id, const Body *) {
    return Body::isBodyID(id) ? Body::getBody(id) : nullptr;
}

Shape *physicsFindObject(int id, const Shape *) {
    return Shape::isShape(id) ? Shape::getShape(id) : nullptr;
}

Joint *physicsFindObject(int id, const Joint *) {
    return Joint::is_joint_id(id) ? Joint::getJoint(id) : nullptr;
}

/******************************************************************************\
 *
 * Links
 *
\******************************************************************************/

// A body's own links (its object) are written by the object, which holds it.
int physicsSaveLinks(Stream &, const Body *) {
    return 1;
}

// Reads nothing, because the matching save writes nothing.
int physicsRestoreLinks(Stream &, Body *, int) {
    return 1;
}

int physicsSaveLinks(Stream &stream, const Shape *shape) {
    Body *body = shape->getBody();
    StateWriter out(stream);
    out.ok = Body::saveBodyPointer(stream, body) != 0;
    // Identity stands in when the shape has no body, so a matrix follows the body pointer either
    // way and the reader needs no flag.
    mat4 local = mat4_identity;
    for (int i = 0; body != nullptr && i < body->getNumShapes(); i++) {
        if (body->getShape(i) == shape)
            local = body->getShapeTransform(i);
    }
    out.m4(local);
    return out.ok ? 1 : 0;
}

// Both values are read before apply is looked at, so the stream moves past the link even when
// nothing is attached.
int physicsRestoreLinks(Stream &stream, Shape *shape, int apply) {
    Body *body = Body::restoreBodyPointer(stream);
    StateReader in(stream);
    mat4 local;
    in.m4(local);
    // A NaN or infinite element is refused here, before the matrix can reach the body.
    if (!in.ok || !isFinite(local.mat, 16)) {
        Log::error("ExternClassRestoreState(): bad shape transform\n");
        return 0;
    }
    if (apply && body != nullptr)
        body->addShape(shape, local);
    return 1;
}

int physicsSaveLinks(Stream &stream, const Joint *joint) {
    return Body::saveBodyPointer(stream, joint->getBody0()) &&
           Body::saveBodyPointer(stream, joint->getBody1());
}

int physicsRestoreLinks(Stream &stream, Joint *joint, int apply) {
    // Separate statements keep the reads in the saved order, body 0 first.
    Body *body0 = Body::restoreBodyPointer(stream);
    Body *body1 = Body::restoreBodyPointer(stream);
    if (apply) {
        joint->setBody0(body0);
        joint->setBody1(body1);
    }
    return 1;
}
