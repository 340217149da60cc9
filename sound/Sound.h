/* Sound: the one sound system of the engine. It holds the global sound settings, the 32 source
 * groups, the registries of what plays, and the back end's renderer.
 *
 * Settings: enabled flag, time scale [0, 2], master volume [0, 1], Doppler factor (>= 0), speed
 * of sound (>= 0, world units per second), occlusion adaptation time (>= 1e-6 s). Each of the
 * groups 0..31 has a volume [0, 1] and a source limit (>= 0); a source belongs to group g when
 * bit g of its source mask is set. Setters clamp and never fail (a NaN takes the low end); a
 * group number outside 0..31 is ignored by the setters and reads as 0. The world's "sound"
 * element, the settings file (root "settings", version 1.00) and the 277-byte saved state carry
 * the settings; a world that is cleared puts them back to their defaults (resetSettings).
 *
 * Registries: the streams being played (SampleStream), the live ambient sources and the live
 * sound sources, as sets in pointer order. Nothing in them is owned.
 *
 * Threads: the sound thread runs update (the refill of every registered stream) in a loop under
 * the sound lock (SoundHost::getSoundLock). The lock guards the registries and the renderer:
 * renderWorld holds it around the renderer's work, during which the renderer adds and removes
 * streams; sources take it around their registration. The settings are main-thread values.
 *
 * Rules of use:
 * - The back end's SoundManager::createSound makes the one Sound, whose constructor (in the back
 *   end) creates the renderer; the Sound deletes it. Delete the Sound only after the sound
 *   thread has stopped.
 * - Call addStream/removeStream and the registries' add/remove only with the sound lock held.
 */

#pragma once

#include "corelib/ConsoleVariable.h"
#include "corelib/Map.h"
#include "corelib/Vector.h"

class AmbientSource;
class SampleStream;
class SoundRenderer;
class SoundSource;
class Stream;
class Xml;

// Reverberation: 0 none, 1 one environment, 2 several; and the occlusion toggle. The back
// ends read both when they render.
extern ConsoleVariable<int> sound_reverb;
extern ConsoleVariableBool sound_occlusion;

class Sound {
public:
    static constexpr int NUM_SOURCES = 32;

    Sound();
    virtual ~Sound();
    Sound(const Sound &) = delete;
    Sound &operator=(const Sound &) = delete;

    // The sound thread's step: refills every registered stream. Runs under the sound lock.
    virtual void update();

    void setEnabled(int enable) { enabled = enable; }
    int isEnabled() const { return enabled; }
    void setScale(float scale);
    float getScale() const { return scale; }
    void setVolume(float volume);
    float getVolume() const { return volume; }
    void setDoppler(float doppler);
    float getDoppler() const { return doppler; }
    void setVelocity(float velocity);
    float getVelocity() const { return velocity; }
    void setAdaptation(float adaptation);
    float getAdaptation() const { return adaptation; }
    void setSourceVolume(int num, float volume);
    float getSourceVolume(int num) const;
    void setSourceLimit(int num, int limit);
    int getSourceLimit(int num) const;

    void resetSettings();
    // The "sound" element of a world file or settings file. Every item is optional; numbers
    // that are not finite are refused, the setting keeping its value. Always 1.
    int loadSettingsXml(const Xml *xml);
    // Writes what differs from the defaults; an element left empty is deleted (and so leaves
    // its document). Always 1.
    int saveSettingsXml(Xml *xml) const;
    // A settings file; only while a world is loaded. 1 on success, else 0 with a log entry and
    // the settings unchanged.
    int loadSettings(const char *name);
    int saveSettings(const char *name) const;
    // The settings in a saved world state: 277 bytes. A short record restores nothing and
    // gives 0.
    int saveState(Stream &stream) const;
    int restoreState(Stream &stream);

    // The main thread's step of the ambient sources, with the frame time in seconds.
    void updateAmbientSources(float ftime);
    // The renderer's work of the frame, under the sound lock.
    void renderWorld(int force);
    // Seconds the renderer spent in its last renders (smoothed by the back end).
    float getRenderTime() const;
    // The back end's renderer; null only while a back end's constructor runs.
    SoundRenderer *getRenderer() const { return renderer; }

    void addStream(SampleStream *stream);
    void removeStream(SampleStream *stream);
    void addAmbientSource(AmbientSource *source);
    void removeAmbientSource(AmbientSource *source);
    void addSoundSource(SoundSource *source);
    void removeSoundSource(SoundSource *source);
    void getAmbientSources(Vector<AmbientSource *> &dest) const;
    void getSoundSources(Vector<SoundSource *> &dest) const;

protected:
    // Set by the back end's constructor.
    SoundRenderer *renderer = nullptr;

private:
    int enabled;
    float scale;
    float volume;
    float doppler;
    float velocity;
    float adaptation;
    float source_volumes[NUM_SOURCES];
    int source_limits[NUM_SOURCES];

    Map<SampleStream *> streams;
    Map<AmbientSource *> ambient_sources;
    Map<SoundSource *> sound_sources;
};
