/* ALSoundRenderer: the renderer of the OpenAL back end. So far it places nothing in OpenAL and
 * takes no time: the sources and samples play only where a caller drives them itself.
 *
 * Rules of use: made by the ALSound constructor, deleted by the Sound.
 */

#pragma once

#include "sound/SoundRenderer.h"

class ALSoundRenderer : public SoundRenderer {
public:
    explicit ALSoundRenderer(Sound *sound) : SoundRenderer(sound) {}
    void renderWorld(int) override {}
    float getRenderTime() override { return 0.0f; }
};
