/* SoundBackEnd: what the audio back ends share, so that they agree where the audio APIs leave
 * the choice to them.
 *
 * Sample data is 16-bit signed PCM, all channels interleaved; a frame is one sample per
 * channel, 2 x channels bytes.
 * - A stream decodes in chunks of a quarter second in whole frames, so that every block an API
 *   receives holds whole frames and the file is read frame by frame. A chunk is at least one
 *   frame and at most 1 MiB: a damaged file's claimed rate cannot force a huge block.
 * - A static sample holds what the reader delivers, however much the file claims.
 * - A play position given by a node is taken into [0, length): wrapped when the source loops,
 *   clamped when it does not, 0 when it is not finite or the sample is empty.
 * - The back ends' console variables (driver reports, switches) are defined beside the
 *   graphics back ends' in the engine library, so that they exist whichever back end runs; the
 *   sound back ends find them by name.
 *
 * Rules of use: for the back ends' samples and renderers; main thread, but for the readers,
 * which a stream's refill uses on the sound thread.
 */

#pragma once

#include <vector>

class SoundFile;

// Bytes of one frame, and seconds of the whole file.
int sampleFrameBytes(SoundFile &file);
float sampleLength(SoundFile &file);
// A stream's chunk in bytes.
int sampleChunkBytes(SoundFile &file);
// The whole decoded sound, read until the reader ends (or the byte count would overflow).
std::vector<char> readSampleData(SoundFile &file);

// time modulo length, in [0, length); length must be positive.
float wrapSampleTime(float time, float length);
// The position at which a source of the time starts to play.
float samplePlayOffset(float time, float length, int loop);

// Sets the string console variable of that name, when the program has one.
void soundReportString(const char *name, const char *value);
// The value of the int console variable of that name, or null when the program has none.
const int *soundFindInt(const char *name);
