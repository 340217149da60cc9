/* Stand-ins of the sound managers and the sound scene, until they are built.
 *
 * The null manager starts and gives a silent sound scene. The OpenAL and XAudio2 managers are
 * not built yet and their libraries are reported as unbindable, so the engine's fallback ends
 * at the null manager.
 *
 * Rules of use: see SeamCalls. The names are those of the real classes, which replace them.
 */

#pragma once

#include "engine/seams/KeptSection.h"
#include "engine/seams/SeamState.h"

#include <cstddef>

class Stream;
class Xml;

class Sound;

class SoundManager {
public:
    virtual ~SoundManager();
    virtual int init() = 0;
    // The sample cache's step of the frame.
    virtual void update();
    virtual Sound *createSound();
    size_t getSampleMemory() const { return 0; }
};

class NULLSoundManager : public SoundManager {
public:
    int init() override;
};

class ALSoundManager : public SoundManager {
public:
    int init() override;
};

class XA2SoundManager : public SoundManager {
public:
    int init() override;
};

struct ALWrapper {
    static int init();
};

struct XA2Wrapper {
    static int init();
};

class Sound {
public:
    Sound();
    ~Sound();
    // The main thread's step of the frame and the listener's update.
    void update(float ftime);
    void renderWorld(int force);
    // Seconds of the sound thread's last step.
    float getTime() const { return 0.0f; }

    // The world file's "sound" section, kept as read (KeptSection); clearWorld resets it.
    int loadWorld(const Xml *xml) { return settings.load(xml); }
    int saveWorld(Xml *xml) const { return settings.save(xml); }
    void clearWorld() { settings.clear(); }
    int saveState(Stream &stream) const { return SeamState::save(stream); }
    int restoreState(Stream &stream) { return SeamState::restore(stream); }

private:
    KeptSection settings;
};
