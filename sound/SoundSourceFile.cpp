// The sound source's part of its node element and of its saved state (the layouts are in
// SoundSource.h). Both list the settings in one order, kept by the tables below.

#include "sound/SoundSource.h"

#include "corelib/Log.h"
#include "corelib/Xml.h"
#include "render/resources/StateStream.h"

namespace {

// A float setting with its accessors and default; values read go through the setter.
struct SourceFloatKey {
    const char *name;
    void (SoundSource::*set)(float);
    float (SoundSource::*get)() const;
    float default_value;
};

const SourceFloatKey SOURCE_FLOAT_KEYS[] = {
    {"time", &SoundSource::setTime, &SoundSource::getTime, 0.0f},
    {"pitch", &SoundSource::setPitch, &SoundSource::getPitch, 1.0f},
    {"gain", &SoundSource::setGain, &SoundSource::getGain, 1.0f},
    {"room_rolloff", &SoundSource::setRoomRolloff, &SoundSource::getRoomRolloff, 0.0f},
    {"air_absorption", &SoundSource::setAirAbsorption, &SoundSource::getAirAbsorption, 0.0f},
    {"min_distance", &SoundSource::setMinDistance, &SoundSource::getMinDistance, 0.0f},
    {"max_distance", &SoundSource::setMaxDistance, &SoundSource::getMaxDistance, 1.0f},
    {"cone_inner_angle", &SoundSource::setConeInnerAngle, &SoundSource::getConeInnerAngle, 180.0f},
    {"cone_outer_angle", &SoundSource::setConeOuterAngle, &SoundSource::getConeOuterAngle, 180.0f},
    {"cone_outer_gain", &SoundSource::setConeOuterGain, &SoundSource::getConeOuterGain, 0.0f},
    {"cone_outer_gain_hf", &SoundSource::setConeOuterGainHF, &SoundSource::getConeOuterGainHF,
     1.0f},
};

constexpr int NUM_FLOAT_KEYS = sizeof(SOURCE_FLOAT_KEYS) / sizeof(SOURCE_FLOAT_KEYS[0]);

// An int setting; a flag is written as a bool when its truth differs from the default's.
struct SourceIntKey {
    const char *name;
    void (SoundSource::*set)(int);
    int (SoundSource::*get)() const;
    int default_value;
    int is_flag;
};

const SourceIntKey SOURCE_INT_KEYS[] = {
    {"source_mask", &SoundSource::setSourceMask, &SoundSource::getSourceMask, 1, 0},
    {"reverb_mask", &SoundSource::setReverbMask, &SoundSource::getReverbMask, 1, 0},
    {"loop", &SoundSource::setLoop, &SoundSource::getLoop, 0, 1},
    {"occlusion", &SoundSource::setOcclusion, &SoundSource::getOcclusion, 1, 1},
};

const Xml *source_child(const Xml *xml, const char *name) {
    return xml->isChild(name) ? xml->getChild(name) : nullptr;
}

int source_int_differs(const SourceIntKey &key, int value) {
    if (key.is_flag)
        return (value != 0) != (key.default_value != 0);
    return value != key.default_value;
}

} // namespace

/******************************************************************************\
*
* Node element
*
\******************************************************************************/

int SoundSource::loadWorld(const Xml *xml) {
    const Xml *sample = source_child(xml, "sample");
    if (sample == nullptr) {
        Log::error("SoundSource::loadWorld(): can't find sample node\n");
        return 0;
    }
    int stream = 0;
    if (const Xml *child = source_child(xml, "stream"))
        stream = child->getBoolData();
    bind_sample(sample->getData().get(), stream);
    for (const SourceIntKey &key : SOURCE_INT_KEYS) {
        if (const Xml *child = source_child(xml, key.name))
            (this->*key.set)(key.is_flag ? child->getBoolData() : child->getIntData());
    }
    for (const SourceFloatKey &key : SOURCE_FLOAT_KEYS) {
        if (const Xml *child = source_child(xml, key.name))
            (this->*key.set)(child->getFloatData());
    }
    if (const Xml *child = source_child(xml, "playing"))
        playback.setPlaying(child->getBoolData());
    return Node::loadWorld(xml);
}

int SoundSource::saveWorld(Xml *xml) const {
    xml->addChild("sample")->setData(getSampleName());
    xml->addChild("stream")->setBoolData(playback.isStream());
    for (const SourceIntKey &key : SOURCE_INT_KEYS) {
        int value = (this->*key.get)();
        if (!source_int_differs(key, value))
            continue;
        if (key.is_flag)
            xml->addChild(key.name)->setBoolData(value);
        else
            xml->addChild(key.name)->setIntData(value);
    }
    for (const SourceFloatKey &key : SOURCE_FLOAT_KEYS) {
        float value = (this->*key.get)();
        if (value != key.default_value)
            xml->addChild(key.name)->setFloatData(value);
    }
    if (isPlaying())
        xml->addChild("playing")->setBoolData(1);
    return Node::saveWorld(xml);
}

/******************************************************************************\
*
* State
*
\******************************************************************************/

// Every value of the source's block, as it travels; one description serves both directions.
struct SoundSource::Record {
    String sample_name;
    int stream = 0;
    int source_mask = 0;
    int reverb_mask = 0;
    int loop = 0;
    int occlusion = 0;
    float floats[NUM_FLOAT_KEYS] = {};
    int playing = 0;
};

namespace {

template <class Transfer, class Record, class Name>
void source_transfer(Transfer &io, Record &record, Name &name) {
    io.text(name);
    io.byte(record.stream);
    io.i32(record.source_mask);
    io.i32(record.reverb_mask);
    io.byte(record.loop);
    io.byte(record.occlusion);
    for (auto &value : record.floats)
        io.f32(value);
    io.byte(record.playing);
}

} // namespace

// The flags travel as bytes: each is written as 0 or 1, so no value is cut to its low byte.
int SoundSource::saveState(Stream &stream) const {
    Record record;
    record.stream = playback.isStream() != 0;
    record.source_mask = source_mask;
    record.reverb_mask = reverb_mask;
    record.loop = getLoop() != 0;
    record.occlusion = occlusion != 0;
    const SourceFloatKey *key = SOURCE_FLOAT_KEYS;
    for (float &value : record.floats)
        value = (this->*(key++)->get)();
    record.playing = isPlaying();
    const char *name = getSampleName();
    StateWriter out(stream);
    source_transfer(out, record, name);
    return out.ok && Node::saveState(stream);
}

// The node's part is read before anything of the source changes, so a record that fails
// anywhere leaves the source as it was (the node's part keeps its own rule).
int SoundSource::restoreState(Stream &stream) {
    Record record;
    StateReader in(stream);
    source_transfer(in, record, record.sample_name);
    if (!in.ok) {
        Log::error("SoundSource::restoreState(): unexpected end of stream\n");
        return 0;
    }
    if (!Node::restoreState(stream))
        return 0;
    apply_record(record);
    return 1;
}

void SoundSource::apply_record(const Record &record) {
    bind_sample(record.sample_name.get(), record.stream);
    source_mask = record.source_mask;
    reverb_mask = record.reverb_mask;
    setLoop(record.loop);
    occlusion = record.occlusion;
    const SourceFloatKey *key = SOURCE_FLOAT_KEYS;
    for (float value : record.floats)
        (this->*(key++)->set)(value);
    playback.setPlaying(record.playing);
}
