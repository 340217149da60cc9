/* NULLSampleStatic and NULLSampleStream: the samples of the null back end. Each reads its
 * sound file's header when it is made, keeps the length and closes the file at once; a file
 * that cannot be read gives length 0 and an error in the log. They hold no memory and a stream
 * has nothing to refill.
 *
 * Rules of use: made by NULLSoundManager's factories.
 */

#pragma once

#include "sound/Sample.h"

class NULLSampleStatic : public SampleStatic {
public:
    explicit NULLSampleStatic(const char *name);
    float getLength() const override { return length; }
    size_t getMemoryUsage() const override { return 0; }

private:
    float length;
};

class NULLSampleStream : public SampleStream {
public:
    explicit NULLSampleStream(const char *name);
    void update() override {}
    float getLength() const override { return length; }
    float getBufferTime() const override { return 0.0f; }
    size_t getMemoryUsage() const override { return 0; }

private:
    float length;
};
