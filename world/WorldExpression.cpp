/*
 * Ties a compiled expression to a box-shaped node and runs it with that node as the owner. Setting
 * the text compiles it through the world's expression service and runs its constructor function; a
 * flush runs the body, and destroying or replacing it runs the destructor function. Clones share
 * the compiled id rather than compiling again, so a use count kept per service and id decides when
 * the expression is removed. World files carry just the box size and text and compile on load,
 * while saved states carry the ids themselves.
 */
#include "world/WorldExpression.h"

#include "corelib/Factory.h"
#include "corelib/Log.h"
#include "corelib/Xml.h"
#include "platform/EngineGlobals.h"
#include "render/core/Visualizer.h"
#include "render/resources/StateStream.h"
#include "world/NodeExpressions.h"
#include "world/NodeWorld.h"

#include <map>
#include <utility>

namespace {

FactoryCreator<Node, WorldExpression> expression_creator(Node::WORLD_EXPRESSION);

// The nodes that use each compiled expression, by service and id. Main thread only, like the
// nodes.
using ExpressionKey = std::pair<const NodeExpressions *, int>;

std::map<ExpressionKey, int> &expression_users() {
    static std::map<ExpressionKey, int> users;
    return users;
}

void expression_use(const NodeExpressions *service, int id) {
    // A new map entry starts at 0, so the first use makes it 1.
    if (service != nullptr && id != -1)
        expression_users()[{service, id}]++;
}

// 1 when the node was the last to use the expression. An expression that no node was counted
// for is never removed: it belongs to whoever made it.
int expression_unuse(const NodeExpressions *service, int id) {
    auto it = expression_users().find({service, id});
    if (it == expression_users().end())
        return 0;
    // With two nodes on id 4 the count is 2: the first call leaves 1 and returns 0, the second
    // reaches 0 and returns 1.
    if (--it->second > 0)
        return 0;
    // An entry left at 0 would let a later call go to -1 and return 1 for an expression that has
    // no counted user.
    expression_users().erase(it);
    return 1;
}

} // namespace

WorldExpression::WorldExpression() : WorldExpression(vec3(1.0f)) {}

WorldExpression::WorldExpression(const vec3 &size) : Node(WORLD_EXPRESSION) {
    setSize(size);
}

WorldExpression::~WorldExpression() {
    destroy();
}

// Null when there is no world, so callers check the result before use.
NodeExpressions *WorldExpression::expressions() {
    NodeWorld *node_world = NodeWorld::get();
    return node_world != nullptr ? node_world->getExpressions() : nullptr;
}

void WorldExpression::setSize(const vec3 &size) {
    box.setSize(size);
    update_spatial();
}

int WorldExpression::setExpression(const char *src) {
    // Must run first, as it reads the old ids. They are then reset to -1, so a failed compile
    // can't leave an id that would be destroyed a second time.
    destroy();
    text = src;
    expression_id = constructor_id = destructor_id = -1;
    NodeExpressions *service = expressions();
    if (service != nullptr && !text.empty())
        compile(service);
    return isCompiled();
}

void WorldExpression::compile(NodeExpressions *service) {
    expression_id = service->addExpression(text.get());
    if (expression_id == -1)
        return;
    expression_use(service, expression_id);
    constructor_id = service->getExpressionFunction(expression_id, "__constructor__", 0);
    destructor_id = service->getExpressionFunction(expression_id, "__destructor__", 0);
    if (constructor_id != -1)
        run_owned(service, constructor_id);
}

void WorldExpression::destroy() {
    NodeExpressions *service = expressions();
    if (service == nullptr || expression_id == -1)
        return;
    // The destructor function belongs to the expression, so it runs before the expression can be
    // removed. It runs for each node, not just for the last user.
    if (destructor_id != -1)
        run_owned(service, destructor_id);
    if (expression_unuse(service, expression_id))
        service->removeExpression(expression_id);
}

// Runs one function, or the expression's body when function is -1. The previous owner is put back
// afterwards, so a run started inside another node's run leaves that node as owner.
void WorldExpression::run_owned(NodeExpressions *service, int function) {
    Node *owner = service->getNode();
    service->setOwner(this);
    if (function == -1)
        service->runNodeExpression(expression_id);
    else
        service->runExpressionFunction(function);
    service->setOwner(owner);
}

void WorldExpression::flush(float ifps) {
    if (!need_flush())
        return;
    NodeExpressions *service = expressions();
    if (service != nullptr && expression_id != -1)
        run_owned(service, -1);
    Node::flush(ifps);
}

void WorldExpression::renderHandler() {
    if (Visualizer *visualizer = engine_globals.visualizer)
        visualizer->renderBoxHandler(this, vec3(1.0f / 3.0f), vec4(1.0f, 0.0f, 0.0f, 1.0f));
}

void WorldExpression::renderVisualizer() {
    if (Visualizer *visualizer = engine_globals.visualizer)
        visualizer->renderBox(box.size, getWorldTransform(), vec4(1.0f, 0.0f, 0.0f, 1.0f));
}

// The clone is counted as a user of the same id, so it and its source can be destroyed in either
// order. The constructor function runs again with the clone as owner.
Node *WorldExpression::clone() const {
    WorldExpression *node = new WorldExpression(box.size);
    node->text = text;
    node->expression_id = expression_id;
    node->constructor_id = constructor_id;
    node->destructor_id = destructor_id;
    NodeExpressions *service = expressions();
    if (service != nullptr && expression_id != -1) {
        expression_use(service, expression_id);
        if (constructor_id != -1)
            node->run_owned(service, constructor_id);
    }
    copy(node);
    return node;
}

int WorldExpression::loadWorld(const Xml *xml) {
    vec3 size = box.size;
    if (!node_box_size_load(xml, "WorldExpression::loadWorld", size))
        return 0;
    setSize(size);
    // The result is ignored: text that doesn't compile is kept and does not fail the load.
    if (xml->isChild("expression"))
        setExpression(xml->getChild("expression")->getData().get());
    return Node::loadWorld(xml);
}

int WorldExpression::saveWorld(Xml *xml) const {
    node_box_size_save(xml, box.size);
    if (!text.empty())
        xml->addChild("expression")->setData(text.get());
    return Node::saveWorld(xml);
}

int WorldExpression::saveState(Stream &stream) const {
    StateWriter out(stream);
    out.v3(box.size);
    out.text(text.get());
    out.i32(expression_id);
    out.i32(constructor_id);
    out.i32(destructor_id);
    return out.ok && Node::saveState(stream);
}

int WorldExpression::restoreState(Stream &stream) {
    StateReader in(stream);
    vec3 size;
    String src;
    int ids[3] = {-1, -1, -1};
    in.v3(size);
    in.text(src);
    for (int &id : ids)
        in.i32(id);
    if (!node_box_size_restore(in, "WorldExpression::restoreState", size))
        return 0;
    // Functions belong to an expression, and every id is one the expressions gave or -1.
    if (ids[0] < -1 || ids[1] < -1 || ids[2] < -1 ||
        (ids[0] == -1 && (ids[1] != -1 || ids[2] != -1))) {
        Log::error("WorldExpression::restoreState(): bad expression id\n");
        return 0;
    }
    // The size and ids are checked by now, so a record refused above leaves the node unchanged.
    // The old use is given back before expression_id is overwritten, because release() reads it.
    release();
    setSize(size);
    text = src;
    expression_id = ids[0];
    constructor_id = ids[1];
    destructor_id = ids[2];
    // Counts the restored id without running the constructor function; an id of -1 or a missing
    // service is skipped.
    expression_use(expressions(), expression_id);
    return Node::restoreState(stream);
}

// The expressions' state comes back whole with the world: the expression that the node used
// before is only no longer counted for it, never run or removed.
void WorldExpression::release() {
    NodeExpressions *service = expressions();
    if (service != nullptr && expression_id != -1)
        expression_unuse(service, expression_id);
}
