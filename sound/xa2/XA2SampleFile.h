/* What the XAudio2 samples share about their files: the reader and the wave format a voice of
 * its sound is made with.
 *
 * Sound data is 16-bit signed PCM; a frame is one sample per channel, 2 x channels bytes. The
 * wave format is plain PCM: tag 1, the file's channels and rate, 16 bits, whole frames as the
 * block, and no extra bytes after the format (the size field counts only those). FAudio maps
 * 1 to 8 channels onto the speakers and accepts rates from 1000 to 200000 Hz; a file outside
 * those is refused, since FAudio reads past its own mapping tables for more channels (NaN gains,
 * and a crash from 63 on).
 *
 * Rules of use: for XA2SampleStatic and XA2SampleStream only (it brings in FAudio's headers).
 */

#pragma once

#include "sound/SoundFile.h"
#include "sound/xa2/XA2Functions.h"

#include <memory>

// The reader of the file and the format of its sound, or null with the caller's error logged
// ("CALLER(): can't load ...", "... bad number of channels ...", "... bad frequency ...").
std::unique_ptr<SoundFile> xa2_sample_open(const char *name, const char *caller,
                                           FAudioWaveFormatEx &format);
