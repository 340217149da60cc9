/* What the OpenAL benchmarks share: OpenAL Soft's loopback device, which renders float stereo
 * at 44100 Hz into memory in step with the caller, and the sound files of BenchSoundFile.h.
 *
 * Rules of use: give the opener and its attributes to ALExt::setDeviceOpener before the
 * manager's init.
 */

#pragma once

#include "bench/BenchSoundFile.h"
#include "sound/al/ALExt.h"

inline ALCdevice *bench_loopback_open() {
    auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
        al.alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    return open(nullptr);
}

inline const ALCint bench_loopback_attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT,
                                                   ALC_FORMAT_TYPE_SOFT,     ALC_FLOAT_SOFT,
                                                   ALC_FREQUENCY,            44100,
                                                   0};
