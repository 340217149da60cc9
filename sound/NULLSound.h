/* NULLSound and NULLSoundRenderer: the sound system of the null back end and its renderer,
 * which places nothing anywhere and takes no time.
 *
 * Rules of use: made by NULLSoundManager::createSound, like every back end's Sound.
 */

#pragma once

#include "sound/Sound.h"
#include "sound/SoundRenderer.h"

class NULLSound : public Sound {
public:
    NULLSound();
};

class NULLSoundRenderer : public SoundRenderer {
public:
    explicit NULLSoundRenderer(Sound *sound) : SoundRenderer(sound) {}
    void renderWorld(int) override {}
    float getRenderTime() override { return 0.0f; }
};
