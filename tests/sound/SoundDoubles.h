/* Test doubles of a sound back end: samples with the length and memory a test gives them, a
 * manager that makes them and counts what it made, a renderer that records what the sound
 * system tells it, and a fixture that publishes a Sound and a manager in the engine's globals
 * (restoring what it found when it goes).
 *
 * Rules of use: one fixture at a time, main thread; a sample's name "NAME:LENGTH:MEMORY" gives
 * its length in seconds and its memory in bytes (a plain name: length 1, memory 0). Samples
 * note their deletion ("delete NAME") in the event list their manager gives them.
 */

#pragma once

#include "platform/EngineGlobals.h"
#include "sound/Sample.h"
#include "sound/Sound.h"
#include "sound/SoundHost.h"
#include "sound/SoundManager.h"
#include "sound/SoundRenderer.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

struct TestSampleSpec {
    std::string name;
    float length = 1.0f;
    size_t memory = 0;

    explicit TestSampleSpec(const char *name) : name(name) {
        const char *colon = strchr(name, ':');
        if (colon == nullptr)
            return;
        length = strtof(colon + 1, nullptr);
        if (const char *second = strchr(colon + 1, ':'))
            memory = strtoull(second + 1, nullptr, 10);
    }
};

// Where the samples of a manager note their deletion; shared, since the manager's base deletes
// the samples after the manager's own members are gone.
struct TestSampleEvents {
    std::shared_ptr<std::vector<std::string>> events;
    void deleted(const TestSampleSpec &spec) const {
        if (events)
            events->push_back("delete " + spec.name);
    }
};

class TestSampleStatic : public SampleStatic {
public:
    TestSampleStatic(const char *name, TestSampleEvents events = {})
        : spec(name), events(events) {}
    ~TestSampleStatic() override { events.deleted(spec); }
    float getLength() const override { return spec.length; }
    size_t getMemoryUsage() const override { return spec.memory; }

private:
    TestSampleSpec spec;
    TestSampleEvents events;
};

// Counts its refills; the count is read by other threads.
class TestSampleStream : public SampleStream {
public:
    TestSampleStream(const char *name, TestSampleEvents events = {})
        : spec(name), events(events) {}
    ~TestSampleStream() override { events.deleted(spec); }
    void update() override { refills.fetch_add(1, std::memory_order_relaxed); }
    float getLength() const override { return spec.length; }
    float getBufferTime() const override { return 0.25f; }
    size_t getMemoryUsage() const override { return spec.memory; }

    std::atomic<int> refills{0};

private:
    TestSampleSpec spec;
    TestSampleEvents events;
};

// Records what the sound system tells it, in order.
class TestSoundRenderer : public SoundRenderer {
public:
    using SoundRenderer::SoundRenderer;
    void renderWorld(int force) override {
        calls.push_back("renderWorld " + std::to_string(force));
    }
    float getRenderTime() override { return 0.004f; }
    void removeAmbientSource(AmbientSource *) override { calls.push_back("removeAmbientSource"); }
    void removeSoundSource(SoundSource *) override { calls.push_back("removeSoundSource"); }

    std::vector<std::string> calls;
};

class TestSound : public Sound {
public:
    TestSound() { renderer = test_renderer = new TestSoundRenderer(this); }
    TestSoundRenderer *test_renderer;
};

class TestSoundManager : public SoundManager {
public:
    int init() override { return 1; }
    Sound *createSound() override { return new TestSound(); }
    SampleStatic *createSampleStatic(const char *name) override {
        statics_made++;
        return new TestSampleStatic(name, {events});
    }
    SampleStream *createSampleStream(const char *name) override {
        streams_made++;
        return new TestSampleStream(name, {events});
    }

    int statics_made = 0;
    int streams_made = 0;
    // What happened to the samples (and to the voices, for a renderer that notes them), in
    // order.
    std::shared_ptr<std::vector<std::string>> events =
        std::make_shared<std::vector<std::string>>();
};

// A manager and a Sound of the test back end, published while the fixture lives. The frame
// counter starts at 0; tests move it as the engine would.
struct SoundFixture {
    SoundFixture() : saved(engine_globals) {
        engine_globals.frame = 0;
        engine_globals.sound_manager = &manager;
        engine_globals.sound = sound.get();
    }
    ~SoundFixture() {
        sound.reset();
        engine_globals = saved;
    }
    SoundFixture(const SoundFixture &) = delete;
    SoundFixture &operator=(const SoundFixture &) = delete;

    TestSoundRenderer &renderer() { return *sound->test_renderer; }

    EngineGlobals saved;
    TestSoundManager manager;
    std::unique_ptr<TestSound> sound = std::make_unique<TestSound>();
};

// A host whose world can be loaded or not.
class TestSoundHost : public SoundHost {
public:
    TestSoundHost() { SoundHost::set(this); }
    ~TestSoundHost() override { SoundHost::set(nullptr); }
    int isWorldLoaded() const override { return world_loaded; }

    int world_loaded = 1;
};
