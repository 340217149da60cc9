// WorldTrigger: drawing, cloning, its element, its saved state and its hierarchy record.

#include "world/WorldTrigger.h"

#include "corelib/Log.h"
#include "corelib/Xml.h"
#include "platform/EngineGlobals.h"
#include "render/core/Visualizer.h"
#include "render/resources/StateStream.h"

namespace {

// The count goes first, then an id and a type byte per node, the order in which restore_set reads
// them back. The type guards against an id that names a different kind of node by the time of the
// restore.
void trigger_save_set(StateWriter &out, const Vector<Node *> &set) {
    out.i32(set.size());
    for (const Node *node : set) {
        out.i32(node->getID());
        out.byte(node->getType());
    }
}

} // namespace

void WorldTrigger::renderHandler() {
    if (Visualizer *visualizer = engine_globals.visualizer)
        visualizer->renderBoxHandler(this, vec3(1.0f / 3.0f), vec4(0.0f, 1.0f, 1.0f, 1.0f));
}

void WorldTrigger::renderVisualizer() {
    if (Visualizer *visualizer = engine_globals.visualizer)
        visualizer->renderSolidBox(box.size, getWorldTransform(), vec4(0.0f, 1.0f, 1.0f, 0.25f));
}

// The size goes through the constructor, which sets the bounds and registers the clone with
// WorldTriggerRegistry.
Node *WorldTrigger::clone() const {
    WorldTrigger *trigger = new WorldTrigger(box.size);
    trigger->touch = touch;
    trigger->enter_name = enter_name;
    trigger->leave_name = leave_name;
    copy(trigger);
    return trigger;
}

int WorldTrigger::loadWorld(const Xml *xml) {
    if (xml->isChild("touch"))
        touch = xml->getChild("touch")->getBoolData() != 0;
    // Starts from the current size; setSize runs only once the loader accepts the result, so a
    // refused size leaves the box as it was.
    vec3 size = box.size;
    if (!node_box_size_load(xml, "WorldTrigger::loadWorld", size))
        return 0;
    setSize(size);
    if (xml->isChild("enter_callback"))
        enter_name = xml->getChild("enter_callback")->getData();
    if (xml->isChild("leave_callback"))
        leave_name = xml->getChild("leave_callback")->getData();
    return Node::loadWorld(xml);
}

int WorldTrigger::saveWorld(Xml *xml) const {
    if (touch)
        xml->addChild("touch")->setBoolData(1);
    node_box_size_save(xml, box.size);
    if (!enter_name.empty())
        xml->addChild("enter_callback")->setData(enter_name.get());
    if (!leave_name.empty())
        xml->addChild("leave_callback")->setData(leave_name.get());
    return Node::saveWorld(xml);
}

// The base record follows only if these four writes succeeded; restoreState must read them in the
// same order.
int WorldTrigger::saveState(Stream &stream) const {
    StateWriter out(stream);
    out.byte(touch);
    out.v3(box.size);
    out.text(enter_name.get());
    out.text(leave_name.get());
    return out.ok && Node::saveState(stream);
}

// Everything is read into locals first, so a refused record returns before any member changes.
int WorldTrigger::restoreState(Stream &stream) {
    StateReader in(stream);
    unsigned char flag = 0;
    vec3 size;
    String enter, leave;
    in.byte(flag);
    in.v3(size);
    in.text(enter);
    in.text(leave);
    if (!node_box_size_restore(in, "WorldTrigger::restoreState", size))
        return 0;
    touch = flag != 0;
    setSize(size);
    enter_name = enter;
    leave_name = leave;
    return Node::restoreState(stream);
}

int WorldTrigger::saveHierarchy(Stream &stream) const {
    StateWriter out(stream);
    trigger_save_set(out, targets);
    trigger_save_set(out, excludes);
    return out.ok && Node::saveHierarchy(stream);
}

// The targets are replaced before the excludes are read: an exclude list that fails leaves the
// new targets in place.
int WorldTrigger::restoreHierarchy(Stream &stream) {
    StateReader in(stream);
    Vector<Node *> set;
    if (!restore_set(in, set))
        return 0;
    // The setter sorts by address again, since the stored order need not match current addresses,
    // and evicts held nodes. With A and C held and A and B restored as targets, C leaves and its
    // leave callback is dispatched.
    setTargetNodes(set);
    if (!restore_set(in, set))
        return 0;
    setExcludeNodes(set);
    return Node::restoreHierarchy(stream);
}

// The list grows with the records that arrive, never from the count alone.
int WorldTrigger::restore_set(StateReader &in, Vector<Node *> &set) {
    set.clear();
    int num = 0;
    in.count(num);
    for (int i = 0; i < num && in.ok; i++) {
        int id = 0;
        in.i32(id);
        if (!in.ok)
            break;
        // The id is tested before the lookup, so an unknown one becomes null and fails below.
        Node *node = isNodeID(id) ? Node::getNode(id) : nullptr;
        unsigned char type = 0;
        if (node != nullptr)
            in.byte(type);
        // Tested before the comparison, so a record cut off before its type is reported as a short
        // stream, not as a node that can't be found.
        if (!in.ok)
            break;
        // The stored type is one byte, so the live type is narrowed to match: 300 would compare as
        // 44.
        if (node == nullptr || type != static_cast<unsigned char>(node->getType())) {
            Log::error("WorldTrigger::restoreHierarchy(): can't find 0x%08x node id\n", id);
            return 0;
        }
        set.append(node);
    }
    // Also catches a count that could not be read, which skips the loop; a count of 0 succeeds
    // with an empty set.
    if (!in.ok) {
        Log::error("WorldTrigger::restoreHierarchy(): unexpected end of stream\n");
        return 0;
    }
    return 1;
}
