/*
 * Forwards stream registration and source queries to the Sound it was built with, and averages
 * group volumes; the voice removals do nothing unless a back end overrides them.
 */
#include "sound/SoundRenderer.h"

#include "sound/Sound.h"

SoundRenderer::~SoundRenderer() = default;

void SoundRenderer::removeAmbientSource(AmbientSource *) {}

void SoundRenderer::removeSoundSource(SoundSource *) {}

void SoundRenderer::addStream(SampleStream *stream) {
    sound->addStream(stream);
}

void SoundRenderer::removeStream(SampleStream *stream) {
    sound->removeStream(stream);
}

void SoundRenderer::getAmbientSources(Vector<AmbientSource *> &dest) const {
    sound->getAmbientSources(dest);
}

void SoundRenderer::getSoundSources(Vector<SoundSource *> &dest) const {
    sound->getSoundSources(dest);
}

// The bits are walked as unsigned, so the sign bit is group 31 like any other.
float SoundRenderer::getSourceVolume(int mask) const {
    unsigned bits = static_cast<unsigned>(mask);
    float sum = 0.0f;
    int count = 0;
    // Ends once no set bits remain: mask 5 reads groups 0 and 2, so volumes 1.0 and 0.5 give 1.5 /
    // 2 = 0.75.
    for (int group = 0; bits != 0; group++, bits >>= 1) {
        if (bits & 1u) {
            sum += sound->getSourceVolume(group);
            count++;
        }
    }
    return count ? sum / float(count) : 0.0f;
}
