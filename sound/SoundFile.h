/* SoundFile: a decoder of a sound file into 16-bit signed little-endian PCM, all channels
 * interleaved. SoundFile::load picks the reader by the name's extension: ".wav" and ".WAV" are
 * WAV files (SoundFileWav), ".oga", ".OGA", ".ogv" and ".OGV" Ogg Vorbis (SoundFileVorbis, which
 * also plays the sound track of a Theora video); the match is exact, so ".Wav" or ".ogg" are
 * unknown.
 *
 * A sample's length in seconds is getSize / (getFrequency * getChannels * 2).
 *
 * Rules of use:
 * - The caller owns what load returns and deletes it; a reader keeps its file open until then.
 * - A reader is used by one thread at a time (a stream's refill runs on the sound thread).
 */

#pragma once

class SoundFile {
public:
    SoundFile() = default;
    virtual ~SoundFile();
    SoundFile(const SoundFile &) = delete;
    SoundFile &operator=(const SoundFile &) = delete;

    // Bytes of PCM in the whole file.
    virtual int getSize() = 0;
    virtual int getChannels() = 0;
    // Samples per second per channel.
    virtual int getFrequency() = 0;
    // Moves the read position to a time in seconds; 1 on success.
    virtual int seek(float time) = 0;
    // The read position in seconds.
    virtual float tell() = 0;
    // Decodes up to size bytes into data; the number of bytes decoded (0 at the end).
    virtual int read(void *data, int size) = 0;

    // The reader of the file, or null (the reason is logged; a null name gives null quietly).
    static SoundFile *load(const char *name);
};
