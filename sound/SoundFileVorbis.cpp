#include "sound/SoundFileVorbis.h"

#include "corelib/File.h"
#include "corelib/Log.h"

#include <vorbis/vorbisfile.h>

#include <climits>
#include <cstdio>

struct SoundFileVorbis::Decoder {
    OggVorbis_File vorbis;
    vorbis_info *info = nullptr;
};

namespace {

size_t vorbis_file_read(void *ptr, size_t size, size_t nmemb, void *source) {
    return static_cast<File *>(source)->read(ptr, size, nmemb);
}

// vorbisfile wants 0 on success and -1 on failure; the file's seeks give 1 and 0. An offset
// that an int cannot hold fails.
int vorbis_file_seek(void *source, ogg_int64_t offset, int whence) {
    if (offset < INT_MIN || offset > INT_MAX)
        return -1;
    File *file = static_cast<File *>(source);
    int position = static_cast<int>(offset);
    switch (whence) {
    case SEEK_SET:
        return file->seekSet(position) - 1;
    case SEEK_CUR:
        return file->seekCur(position) - 1;
    case SEEK_END:
        return file->seekEnd(position) - 1;
    default:
        return -1;
    }
}

long vorbis_file_tell(void *source) {
    return static_cast<File *>(source)->tell();
}

} // namespace

SoundFileVorbis::~SoundFileVorbis() {
    if (decoder)
        ov_clear(&decoder->vorbis);
    delete decoder;
    close_file();
}

void SoundFileVorbis::close_file() {
    if (file)
        file->close();
    delete file;
    file = nullptr;
}

int SoundFileVorbis::load(const char *name) {
    file = new File();
    if (!file->open(name, "rb")) {
        Log::error("SoundFileVorbis::load(): can't open \"%s\" file\n", name);
        close_file();
        return 0;
    }
    // Without a close callback vorbisfile leaves the file to this reader; it clears its own
    // state when the open fails.
    ov_callbacks callbacks = {vorbis_file_read, vorbis_file_seek, nullptr, vorbis_file_tell};
    decoder = new Decoder();
    int opened = ov_open_callbacks(file, &decoder->vorbis, nullptr, 0, callbacks) >= 0;
    int usable = opened && check_stream();
    if (opened && !usable)
        ov_clear(&decoder->vorbis);
    if (!usable) {
        Log::error("SoundFileVorbis::load(): \"%s\" is not ogg bitstream\n", name);
        delete decoder;
        decoder = nullptr;
        close_file();
        return 0;
    }
    return 1;
}

// Fills info and size when the stream can be played as one layout; 0 otherwise.
int SoundFileVorbis::check_stream() {
    OggVorbis_File *vorbis = &decoder->vorbis;
    ogg_int64_t total = ov_pcm_total(vorbis, -1);
    vorbis_info *first = total >= 0 ? ov_info(vorbis, 0) : nullptr;
    if (first == nullptr)
        return 0;
    for (int link = 1; link < ov_streams(vorbis); link++) {
        vorbis_info *info = ov_info(vorbis, link);
        if (info == nullptr || info->channels != first->channels || info->rate != first->rate)
            return 0;
    }
    // The count of samples and the rate come from the file: they are compared with what an int
    // holds before they are multiplied or handed out.
    long long frame = 2LL * first->channels;
    if (first->channels <= 0 || first->rate <= 0 || first->rate > INT_MAX ||
        total > INT_MAX / frame)
        return 0;
    decoder->info = ov_info(vorbis, -1);
    size = static_cast<int>(total * frame);
    return 1;
}

int SoundFileVorbis::getChannels() {
    return decoder->info->channels;
}

int SoundFileVorbis::getFrequency() {
    return static_cast<int>(decoder->info->rate);
}

int SoundFileVorbis::seek(float time) {
    if (broken)
        return 0;
    int result = ov_time_seek(&decoder->vorbis, time);
    check_decoder(result);
    return result == 0;
}

float SoundFileVorbis::tell() {
    return static_cast<float>(ov_time_tell(&decoder->vorbis));
}

int SoundFileVorbis::read(void *data, int size) {
    char *dest = static_cast<char *>(data);
    int filled = 0;
    while (filled < size && !broken) {
        int stream = 0;
        long got = ov_read(&decoder->vorbis, dest + filled, size - filled, 0, 2, 1, &stream);
        if (got == OV_HOLE)
            continue;
        check_decoder(got);
        if (got < 1)
            break;
        filled += static_cast<int>(got);
    }
    return filled;
}

/* A link whose decoder could not start (vorbisfile's "bad link") leaves vorbisfile's state of it
 * half made, and the next call that decodes would start it again on that state (a division by
 * zero in libvorbis 1.3.7 for a damaged setup header). After the first such failure the file is
 * done with. Other failures (a read smaller than a frame, a time outside the sound) harm nothing.
 */
void SoundFileVorbis::check_decoder(long result) {
    if (result != OV_EBADLINK && result != OV_EFAULT)
        return;
    Log::error("SoundFileVorbis::read(): can't decode \"%s\" file\n", file->getName());
    broken = 1;
}
