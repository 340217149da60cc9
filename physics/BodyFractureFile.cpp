// BodyFracture: the "body" element and the binary state.
//
// The element: "broken" as an argument (always written); "error" and "threshold" (always),
// "material" and "property" (when set) as children; the intact rigid body's own "body" element;
// one "node" element per piece; then the base's keys. The state, before the base's: broken
// (byte), error, threshold (float32), material, property (strings), the intact dummy object's
// node state, the number of pieces (int32) and each piece object's node state.
//
// Both readers take in everything before the body changes: values that are not finite, an
// intact body that is not a rigid body with a convex hull first, or a piece that is not a
// dynamic mesh object with a body refuse the whole record, and the pieces read so far are
// deleted. Pieces carry fracture bodies of their own, so a record nests; it may nest at most
// MAX_NESTING deep. A state restores the intact object in place, keeping its identifier, and
// replaces the pieces.

#include "physics/BodyFracture.h"

#include "corelib/Log.h"
#include "corelib/Xml.h"
#include "math/MathLib.h"
#include "objects/ObjectDummy.h"
#include "objects/ObjectMeshDynamic.h"
#include "physics/BodyRigid.h"
#include "physics/collision/ShapeConvex.h"
#include "render/resources/StateStream.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// How deep pieces of pieces may nest in a file or state.
constexpr int MAX_NESTING = 32;
int fracture_nesting = 0;

// Counts one level of nesting for the life of the object.
struct FractureNesting {
    FractureNesting() { fracture_nesting++; }
    ~FractureNesting() { fracture_nesting--; }
    int tooDeep(const char *function) const {
        if (fracture_nesting <= MAX_NESTING)
            return 0;
        Log::error("BodyFracture::%s(): pieces are nested too deep\n", function);
        return 1;
    }
};

// The objects read so far, deleted unless the body takes them.
struct FracturePieces {
    Vector<Object *> list;
    ~FracturePieces() {
        for (Object *piece : list)
            delete piece;
    }
};

int fractureReadFloat(const Xml *xml, const char *name, float &value) {
    if (!xml->isChild(name))
        return 1;
    float read = xml->getChild(name)->getFloatData();
    if (!std::isfinite(read)) {
        Log::error("BodyFracture::loadWorld(): bad \"%s\" value\n", name);
        return 0;
    }
    value = read;
    return 1;
}

// A rigid body with a convex hull first; the message names the fault, for the caller's
// function.
int fractureIntactFault(const Body *body, const char *function) {
    const BodyRigid *rigid = body != nullptr && body->getType() == Body::BODY_RIGID
                                 ? static_cast<const BodyRigid *>(body)
                                 : nullptr;
    if (rigid == nullptr) {
        Log::error("BodyFracture::%s(): bad body type \"%s\"\n", function,
                   body != nullptr ? body->getTypeName() : "null");
        return 1;
    }
    if (rigid->getNumShapes() == 0) {
        Log::error("BodyFracture::%s(): bad number of shapes\n", function);
        return 1;
    }
    if (dynamic_cast<const ShapeConvex *>(rigid->getShape(0)) == nullptr) {
        Log::error("BodyFracture::%s(): bad shape type\n", function);
        return 1;
    }
    return 0;
}

} // namespace

/******************************************************************************\
 *
 * Element
 *
\******************************************************************************/

int BodyFracture::loadWorld(const Xml *xml) {
    FractureNesting nesting;
    if (nesting.tooDeep("loadWorld"))
        return 0;
    int read_broken = xml->isArg("broken") ? xml->getBoolArg("broken") : broken;
    float read_error = error, read_threshold = threshold;
    if (!fractureReadFloat(xml, "error", read_error) ||
        !fractureReadFloat(xml, "threshold", read_threshold))
        return 0;
    std::unique_ptr<Body> intact;
    if (xml->isChild("body")) {
        intact.reset(load_intact(xml->getChild("body")));
        if (intact == nullptr)
            return 0;
    }
    FracturePieces loaded;
    for (int i = 0; i < xml->getNumChilds(); i++) {
        const Xml *child = xml->getChild(i);
        if (child->getName() == "node" && !load_piece(child, loaded.list))
            return 0;
    }

    delete_pieces();
    setBroken(read_broken);
    setError(read_error);
    setThreshold(read_threshold);
    if (xml->isChild("material"))
        setMaterial(xml->getChild("material")->getData().get());
    if (xml->isChild("property"))
        setProperty(xml->getChild("property")->getData().get());
    if (intact != nullptr) {
        Body *old = object_intact->getBody();
        object_intact->setBody(intact.release(), 0);
        delete old;
        set_intact(object_intact);
        if (broken)
            object_intact->setEnabled(0);
    }
    for (Object *piece : loaded.list) {
        piece->getBody()->setParent(this);
        pieces.append(piece);
    }
    loaded.list.clear();
    return Body::loadWorld(xml);
}

// The intact body's element read into a new body, or null after a logged error.
Body *BodyFracture::load_intact(const Xml *xml) const {
    if (!xml->isArg("type")) {
        // The text ends without a line break, as this message always has.
        Log::error("BodyFracture::loadWorld(): can't find body type");
        return nullptr;
    }
    const char *type = xml->getArg("type").get();
    std::unique_ptr<Body> body(Body::createBody(type));
    if (body == nullptr) {
        Log::error("BodyFracture::loadWorld(): unknown body type \"%s\"\n", type);
        return nullptr;
    }
    if (!body->loadWorld(xml)) {
        Log::error("BodyFracture::loadWorld(): can't load \"%s\" body\n", type);
        return nullptr;
    }
    if (fractureIntactFault(body.get(), "loadWorld"))
        return nullptr;
    return body.release();
}

int BodyFracture::load_piece(const Xml *xml, Vector<Object *> &loaded) const {
    if (!xml->isArg("type")) {
        Log::error("BodyFracture::loadWorld(): can't find node type\n");
        return 0;
    }
    const char *type = xml->getArg("type").get();
    std::unique_ptr<Node> node(Node::createNode(type));
    if (node == nullptr) {
        Log::error("BodyFracture::loadWorld(): unknown node type \"%s\"\n", type);
        return 0;
    }
    if (!node->loadWorld(xml)) {
        Log::error("BodyFracture::loadWorld(): can't load \"%s\" node\n", type);
        return 0;
    }
    if (node->getType() != Node::OBJECT_MESH_DYNAMIC) {
        Log::error("BodyFracture::loadWorld(): bad node type \"%s\"\n", type);
        return 0;
    }
    Object *piece = static_cast<Object *>(node.get());
    if (piece->getBody() == nullptr) {
        Log::error("BodyFracture::loadWorld(): bad node body\n");
        return 0;
    }
    loaded.append(piece);
    node.release();
    return 1;
}

int BodyFracture::saveWorld(Xml *xml) const {
    xml->setBoolArg("broken", broken);
    xml->addChild("error")->setFloatData(error);
    xml->addChild("threshold")->setFloatData(threshold);
    if (!material.empty())
        xml->addChild("material")->setData(material.get());
    if (!property.empty())
        xml->addChild("property")->setData(property.get());
    if (!rigid->saveWorld(xml->addChild("body"))) {
        Log::error("BodyFracture::saveWorld(): can't save \"%s\" body\n", rigid->getTypeName());
        return 0;
    }
    for (const Object *piece : pieces) {
        if (!piece->saveWorld(xml->addChild("node"))) {
            Log::error("BodyFracture::saveWorld(): can't save \"%s\" node\n",
                       piece->getTypeName());
            return 0;
        }
    }
    return Body::saveWorld(xml);
}

/******************************************************************************\
 *
 * State
 *
\******************************************************************************/

int BodyFracture::saveState(Stream &stream) const {
    StateWriter out(stream);
    out.byte(broken);
    out.f32(error);
    out.f32(threshold);
    out.text(material.get());
    out.text(property.get());
    if (!out.ok)
        return 0;
    if (!object_intact->saveState(stream)) {
        Log::error("BodyFracture::saveState(): can't save \"%s\" object\n",
                   object_intact->getTypeName());
        return 0;
    }
    out.i32(pieces.size());
    for (const Object *piece : pieces) {
        if (out.ok && !piece->saveState(stream)) {
            Log::error("BodyFracture::saveState(): can't save \"%s\" object\n",
                       piece->getTypeName());
            return 0;
        }
    }
    return out.ok && Body::saveState(stream);
}

int BodyFracture::restoreState(Stream &stream) {
    FractureNesting nesting;
    if (nesting.tooDeep("restoreState"))
        return 0;
    StateReader in(stream);
    int read_broken = 0;
    float read_error = 0.0f, read_threshold = 0.0f;
    String read_material, read_property;
    in.byte(read_broken);
    in.f32(read_error);
    in.f32(read_threshold);
    in.text(read_material);
    in.text(read_property);
    if (!in.ok || !std::isfinite(read_error) || !std::isfinite(read_threshold)) {
        Log::error("BodyFracture::restoreState(): bad state\n");
        return 0;
    }
    // The pieces go first, so that their restored copies can take over their identifiers; a
    // state refused from here on leaves the body whole.
    delete_pieces();
    const int intact_ok = restore_object(stream, object_intact);
    set_intact(object_intact);
    FracturePieces loaded;
    if (!intact_ok || !restore_pieces(stream, loaded.list) || !Body::restoreState(stream)) {
        setBroken(0);
        return 0;
    }
    setBroken(read_broken);
    // The restored hull stays: it was built with this tolerance.
    error = std::max(read_error, 0.0f);
    setThreshold(read_threshold);
    setMaterial(read_material.get());
    setProperty(read_property.get());
    for (Object *piece : loaded.list) {
        piece->getBody()->setParent(this);
        pieces.append(piece);
    }
    loaded.list.clear();
    if (broken)
        object_intact->setEnabled(0);
    return 1;
}

int BodyFracture::restore_pieces(Stream &stream, Vector<Object *> &loaded) const {
    StateReader in(stream);
    int num = -1;
    in.count(num);
    if (!in.ok || num > MAX_PIECES) {
        Log::error("BodyFracture::restoreState(): bad number of pieces\n");
        return 0;
    }
    for (int i = 0; i < num; i++) {
        loaded.append(new ObjectMeshDynamic());
        if (!restore_object(stream, loaded[i]))
            return 0;
    }
    return 1;
}

// An object's node state, which must bring a body (the intact one a rigid body with a hull).
int BodyFracture::restore_object(Stream &stream, Object *object) const {
    if (!object->restoreState(stream)) {
        Log::error("BodyFracture::restoreState(): can't restore \"%s\" object\n",
                   object->getTypeName());
        return 0;
    }
    if (object->getBody() == nullptr) {
        Log::error("BodyFracture::restoreState(): bad object body\n");
        return 0;
    }
    return object != object_intact || !fractureIntactFault(object->getBody(), "restoreState");
}
