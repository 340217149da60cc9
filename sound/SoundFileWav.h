/* SoundFileWav: the reader of WAV files with 16-bit PCM ("RIFF" form "WAVE", format tag 1).
 *
 * load walks the chunks from the start: a "fmt " chunk gives the format, the first "data" chunk
 * ends the walk; every other chunk is skipped with its pad byte. The data is read as stored.
 * What the file holds is checked against the file: the data's size is cut to the bytes the file
 * has and down to whole frames, a format chunk must hold its 16 bytes and a frequency of 1 to
 * 2^31 - 1, and a walk that leaves the file fails. Other sample sizes, compressed or extensible
 * formats fail with their messages.
 *
 * Rules of use: as for every SoundFile; read never reads past the data chunk, and seek takes its
 * time into [0, length] (NaN as 0).
 */

#pragma once

#include "sound/SoundFile.h"

class File;

class SoundFileWav : public SoundFile {
public:
    SoundFileWav() = default;
    ~SoundFileWav() override;

    // Opens and parses the file; 0 with a logged reason, the file closed again.
    int load(const char *name);

    int getSize() override { return static_cast<int>(data_size); }
    int getChannels() override { return channels; }
    int getFrequency() override { return static_cast<int>(frequency); }
    int seek(float time) override;
    float tell() override;
    int read(void *data, int size) override;

private:
    int read_main_chunk();
    int find_data_chunk();
    void read_format_chunk(unsigned size);
    int accept_data_chunk(unsigned size, long long offset, long long end);
    double get_bytes_per_second() const;
    void close_file();

    File *file = nullptr;
    unsigned short format = 0;
    unsigned short channels = 0;
    unsigned int frequency = 0;
    unsigned int byte_rate = 0;
    unsigned short block_align = 0;
    unsigned short bits = 0;
    unsigned int data_size = 0;
    unsigned int data_offset = 0;
};
