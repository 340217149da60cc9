// Fuzz target of the spline transform, bone transform and expression nodes, as world files and
// saved states bring them: the first byte picks the node type (its value modulo 3) and, with
// bit 2, the saved state instead of the XML element; the rest is the element's text or the
// record. A node that loads runs a few passes, and its element is written and read into a fresh
// node, which must write the same text; a record goes through the state round trip, with the
// same passes after every restore.
//
// Spline files are missing here (the spline reports it), and the expressions compile in a script
// interpreter of their own. Element texts that could loop for ever or reach this machine through
// the script library are skipped (ScriptFuzzText.h): the nodes are the subject, not the scripts.

#include "corelib/Xml.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzStateRoundTrip.h"
#include "fuzz/FuzzWorld.h"
#include "fuzz/ReusedInterpreter.h"
#include "fuzz/ScriptFuzzText.h"
#include "platform/EngineGlobals.h"
#include "world/NodeExpressions.h"
#include "world/WorldTransform.h"

#include <memory>
#include <string>

namespace {

const int TRANSFORM_XML_TYPES[3] = {Node::WORLD_TRANSFORM, Node::WORLD_TRANSFORM_BONE,
                                    Node::WORLD_EXPRESSION};

// The world's expressions straight over an interpreter.
class FuzzExpressions : public NodeExpressions {
public:
    explicit FuzzExpressions(Interpreter &interpreter) : interpreter(interpreter) {}
    int addExpression(const char *src) override { return interpreter.addExpression(src); }
    void removeExpression(int id) override { interpreter.removeExpression(id); }
    void runNodeExpression(int id) override {
        Variable ret;
        interpreter.runExpression(ret, id);
    }
    int getExpressionFunction(int id, const char *name, int num_args) override {
        return interpreter.isExpressionFunction(id, name, num_args)
                   ? interpreter.getExpressionFunction(id, name, num_args)
                   : -1;
    }
    void runExpressionFunction(int function) override {
        Variable ret;
        interpreter.runFunction(ret, function);
    }
    void setOwner(Node *node) override { owner = node; }
    Node *getNode() const override { return owner; }

private:
    Interpreter &interpreter;
    Node *owner = nullptr;
};

class TransformFuzzWorld : public FuzzWorld {
public:
    explicit TransformFuzzWorld(Interpreter &interpreter) : expressions(interpreter) {}
    NodeExpressions *getExpressions() override { return &expressions; }

    FuzzExpressions expressions;
};

// Plays what can play and flushes over a few frames, forwards and backwards.
void transform_xml_passes(Node &node) {
    if (auto *transform = dynamic_cast<WorldTransform *>(&node))
        transform->play();
    const float steps[3] = {0.25f, -1.0f, 3.0f};
    for (float ifps : steps) {
        engine_globals.frame++;
        node.flush(ifps);
    }
}

std::string transform_xml_save(const Node &node) {
    Xml xml("node");
    FUZZ_CHECK(node.saveWorld(&xml));
    return xml.getSubTree().get();
}

void transform_xml_element(int type, const std::string &text) {
    Xml xml;
    if (!xml.parse(text.c_str()))
        return;
    std::unique_ptr<Node> node(Node::createNode(type));
    FUZZ_CHECK(node != nullptr);
    if (!node->loadWorld(&xml))
        return;
    transform_xml_passes(*node);
    std::string first = transform_xml_save(*node);
    // The element names the node's id, which the next node can take once this one is gone.
    node.reset();
    Xml saved;
    FUZZ_CHECK(saved.parse(first.c_str()));
    // The reader trims a text's blanks, so an expression of blanks alone (a bare '&' before a
    // blank reads as the blank) reads back as none, and the next element writes no expression.
    std::string expected = first;
    if (saved.isChild("expression") && saved.getChild("expression")->getData().empty()) {
        delete saved.removeChild(saved.getChild("expression"));
        expected = saved.getSubTree().get();
    }
    std::unique_ptr<Node> again(Node::createNode(type));
    FUZZ_CHECK(again->loadWorld(&saved));
    FUZZ_CHECK(transform_xml_save(*again) == expected);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static ReusedInterpreter reused;
    TransformFuzzWorld world(reused.next());
    FuzzInput input(data, size);
    unsigned char pick = input.byte();
    int type = TRANSFORM_XML_TYPES[(pick & 3) % 3];
    std::string text = input.rest();
    if (type == Node::WORLD_EXPRESSION && skippedScriptText(text, {"wait"}))
        return 0;
    if (pick & 4) {
        std::unique_ptr<Node> node(Node::createNode(type));
        fuzzStateRoundTrip(*node, text, [&] { transform_xml_passes(*node); });
    } else {
        transform_xml_element(type, text);
    }
    engine_globals.frame = 0;
    return 0;
}
