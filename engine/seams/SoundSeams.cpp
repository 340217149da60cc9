/*
 * Answers for the sound system without making a sound: the real back ends return 0 from init, the
 * null one returns 1, and a sound only records what it is asked.
 */
#include "engine/seams/SoundSeams.h"

#include "engine/seams/SeamCalls.h"

SoundManager::~SoundManager() {
    SeamCalls::record("SoundManager::~SoundManager");
}

void SoundManager::update() {
    SeamCalls::record("SoundManager::update");
}

// The caller gets an object made with new, and a trace shows two entries for it:
// SoundManager::createSound, then Sound::Sound.
Sound *SoundManager::createSound() {
    SeamCalls::record("SoundManager::createSound");
    return new Sound();
}

int NULLSoundManager::init() {
    SeamCalls::record("NULLSoundManager::init");
    return 1;
}

int ALSoundManager::init() {
    return 0;
}

int XA2SoundManager::init() {
    return 0;
}

int ALWrapper::init() {
    return 0;
}

int XA2Wrapper::init() {
    return 0;
}

Sound::Sound() {
    SeamCalls::record("Sound::Sound");
}

Sound::~Sound() {
    SeamCalls::record("Sound::~Sound");
}

void Sound::update(float) {
    SeamCalls::record("Sound::update");
}

void Sound::renderWorld(int) {
    SeamCalls::record("Sound::renderWorld");
}
