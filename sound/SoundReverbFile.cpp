// The reverb zone's part of its node element and of its saved state (the layouts are in
// SoundReverb.h).

#include "sound/SoundReverb.h"

#include "corelib/Log.h"
#include "corelib/Xml.h"
#include "render/resources/StateStream.h"

#include <cmath>

namespace {

const Xml *reverb_child(const Xml *xml, const char *name) {
    return xml->isChild(name) ? xml->getChild(name) : nullptr;
}

// A vector key is taken only when it holds exactly three numbers; 0 (logged) when one of them
// lies beyond the float range, which would be saved as a text no reader takes back.
int reverb_load_vector(const Xml *xml, const char *name, vec3 &value) {
    vec3 read;
    const Xml *child = reverb_child(xml, name);
    if (child == nullptr || !child->getFloatArrayData(&read.x, 3))
        return 1;
    if (!std::isfinite(read.x) || !std::isfinite(read.y) || !std::isfinite(read.z)) {
        Log::error("SoundReverb::loadWorld(): bad %s\n", name);
        return 0;
    }
    value = read;
    return 1;
}

// Written when a component differs from the default by 1e-6 or more (or is NaN).
void reverb_save_vector(Xml *xml, const char *name, const vec3 &value, float default_value) {
    for (int i = 0; i < 3; i++) {
        if (!(std::fabs(value[i] - default_value) < 1e-6f)) {
            xml->addChild(name)->setFloatArrayData(&value.x, 3);
            return;
        }
    }
}

} // namespace

/******************************************************************************\
*
* Node element
*
\******************************************************************************/

// The size goes through setSize whether or not the element holds one; the threshold is kept
// as read.
int SoundReverb::loadWorld(const Xml *xml) {
    vec3 read_size = size, read_threshold = threshold;
    if (!reverb_load_vector(xml, "size", read_size) ||
        !reverb_load_vector(xml, "threshold", read_threshold))
        return 0;
    if (const Xml *child = reverb_child(xml, "reverb_mask"))
        reverb_mask = child->getIntData();
    setSize(read_size);
    threshold = read_threshold;
    for (int i = 0; i < NUM_PARAMETERS; i++) {
        if (const Xml *child = reverb_child(xml, PARAMETERS[i].name))
            set_parameter(i, child->getFloatData());
    }
    return Node::loadWorld(xml);
}

int SoundReverb::saveWorld(Xml *xml) const {
    if (reverb_mask != 1)
        xml->addChild("reverb_mask")->setIntData(reverb_mask);
    reverb_save_vector(xml, "size", size, 1.0f);
    reverb_save_vector(xml, "threshold", threshold, 0.0f);
    for (int i = 0; i < NUM_PARAMETERS; i++) {
        if (parameters[i] != PARAMETERS[i].default_value)
            xml->addChild(PARAMETERS[i].name)->setFloatData(parameters[i]);
    }
    return Node::saveWorld(xml);
}

/******************************************************************************\
*
* State
*
\******************************************************************************/

// Every value of the zone's block, as it travels; one description serves both directions.
struct SoundReverb::Record {
    int reverb_mask = 0;
    vec3 size;
    vec3 threshold;
    float parameters[NUM_PARAMETERS] = {};
};

namespace {

template <class Transfer, class Record>
void reverb_transfer(Transfer &io, Record &record) {
    io.i32(record.reverb_mask);
    io.v3(record.size);
    io.v3(record.threshold);
    for (auto &value : record.parameters)
        io.f32(value);
}

} // namespace

int SoundReverb::saveState(Stream &stream) const {
    Record record;
    record.reverb_mask = reverb_mask;
    record.size = size;
    record.threshold = threshold;
    for (int i = 0; i < NUM_PARAMETERS; i++)
        record.parameters[i] = parameters[i];
    StateWriter out(stream);
    reverb_transfer(out, record);
    return out.ok && Node::saveState(stream);
}

// The node's part is read before anything of the zone changes, so a record that fails anywhere
// leaves the zone as it was (the node's part keeps its own rule).
int SoundReverb::restoreState(Stream &stream) {
    Record record;
    StateReader in(stream);
    reverb_transfer(in, record);
    if (!in.ok) {
        Log::error("SoundReverb::restoreState(): unexpected end of stream\n");
        return 0;
    }
    if (!Node::restoreState(stream))
        return 0;
    apply_record(record);
    return 1;
}

void SoundReverb::apply_record(const Record &record) {
    reverb_mask = record.reverb_mask;
    setSize(record.size);
    threshold = record.threshold;
    for (int i = 0; i < NUM_PARAMETERS; i++)
        set_parameter(i, record.parameters[i]);
}
