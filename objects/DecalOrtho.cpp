// The orthographic decal's element holds radius, width, height and znear (always); its state
// the same four float32, then the decal's block.

#include "objects/DecalOrtho.h"

#include "corelib/Factory.h"
#include "math/Projection.h"
#include "objects/DecalShape.h"

#include <algorithm>

namespace {

FactoryCreator<Node, DecalOrtho> decal_ortho_creator(Node::DECAL_ORTHO);

const DecalShapeKey<DecalOrtho> DECAL_ORTHO_KEYS[] = {
    {"radius", &DecalOrtho::setRadius, &DecalOrtho::getRadius},
    {"width", &DecalOrtho::setWidth, &DecalOrtho::getWidth},
    {"height", &DecalOrtho::setHeight, &DecalOrtho::getHeight},
    {"znear", &DecalOrtho::setZNear, &DecalOrtho::getZNear},
};

} // namespace

DecalOrtho::DecalOrtho() : DecalFrustum(DECAL_ORTHO) {
    // The field initialisers have run by now, so this builds a 1 by 1 box reaching from 0.001 to
    // 1.
    update_projection();
}

DecalOrtho::DecalOrtho(float radius, float width, float height, const char *material)
    : DecalOrtho() {
    // Each setter rebuilds the projection and bounds, so they are current after every step. The
    // radius has to be set before znear, which is derived from it.
    setRadius(radius);
    setWidth(width);
    setHeight(height);
    // Uses the stored radius, not the parameter that hides it: a negative argument is kept as 0,
    // and znear then becomes 0 as well.
    setZNear(this->radius * 0.001f);
    setMaterial(material);
}

void DecalOrtho::setRadius(float value) {
    set_shape("DecalOrtho::setRadius", "radius", value, radius);
}

void DecalOrtho::setWidth(float value) {
    set_shape("DecalOrtho::setWidth", "width", value, width);
}

void DecalOrtho::setHeight(float value) {
    set_shape("DecalOrtho::setHeight", "height", value, height);
}

void DecalOrtho::setZNear(float value) {
    set_shape("DecalOrtho::setZNear", "znear", value, znear);
}

int DecalOrtho::is_volume() const {
    // The setters do not compare values with each other, so a znear of 2 with a radius of 1 can be
    // stored; this is where the combination is judged. Equal values fail too, as they leave no
    // depth.
    return znear > 0.0f && znear < radius && width > 0.0f && height > 0.0f;
}

// Runs after any accepted change, even when the values enclose no volume, so it has to cope with a
// zero width or a znear beyond the radius.
void DecalOrtho::update_projection() {
    projection = ortho(-width * 0.5f, width * 0.5f, -height * 0.5f, height * 0.5f, znear, radius);
    // Width 4, height 2, radius 10 and znear 0.01 give a box from (-2, -1, -10) to (2, 1, -0.01).
    // With a znear of 20 the min puts both z ends at -10: flat, but not inverted.
    const BoundBox box(vec3(-width * 0.5f, -height * 0.5f, -radius),
                       vec3(width * 0.5f, height * 0.5f, -std::min(znear, radius)));
    set_bounds(box, BoundSphere(box));
}

Node *DecalOrtho::clone() const {
    auto *decal = new DecalOrtho(radius, width, height, getMaterialName());
    // Must follow the constructor, which sets znear to a thousandth of the radius and would
    // otherwise lose a value set separately.
    decal->setZNear(znear);
    copyDecal(decal);
    return decal;
}

int DecalOrtho::loadWorld(const Xml *xml) {
    decalShapeLoad(this, xml, DECAL_ORTHO_KEYS);
    return Decal::loadWorld(xml);
}

int DecalOrtho::saveWorld(Xml *xml) const {
    decalShapeSave(this, xml, DECAL_ORTHO_KEYS);
    return Decal::saveWorld(xml);
}

int DecalOrtho::saveState(Stream &stream) const {
    return decalShapeSaveState(this, stream, DECAL_ORTHO_KEYS) && Decal::saveState(stream);
}

int DecalOrtho::restoreState(Stream &stream) {
    // Reads in saveState's order, shape values and then the decal's block; a failure in the first
    // leaves the block unread.
    return decalShapeRestoreState(this, stream, DECAL_ORTHO_KEYS, "DecalOrtho::restoreState") &&
           Decal::restoreState(stream);
}
