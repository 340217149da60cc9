// The base part of a node's "node" element: its attributes and its data, property and transform
// children. Attributes that hold what a new node has are not written, so a node element states
// only what differs.

#include "world/Node.h"

#include "corelib/Log.h"
#include "corelib/Xml.h"
#include "world/Property.h"

namespace {

// The flag attributes in the order they are written, with the bit they hold.
struct FlagAttribute {
    const char *name;
    int bit;
};

const FlagAttribute FLAG_ATTRIBUTES[] = {
    {"enabled", 1 << 0}, {"handled", 1 << 1}, {"immovable", 1 << 2}, {"collider", 1 << 3},
    {"clutter", 1 << 4}, {"spatial", 1 << 5}, {"query", 1 << 6},     {"latest", 1 << 7},
};

// The child of that name, or null without the lookup's error: every child here is optional.
const Xml *optionalChild(const Xml *xml, const char *name) {
    return xml->isChild(name) ? xml->getChild(name) : nullptr;
}

} // namespace

int Node::loadWorld(const Xml *xml) {
    if (xml->isArg("id"))
        setID(xml->getIntArg("id"));
    for (const FlagAttribute &flag : FLAG_ATTRIBUTES) {
        if (xml->isArg(flag.name))
            set_flag(flag.bit, xml->getBoolArg(flag.name));
    }
    if (xml->isArg("folded"))
        setFolded(xml->getBoolArg("folded"));
    if (xml->isArg("name"))
        setName(xml->getArg("name").get());
    if (const Xml *child = optionalChild(xml, "data"))
        setData(const_cast<Xml *>(child)->getSubTree().get());
    if (xml->isArg("property")) {
        const String &property_name = xml->getArg("property");
        setProperty(property_name.get());
        const Xml *child = optionalChild(xml, "property");
        if (property != nullptr && child != nullptr && !property->loadWorld(child)) {
            Log::error("Node::loadWorld(): can't load \"%s\" property\n", property_name.get());
            return 0;
        }
    }
    mat4 transform = local;
    if (const Xml *child = optionalChild(xml, "transform")) {
        if (!xml_get_mat4(child, transform) || !is_finite(transform)) {
            Log::error("Node::loadWorld(): bad transform in \"%s\" node\n", getTypeName());
            return 0;
        }
    }
    setTransform(transform);
    // The flags were read as bits: the index learns the enabled and collider state here.
    update_spatial();
    return 1;
}

// The data is written as the element it parses into, under the name "data"; data that is not
// well-formed (the parser logs why) is left out.
int Node::saveWorld(Xml *xml) const {
    xml->setArg("type", getTypeName());
    xml->setIntArg("id", id);
    for (const FlagAttribute &flag : FLAG_ATTRIBUTES) {
        if (((flags ^ FLAGS_DEFAULT) & flag.bit) != 0)
            xml->setBoolArg(flag.name, get_flag(flag.bit));
    }
    if (folded)
        xml->setBoolArg("folded", 1);
    if (!name.empty())
        xml->setArg("name", name.get());
    if (property != nullptr && property->getName() != nullptr)
        xml->setArg("property", property->getName());
    if (!data.empty()) {
        Xml parsed;
        if (parsed.parse(data.get())) {
            Xml *child = xml->addChild(new Xml(parsed));
            child->setName("data");
        }
    }
    if (property != nullptr && property->getDefiningProperty() == property) {
        if (!property->saveWorld(xml->addChild("property"))) {
            Log::error("Node::saveWorld(): can't save \"%s\" property\n", property->getName());
            return 0;
        }
    }
    xml_set_mat4(xml->addChild("transform"), local);
    return 1;
}
