// The omni decal's element holds radius and znear (always); its state the same two float32,
// then the decal's block.

#include "objects/DecalOmni.h"

#include "corelib/Factory.h"
#include "math/Projection.h"
#include "math/Transform.h"
#include "objects/DecalShape.h"
#include "platform/EngineGlobals.h"
#include "render/core/Visualizer.h"

namespace {

FactoryCreator<Node, DecalOmni> decal_omni_creator(Node::DECAL_OMNI);

// Loading, saving and both state calls share this table, so a key added here reaches all four, and
// its order must suit states already written.
const DecalShapeKey<DecalOmni> DECAL_OMNI_KEYS[] = {
    {"radius", &DecalOmni::setRadius, &DecalOmni::getRadius},
    {"znear", &DecalOmni::setZNear, &DecalOmni::getZNear},
};

} // namespace

// Sending the default radius through the setter gives the bounds their first value.
DecalOmni::DecalOmni() : Decal(DECAL_OMNI) {
    setRadius(radius);
}

DecalOmni::DecalOmni(float radius, const char *material) : DecalOmni() {
    setRadius(radius);
    // The parameter hides the field, so this-> is needed to read the value the setter kept, which
    // differs from the argument when that was negative or refused. A radius of 5 gives a znear of
    // 0.005.
    setZNear(this->radius * 0.001f);
    setMaterial(material);
}

void DecalOmni::setRadius(float value) {
    if (set_positive("DecalOmni::setRadius", "radius", value, radius))
        set_bounds(BoundBox(vec3(-radius), vec3(radius)), BoundSphere(vec3(0.0f), radius));
}

// The bounds depend on the radius alone, so nothing is rebuilt here.
void DecalOmni::setZNear(float value) {
    set_positive("DecalOmni::setZNear", "znear", value, znear);
}

void DecalOmni::renderVisualizer() {
    if (Visualizer *visualizer = engine_globals.visualizer)
        visualizer->renderSphere(radius, getWorldTransform(), vec4(1.0f));
}

Node *DecalOmni::clone() const {
    auto *decal = new DecalOmni(radius, getMaterialName());
    // The constructor has just derived znear from the radius; this puts back the source's own
    // value, which may have been set separately.
    decal->setZNear(znear);
    copyDecal(decal);
    return decal;
}

// Each face sees its own quarter of the directions: the square frustum turned by the face's
// cube rotation, and the depth plane turned with it.
template <class Project>
void DecalOmni::create_faces(Project project) {
    // Besides an empty depth range, this rules out a radius of 0, by which the fade plane below
    // divides.
    if (!isEnabled() || !(znear > 0.0f && znear < radius))
        return;
    // Side extents equal to the near distance make each half angle 45 degrees, so six faces cover
    // all directions without overlapping.
    const mat4 face = frustum(-znear, znear, -znear, znear, znear, radius);
    // The fade is 1 minus the dot product with this plane: with a radius of 4, a point at z = -1
    // gives 1 - 0.25 = 0.75.
    const vec4 plane(0.0f, 0.0f, -1.0f / radius, 0.0f);
    for (int i = 0; i < 6; i++) {
        const mat4 rotation = cubeTransform(i);
        // Both take the same rotation; a plane left unturned would fade along -z on all six faces.
        project(face * rotation, plane * rotation);
    }
}

void DecalOmni::create(Object *object) {
    create_faces([&](const mat4 &p, const vec4 &l) { project_object(p, l, object); });
}

void DecalOmni::create() {
    create_faces([&](const mat4 &p, const vec4 &l) { project(p, l); });
}

int DecalOmni::loadWorld(const Xml *xml) {
    decalShapeLoad(this, xml, DECAL_OMNI_KEYS);
    return Decal::loadWorld(xml);
}

int DecalOmni::saveWorld(Xml *xml) const {
    decalShapeSave(this, xml, DECAL_OMNI_KEYS);
    return Decal::saveWorld(xml);
}

int DecalOmni::saveState(Stream &stream) const {
    // The shape values go ahead of the decal's block, and restoreState must read in that order. A
    // failed first part skips the second.
    return decalShapeSaveState(this, stream, DECAL_OMNI_KEYS) && Decal::saveState(stream);
}

int DecalOmni::restoreState(Stream &stream) {
    return decalShapeRestoreState(this, stream, DECAL_OMNI_KEYS,
                                  "DecalOmni::restoreState") && Decal::restoreState(stream);
}
