/* The sound nodes' tests: a Sound whose renderer holds voices the way a back end does, the test
 * manager's samples ("NAME:LENGTH", SoundDoubles.h), both published as the engine does with an
 * engine frame counter, a log recorder, and the world's spatial index for the scene.
 *
 * The voice renderer plays each registered source that is playing, on the sample it resolves:
 * it counts a voice on the sample and registers a stream with the Sound, for the sound thread
 * to refill. Told to forget a source, it takes the stream out again and drops the voice. Both
 * are noted in the manager's event list ("play", "forget"), beside the samples' deletions.
 */

#pragma once

#include "platform/EngineGlobals.h"
#include "sound/AmbientSource.h"
#include "sound/SoundSource.h"
#include "tests/sound/SoundDoubles.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/NodeElement.h"
#include "tests/support/StateBytes.h"
#include "world/WorldSpatial.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

class VoiceRenderer : public SoundRenderer {
public:
    VoiceRenderer(Sound *sound, std::shared_ptr<std::vector<std::string>> events)
        : SoundRenderer(sound), events(std::move(events)) {}

    void renderWorld(int) override {
        Vector<SoundSource *> sources;
        getSoundSources(sources);
        for (SoundSource *source : sources) {
            if (source->isPlaying())
                hold(source, source->getSampleStatic(), source->getSampleStream());
        }
        Vector<AmbientSource *> ambients;
        getAmbientSources(ambients);
        for (AmbientSource *source : ambients) {
            if (source->isPlaying())
                hold(source, source->getSampleStatic(), source->getSampleStream());
        }
    }
    float getRenderTime() override { return 0.0f; }
    void removeSoundSource(SoundSource *source) override { forget(source); }
    void removeAmbientSource(AmbientSource *source) override { forget(source); }

    int getNumVoices() const { return int(voices.size()); }

private:
    struct Voice {
        Sample *sample;
        SampleStream *stream;
    };

    void hold(const void *source, SampleStatic *sample_static, SampleStream *stream) {
        Sample *sample = stream ? static_cast<Sample *>(stream) : sample_static;
        if (sample == nullptr || voices.count(source))
            return;
        sample->addVoice();
        if (stream)
            addStream(stream);
        voices[source] = {sample, stream};
        events->push_back("play");
    }

    void forget(const void *source) {
        auto it = voices.find(source);
        if (it == voices.end())
            return;
        if (it->second.stream)
            removeStream(it->second.stream);
        it->second.sample->removeVoice();
        voices.erase(it);
        events->push_back("forget");
    }

    std::shared_ptr<std::vector<std::string>> events;
    std::map<const void *, Voice> voices;
};

class VoiceSound : public Sound {
public:
    explicit VoiceSound(std::shared_ptr<std::vector<std::string>> events) {
        renderer = voices = new VoiceRenderer(this, std::move(events));
    }
    VoiceRenderer *voices;
};

class SoundNodeTest : public testing::Test {
protected:
    SoundNodeTest() : saved(engine_globals) {
        engine_globals.frame = 1;
        engine_globals.sound_manager = &manager;
        engine_globals.sound = &sound;
    }
    ~SoundNodeTest() override { engine_globals = saved; }

    void nextFrame() { engine_globals.frame++; }

    // Every cut of the record (each length short of whole) fails to restore onto target, with
    // a logged error, and leaves it as it was.
    template <class Type>
    void expectCutRecordsFail(Type &target, const std::string &record) {
        std::string before = savedBytes([&](Stream &s) { return target.saveState(s); });
        for (size_t size = 0; size < record.size(); size++) {
            log.clear();
            EXPECT_EQ(target.restoreState(*bytesStream(record.substr(0, size))), 0) << size;
            EXPECT_NE(log.errors.find("::restoreState(): "), std::string::npos) << size;
            EXPECT_EQ(savedBytes([&](Stream &s) { return target.saveState(s); }), before) << size;
        }
    }

    // The element of the node that make gives, loaded into loaded once that node is gone (its
    // id is then free); the canonical text of the saved node.
    template <class Type, class Make>
    std::string loadSavedElement(Make make, Type &loaded) {
        Xml xml("node");
        std::string saved;
        {
            std::unique_ptr<Type> node(make());
            EXPECT_EQ(node->saveWorld(&xml), 1);
            saved = canonicalNodeElement(*node);
        }
        EXPECT_EQ(loaded.loadWorld(&xml), 1) << log.errors;
        return saved;
    }
    std::vector<std::string> &events() { return *manager.events; }
    // The renderer's work of a frame, as the engine's render asks for it.
    void render() { sound.renderWorld(0); }

    EngineGlobals saved;
    LogRecorder log;
    TestSoundManager manager;
    VoiceSound sound{manager.events};
};

// With the world's spatial index, which the scene asks.
class SoundSpatialTest : public SoundNodeTest {
protected:
    // The index takes in the nodes made and moved since the last call.
    void index() {
        spatial.update();
        spatial.flush();
    }

    WorldSpatial spatial;
};
