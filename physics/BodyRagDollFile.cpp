/* The ragdoll's files and states: the "frame_based" and "rigidity" keys and one "bone" element
 * per bone before the base's keys, and the same in the binary state with each bone object's node
 * state. Bone bodies may be ragdolls themselves, so the nesting is bounded.
 */

#include "physics/BodyRagDoll.h"

#include "corelib/Log.h"
#include "corelib/Xml.h"
#include "math/MathLib.h"
#include "objects/ObjectDummy.h"
#include "render/resources/StateStream.h"

#include <cmath>
#include <memory>

namespace {

// Loads and restores up to sixteen ragdolls deep go through, the outermost included; the
// seventeenth is refused.
constexpr int RAGDOLL_MAX_NESTING = 16;
// Shared by loadWorld and restoreState of every ragdoll. It is a plain int without a lock, so
// those calls must not run on two threads at once.
int ragdoll_nesting = 0;

// Counts one level for as long as the calling function runs. The destructor takes it back on every
// return path, so a refused load does not shorten the depth left to the next one.
struct RagDollNesting {
    RagDollNesting() { ragdoll_nesting++; }
    ~RagDollNesting() { ragdoll_nesting--; }
    int tooDeep(const char *function) const {
        if (ragdoll_nesting <= RAGDOLL_MAX_NESTING)
            return 0;
        Log::error("BodyRagDoll::%s(): bones are nested too deep\n", function);
        return 1;
    }
};

// A binding read from a file or state: one that is not finite or cannot be inverted is the
// identity for both matrices.
void ragdollBinding(const mat4 &read, mat4 &transform, mat4 &itransform) {
    // The determinant is taken of finite entries only; otherwise 0 stands in and falls into the
    // singular case below.
    const float det = isFinite(read.mat, 16) ? determinant4(read) : 0.0f;
    // Finite entries can still overflow the determinant, hence the second test. A uniform scale of
    // 0.001 gives 1e-9 and is kept; 0.00001 gives 1e-15 and becomes the identity.
    if (!std::isfinite(det) || std::fabs(det) < 1e-12f) {
        transform = itransform = mat4_identity;
        return;
    }
    transform = read;
    itransform = inverse4(read);
    // The inverse can overflow even when the determinant passed. Both matrices are reset together,
    // so that they stay inverses of each other.
    if (!isFinite(itransform.mat, 16))
        transform = itransform = mat4_identity;
}

// Answers 1 for a matrix whose bottom row is exactly 0 0 0 1 and whose three axes have usable
// lengths and span a volume.
int ragdollPlacement(const mat4 &m) {
    if (m.mat[3] != 0.0f || m.mat[7] != 0.0f || m.mat[11] != 0.0f || m.mat[15] != 1.0f)
        return 0;
    for (int c = 0; c < 3; c++) {
        const float l = m.mat[4 * c] * m.mat[4 * c] + m.mat[4 * c + 1] * m.mat[4 * c + 1] +
                        m.mat[4 * c + 2] * m.mat[4 * c + 2];
        // These are squared lengths, so an axis may scale by 0.001 to 1000. The negated form also
        // refuses NaN, which fails both comparisons.
        if (!(l >= 1e-6f && l <= 1e6f))
            return 0;
    }
    // Axes of good length can still lie in one plane: two equal unit axes give 0 and are refused.
    // The absolute value lets mirrored matrices through.
    return std::fabs(determinant4(m)) >= 1e-9f;
}

int ragdollFinite(const vec3 &v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

} // namespace

/******************************************************************************\
 *
 * Element
 *
\******************************************************************************/

int BodyRagDoll::loadWorld(const Xml *xml) {
    // Counted before anything is read, because a bone body created below may be a ragdoll whose
    // own loadWorld enters here again.
    RagDollNesting nesting;
    if (nesting.tooDeep("loadWorld"))
        return 0;
    if (xml->isChild("frame_based"))
        frame_based = xml->getChild("frame_based")->getBoolData() != 0;
    if (xml->isChild("rigidity"))
        setRigidity(xml->getChild("rigidity")->getFloatData());
    // Records are appended in file order to those already held; unlike restoreState, nothing here
    // deletes bones first.
    for (int i = 0; i < xml->getNumChilds(); i++) {
        const Xml *child = xml->getChild(i);
        if (child->getName() != "bone")
            continue;
        // Every record carries a body: a bone element without one is refused.
        const Xml *element = child->isChild("body") ? child->getChild("body") : nullptr;
        // A refused element ends the whole load with 0, not just its own bone. Bones added by
        // earlier elements stay, and the base's keys are not read.
        if (element == nullptr || !element->isArg("type")) {
            Log::error("BodyRagDoll::loadWorld(): can't find body type\n");
            return 0;
        }
        const char *type = element->getArg("type").get();
        // The pointer owns the body until the dummy takes it, so the failure returns below free
        // it.
        std::unique_ptr<Body> body(Body::createBody(type));
        if (body == nullptr) {
            Log::error("BodyRagDoll::loadWorld(): unknown body type \"%s\"\n", type);
            return 0;
        }
        if (!body->loadWorld(element)) {
            Log::error("BodyRagDoll::loadWorld(): can't load \"%s\" body\n", type);
            return 0;
        }
        auto *dummy = new ObjectDummy();
        dummy->setBody(body.release(), 1);
        // A dummy left without a body must not become a record: saveWorld and saveState use the
        // body and object of each record without a null check.
        if (dummy->getBody() == nullptr) {
            delete dummy;
            Log::error("BodyRagDoll::loadWorld(): can't load \"%s\" body\n", type);
            return 0;
        }
        Bone &b = add_bone(dummy);
        // Anything below -1 is stored as -1, the number create_bones also gives a record that has
        // no skinned bone yet.
        if (child->isChild("bone"))
            b.bone = std::max(child->getChild("bone")->getIntData(), -1);
        if (child->isChild("num_childs"))
            b.num_childs = std::max(child->getChild("num_childs")->getIntData(), 0);
        if (child->isChild("frame_based"))
            b.frame_based = child->getChild("frame_based")->getBoolData() != 0;
        // Starting from zero makes a missing "transform" singular, so ragdollBinding turns it into
        // the identity.
        mat4 read = mat4_zero;
        if (child->isChild("transform"))
            xml_get_mat4(child->getChild("transform"), read);
        ragdollBinding(read, b.transform, b.itransform);
    }
    return Body::loadWorld(xml);
}

int BodyRagDoll::saveWorld(Xml *xml) const {
    xml->addChild("frame_based")->setBoolData(frame_based);
    // Zero is the default of a new ragdoll, so leaving the key out loads back the same.
    if (rigidity != 0.0f)
        xml->addChild("rigidity")->setFloatData(rigidity);
    for (const Bone &b : bones) {
        Xml *child = xml->addChild("bone");
        Xml *element = child->addChild("body");
        if (!b.body->saveWorld(element)) {
            Log::error("BodyRagDoll::saveWorld(): can't save \"%s\" body\n",
                       b.body->getTypeName());
            return 0;
        }
        child->addChild("bone")->setIntData(b.bone);
        child->addChild("num_childs")->setIntData(b.num_childs);
        child->addChild("frame_based")->setBoolData(b.frame_based);
        // The inverse is not written, as loading derives it again. Velocities and the current bone
        // transform go only into the binary state.
        xml_set_mat4(child->addChild("transform"), b.transform);
    }
    return Body::saveWorld(xml);
}

/******************************************************************************\
 *
 * State
 *
\******************************************************************************/

int BodyRagDoll::saveState(Stream &stream) const {
    // The writer and the nested saves share one stream, so the order of fields here must match
    // restoreState and restore_bone exactly.
    StateWriter out(stream);
    out.byte(frame_based);
    out.f32(rigidity);
    out.i32(bones.size());
    for (const Bone &b : bones) {
        // Stops before the next object is saved once a write has failed; the final return covers
        // the last bone.
        if (!out.ok)
            return 0;
        if (!b.object->saveState(stream)) {
            Log::error("BodyRagDoll::saveState(): can't save \"%s\" object\n",
                       b.object->getTypeName());
            return 0;
        }
        out.i32(b.bone);
        out.i32(b.num_childs);
        out.byte(b.frame_based);
        out.m4(b.transform);
        out.m4(b.bone_transform);
        out.v3(b.linear_velocity);
        out.v3(b.angular_velocity);
    }
    return out.ok && Body::saveState(stream);
}

int BodyRagDoll::restoreState(Stream &stream) {
    RagDollNesting nesting;
    if (nesting.tooDeep("restoreState"))
        return 0;
    StateReader in(stream);
    int read_frame_based = 0, num = -1;
    float read_rigidity = 0.0f;
    in.byte(read_frame_based);
    in.f32(read_rigidity);
    in.count(num);
    // Checked before the old bones are deleted, so a bad header leaves the ragdoll as it was.
    if (!in.ok || num > 32767) {
        Log::error("BodyRagDoll::restoreState(): bad state\n");
        return 0;
    }
    // The old bones go first, so that their restored copies can take over their identifiers.
    delete_bones();
    frame_based = read_frame_based != 0;
    setRigidity(read_rigidity);
    for (int i = 0; i < num; i++) {
        // On failure the old bones are already gone and those restored so far remain.
        if (!restore_bone(stream))
            return 0;
    }
    return Body::restoreState(stream);
}

int BodyRagDoll::restore_bone(Stream &stream) {
    // Owned here until add_bone takes it, so each refusal below frees the object and its body.
    auto dummy = std::make_unique<ObjectDummy>();
    if (!dummy->restoreState(stream)) {
        Log::error("BodyRagDoll::restoreState(): can't restore \"%s\" object\n",
                   dummy->getTypeName());
        return 0;
    }
    if (dummy->getBody() == nullptr) {
        Log::error("BodyRagDoll::restoreState(): bad object body\n");
        return 0;
    }
    // A bone body is placed rigidly: a matrix that is not affine, or scales an axis to nothing
    // or beyond any world, leaves it no orientation or inertia to simulate.
    if (!ragdollPlacement(dummy->getWorldTransform())) {
        Log::error("BodyRagDoll::restoreState(): bad object transform\n");
        return 0;
    }
    // Created after the object has consumed its own part of the stream; the bone's fields follow
    // it directly.
    StateReader in(stream);
    int bone = 0, num_childs = 0, based = 0;
    mat4 transform, bone_transform;
    vec3 linear, angular;
    in.i32(bone);
    in.i32(num_childs);
    in.byte(based);
    in.m4(transform);
    in.m4(bone_transform);
    in.v3(linear);
    in.v3(angular);
    // One check covers all seven reads. No record exists yet, so a truncated state never leaves a
    // half-filled bone.
    if (!in.ok) {
        Log::error("BodyRagDoll::restoreState(): unexpected end of stream\n");
        return 0;
    }
    Bone &b = add_bone(dummy.release());
    b.bone = std::max(bone, -1);
    b.num_childs = std::max(num_childs, 0);
    b.frame_based = based != 0;
    ragdollBinding(transform, b.transform, b.itransform);
    // Only finiteness is asked of this matrix, since no inverse of it is kept; a singular one
    // passes.
    b.bone_transform = isFinite(bone_transform.mat, 16) ? bone_transform : mat4_identity;
    // One bad component clears the whole vector: (1, NaN, 2) becomes (0, 0, 0).
    b.linear_velocity = ragdollFinite(linear) ? linear : vec3_zero;
    b.angular_velocity = ragdollFinite(angular) ? angular : vec3_zero;
    return 1;
}
