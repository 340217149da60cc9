// Decal: settings, material, the piece list and the lifecycle. Projection is in
// DecalProjection.cpp, files and states in DecalFile.cpp.

#include "objects/Decal.h"

#include "corelib/Log.h"
#include "objects/DecalMaterialHolds.h"
#include "objects/Object.h"
#include "objects/ObjectDecalPiece.h"
#include "platform/EngineGlobals.h"
#include "render/core/Material.h"
#include "render/core/Visualizer.h"
#include "world/NodeBoxSize.h"
#include "world/NodeWorld.h"

#include <algorithm>

Decal::Decal(int type) : Node(type) {}

Decal::~Decal() {
    clear();
    drop_material();
}

// Pieces push their vertices out by the offset: it is kept finite, as theirs is.
void Decal::setOffset(float value) {
    set_positive("Decal::setOffset", "offset", value, offset);
}

void Decal::setFadeTime(float time) {
    fade_time = time > 0.0f ? time : 0.0f;
}

int Decal::set_positive(const char *function, const char *name, float value, float &target) {
    if (!node_value_check(function, name, value))
        return 0;
    target = value > 0.0f ? std::min(value, NODE_BOX_SIZE_MAX) : 0.0f;
    return 1;
}

void Decal::set_bounds(const BoundBox &box, const BoundSphere &sphere) {
    bound_box = box;
    bound_sphere = sphere;
    update_spatial();
}

/******************************************************************************\
*
* Material
*
\******************************************************************************/

// The decal's hold on a private material goes; the pieces that draw with it keep theirs.
void Decal::drop_material() {
    if (material_inherited)
        DecalMaterialHolds::release(material);
    material_inherited = 0;
    material = nullptr;
}

void Decal::setMaterial(const char *name) {
    drop_material();
    NodeWorld *world = NodeWorld::get();
    material = name != nullptr && world != nullptr ? world->findMaterial(name) : nullptr;
    if (name != nullptr && material == nullptr)
        Log::error("Decal::setMaterial(): can't find \"%s\" material\n", name);
}

Material *Decal::getMaterialInherit() {
    if (material != nullptr && !material_inherited) {
        material = material->inherit();
        material_inherited = 1;
        DecalMaterialHolds::own(material);
    }
    return material;
}

const char *Decal::getMaterialName() const {
    return material != nullptr ? material->getName() : nullptr;
}

void Decal::removeMaterial(const Material *removed) {
    Vector<Node *> nodes;
    Node::getNodes(nodes);
    for (Node *node : nodes)
        node->releaseMaterial(removed);
}

void Decal::releaseMaterial(const Material *removed) {
    if (material != nullptr && (material == removed || material->getParent() == removed))
        setMaterial(nullptr);
}

/******************************************************************************\
*
* Pieces
*
\******************************************************************************/

ObjectDecalPiece *Decal::getObjectDecal(int num) const {
    ObjectDecalPiece *piece = pieces[num];
    piece->update();
    return piece;
}

void Decal::addObjectDecal(ObjectDecalPiece *piece) {
    pieces.append(piece);
}

void Decal::removeObjectDecal(ObjectDecalPiece *piece) {
    for (int i = 0; i < pieces.size(); i++) {
        if (pieces[i] == piece) {
            pieces.remove(i, 1);
            return;
        }
    }
}

// Each deletion takes the piece out of the list being walked: a copy is walked instead.
void Decal::clear() {
    Vector<ObjectDecalPiece *> deleted = pieces;
    for (ObjectDecalPiece *piece : deleted)
        delete piece;
    pieces.clear();
}

void Decal::release() {
    for (ObjectDecalPiece *piece : pieces)
        piece->setDecal(nullptr);
    pieces.clear();
}

/******************************************************************************\
*
* Lifecycle
*
\******************************************************************************/

void Decal::renderHandler() {
    if (Visualizer *visualizer = engine_globals.visualizer)
        visualizer->renderSphereHandler(this, 1.0f / 3.0f, vec4(1.0f));
}

void Decal::recreate() {
    clear();
    create();
}

void Decal::update_enabled() {
    if (!isEnabled())
        clear();
    else if (dynamic)
        recreate();
    Node::update_enabled();
}

// A decal that is not dynamic leaves its pieces where it made them.
void Decal::transform_changed() {
    if (isEnabled() && dynamic)
        recreate();
}

void Decal::project_volume(const mat4 &projection, float radius, int is_volume,
                           Object *object) {
    if (!isEnabled() || !is_volume)
        return;
    const vec4 plane(0.0f, 0.0f, -1.0f / radius, 0.0f);
    if (object != nullptr)
        project_object(projection, plane, object);
    else
        project(projection, plane);
}

void Decal::copyDecal(Decal *decal) const {
    decal->decal_mask = decal_mask;
    decal->light_mask = light_mask;
    decal->viewport_mask = viewport_mask;
    decal->dynamic = dynamic;
    decal->two_sided = two_sided;
    decal->setOffset(offset);
    decal->setFadeTime(fade_time);
    decal->life_time = life_time;
    decal->texcoord = texcoord;
    decal->drop_material();
    decal->material = material;
    if (material_inherited) {
        decal->material = material->clone();
        decal->material_inherited = 1;
        DecalMaterialHolds::own(decal->material);
    }
    for (ObjectDecalPiece *piece : pieces) {
        ObjectDecalPiece *copy = piece->clone(piece->getObject(), piece->getSurface());
        copy->setDecal(decal);
        piece->getObject()->addObjectDecal(copy, copy->getSurface());
        decal->addObjectDecal(copy);
    }
    Node::copy(decal);
}
