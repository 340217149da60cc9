// Fuzz target of the occluders' elements, as world and node files bring them: the first byte
// picks the box, mesh or terrain occluder, the rest is the XML text of its element. An element
// that loads is drawn into an occlusion buffer, which reads every index it holds, and written
// back; once the occluder is gone its element is read into a fresh one, which must write the
// same text.

#include "corelib/Xml.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzWorld.h"
#include "math/MathConstants.h"
#include "math/Occluder.h"
#include "math/Projection.h"
#include "math/Transform.h"
#include "world/WorldOccluder.h"
#include "world/WorldOccluderMesh.h"
#include "world/WorldOccluderTerrain.h"

#include <memory>
#include <string>

namespace {

const int OCCLUDER_XML_TYPES[3] = {Node::WORLD_OCCLUDER, Node::WORLD_OCCLUDER_MESH,
                                   Node::WORLD_OCCLUDER_TERRAIN};

std::string occluder_xml_save(const Node &node) {
    Xml xml("node");
    FUZZ_CHECK(node.saveWorld(&xml));
    return xml.getSubTree().get();
}

void occluder_xml_draw(Node &node) {
    mat4 projection = perspective(60.0f, 2.0f, 0.5f, 1000.0f);
    mat4 modelview = lookAt(vec3(3.0f, -4.0f, 5.0f), vec3(0.0f), vec3(0.0f, 0.0f, 1.0f));
    Occluder occluder(projection, mat4_identity);
    if (auto *box = dynamic_cast<WorldOccluder *>(&node))
        box->renderOccluder(modelview, &occluder);
    if (auto *mesh = dynamic_cast<WorldOccluderMesh *>(&node)) {
        for (int i = 0; i < mesh->getNumIndices(); i++)
            FUZZ_CHECK(mesh->getIndices()[i] < mesh->getNumVertices());
        mesh->renderOccluder(modelview, &occluder);
    }
    if (auto *terrain = dynamic_cast<WorldOccluderTerrain *>(&node))
        terrain->renderOccluder(projection, modelview, &occluder);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzWorld world;
    FuzzInput input(data, size);
    int type = OCCLUDER_XML_TYPES[input.byte() % 3];
    std::string text = input.rest();
    Xml xml;
    if (!xml.parse(text.c_str()))
        return 0;
    std::unique_ptr<Node> node(Node::createNode(type));
    FUZZ_CHECK(node != nullptr);
    if (!node->loadWorld(&xml))
        return 0;
    occluder_xml_draw(*node);
    std::string first = occluder_xml_save(*node);
    // The element names the node's id, which the next node can take once this one is gone.
    node.reset();
    Xml saved;
    FUZZ_CHECK(saved.parse(first.c_str()));
    std::unique_ptr<Node> again(Node::createNode(type));
    FUZZ_CHECK(again->loadWorld(&saved));
    FUZZ_CHECK(occluder_xml_save(*again) == first);
    return 0;
}
