/* SoundFileVorbis: the reader of Ogg Vorbis files (and of the Vorbis sound track of Ogg video
 * files) through vorbisfile, over the engine's File, so that the file may come from a package.
 *
 * The file must be seekable and its PCM must fit an int: a stream whose length vorbisfile cannot
 * tell, whose 16-bit PCM would exceed 2^31 - 1 bytes, or whose rate an int cannot hold, is
 * refused. A chained file must keep
 * one channel count and one frequency in all its links, since a layout that changed inside a
 * buffer would play as noise; one that does not is refused too. A hole in the data (a lost page)
 * is skipped; the read goes on after it. A link that cannot be decoded ends the file: from then
 * on reads give nothing and seeks fail.
 *
 * Rules of use: as for every SoundFile.
 */

#pragma once

#include "sound/SoundFile.h"

class File;

class SoundFileVorbis : public SoundFile {
public:
    SoundFileVorbis() = default;
    ~SoundFileVorbis() override;

    // Opens and parses the file; 0 with a logged reason, the file closed again.
    int load(const char *name);

    int getSize() override { return size; }
    int getChannels() override;
    int getFrequency() override;
    int seek(float time) override;
    float tell() override;
    int read(void *data, int size) override;

private:
    struct Decoder;

    int check_stream();
    void check_decoder(long result);
    void close_file();

    File *file = nullptr;
    Decoder *decoder = nullptr;
    int size = 0;
    int broken = 0;
};
