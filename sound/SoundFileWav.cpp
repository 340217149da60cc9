/*
 * Reads 16-bit PCM out of a RIFF file by walking its chunks. load checks the main header, then
 * steps from chunk to chunk, keeping the format fields until the data chunk is accepted against
 * them; this sets data_offset and data_size, on which seek, tell and read rest. The file's own
 * position is the only play position: seek and read move it, and tell derives the time from it.
 * These three need a load that returned 1, since a failed one leaves file null.
 */
#include "sound/SoundFileWav.h"

#include "corelib/File.h"
#include "corelib/Log.h"

#include <algorithm>
#include <climits>

namespace {

// Ids are compared as little-endian integers, so the first letter is the lowest byte: 'R' is the
// 0x52 of WAV_RIFF.
constexpr unsigned WAV_RIFF = 0x46464952;
constexpr unsigned WAV_WAVE = 0x45564157;
constexpr unsigned WAV_FMT = 0x20746d66;
constexpr unsigned WAV_DATA = 0x61746164;

// The fields of a "fmt " chunk that the reader takes: tag, channels, frequency, byte rate,
// block align and bits per sample.
constexpr unsigned WAV_FORMAT_SIZE = 16;
constexpr unsigned short WAV_PCM = 1;

} // namespace

SoundFileWav::~SoundFileWav() {
    close_file();
}

void SoundFileWav::close_file() {
    if (file)
        file->close();
    delete file;
    file = nullptr;
}

int SoundFileWav::load(const char *name) {
    file = new File();
    if (!file->open(name, "rb")) {
        Log::error("SoundFileWav::load(): can't open \"%s\" file\n", name);
        close_file();
        return 0;
    }
    if (!read_main_chunk() || !find_data_chunk()) {
        close_file();
        return 0;
    }
    return 1;
}

int SoundFileWav::read_main_chunk() {
    unsigned id = file->readUInt();
    file->readUInt();
    unsigned form = file->readUInt();
    if (id != WAV_RIFF) {
        Log::error("SoundFileWav::load(): wrong main chunk 0x%x\n", id);
        return 0;
    }
    if (form != WAV_WAVE) {
        Log::error("SoundFileWav::load(): unknown file format 0x%x\n", form);
        return 0;
    }
    return 1;
}

// Positions are taken in 64 bits, so a chunk size near 4 GB cannot wrap a position back into
// the file: every step moves forward, and one that leaves the file ends the walk.
int SoundFileWav::find_data_chunk() {
    long long end = file->getSize();
    unsigned header[2];
    while (file->readUIntArray(header, 2)) {
        long long position = file->tell();
        // The first data chunk ends the walk, so a format chunk that follows it comes too late.
        if (header[0] == WAV_DATA)
            return accept_data_chunk(header[1], position, end);
        if (header[0] == WAV_FMT)
            read_format_chunk(header[1]);
        // Chunks are padded to an even length: a size of 5 at position 44 puts the next header at
        // 50. Counting from position makes it irrelevant how much of the format chunk was read.
        long long next = position + header[1] + (header[1] & 1u);
        if (next > end || !file->seekSet(static_cast<int>(next)))
            break;
    }
    Log::error("SoundFileWav::load(): can't find data chunk\n");
    return 0;
}

// A chunk too short for the format leaves none: the data chunk then reports it missing.
void SoundFileWav::read_format_chunk(unsigned size) {
    channels = 0;
    if (size < WAV_FORMAT_SIZE)
        return;
    format = file->readUShort();
    unsigned short count = file->readUShort();
    frequency = file->readUInt();
    byte_rate = file->readUInt();
    block_align = file->readUShort();
    bits = file->readUShort();
    channels = count;
}

int SoundFileWav::accept_data_chunk(unsigned size, long long offset, long long end) {
    if (channels == 0 || frequency == 0 || frequency > INT_MAX) {
        Log::error("SoundFileWav::load(): can't find format chunk\n");
        return 0;
    }
    if (format != WAV_PCM) {
        Log::error("SoundFileWav::load(): can`t open compressed waveform data\n");
        return 0;
    }
    if (bits != 16) {
        Log::error("SoundFileWav::load(): can't open not 16 bits per sample format\n");
        return 0;
    }
    long long frame = 2LL * channels;
    // A size beyond the end of the file is cut to what is there, then to whole frames: 1003 bytes
    // in stereo become 1000.
    long long bytes = std::min<long long>(size, end - offset);
    bytes -= bytes % frame;
    if (bytes <= 0) {
        Log::error("SoundFileWav::load(): can't find data chunk\n");
        return 0;
    }
    data_size = static_cast<unsigned>(bytes);
    data_offset = static_cast<unsigned>(offset);
    return 1;
}

double SoundFileWav::get_bytes_per_second() const {
    return 2.0 * channels * frequency;
}

int SoundFileWav::seek(float time) {
    // A negative or NaN time fails the comparison and goes to the start.
    double seconds = time >= 0.0f ? time : 0.0;
    seconds = std::min(seconds, data_size / get_bytes_per_second());
    long long frame = 2LL * channels;
    long long bytes = static_cast<long long>(seconds * get_bytes_per_second());
    // Rounding down to a frame keeps the channels in step: at 8000 Hz stereo, 0.0002 s gives 6
    // bytes, taken as 4.
    bytes = std::min<long long>(bytes - bytes % frame, data_size);
    return file->seekSet(static_cast<int>(data_offset + bytes));
}

float SoundFileWav::tell() {
    return static_cast<float>((file->tell() - double(data_offset)) / get_bytes_per_second());
}

int SoundFileWav::read(void *data, int size) {
    // Bounds the read by the data chunk, so that chunks after it are not played; a position past
    // its end makes left negative, which counts as 0.
    long long left = static_cast<long long>(data_offset) + data_size - file->tell();
    long long count = std::min<long long>(std::max(size, 0), std::max(left, 0LL));
    if (count == 0)
        return 0;
    int read = static_cast<int>(file->read(data, 1, static_cast<size_t>(count)));
    if (read < count)
        Log::error("SoundFileWav::read(): can't read %d bytes from \"%s\" file\n",
                   static_cast<int>(count), file->getName());
    return read;
}
