// The projected decal's element holds radius, fov, aspect and znear (always); its state the
// same four float32, then the decal's block.

#include "objects/DecalProj.h"

#include "corelib/Clamp.h"
#include "corelib/Factory.h"
#include "corelib/Log.h"
#include "math/MathLib.h"
#include "math/Projection.h"
#include "objects/DecalShape.h"
#include "world/NodeBoxSize.h"

#include <algorithm>
#include <cmath>

namespace {

FactoryCreator<Node, DecalProj> decal_proj_creator(Node::DECAL_PROJ);

const DecalShapeKey<DecalProj> DECAL_PROJ_KEYS[] = {
    {"radius", &DecalProj::setRadius, &DecalProj::getRadius},
    {"fov", &DecalProj::setFov, &DecalProj::getFov},
    {"aspect", &DecalProj::setAspect, &DecalProj::getAspect},
    {"znear", &DecalProj::setZNear, &DecalProj::getZNear},
};

} // namespace

DecalProj::DecalProj() : DecalFrustum(DECAL_PROJ) {
    // A virtual call made in a constructor reaches this class's own version, which needs fov and
    // aspect to be initialised already.
    update_projection();
}

DecalProj::DecalProj(float radius, float fov, float aspect, const char *material) : DecalProj() {
    setRadius(radius);
    setFov(fov);
    setAspect(aspect);
    // Reads the radius as stored, since the parameter hides the field. If a non-finite argument
    // was refused, the default of 1 remains and znear becomes 0.001.
    setZNear(this->radius * 0.001f);
    setMaterial(material);
}

void DecalProj::setRadius(float value) {
    set_shape("DecalProj::setRadius", "radius", value, radius);
}

void DecalProj::setFov(float value) {
    // Does not go through set_shape, because fov is clamped to a range rather than kept positive:
    // 0 becomes 1 and 120 becomes 90. A refused value leaves both fov and projection as they were.
    if (node_value_check("DecalProj::setFov", "fov", value)) {
        fov = clampRange(value, 1.0f, 90.0f);
        update_projection();
    }
}

void DecalProj::setAspect(float value) {
    set_shape("DecalProj::setAspect", "aspect", value, aspect);
}

void DecalProj::setZNear(float value) {
    set_shape("DecalProj::setZNear", "znear", value, znear);
}

int DecalProj::is_volume() const {
    // fov needs no test here: its clamp keeps it at 1 degree or more, so the frustum's opening
    // cannot close. An aspect of 0 would leave it without width.
    return znear > 0.0f && znear < radius && aspect > 0.0f;
}

void DecalProj::update_projection() {
    projection = perspective(fov, aspect, znear, radius);
    // t is the half height per unit of depth. At fov 60 it is about 0.577, so with radius 10 and
    // aspect 2 the far end is about 5.77 half high and 11.55 half wide.
    const float t = std::tan(fov * 0.5f * MATH_DEG2RAD);
    // The frustum is widest at the radius, so extents taken there cover the nearer sections too.
    // The min keeps the box from inverting when znear exceeds the radius.
    const BoundBox box(vec3(-aspect * t * radius, -t * radius, -radius),
                       vec3(aspect * t * radius, t * radius, -std::min(znear, radius)));
    set_bounds(box, BoundSphere(vec3(0.0f), radius));
}

Node *DecalProj::clone() const {
    auto *decal = new DecalProj(radius, fov, aspect, getMaterialName());
    // Replaces the znear that the constructor derived from the radius, so the copy keeps the
    // source's value.
    decal->setZNear(znear);
    copyDecal(decal);
    return decal;
}

int DecalProj::loadWorld(const Xml *xml) {
    decalShapeLoad(this, xml, DECAL_PROJ_KEYS);
    return Decal::loadWorld(xml);
}

int DecalProj::saveWorld(Xml *xml) const {
    decalShapeSave(this, xml, DECAL_PROJ_KEYS);
    return Decal::saveWorld(xml);
}

int DecalProj::saveState(Stream &stream) const {
    // The block is written only after the shape values succeed, and restoreState relies on the
    // same sequence.
    return decalShapeSaveState(this, stream, DECAL_PROJ_KEYS) && Decal::saveState(stream);
}

int DecalProj::restoreState(Stream &stream) {
    return decalShapeRestoreState(this, stream, DECAL_PROJ_KEYS, "DecalProj::restoreState") &&
           Decal::restoreState(stream);
}
