#include "sound/AmbientSource.h"

#include "corelib/DestroyListeners.h"
#include "corelib/Log.h"
#include "render/resources/StateStream.h"

namespace {

// Every value of the saved state, as it travels; one description serves both directions (the
// name is a String when read and the source's own text when written).
struct AmbientRecord {
    int stream = 0;
    int source_mask = 0;
    int loop = 0;
    float time = 0.0f;
    float pitch = 0.0f;
    float gain = 0.0f;
    int playing = 0;
};

template <class Transfer, class Name>
void ambient_transfer(Transfer &io, AmbientRecord &record, Name &name) {
    io.text(name);
    io.byte(record.stream);
    io.i32(record.source_mask);
    io.byte(record.loop);
    io.f32(record.time);
    io.f32(record.pitch);
    io.f32(record.gain);
    io.byte(record.playing);
}

} // namespace

AmbientSource::AmbientSource() {
    soundRegister(this);
}

AmbientSource::AmbientSource(const char *name, int stream) {
    playback.bind(name, stream);
    soundRegister(this);
}

// Those who keep the address hear first; the renderer lets go of its voice before the handles
// release the samples.
AmbientSource::~AmbientSource() {
    DestroyListeners::notify(this);
    soundUnregister(this);
}

void AmbientSource::bind_sample(const char *name, int stream) {
    if (playback.isBound())
        soundForgetVoice(this);
    playback.bind(name, stream);
}

void AmbientSource::update(float ftime) {
    playback.advance(playback.getPitch() * ftime);
}

/******************************************************************************\
*
* State
*
\******************************************************************************/

// The flags travel as bytes: each is written as 0 or 1, so no value is cut to its low byte.
int AmbientSource::saveState(Stream &stream) const {
    AmbientRecord record;
    record.stream = playback.isStream() != 0;
    record.source_mask = source_mask;
    record.loop = getLoop() != 0;
    record.time = getTime();
    record.pitch = getPitch();
    record.gain = getGain();
    record.playing = isPlaying();
    const char *name = getSampleName();
    StateWriter out(stream);
    ambient_transfer(out, record, name);
    return out.ok ? 1 : 0;
}

int AmbientSource::restoreState(Stream &stream) {
    AmbientRecord record;
    String name;
    StateReader in(stream);
    ambient_transfer(in, record, name);
    if (!in.ok) {
        Log::error("AmbientSource::restoreState(): unexpected end of stream\n");
        return 0;
    }
    bind_sample(name.get(), record.stream);
    source_mask = record.source_mask;
    setLoop(record.loop);
    setTime(record.time);
    setPitch(record.pitch);
    setGain(record.gain);
    playback.setPlaying(record.playing);
    return 1;
}
