// The world module's Node table: Node's rows in their registration order and its reference
// pair. Every node class of every module answers these rows through Node, its base.

#include "bindings/world/NodeWrappers.h"
#include "bindings/world/WorldInterpreter.h"
#include "script/ExternClass.h"
#include "script/Interpreter.h"
#include "world/Node.h"

namespace {

// Node's reference pair: the nodes scripts only refer to are written as a byte 1 and the node
// id (a byte 0 for a node that is gone) and found again by id.
void node_save_reference(Stream *stream, Node *node) {
    // Stores a link, not the node's contents, so a node the script did not construct is not
    // duplicated by saving the script.
    Node::saveNodeLink(*stream, node);
}

// Must read exactly what node_save_reference wrote, or everything after it in the stream would be
// misread. It looks up an existing node and constructs none.
Node *node_restore_reference(Stream *stream) {
    return Node::restoreNodeLink(*stream);
}

// The roots that references, clusters and clutters keep are theirs to delete.
int isPossessed(const Node *node) {
    // The answer is taken from the node at the moment of the call, so it follows a change of
    // possessor.
    return node->getPossessor() != nullptr;
}

// Short names for the two template arguments that choose between the local and the world version
// of each wrapper.
constexpr NodeSpace LOCAL = NodeSpace::LOCAL;
constexpr NodeSpace WORLD = NodeSpace::WORLD;

// Read-only facts about the node. The is rows let a script test a node's family before it treats a
// plain Node as something narrower.
void identityRows(ExternClass<Node> *node) {
    node->addFunction("getID", &Node::getID);
    node->addFunction("getType", &Node::getType);
    // getTypeName is overloaded. The cast picks the const member without arguments, which names
    // the type of the node it is called on.
    node->addFunction("getTypeName",
                      static_cast<const char *(Node::*)() const>(&Node::getTypeName));
    node->addFunction("isWorld", &Node::isWorld);
    node->addFunction("isSound", &Node::isSound);
    node->addFunction("isLight", &Node::isLight);
    node->addFunction("isDecal", &Node::isDecal);
    node->addFunction("isObject", &Node::isObject);
    node->addFunction("isPlayer", &Node::isPlayer);
    node->addFunction("isPhysical", &Node::isPhysical);
}

// Nine flags, each as a setter followed by its getter.
void flagRows(ExternClass<Node> *node) {
    node->addFunction("setEnabled", &Node::setEnabled);
    node->addFunction("isEnabled", &Node::isEnabled);
    node->addFunction("setHandled", &Node::setHandled);
    node->addFunction("isHandled", &Node::isHandled);
    node->addFunction("setImmovable", &Node::setImmovable);
    node->addFunction("isImmovable", &Node::isImmovable);
    node->addFunction("setCollider", &Node::setCollider);
    node->addFunction("isCollider", &Node::isCollider);
    node->addFunction("setClutter", &Node::setClutter);
    node->addFunction("isClutter", &Node::isClutter);
    node->addFunction("setSpatial", &Node::setSpatial);
    node->addFunction("isSpatial", &Node::isSpatial);
    node->addFunction("setQuery", &Node::setQuery);
    node->addFunction("isQuery", &Node::isQuery);
    node->addFunction("setLatest", &Node::setLatest);
    node->addFunction("isLatest", &Node::isLatest);
    node->addFunction("setFolded", &Node::setFolded);
    node->addFunction("isFolded", &Node::isFolded);
}

void dataRows(ExternClass<Node> *node) {
    node->addFunction("setName", &Node::setName);
    node->addFunction("getName", &Node::getName);
    node->addFunction("setData", &Node::setData);
    node->addFunction("getData", &Node::getData);
    // Variables go through free wrappers, whereas name and data bind Node's members directly.
    node->addFunction("setVariable", &node_set_variable);
    node->addFunction("getVariable", &node_get_variable);
    // isVisible and isShadow have no setters among these rows, so scripts can only read them.
    node->addFunction("isVisible", &Node::isVisible);
    node->addFunction("isShadow", &Node::isShadow);
}

// Parent and child links come in two forms, plain and World, each with its own Node member. They
// are separate operations, not aliases.
void hierarchyRows(ExternClass<Node> *node) {
    node->addFunction("setParent", &Node::setParent);
    node->addFunction("setWorldParent", &Node::setWorldParent);
    node->addFunction("getParent", &Node::getParent);
    node->addFunction("addChild", &Node::addChild);
    node->addFunction("removeChild", &Node::removeChild);
    node->addFunction("addWorldChild", &Node::addWorldChild);
    node->addFunction("removeWorldChild", &Node::removeWorldChild);
    node->addFunction("isChild", &Node::isChild);
    node->addFunction("getNumChilds", &Node::getNumChilds);
    node->addFunction("findChild", &Node::findChild);
    // The limit is a member function, not a number, so the index is tested against the node's
    // child count at the time of the call. With three children 0, 1 and 2 pass; with none, no
    // index does.
    node->addFunction("getChild", &Node::getChild, nullptr,
                      ExternCheck::index(1, "child", &Node::getNumChilds));
    node->addFunction("setProperty", &Node::setProperty);
    node->addFunction("getProperty", &Node::getProperty);
    node->addFunction("getPropertyName", &Node::getPropertyName);
    node->addFunction("getWorldSector", &node_get_world_sector);
    node->addFunction("getPossessor", &Node::getPossessor);
}

// The transform rows of one space, after its setTransform and getTransform rows.
template <NodeSpace S>
void transformPartRows(ExternClass<Node> *node, const char *const names[8]) {
    // Names and functions are matched by position alone: setter then getter, for position,
    // rotation, direction and scale. Two swapped names would still compile and bind the wrong
    // operation. The 8 in the parameter is not enforced either, since an array parameter is a
    // pointer.
    node->addFunction(names[0], &node_set_position<S>, nullptr, ExternCheck::finite());
    node->addFunction(names[1], &node_get_position<S>);
    node->addFunction(names[2], &node_set_rotation<S>, nullptr, ExternCheck::finite());
    node->addFunction(names[3], &node_get_rotation<S>);
    // The leading comma keeps the first argument required and gives the second a default:
    // setDirection(d) means setDirection(d, vec3(0, 0, 1)). The finite check covers this row as it
    // does the other setters.
    node->addFunction(names[4], &node_set_direction<S>, ",vec3(0.0f,0.0f,1.0f)",
                      ExternCheck::finite());
    node->addFunction(names[5], &node_get_direction<S>);
    node->addFunction(names[6], &node_set_scale<S>, nullptr, ExternCheck::finite());
    node->addFunction(names[7], &node_get_scale<S>);
}

// Registers 21 rows: ten local, then eleven world. The world half has one more because
// getIWorldTransform has no local counterpart.
void transformRows(ExternClass<Node> *node) {
    // The order must be the one transformPartRows indexes, and the same as in the world table
    // below, as both go through that one template.
    static const char *const local[8] = {"setPosition", "getPosition",  "setRotation",
                                         "getRotation", "setDirection", "getDirection",
                                         "setScale",    "getScale"};
    static const char *const world[8] = {
        "setWorldPosition",  "getWorldPosition",  "setWorldRotation", "getWorldRotation",
        "setWorldDirection", "getWorldDirection", "setWorldScale",    "getWorldScale"};
    node->addFunction("setTransform", &Node::setTransform, nullptr, ExternCheck::finite());
    node->addFunction("getTransform", &Node::getTransform);
    transformPartRows<LOCAL>(node, local);
    node->addFunction("setWorldTransform", &Node::setWorldTransform, nullptr,
                      ExternCheck::finite());
    node->addFunction("getWorldTransform", &Node::getWorldTransform);
    // Stands between getWorldTransform and the world part rows, which is why the whole-matrix rows
    // are registered here and not inside the template.
    node->addFunction("getIWorldTransform", &Node::getIWorldTransform);
    transformPartRows<WORLD>(node, world);
}

// The bound rows of one space.
template <NodeSpace S>
void boundRows(ExternClass<Node> *node, const char *const names[4]) {
    // The four names are taken as minimum, maximum, centre and radius, in that order, for either
    // space.
    node->addFunction(names[0], &node_get_bound_min<S>);
    node->addFunction(names[1], &node_get_bound_max<S>);
    node->addFunction(names[2], &node_get_bound_center<S>);
    node->addFunction(names[3], &node_get_bound_radius<S>);
}

// Velocities, bounds and the virtual rows: the node's own class answers them.
void bodyRows(ExternClass<Node> *node) {
    static const char *const local[4] = {"getBoundMin", "getBoundMax", "getBoundCenter",
                                         "getBoundRadius"};
    static const char *const world[4] = {"getWorldBoundMin", "getWorldBoundMax",
                                         "getWorldBoundCenter", "getWorldBoundRadius"};
    node->addFunction("getObjectBody", &node_get_object_body);
    node->addFunction("getObjectBodyRigid", &node_get_object_body_rigid);
    node->addFunction("getLinearVelocity", &Node::getLinearVelocity);
    node->addFunction("getAngularVelocity", &Node::getAngularVelocity);
    // Unlike the linear and angular getters above, this one takes an argument from the script,
    // hence the finite check.
    node->addFunction("getWorldVelocity", &Node::getWorldVelocity, nullptr, ExternCheck::finite());
    boundRows<LOCAL>(node, local);
    boundRows<WORLD>(node, world);
    node->addFunction("renderVisualizer", &Node::renderVisualizer);
    // Gives back a plain Node. Node classes with a clone row of their own hide this one and return
    // their own type.
    node->addFunction("clone", &Node::clone);
    // These rows let a script save or restore a node's state itself, through a stream it supplies.
    // They are distinct from the table's reference pair, which handles only links.
    node->addFunction("saveState", &Node::saveState, nullptr, ExternCheck::object(1, "stream"));
    node->addFunction("restoreState", &Node::restoreState, nullptr,
                      ExternCheck::object(1, "stream"));
}

} // namespace

// Builds the table that other node classes copy as their base, so every row is in place before the
// table is named and returned. A row added later would be missing from classes that had already
// taken it.
ExternClass<Node> *WorldInterpreter::add_node_class(Interpreter *interpreter) {
    // The first two arguments are the state pair of script-made objects, null here because Node
    // has no script constructor. The last two are the reference pair.
    auto *node =
        new ExternClass<Node>(nullptr, nullptr, &node_save_reference, &node_restore_reference);
    // Tells the table which nodes to keep: those with a possessor, which is the one to delete
    // them.
    node->setKeep(&isPossessed);
    identityRows(node);
    flagRows(node);
    dataRows(node);
    hierarchyRows(node);
    transformRows(node);
    bodyRows(node);
    interpreter->addExternClass("Node", node);
    return node;
}
