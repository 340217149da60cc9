// Fuzz target of the elements of the sound nodes: the first byte picks the kind (even a sound
// source, odd a reverb zone), the rest is XML text. An element that loads is written back; a new
// node loads that and writes the very same text, and the loaded node plays a frame, weighs its
// fades and is cloned.

#include "corelib/Xml.h"
#include "fuzz/FuzzSound.h"
#include "fuzz/FuzzWorld.h"

#include <memory>
#include <string>

namespace {

Node *sound_node(unsigned char choice) {
    if (choice % 2)
        return new SoundReverb();
    return new SoundSource();
}

void sound_node_use(Node &node) {
    if (auto *source = dynamic_cast<SoundSource *>(&node))
        fuzzUseSoundNode(*source);
    else
        fuzzUseSoundNode(static_cast<SoundReverb &>(node));
}

std::string sound_node_text(const Node &node) {
    Xml xml("node");
    FUZZ_CHECK(node.saveWorld(&xml));
    return xml.getSubTree().get();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1)
        return 0;
    FuzzWorld world;
    FuzzSound sound;
    std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
    Xml xml;
    if (!xml.parse(text.c_str()))
        return 0;
    std::string first;
    {
        std::unique_ptr<Node> node(sound_node(data[0]));
        if (!node->loadWorld(&xml))
            return 0;
        first = sound_node_text(*node);
        sound_node_use(*node);
    }
    Xml written;
    FUZZ_CHECK(written.parse(first.c_str()));
    std::unique_ptr<Node> again(sound_node(data[0]));
    FUZZ_CHECK(again->loadWorld(&written));
    FUZZ_CHECK(sound_node_text(*again) == first);
    return 0;
}
