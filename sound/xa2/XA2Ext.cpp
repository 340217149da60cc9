/*
 * Keeps one engine, its mastering voice and the facts read from them in file-level variables
 * shared by the static methods. init fills them in a fixed order, engine first, and undoes its
 * work when a step it depends on fails; shutdown clears the voice before the engine. The getters
 * only hand out what is stored, so their answers mean something between a successful init and
 * shutdown.
 */
#include "sound/xa2/XA2Ext.h"

#include "corelib/Log.h"

#include <cstring>

namespace {

FAudio *engine = nullptr;
FAudioMasteringVoice *mastering_voice = nullptr;
FAudioVoiceDetails mastering_details = {};
int channel_mask = 0;
F3DAUDIO_HANDLE x3daudio = {};

FAudioEngineProcedureEXT engine_procedure = nullptr;
void *engine_procedure_user = nullptr;

void release_engine() {
    xa2.FAudio_Release(engine);
    engine = nullptr;
}

} // namespace

uint32_t XA2Ext::create_engine(FAudio **out, uint32_t flags, uint32_t processor) {
    FAudio *created = nullptr;
    uint32_t result = xa2.FAudioCreate(&created, flags, processor);
    // A failure stores nothing.
    if (result == 0)
        *out = created;
    return result;
}

int XA2Ext::init() {
    // A failure leaves the engine pointer as it was, because create_engine writes it on success
    // alone.
    uint32_t result = create_engine(&engine, 0, FAUDIO_DEFAULT_PROCESSOR);
    if (result != 0) {
        Log::error("XA2Ext::init(): can't create audio 0x%0x\n", result);
        return 0;
    }
    // The entry may be null in a usable library, so it is tested only when a procedure was asked
    // for; without one, init goes on.
    if (engine_procedure != nullptr) {
        if (xa2.FAudio_SetEngineProcedureEXT == nullptr) {
            Log::error("XA2Ext::init(): can't set engine procedure\n");
            release_engine();
            return 0;
        }
        xa2.FAudio_SetEngineProcedureEXT(engine, engine_procedure, engine_procedure_user);
    }
    result = xa2.FAudio_CreateMasteringVoice(engine, &mastering_voice, FAUDIO_DEFAULT_CHANNELS,
                                             FAUDIO_DEFAULT_SAMPLERATE, 0, 0, nullptr);
    if (result != 0) {
        Log::error("XA2Ext::init(): can't create mastering voice 0x%x\n", result);
        mastering_voice = nullptr;
        // shutdown destroys the mastering voice whenever the engine is set, so an engine must not
        // remain here without its voice.
        release_engine();
        return 0;
    }
    xa2.FAudioVoice_GetVoiceDetails(mastering_voice, &mastering_details);
    FAudioDeviceDetails details;
    memset(&details, 0, sizeof(details));
    // A failed query is not fatal: the mask keeps its value, 0 after a shutdown, and F3DAudio is
    // initialised with that.
    if (xa2.FAudio_GetDeviceDetails(engine, 0, &details) == 0)
        channel_mask = int(details.OutputFormat.dwChannelMask);
    xa2.F3DAudioInitialize(uint32_t(channel_mask), SPEED_OF_SOUND, x3daudio);
    return 1;
}

int XA2Ext::shutdown() {
    if (engine != nullptr) {
        // The voice belongs to the engine, so it goes first.
        xa2.FAudioVoice_DestroyVoice(mastering_voice);
        mastering_voice = nullptr;
        release_engine();
    }
    channel_mask = 0;
    mastering_details = {};
    return 1;
}

int XA2Ext::isInitialized() {
    return engine != nullptr;
}

FAudio *XA2Ext::getXAudio2() {
    return engine;
}

FAudioMasteringVoice *XA2Ext::getMasteringVoice() {
    return mastering_voice;
}

const FAudioVoiceDetails &XA2Ext::getMasteringVoiceDetails() {
    return mastering_details;
}

int XA2Ext::getChannelMask() {
    return channel_mask;
}

const uint8_t *XA2Ext::getX3DAudio() {
    return x3daudio;
}

int XA2Ext::checkError(uint32_t result) {
    switch (result) {
    case 0:
        return 0;
    case 0x88960001:
        Log::error("XAudio2 error: invalid call\n");
        break;
    case 0x88960002:
        Log::error("XAudio2 error: XMA decoder error\n");
        break;
    case 0x88960003:
        Log::error("XAudio2 error: XAPO creating failed\n");
        break;
    case 0x88960004:
        Log::error("XAudio2 error: device invalidated\n");
        break;
    default:
        Log::error("XAudio2 error: 0x%08X\n", result);
        break;
    }
    return 1;
}

// Only stores the pair, which the next init reads; a running engine is not changed. A null
// procedure also drops the user pointer.
void XA2Ext::setEngineProcedure(FAudioEngineProcedureEXT procedure, void *user) {
    engine_procedure = procedure;
    engine_procedure_user = procedure ? user : nullptr;
}
