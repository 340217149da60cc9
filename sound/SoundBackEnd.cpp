/*
 * Works out lengths, chunk sizes and start positions from what a SoundFile reports, and finds
 * console variables by name. The functions keep no state of their own: sizes build on
 * sampleFrameBytes, looped start positions on wrapSampleTime, and both variable functions on
 * find_variable. readSampleData reads on from the file's current position and leaves it where the
 * reader stopped.
 */
#include "sound/SoundBackEnd.h"

#include "corelib/Clamp.h"
#include "corelib/ConsoleVariable.h"
#include "sound/SoundFile.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

constexpr int64_t MAX_CHUNK = 1048576;
// Bytes asked of the reader at a time.
constexpr int READ_STEP = 262144;

ConsoleVariableBase *find_variable(const char *name) {
    for (ConsoleVariableBase *v = ConsoleVariableBase::getHead(); v; v = v->getNext()) {
        if (strcmp(v->getName(), name) == 0)
            return v;
    }
    return nullptr;
}

} // namespace

int sampleFrameBytes(SoundFile &file) {
    return 2 * file.getChannels();
}

float sampleLength(SoundFile &file) {
    int64_t rate = int64_t(file.getFrequency()) * sampleFrameBytes(file);
    return float(unsigned(file.getSize())) / float(rate);
}

int sampleChunkBytes(SoundFile &file) {
    int64_t frame = sampleFrameBytes(file);
    int64_t quarter = int64_t(file.getFrequency()) * frame / 4;
    // The integer division drops a partial frame: 22050 Hz mono gives 11025 bytes, returned as
    // 11024.
    return int(std::clamp(quarter, frame, MAX_CHUNK) / frame * frame);
}

std::vector<char> readSampleData(SoundFile &file) {
    std::vector<char> data;
    while (int(data.size()) <= INT_MAX - READ_STEP) {
        size_t used = data.size();
        data.resize(used + READ_STEP);
        int got = file.read(data.data() + used, READ_STEP);
        data.resize(used + size_t(got > 0 ? got : 0));
        if (got <= 0)
            break;
    }
    data.shrink_to_fit();
    return data;
}

float wrapSampleTime(float time, float length) {
    // fmod keeps the sign of time: -1 in a 4 second sound stays -1, which then becomes 3.
    time = std::fmod(time, length);
    return time < 0.0f ? time + length : time;
}

float samplePlayOffset(float time, float length, int loop) {
    // The negated test also turns away a NaN length.
    if (!(length > 0.0f) || !std::isfinite(time))
        return 0.0f;
    if (loop)
        time = wrapSampleTime(time, length);
    // nextafter gives the largest float below length, so a time past the end starts just before
    // it.
    return clampRange(time, 0.0f, std::nextafter(length, 0.0f));
}

void soundReportString(const char *name, const char *value) {
    // The cast gives null for a missing variable and for one of another type, so both are passed
    // over quietly.
    if (auto *text = dynamic_cast<ConsoleVariableString *>(find_variable(name)))
        text->set(value ? value : "");
}

const int *soundFindInt(const char *name) {
    auto *number = dynamic_cast<ConsoleVariable<int> *>(find_variable(name));
    return number ? number->get() : nullptr;
}
