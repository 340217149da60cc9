/* ALSampleStatic: a sound file decoded whole into one OpenAL buffer, which any number of the
 * back end's sources play.
 *
 * The decoded sound grows as the reader delivers it, whatever size the file claims; the memory
 * reported is the bytes read. A file that cannot be read, has a channel count without an OpenAL
 * format, or whose buffer cannot be made gives an empty sample: length 0, buffer 0, the reason
 * logged.
 *
 * Rules of use: made by ALSoundManager::createSampleStatic on the main thread, with the
 * manager's context current; deleted there once no source plays its buffer.
 */

#pragma once

#include "sound/Sample.h"

class ALSampleStatic : public SampleStatic {
public:
    explicit ALSampleStatic(const char *name);
    ~ALSampleStatic() override;

    float getLength() const override { return length; }
    size_t getMemoryUsage() const override { return size_t(size); }
    // The OpenAL buffer, 0 when none was made.
    unsigned int getBuffer() const { return buffer; }

private:
    float length = 0.0f;
    int size = 0;
    unsigned int buffer = 0;
};
