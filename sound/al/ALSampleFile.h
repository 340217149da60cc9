/* What the OpenAL samples share about their files: the reader and the OpenAL format of its
 * channels.
 *
 * Sound data is 16-bit signed PCM; a frame is one sample per channel, 2 x channels bytes. One
 * and two channels play as AL_FORMAT_MONO16 and AL_FORMAT_STEREO16; 4, 6, 7 and 8 channels as
 * the implementation's quad, 5.1, 6.1 and 7.1 formats when it knows them. Every other count is
 * refused.
 *
 * Rules of use: for ALSampleStatic and ALSampleStream only (it brings in the OpenAL headers).
 */

#pragma once

#include "sound/SoundFile.h"
#include "sound/al/ALFunctions.h"

#include <memory>

// The reader of the file and its format, or null with the caller's error logged ("CALLER():
// can't load ..." or "CALLER(): bad number of channels ...").
std::unique_ptr<SoundFile> al_sample_open(const char *name, const char *caller, ALenum &format);
